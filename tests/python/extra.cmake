# The screen texture test on a graphics context keeps the OpenGL driver loaded, as the other window tests do, so that
# the leak check at exit still knows the driver's allocations.
if(name STREQUAL "tests_python_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
endif()
