/*
 * Turns each frame's jittered, render-size scene image into the display-size output with two
 * compute passes over a pair of history textures. Init gathers the inputs and creates the
 * textures, binding sets and pipelines that the later calls rely on. In each frame BeginFrame
 * picks the jitter, GetJitterMatrix hands it to the projection, and Dispatch passes the same
 * jitter to the shaders, so BeginFrame must not run between those two. Dispatch accumulates into
 * one history while reading the other, sharpens the one just written into the output, and swaps
 * their roles on the next call.
 */
#include "renderer/d3d12/upscaler.h"

#include <algorithm>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"

namespace
{

// The push constants of both shaders, 48 bytes.
struct upscale_constants
{
    // The members fill three 16-byte rows: two pairs, two pairs, then four scalars. No pair
    // straddles a row, so HLSL constant-buffer packing needs no padding here.
    float render_size[2];
    float display_size[2];
    float jitter[2];
    float motion_scale[2];
    float sharpness;
    float pre_exposure;
    std::uint32_t reset;
    std::uint32_t sharpen;
};
// The check catches a changed size but not a changed order of members.
static_assert(sizeof(upscale_constants) == 48);

// Mirrors the digits of the index behind the point. Index 3 in base 2 adds 1/2, then 1/4, and
// gives 0.75; index 0 never enters the loop and gives 0.
float halton(std::uint32_t Index, std::uint32_t Base)
{
    float fraction = 1.f;
    float result = 0.f;
    while (Index > 0)
    {
        fraction /= static_cast<float>(Base);
        result += fraction * static_cast<float>(Index % Base);
        Index /= Base;
    }
    return result;
}

} // namespace

// Widths of 1280 and 1920 give a ratio of 1.5 and 8 x 2.25 = 18 phases. The lower bound matters
// when the display is much smaller than the render size: a ratio of 1/3 would truncate to 0, and
// BeginFrame divides by this count.
std::uint32_t NvFSR::JitterPhaseCount(std::uint32_t RenderWidth, std::uint32_t DisplayWidth)
{
    if (RenderWidth == 0)
    {
        return 1;
    }
    auto const ratio = static_cast<float>(DisplayWidth) / static_cast<float>(RenderWidth);
    return std::max(1u, static_cast<std::uint32_t>(8.f * ratio * ratio));
}

glm::vec2 NvFSR::JitterOffset(std::uint32_t Phase, std::uint32_t PhaseCount)
{
    // The index starts at 1 because index 0 is 0 in both bases, which would put that phase in the
    // pixel's corner. Phase 0 thus gives (0.5 - 0.5, 1/3 - 0.5), about (0, -0.167).
    auto const index = Phase % std::max(PhaseCount, 1u) + 1;
    return {halton(index, 2) - .5f, halton(index, 3) - .5f};
}

glm::dmat4 NvFSR::JitterMatrix(glm::vec2 Jitter, std::uint32_t RenderWidth, std::uint32_t RenderHeight)
{
    glm::dmat4 matrix(1.0);
    // Clip space is 2 wide, so one pixel is 2 / width; y is negated because rows count downwards.
    // The fourth column is scaled by clip w, so with this matrix to the left of the projection the
    // shift stays the same at every depth after the divide.
    matrix[3][0] = 2.0 * static_cast<double>(Jitter.x) / std::max(RenderWidth, 1u);
    matrix[3][1] = -2.0 * static_cast<double>(Jitter.y) / std::max(RenderHeight, 1u);
    return matrix;
}

// Renderer is dereferenced here, so it must not be null.
NvFSR::NvFSR(NvRenderer* Renderer) : m_renderer(Renderer), m_backend(Renderer->GetBackend()) {}

// Leaves m_renderer null, so the Init without arguments returns false; such an object has to be
// given its inputs and display size.
NvFSR::NvFSR(NvRendererBackend* Backend) : m_backend(Backend) {}

NvFSR::~NvFSR() = default;

bool NvFSR::Init()
{
    if (m_renderer == nullptr || m_backend == nullptr)
    {
        return false;
    }
    Inputs sources;
    // The cast yields null for a resource that is not a texture, and the other Init then refuses
    // the missing colour. A missing G-buffer ends the same way through its null depth.
    sources.colour = std::dynamic_pointer_cast<rhi::texture>(m_renderer->FindResource("scene_lit_texture", 1).resource);
    if (auto const* gbuffer = m_renderer->GetGbuffer(); gbuffer != nullptr)
    {
        sources.depth = gbuffer->GetDepth();
        sources.motion = gbuffer->GetMotion();
    }
    auto const display = m_backend->GetCurrentFramebuffer();
    if (!display)
    {
        return false;
    }
    return Init(sources, display->info().width, display->info().height);
}

bool NvFSR::Init(Inputs const& Sources, std::uint32_t DisplayWidth, std::uint32_t DisplayHeight)
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    // Motion is not required here, since a substitute is made further down.
    if (device == nullptr || !Sources.colour || !Sources.depth || DisplayWidth == 0 || DisplayHeight == 0)
    {
        return false;
    }
    m_inputs = Sources;
    // The render size is that of the colour texture, and the motion scale and jitter matrix are
    // derived from it. A change of either size needs another Init, because the textures and
    // binding sets are built for these values.
    m_render_width = Sources.colour->desc().width;
    m_render_height = Sources.colour->desc().height;
    m_display_width = DisplayWidth;
    m_display_height = DisplayHeight;

    auto const display_texture = [&](char const* Name, rhi::pixel_format Format, rhi::resource_states State) {
        rhi::texture_desc desc;
        desc.width = DisplayWidth;
        desc.height = DisplayHeight;
        desc.format = Format;
        desc.is_uav = true;
        desc.initial_state = State;
        desc.keep_initial_state = true;
        desc.debug_name = Name;
        return device->create_texture(desc);
    };
    m_output = display_texture("FSR Output", rhi::pixel_format::rgba16_float, rhi::resource_states::shader_resource);
    // the history in full floats: undoing the tone mapping magnifies the error of bright colours
    m_history[0] = display_texture("upscaler history 0", rhi::pixel_format::rgba32_float,
                                   rhi::resource_states::shader_resource);
    m_history[1] = display_texture("upscaler history 1", rhi::pixel_format::rgba32_float,
                                   rhi::resource_states::shader_resource);
    if (!m_inputs.motion)
    {
        // no motion target: every pixel stays where it was
        rhi::texture_desc still;
        still.width = m_render_width;
        still.height = m_render_height;
        still.format = rhi::pixel_format::rg16_float;
        still.initial_state = rhi::resource_states::shader_resource;
        still.keep_initial_state = true;
        still.debug_name = "upscaler still motion";
        m_inputs.motion = device->create_texture(still);
    }
    rhi::sampler_desc sampler;
    m_sampler = device->create_sampler(sampler);
    if (!m_output || !m_history[0] || !m_history[1] || !m_inputs.motion || !m_sampler)
    {
        return false;
    }
    auto list = device->create_command_list();
    list->open();
    // Zero alpha means no accumulated weight, so the history starts empty. Dispatch leaves the
    // reset flag at false, which makes this clear the only thing that empties it.
    for (auto const& texture : {m_output, m_history[0], m_history[1]})
    {
        list->clear_texture_float(texture, rhi::all_subresources, {0.f, 0.f, 0.f, 0.f});
    }
    // Nothing else here writes the substitute motion texture, so these zeros are what keep its
    // pixels still. Motion handed in by the caller is cleared once as well.
    list->clear_texture_float(m_inputs.motion, rhi::all_subresources, {0.f, 0.f, 0.f, 0.f});
    list->close();
    device->execute_command_list(*list);

    rhi::binding_layout_desc accumulate;
    accumulate.visibility = rhi::shader_stages::compute;
    // Kinds and slots must agree with the sets built below: textures 0 to 3 are colour, depth,
    // motion and the previous history, and the writable texture is the current history.
    accumulate.items = {{rhi::binding_kind::push_constants, 0, sizeof(upscale_constants)},
                        {rhi::binding_kind::texture_srv, 0},
                        {rhi::binding_kind::texture_srv, 1},
                        {rhi::binding_kind::texture_srv, 2},
                        {rhi::binding_kind::texture_srv, 3},
                        {rhi::binding_kind::texture_uav, 0},
                        {rhi::binding_kind::sampler, 0}};
    m_accumulate_layout = device->create_binding_layout(accumulate);
    rhi::binding_layout_desc sharpen;
    sharpen.visibility = rhi::shader_stages::compute;
    sharpen.items = {{rhi::binding_kind::push_constants, 0, sizeof(upscale_constants)},
                     {rhi::binding_kind::texture_srv, 0},
                     {rhi::binding_kind::texture_uav, 0}};
    m_sharpen_layout = device->create_binding_layout(sharpen);
    if (!m_accumulate_layout || !m_sharpen_layout)
    {
        return false;
    }
    // A pass cannot sample the texture it writes, so there is one pair of sets for each direction.
    // With written = 0, accumulation reads history 1 and writes history 0, and sharpening then
    // reads history 0.
    for (int written = 0; written < 2; ++written)
    {
        auto const& current = m_history[written];
        auto const& previous = m_history[1 - written];
        rhi::binding_set_desc set;
        set.items = {rhi::binding_set_item::push_constants(0, sizeof(upscale_constants)),
                     rhi::binding_set_item::texture_srv(0, m_inputs.colour),
                     rhi::binding_set_item::texture_srv(1, m_inputs.depth),
                     rhi::binding_set_item::texture_srv(2, m_inputs.motion),
                     rhi::binding_set_item::texture_srv(3, previous),
                     rhi::binding_set_item::texture_uav(0, current),
                     rhi::binding_set_item::sampler(0, m_sampler)};
        m_accumulate_sets[written] = device->create_binding_set(set, m_accumulate_layout);
        rhi::binding_set_desc out;
        out.items = {rhi::binding_set_item::push_constants(0, sizeof(upscale_constants)),
                     rhi::binding_set_item::texture_srv(0, current), rhi::binding_set_item::texture_uav(0, m_output)};
        m_sharpen_sets[written] = device->create_binding_set(out, m_sharpen_layout);
        if (!m_accumulate_sets[written] || !m_sharpen_sets[written])
        {
            return false;
        }
    }
    auto const pipeline = [&](char const* Name, rhi::binding_layout_handle const& Layout) {
        rhi::compute_pipeline_desc desc;
        desc.cs = m_backend->CreateUtilityShader(Name, rhi::shader_type::compute);
        desc.binding_layouts = {Layout};
        // A shader that could not be created gives a null pipeline, which makes Init return false
        // and Dispatch record no work.
        return desc.cs ? device->create_compute_pipeline(desc) : nullptr;
    };
    m_accumulate = pipeline("upscale_accumulate", m_accumulate_layout);
    m_sharpen = pipeline("upscale_sharpen", m_sharpen_layout);
    return m_accumulate && m_sharpen;
}

// Call once per frame, before the projection is built. The counter rises first, so with more than
// one phase the first frame uses phase 1; with 18 phases, frame 18 is back at phase 0. The modulo
// is taken in 64 bits, so narrowing the result loses nothing.
void NvFSR::BeginFrame()
{
    ++m_frame_counter;
    auto const phases = PhaseCount();
    m_jitter = JitterOffset(static_cast<std::uint32_t>(m_frame_counter % phases), phases);
}

glm::dmat4 NvFSR::GetJitterMatrix() const
{
    return JitterMatrix(m_jitter, m_render_width, m_render_height);
}

void NvFSR::Dispatch(rhi::command_list& List, float Far, float Near, float FovyRadians)
{
    DispatchDescription description;
    description.jitter_offset = m_jitter;
    // Motion is stored as a fraction of the render size, so this scale turns it into pixels: 0.01
    // at a width of 1280 is 12.8 pixels.
    description.motion_vector_scale = {static_cast<float>(m_render_width), static_cast<float>(m_render_height)};
    description.render_width = m_render_width;
    description.render_height = m_render_height;
    // The camera values are kept for LastDispatch only; the constants below do not carry them.
    description.camera_near = Near;
    description.camera_far = Far;
    description.camera_fov_angle_vertical = FovyRadians;
    // Stored before the pipeline check, so LastDispatch is current even when no work is recorded.
    m_last_dispatch = description;
    if (!m_accumulate || !m_sharpen)
    {
        return;
    }

    upscale_constants constants{};
    constants.render_size[0] = static_cast<float>(m_render_width);
    constants.render_size[1] = static_cast<float>(m_render_height);
    constants.display_size[0] = static_cast<float>(m_display_width);
    constants.display_size[1] = static_cast<float>(m_display_height);
    constants.jitter[0] = description.jitter_offset.x;
    constants.jitter[1] = description.jitter_offset.y;
    constants.motion_scale[0] = description.motion_vector_scale.x;
    constants.motion_scale[1] = description.motion_vector_scale.y;
    // Turning sharpening off only zeroes the amount. The second pass still has to run, as it is
    // what writes the output.
    constants.sharpness = description.enable_sharpening ? description.sharpness : 0.f;
    constants.pre_exposure = description.pre_exposure;
    constants.reset = description.reset ? 1u : 0u;
    constants.sharpen = description.enable_sharpening ? 1u : 0u;

    // Counts dispatches rather than frames: if a frame is skipped, the next dispatch still reads
    // the history written last. The first call writes history 0.
    auto const written = m_dispatches++ % 2;
    // Rounds up so that a partial group covers the edge: a height of 1084 needs 136 groups, where
    // plain division would give 135 and leave four rows unwritten.
    auto const groups_x = (m_display_width + 7) / 8;
    auto const groups_y = (m_display_height + 7) / 8;
    List.set_compute_state({m_accumulate, {m_accumulate_sets[written]}});
    List.set_push_constants(&constants, sizeof(constants));
    List.dispatch(groups_x, groups_y, 1);
    List.set_compute_state({m_sharpen, {m_sharpen_sets[written]}});
    // The second pipeline has its own binding layout, and D3D12 root constants do not outlive a
    // change of root signature, so they are pushed again.
    List.set_push_constants(&constants, sizeof(constants));
    List.dispatch(groups_x, groups_y, 1);
}
