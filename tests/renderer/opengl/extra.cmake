# The drawing tests open their windows through GLFW and keep the OpenGL driver loaded as the application's window
# tests do, so that the leak check at exit still knows the driver's allocations.
if(name STREQUAL "tests_renderer_opengl_gl")
    find_package(glfw3 3.3 REQUIRED)
    target_link_libraries(${name} PRIVATE glfw)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
endif()
# The simulator itself started with the renderer, in scratch copies of the content tree.
if(name STREQUAL "tests_renderer_opengl_gl" AND NOT TEST renderer_opengl.program_startup)
    add_test(NAME renderer_opengl.program_startup
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/renderer/opengl/program/startup_test.sh $<TARGET_FILE:kq29>
                ${CMAKE_SOURCE_DIR}/content)
    # its window is shown and takes the focus: no other window test runs beside it
    set_tests_properties(renderer_opengl.program_startup PROPERTIES LABELS gl RUN_SERIAL ON)
endif()
