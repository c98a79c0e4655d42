# The drawing tests open their windows through GLFW and keep the OpenGL driver loaded as the application's window
# tests do, so that the leak check at exit still knows the driver's allocations.
if(name STREQUAL "tests_renderer_opengl_gl")
    find_package(glfw3 3.3 REQUIRED)
    target_link_libraries(${name} PRIVATE glfw)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
endif()
