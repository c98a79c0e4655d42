# The panel tests keep the OpenGL driver loaded and take turns with the display's pointer, as the user interface's do.
if(name STREQUAL "tests_editor_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
    list(APPEND labels RUN_SERIAL TRUE)
    set(whole_properties RUN_SERIAL TRUE)
endif()
