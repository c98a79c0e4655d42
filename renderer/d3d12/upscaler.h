#pragma once

// The temporal upscaler: the scene is drawn at the render size with a sub-pixel jitter that changes every frame,
// and each frame's lit image is folded into a history at the display size, "FSR Output", which bloom and tone
// mapping continue from. It also keeps the renderer's frame counter, which other passes read as the frame number.
//
// The jitter follows the Halton (2, 3) sequence over n phases, n the integer part of 8 x (display width / render
// width)^2, so 8 at equal sizes; offsets are in render pixels, each in [-0.5, 0.5). The projection is moved by
// the jitter matrix: a translation by (2 jx / render width, -2 jy / render height) in clip space, so a scene point
// lands jx pixels to the right and jy rows further down.
//
// Per display pixel, "upscale_accumulate" weighs the 3 x 3 render pixels around the point by their distance from
// the pixel's centre once the jitter is taken off (a Gaussian of about 0.4 display pixels), and adds them to the
// history, which is reprojected by the motion vector of the nearest of those pixels (the greatest reversed depth)
// and clamped to their colour range, so what the current image no longer shows cannot linger. Colours are
// accumulated tone-mapped (c / (1 + max channel)), so single bright samples of the HDR input do not dominate; the
// history's alpha is the weight accumulated so far, at most 16. "upscale_sharpen" then sharpens the history
// lightly within its neighbours' range and undoes the tone mapping into "FSR Output".
//
// Motion vectors are in fractions of the render size and point from a pixel to where its point was in the
// previous frame (previous = current + motion).

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
class NvRendererBackend;

class NvFSR
{
public:
    // What each dispatch hands the upscaler.
    struct DispatchDescription
    {
        glm::vec2 jitter_offset{0.f};
        glm::vec2 motion_vector_scale{0.f};
        std::uint32_t render_width = 0;
        std::uint32_t render_height = 0;
        bool enable_sharpening = true;
        float sharpness = .4f;
        float frame_time_delta = 10.f; // milliseconds
        float pre_exposure = 1.f;
        bool reset = false;
        float camera_near = .1f;
        float camera_far = 0.f;
        float camera_fov_angle_vertical = 0.f; // radians
    };

    // How the upscaler takes its inputs, as bits: the colour is HDR (accumulated tone-mapped), the depth is
    // reversed (the nearest sample has the greatest depth) and no exposure is handed in (the colour comes exposed).
    enum ContextFlags : std::uint32_t
    {
        high_dynamic_range = 1u << 0,
        depth_inverted = 1u << 3,
        auto_exposure = 1u << 5,
    };
    static constexpr std::uint32_t context_flags = high_dynamic_range | depth_inverted | auto_exposure;

    struct Inputs
    {
        rhi::texture_handle colour; // the lit scene, exposed
        rhi::texture_handle depth;  // reversed
        rhi::texture_handle motion; // none: a still scene
    };

    // The number of jitter phases for the two widths, at least 1.
    static std::uint32_t JitterPhaseCount(std::uint32_t RenderWidth, std::uint32_t DisplayWidth);
    // The offset of the phase, 0-based, in render pixels.
    static glm::vec2 JitterOffset(std::uint32_t Phase, std::uint32_t PhaseCount);
    static glm::dmat4 JitterMatrix(glm::vec2 Jitter, std::uint32_t RenderWidth, std::uint32_t RenderHeight);

    explicit NvFSR(NvRenderer* Renderer);
    explicit NvFSR(NvRendererBackend* Backend);
    ~NvFSR();

    // The renderer's: the lit scene, the main G-buffer's depth and motion, the display size of the back buffers.
    bool Init();
    bool Init(Inputs const& Sources, std::uint32_t DisplayWidth, std::uint32_t DisplayHeight);
    void BeginFrame();
    glm::dmat4 GetJitterMatrix() const;
    void Dispatch(rhi::command_list& List, float Far, float Near, float FovyRadians);

    rhi::texture_handle const& Output() const { return m_output; }
    std::uint64_t FrameCounter() const { return m_frame_counter; }
    glm::vec2 Jitter() const { return m_jitter; }
    std::uint32_t PhaseCount() const { return JitterPhaseCount(m_render_width, m_display_width); }
    DispatchDescription const& LastDispatch() const { return m_last_dispatch; }
    std::uint32_t RenderWidth() const { return m_render_width; }
    std::uint32_t RenderHeight() const { return m_render_height; }
    std::uint32_t DisplayWidth() const { return m_display_width; }
    std::uint32_t DisplayHeight() const { return m_display_height; }

private:
    NvRenderer* m_renderer = nullptr;
    NvRendererBackend* m_backend = nullptr;
    Inputs m_inputs;
    rhi::texture_handle m_output;
    rhi::texture_handle m_history[2];
    std::uint32_t m_render_width = 0;
    std::uint32_t m_render_height = 0;
    std::uint32_t m_display_width = 0;
    std::uint32_t m_display_height = 0;
    glm::vec2 m_jitter{0.f};
    std::uint64_t m_frame_counter = 0;
    DispatchDescription m_last_dispatch;
    rhi::sampler_handle m_sampler;
    rhi::binding_layout_handle m_accumulate_layout;
    rhi::binding_layout_handle m_sharpen_layout;
    rhi::binding_set_handle m_accumulate_sets[2]; // writing history 0, history 1
    rhi::binding_set_handle m_sharpen_sets[2];
    rhi::compute_pipeline_handle m_accumulate;
    rhi::compute_pipeline_handle m_sharpen;
    std::uint32_t m_dispatches = 0;
};
