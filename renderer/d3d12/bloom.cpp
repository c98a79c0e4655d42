/*
 * Builds a fixed list of compute passes for one input texture and replays it each frame. Init
 * creates the resources and pipelines, then stores in m_passes each pass with its bindings and
 * target size, so Render only writes the constants and dispatches the list in order. The sliders
 * of the settings window change the public fields directly, and CurrentConstants turns these into
 * shader values at the next Render. The sizes and the input binding are fixed at Init, so another
 * input or size needs a new Init.
 */
#include "renderer/d3d12/bloom.h"

#include <algorithm>
#include <bit>

#include <imgui.h>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/renderer.h"

// Renderer is dereferenced here and must not be null; a null backend is accepted, and Init then
// returns false.
Bloom::Bloom(NvRenderer* Renderer) : Bloom(Renderer->GetBackend()) {}

Bloom::Bloom(NvRendererBackend* Backend) : m_backend(Backend) {}

bool Bloom::Init(rhi::texture_handle const& Input)
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    if (!Input || device == nullptr)
    {
        return false;
    }
    // Everything below is sized from the input's top mip; later passes shift these two values.
    auto const width = Input->desc().width;
    auto const height = Input->desc().height;
    // at most the full chain of the size: a 40 x 20 input has six levels
    auto const levels = std::min<std::uint32_t>(mip_levels, std::bit_width(std::max({width, height, 1u})));

    rhi::texture_desc texture;
    texture.width = width;
    texture.height = height;
    texture.mip_levels = levels;
    texture.format = rhi::pixel_format::rgba16_float;
    texture.is_uav = true;
    texture.initial_state = rhi::resource_states::unordered_access;
    texture.keep_initial_state = true;
    m_texture = device->create_texture(texture);

    rhi::buffer_desc constants;
    constants.byte_size = sizeof(Constants);
    constants.debug_name = "Bloom Constants";
    constants.is_constant_buffer = true;
    // The passes bind this buffer as a volatile constant buffer, so this flag and the binding kind
    // in the layouts have to agree.
    constants.is_volatile = true;
    constants.max_versions = 16;
    constants.initial_state = rhi::resource_states::constant_buffer;
    constants.keep_initial_state = true;
    m_constants = device->create_buffer(constants);

    rhi::sampler_desc sampler;
    // Clamping makes samples beyond the border repeat the edge texel, so the blur does not wrap
    // round to the opposite side of the image.
    sampler.address_u = sampler.address_v = sampler.address_w = rhi::sampler_address::clamp;
    sampler.border_colour = {1.f, 1.f, 1.f, 1.f};
    sampler.max_anisotropy = 1.f;
    m_sampler = device->create_sampler(sampler);
    if (!m_texture || !m_constants || !m_sampler)
    {
        return false;
    }

    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::compute;
    layout.items = {{rhi::binding_kind::volatile_constant_buffer, 0},
                    {rhi::binding_kind::texture_srv, 0},
                    {rhi::binding_kind::texture_uav, 0},
                    {rhi::binding_kind::sampler, 0}};
    m_layout_a = device->create_binding_layout(layout);
    // Layout A was already created from the first four items, so this fifth one, the input at t1,
    // exists in layout B only, which the apply pass needs to read the blur and the input together.
    layout.items.push_back({rhi::binding_kind::texture_srv, 1});
    m_layout_b = device->create_binding_layout(layout);
    if (!m_layout_a || !m_layout_b)
    {
        return false;
    }
    // A missing shader gives a null pipeline without asking the device, so the single test after
    // the four calls covers both kinds of failure.
    auto const pipeline = [&](char const* Name, rhi::binding_layout_handle const& Layout) {
        rhi::compute_pipeline_desc desc;
        desc.cs = m_backend->CreateUtilityShader(Name, rhi::shader_type::compute);
        desc.binding_layouts = {Layout};
        return desc.cs ? device->create_compute_pipeline(desc) : nullptr;
    };
    auto const prefilter = pipeline("bloom_prefilter", m_layout_a);
    auto const downsample = pipeline("bloom_downsample", m_layout_a);
    auto const upsample = pipeline("bloom_upsample", m_layout_a);
    auto const apply = pipeline("bloom_apply", m_layout_b);
    if (!prefilter || !downsample || !upsample || !apply)
    {
        return false;
    }

    auto const mip = [](std::uint32_t Level) { return rhi::texture_subresources{Level, 1, 0, 1}; };
    bool made = true;
    // Level sets the dispatch size and has to equal TargetMip, as it does in the calls below.
    // WithInput adds the t1 item and picks layout B together, since a set must match the layout it
    // is created on.
    auto const add = [&](char const* Shader, rhi::compute_pipeline_handle const& Pipeline, std::uint32_t Level,
                         rhi::texture_handle const& Source, std::uint32_t SourceMip, std::uint32_t TargetMip,
                         bool WithInput) {
        rhi::binding_set_desc set;
        set.items = {rhi::binding_set_item::constant_buffer(0, m_constants),
                     rhi::binding_set_item::texture_srv(0, Source, rhi::pixel_format::unknown, mip(SourceMip)),
                     rhi::binding_set_item::texture_uav(0, m_texture, rhi::pixel_format::unknown, mip(TargetMip)),
                     rhi::binding_set_item::sampler(0, m_sampler)};
        if (WithInput)
        {
            set.items.push_back(rhi::binding_set_item::texture_srv(1, Input, rhi::pixel_format::unknown, mip(0)));
        }
        Pass pass;
        // A short side reaches zero before the long one: at level 5 a 40 x 20 input gives 40 >> 5
        // = 1 and 20 >> 5 = 0, which is raised to 1.
        pass.width = std::max(width >> Level, 1u);
        pass.height = std::max(height >> Level, 1u);
        pass.bindings = device->create_binding_set(set, WithInput ? m_layout_b : m_layout_a);
        pass.pipeline = Pipeline;
        pass.shader = Shader;
        pass.source_mip = SourceMip;
        pass.target_mip = TargetMip;
        // One failed binding set keeps this false for the rest of Init, whatever the later passes
        // return.
        made = made && pass.bindings != nullptr;
        m_passes.push_back(std::move(pass));
    };
    // Clearing first lets a repeated Init replace the old passes instead of appending to them.
    m_passes.clear();
    add("bloom_prefilter", prefilter, 0, Input, 0, 0, false);
    for (std::uint32_t level = 1; level < mip_levels; ++level)
    {
        if (level < levels)
        {
            add("bloom_downsample", downsample, level, m_texture, level - 1, level, false);
        }
    }
    // Runs from the smallest mips upwards, so each pass reads a mip that already holds the blur of
    // those below it. With six levels, level 5 is skipped because mip 6 does not exist, and mip 4
    // is the first one written. The counter is unsigned, and stopping at 1 keeps it from wrapping.
    for (std::uint32_t level = mip_levels - 2; level >= 1; --level)
    {
        if (level + 1 < levels)
        {
            add("bloom_upsample", upsample, level, m_texture, level + 1, level, false);
        }
    }
    // With a single level there is no mip 1 to read, so the prefilter is then the only pass.
    if (levels > 1)
    {
        add("bloom_apply", apply, 0, m_texture, 1, 0, true);
    }
    return made;
}

// The defaults, threshold 3 and knee 0.6, give 2.4 for threshold_minus_knee, 1.2 for knee_twice
// and about 0.417 for quarter_over_knee.
Bloom::Constants Bloom::CurrentConstants() const
{
    Constants constants;
    constants.threshold = threshold;
    constants.threshold_minus_knee = threshold - knee;
    constants.knee_twice = 2.f * knee;
    constants.quarter_over_knee = .25f / knee;
    constants.mix_factor = mix_factor;
    return constants;
}

void Bloom::Render(rhi::command_list& List)
{
    if (m_passes.empty())
    {
        return;
    }
    List.begin_marker("Bloom");
    auto const constants = CurrentConstants();
    // Written once before the loop, because all passes bind this same buffer.
    List.write_buffer(m_constants, &constants, sizeof(constants));
    for (auto const& pass : m_passes)
    {
        List.set_compute_state({pass.pipeline, {pass.bindings}});
        // Rounds up so that a partial group still covers the last pixels: a width of 1001 gives
        // 126 groups, and a width of 1 gives one.
        List.dispatch((pass.width + 7) / 8, (pass.height + 7) / 8, 1);
    }
    List.end_marker();
}

void Bloom::DrawSettingsWindow()
{
    if (!m_settings_open)
    {
        return;
    }
    // Begin clears m_settings_open when the user closes the window. It returns false while the
    // window is collapsed, yet ImGui needs the matching End in that case too, so End stays outside
    // the block.
    if (ImGui::Begin("Bloom settings", &m_settings_open, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::SliderFloat("Threshold", &threshold, 0.f, 100.f, "%.3f");
        ImGui::SliderFloat("Knee", &knee, 0.f, 100.f, "%.3f");
        ImGui::SliderFloat("Mix Factor", &mix_factor, 0.f, 100.f, "%.3f");
    }
    ImGui::End();
}
