# The renderer's shaders: HLSL compiled to SPIR-V by glslang when the program is built. Each binary goes to
# content/shaders/shaders_dxil/ under the name the back-end reads ("<name>.bin", or "<name>_<entry>.bin" for an
# entry other than "main"), and the manifest content/shaders/shaders_dxil.vesko carries the same bytes inline.
# Neither is kept in the repository.
find_program(KQ29_GLSLANG glslangValidator REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# kq29_hlsl(<out-var> <source> <entry> <stage: vert|frag|comp|geom> <output>): one compiled shader. The registers
# of the four kinds get separate binding ranges, the ones the graphics layer's layouts use. A shader depends on the
# ".hlsli" files beside it, which the shaders include.
function(kq29_hlsl out source entry stage output)
    set(flags -D -V --hlsl-iomap --stb 0 --ssb 128 --sub 256 --suavb 384)
    get_filename_component(source_dir ${source} DIRECTORY)
    file(GLOB included ${source_dir}/*.hlsli)
    add_custom_command(OUTPUT ${output}
        COMMAND ${KQ29_GLSLANG} ${flags} -S ${stage} -e ${entry} -o ${output} ${source}
        DEPENDS ${source} ${included}
        COMMENT "HLSL ${source} (${entry}) -> ${output}"
        VERBATIM)
    set(${out} ${output} PARENT_SCOPE)
endfunction()

# One row per shader: manifest section ("utility" or "materials/<kind>"), name, source, entry, stage.
set(KQ29_SHADER_ROWS
    "utility|fx_vertex|fx_vertex.hlsl|main|vert"
    "utility|imgui_vertex|imgui_vertex.hlsl|main|vert"
    "utility|imgui_pixel|imgui_pixel.hlsl|main|frag"
    # the sky's tables
    "utility|sky_transmittance|sky_transmittance.hlsl|main|frag"
    "utility|sky_aerial_lut|sky_aerial_lut.hlsl|main|comp"
    "utility|sky|sky.hlsl|main|comp"
    # the environment map, its image-based lighting and the skybox
    "utility|gbuffer_cube_lighting|gbuffer_cube_lighting.hlsl|main|comp"
    "utility|envmap_CSGenerateCubeMip|envmap_generate_mip.hlsl|main|comp"
    "utility|envmap_CSDiffuseIBL|envmap_diffuse.hlsl|main|comp"
    "utility|envmap_CSSpecularIBL|envmap_specular.hlsl|main|comp"
    "utility|envmap_CSIntegrateBRDF|envmap_brdf.hlsl|main|comp"
    "utility|skybox|skybox.hlsl|main|frag"
    # auto exposure
    "utility|autoexp_compute_avg_luminance|autoexp_compute_avg_luminance.hlsl|main|comp"
    "utility|autoexp_apply|autoexp_apply.hlsl|main|comp"
    # bloom
    "utility|bloom_prefilter|bloom_prefilter.hlsl|main|comp"
    "utility|bloom_downsample|bloom_downsample.hlsl|main|comp"
    "utility|bloom_upsample|bloom_upsample.hlsl|main|comp"
    "utility|bloom_apply|bloom_apply.hlsl|main|comp"
    # the temporal upscaler
    "utility|upscale_accumulate|upscale_accumulate.hlsl|main|comp"
    "utility|upscale_sharpen|upscale_sharpen.hlsl|main|comp"
    # material templates: the vertex stages every template shares, the shadows, the lines, and each template's
    # pixel shaders of the G-buffer, forward and cube-face passes
    # (of each pass's vertex stage one for the templates with a normal map, which also hands on the tangent)
    "utility|default_vertex|material_vertex.hlsl|plain_main|vert"
    "utility|instanced_default_vertex|material_vertex.hlsl|instanced_main|vert"
    "utility|default_tangent_vertex|material_vertex.hlsl|plain_tangent_main|vert"
    "utility|instanced_default_tangent_vertex|material_vertex.hlsl|instanced_tangent_main|vert"
    "utility|forward_vertex|material_vertex.hlsl|plain_lit_main|vert"
    "utility|instanced_forward_vertex|material_vertex.hlsl|instanced_lit_main|vert"
    "utility|forward_tangent_vertex|material_vertex.hlsl|plain_lit_tangent_main|vert"
    "utility|instanced_forward_tangent_vertex|material_vertex.hlsl|instanced_lit_tangent_main|vert"
    "utility|cubemap_vertex|material_cubemap_vertex.hlsl|plain_lit_main|vert"
    "utility|instanced_cubemap_vertex|material_cubemap_vertex.hlsl|instanced_lit_main|vert"
    "utility|cubemap_tangent_vertex|material_cubemap_vertex.hlsl|plain_lit_tangent_main|vert"
    "utility|instanced_cubemap_tangent_vertex|material_cubemap_vertex.hlsl|instanced_lit_tangent_main|vert"
    "utility|shadow_vertex|material_shadow.hlsl|shadow_vertex|vert"
    "utility|instanced_shadow_vertex|material_shadow.hlsl|instanced_shadow_vertex|vert"
    "utility|shadow_masked|material_shadow.hlsl|shadow_masked|frag"
    "utility|vtx_line|material_line.hlsl|vtx_line|vert"
    "utility|geo_line|material_line.hlsl|geo_line|geom"
    "utility|pix_line|material_line.hlsl|pix_line|frag"
    # deferred lighting and tone mapping
    "utility|gbuffer_lighting|gbuffer_lighting.hlsl|main|comp"
    "utility|tonemap|tonemap.hlsl|main|frag"
    # forward+ light culling
    "utility|forwardplus_compute_frustums|forwardplus_compute_frustums.hlsl|main|comp"
    "utility|forwardplus_cull_lights|forwardplus_cull_lights.hlsl|main|comp"
    # contact shadows
    "utility|contact_shadows|contact_shadows.hlsl|main|comp"
    # ambient occlusion
    "utility|gtao_CSPrefilterDepths16x16|gtao_prefilter.hlsl|CSPrefilterDepths16x16|comp"
    "utility|gtao_CSGTAOLow|gtao_main.hlsl|CSGTAOLow|comp"
    "utility|gtao_CSGTAOMedium|gtao_main.hlsl|CSGTAOMedium|comp"
    "utility|gtao_CSGTAOHigh|gtao_main.hlsl|CSGTAOHigh|comp"
    "utility|gtao_CSGTAOUltra|gtao_main.hlsl|CSGTAOUltra|comp"
    "utility|gtao_CSDenoisePass|gtao_denoise.hlsl|CSDenoisePass|comp"
    "utility|gtao_CSDenoiseLastPass|gtao_denoise.hlsl|CSDenoiseLastPass|comp"
)
foreach(material IN ITEMS legacy legacy_water legacy_specgloss legacy_normalmap_specgloss legacy_normalmap
                           legacy_reflection)
    list(APPEND KQ29_SHADER_ROWS
        "materials/deferred|${material}|material_${material}.hlsl|deferred_main|frag"
        "materials/forward|${material}|material_${material}.hlsl|forward_main|frag"
        "materials/cubemap|${material}|material_${material}.hlsl|cubemap_main|frag")
endforeach()

set(content_shaders ${CMAKE_SOURCE_DIR}/content/shaders)
file(MAKE_DIRECTORY ${content_shaders}/shaders_dxil)
set(binaries)
set(manifest_rows)
foreach(row IN LISTS KQ29_SHADER_ROWS)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 section)
    list(GET fields 1 name)
    list(GET fields 2 file)
    list(GET fields 3 entry)
    list(GET fields 4 stage)
    if(entry STREQUAL "main")
        set(binary ${content_shaders}/shaders_dxil/${name}.bin)
    else()
        set(binary ${content_shaders}/shaders_dxil/${name}_${entry}.bin)
    endif()
    kq29_hlsl(compiled ${CMAKE_CURRENT_LIST_DIR}/${file} ${entry} ${stage} ${binary})
    list(APPEND binaries ${compiled})
    list(APPEND manifest_rows "${section}|${name}|${entry}|${binary}")
endforeach()
add_custom_command(OUTPUT ${content_shaders}/shaders_dxil.vesko
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_manifest.py ${content_shaders}/shaders_dxil.vesko
            ${manifest_rows}
    DEPENDS ${binaries} ${CMAKE_CURRENT_LIST_DIR}/make_manifest.py
    COMMENT "Shader manifest ${content_shaders}/shaders_dxil.vesko"
    VERBATIM)
add_custom_target(kq29_d3d12_shaders ALL DEPENDS ${content_shaders}/shaders_dxil.vesko)
add_dependencies(kq29_renderer_d3d12 kq29_d3d12_shaders)
