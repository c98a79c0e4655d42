# A program of its own that links the gfx library and refers to no renderer, to show that
# the library's install() registers the renderers in a static link.
if(NOT TARGET tests_gfx_static_link)
    add_executable(tests_gfx_static_link ${CMAKE_SOURCE_DIR}/tests/gfx/static_link/registry_main.cpp)
    target_link_libraries(tests_gfx_static_link PRIVATE kq29_gfx)
    add_test(NAME gfx.registry_survives_static_linking COMMAND tests_gfx_static_link)
endif()
# The texture tests on a graphics context open their windows through GLFW, and keep the OpenGL driver loaded as the
# application's window tests do, so that the leak check at exit still knows the driver's allocations.
if(name STREQUAL "tests_gfx_gl")
    find_package(glfw3 3.3 REQUIRED)
    target_link_libraries(${name} PRIVATE glfw)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
endif()
