# The graphics layer's tests draw with shaders of their own, compiled as the renderer's are.
set(test_shader_dir ${CMAKE_BINARY_DIR}/tests/renderer/d3d12/shaders)
if(NOT TARGET kq29_d3d12_test_shaders)
    set(test_shaders)
    # rows "entry|stage" of layer.hlsl, or "file:entry|stage"
    foreach(row IN ITEMS "triangle_vs|vert" "solid_ps|frag" "column_ps|frag" "depth_vs|vert"
                         "pushed_ps|frag" "fullscreen_vs|vert" "sample_ps|frag" "compare_ps|frag" "bytes_cs|comp"
                         "uv_ps|frag" "planes.hlsl:planes_vs|vert" "planes.hlsl:planes_ps|frag")
        set(file layer.hlsl)
        if(row MATCHES "^([^:]+):(.*)$")
            set(file ${CMAKE_MATCH_1})
            set(row ${CMAKE_MATCH_2})
        endif()
        string(REPLACE "|" ";" fields "${row}")
        list(GET fields 0 entry)
        list(GET fields 1 stage)
        kq29_hlsl(compiled ${CMAKE_SOURCE_DIR}/tests/renderer/d3d12/shaders/${file} ${entry} ${stage}
                  ${test_shader_dir}/${entry}.spv)
        list(APPEND test_shaders ${compiled})
    endforeach()
    # the per-draw push constants as a shader receives them
    kq29_hlsl(compiled ${CMAKE_SOURCE_DIR}/tests/renderer/d3d12/shaders/constants.hlsl words_cs comp
              ${test_shader_dir}/words_cs.spv)
    list(APPEND test_shaders ${compiled})
    add_custom_target(kq29_d3d12_test_shaders DEPENDS ${test_shaders})
endif()
add_dependencies(${name} kq29_d3d12_test_shaders)
target_compile_definitions(${name} PRIVATE KQ29_TEST_SHADER_DIR="${test_shader_dir}")
if(name STREQUAL "tests_renderer_d3d12_gl")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/renderer/d3d12/vulkan_fixture.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/renderer/d3d12/pass_fixture.cpp)
    # the renderer's windows are checked for ID conflicts
    kq29_check_imgui_items(${name})
endif()
# the screenshot tests read the files back with the EXR library
find_package(tinyexr REQUIRED)
target_link_libraries(${name} PRIVATE tinyexr::tinyexr)
