#pragma once

// Material templates: the shader side of a family of materials, read from "shaders/project.vesko". A template
// names the textures its materials bind (binding key, shader slot t<n> with its sampler s<n>, format hint) and holds
// one graphics pipeline per pass and vertex variant, with the binding descriptions each pass resolves through a
// material's registry when the material's binding set is built.
//
//   shaders:
//     materials:
//       <template name>:
//         masked_shadow_texture: diffuse     # the binding whose alpha masks the shadows
//         textures:
//           diffuse: { binding: 0, hint: color }    # hints: color (sRGB), linear, normalmap
//
// Pass 0 draws opaque geometry into the main G-buffer, pass 1 translucent geometry over the lit scene, pass 2 into
// the environment's cube G-buffer, pass 3 into the shadow cascades; variant 0 takes plain vertices, variant 1
// instanced ones. Pass slot = variant × 4 + pass. A pass the shader library has no pixel shader of the template for
// gets no pipeline, except the shadow pass, which then uses the renderer's default shadow pipelines.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "renderer/d3d12/renderer.h"

namespace YAML
{
class Node;
}

struct NvRenderer::MaterialTemplate : VeResourceRegistry
{
    static constexpr std::size_t max_textures = 8;
    static constexpr std::size_t pass_count = 4;
    static constexpr std::size_t variant_count = 2;

    struct TextureBinding
    {
        std::string key;          // empty: a slot the file names no binding for
        std::string sampler_name; // the key and "_sampler"
        int hint = 0;             // a GL internal format
    };

    MaterialTemplate(NvRenderer* Renderer, VeResourceRegistry* Parent, std::string Name);
    ~MaterialTemplate() override;

    // Builds the material's binding set of the pass slot from the slot's descriptions, resolved through the
    // material's registry chain; false (the old set stays) when the material has no pipeline there or a
    // description is empty. A name no registry holds raises std::runtime_error.
    virtual bool UpdateBindingSet(std::size_t Slot, MaterialCache& Material);
    // Reads the template's entry and builds its pipelines.
    virtual void Init(YAML::Node const& Node);

    // The reading alone: the bindings with their hints and the descriptions of the passes without shaders. Throws
    // the YAML reader's errors, and std::out_of_range for a binding outside 0..7 or a hint it does not know.
    void ReadBindings(YAML::Node const& Node);
    // The template's own pipeline; for the shadow pass without one the renderer's default for the variant and the
    // masked flag; else none.
    rhi::graphics_pipeline* GetPipeline(std::size_t Pass, std::size_t Variant, bool Masked) const;

    // "color" 35906, "linear" 6408, "normalmap" 33319; throws std::out_of_range for another.
    static int FormatHint(std::string const& Hint);
    // The vertex shader of a pass (0 G-buffer, 1 forward, 2 cube faces) and vertex variant (1 instanced), the one
    // that also hands on the tangent for a template with a normal map.
    static std::string VertexShaderName(std::size_t Pass, std::size_t Variant, bool Tangent);

    std::array<TextureBinding, max_textures> texture_bindings;
    std::size_t texture_binding_count = 0; // the highest slot used + 1
    std::array<std::array<rhi::graphics_pipeline_handle, pass_count>, variant_count> pipelines;
    std::array<std::vector<VeBindingDescription>, MaterialCache::slot_count> binding_descriptions;
    std::string name;
    std::string masked_shadow_key;
    NvRenderer* renderer = nullptr;

    // what the reading collects for the passes: the textures' and the samplers' descriptions in file order, and
    // the masked shadow's texture and sampler (empty descriptions when no binding has the masked-shadow key)
    std::vector<VeBindingDescription> texture_descriptions;
    std::vector<VeBindingDescription> sampler_descriptions;
    std::array<VeBindingDescription, 2> masked_shadow_descriptions;

private:
    void build_pipelines();
};
