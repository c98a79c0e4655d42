# The frame tests keep the OpenGL driver loaded, as the application's window tests do, so that the leak check at exit
# still knows the driver's allocations. They move the display's one pointer to click, so they take turns: the lock
# runs alone: any other test's window on the display could take the pointer or the focus in between.
if(name STREQUAL "tests_ui_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
    # the map window draws with the OpenGL 3.3 renderer
    target_link_libraries(${name} PRIVATE kq29_renderer_opengl)
    target_compile_definitions(${name} PRIVATE KQ29_TESTS_WITH_RENDERER_OPENGL)
    list(APPEND labels RUN_SERIAL TRUE)
    set(whole_properties RUN_SERIAL TRUE)
endif()
