#pragma once

// Bloom: a soft glow around the bright parts of the upscaled HDR image. The input's bright part goes into mip 0
// of a texture of its size, is halved down the mips and enlarged back up, each mip adding the smaller one's blur,
// and the input with the blur of mip 1 added is written into mip 0, which tone mapping reads. Thirteen dispatches,
// recorded once at Init: prefilter, six downsamples, five upsamples and the apply, each sized to the mip it writes.
//
// A texture smaller than 64 pixels on its longer side has fewer than seven levels: the passes that would read or
// write a level it does not have are left out.

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
class NvRendererBackend;

class Bloom
{
public:
    static constexpr std::uint32_t mip_levels = 7;

    // "Bloom Constants", written every frame.
    struct Constants
    {
        float threshold = 0.f;
        float threshold_minus_knee = 0.f;
        float knee_twice = 0.f;
        float quarter_over_knee = 0.f; // +inf for a knee of 0, which the prefilter takes as a hard threshold
        float mix_factor = 0.f;
    };
    static_assert(sizeof(Constants) == 20);

    struct Pass
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        rhi::binding_set_handle bindings;
        rhi::compute_pipeline_handle pipeline;
        std::string shader; // which of the four
        std::uint32_t source_mip = 0; // t0's mip (of the input for the prefilter)
        std::uint32_t target_mip = 0;
    };

    explicit Bloom(NvRenderer* Renderer);
    explicit Bloom(NvRendererBackend* Backend);

    // The texture, the constants, the four pipelines and the passes for the input's size; false when one cannot
    // be made.
    bool Init(rhi::texture_handle const& Input);
    void Render(rhi::command_list& List);
    void DrawSettingsWindow();
    void OpenSettingsWindow() { m_settings_open = true; }
    bool SettingsWindowOpen() const { return m_settings_open; }

    Constants CurrentConstants() const;
    // mip 0 holds the result
    rhi::texture_handle const& Output() const { return m_texture; }
    std::vector<Pass> const& Passes() const { return m_passes; }

    float threshold = 3.f;
    float knee = .6f;
    float mix_factor = .04f;

private:
    bool m_settings_open = false;
    rhi::texture_handle m_texture;
    rhi::buffer_handle m_constants;
    std::vector<Pass> m_passes;
    NvRendererBackend* m_backend = nullptr;
    rhi::sampler_handle m_sampler;
    rhi::binding_layout_handle m_layout_a;
    rhi::binding_layout_handle m_layout_b;
};
