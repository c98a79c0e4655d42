# The panel tests keep the OpenGL driver loaded and take turns with the display's pointer, as the user interface's do.
# The pick test draws the scenery through the OpenGL 3.3 renderer, whose installs the program then runs too.
if(name STREQUAL "tests_editor_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
    find_package(glfw3 3.3 REQUIRED)
    target_link_libraries(${name} PRIVATE kq29_renderer_opengl glfw)
    target_compile_definitions(${name} PRIVATE KQ29_EDITOR_DRAWS_SCENERY=1)
    # the drawing fixture's shaders are the renderer tests' own
    get_target_property(definitions ${name} COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^KQ29_TEST_DATA_DIR=")
    list(APPEND definitions KQ29_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/renderer/opengl/data")
    set_target_properties(${name} PROPERTIES COMPILE_DEFINITIONS "${definitions}")
    list(APPEND labels RUN_SERIAL TRUE)
    set(whole_properties RUN_SERIAL TRUE)
endif()
