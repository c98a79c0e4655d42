# A program of its own that links the gfx library and refers to no renderer, to show that
# the registrations of the renderers survive a static link.
if(NOT TARGET tests_gfx_static_link)
    add_executable(tests_gfx_static_link ${CMAKE_SOURCE_DIR}/tests/gfx/static_link/registry_main.cpp)
    target_link_libraries(tests_gfx_static_link PRIVATE kq29_gfx)
    add_test(NAME gfx.registry_survives_static_linking COMMAND tests_gfx_static_link)
endif()
