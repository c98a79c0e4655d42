# The screen scripts run in the screen worker, which the queue starts from beside the test program.
if(name STREQUAL "tests_python" OR name STREQUAL "tests_python_gl")
    add_dependencies(${name} kq29-screens)
endif()
# The screen texture test on a graphics context keeps the OpenGL driver loaded, as the other window tests do, so that
# the leak check at exit still knows the driver's allocations. The screen windows are read back from a screenshot
# of the whole display: no other test's window may stand over them meanwhile.
if(name STREQUAL "tests_python_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
    list(APPEND labels RUN_SERIAL TRUE)
    set(whole_properties RUN_SERIAL TRUE)
endif()
