# The renderer's shaders: HLSL compiled to SPIR-V by glslang when the program is built. Each binary goes to
# content/shaders/shaders_dxil/ under the name the back-end reads ("<name>.bin", or "<name>_<entry>.bin" for an
# entry other than "main"), and the manifest content/shaders/shaders_dxil.vesko carries the same bytes inline.
# Neither is kept in the repository.
find_program(KQ29_GLSLANG glslangValidator REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# kq29_hlsl(<out-var> <source> <entry> <stage: vert|frag|comp> <output>): one compiled shader. The registers of
# the four kinds get separate binding ranges, the ones the graphics layer's layouts use.
# Every shader is rebuilt when a shared include of the folder changes.
file(GLOB KQ29_SHADER_INCLUDES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.hlsli)
function(kq29_hlsl out source entry stage output)
    set(flags -D -V --hlsl-iomap --stb 0 --ssb 128 --sub 256 --suavb 384)
    add_custom_command(OUTPUT ${output}
        COMMAND ${KQ29_GLSLANG} ${flags} -S ${stage} -e ${entry} -o ${output} ${source}
        DEPENDS ${source} ${KQ29_SHADER_INCLUDES}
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
    # deferred lighting and tone mapping
    "utility|gbuffer_lighting|gbuffer_lighting.hlsl|main|comp"
    "utility|tonemap|tonemap.hlsl|main|frag"
)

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
