/*
 * Sets up the compute pipelines, textures and bindings of the ambient occlusion once in Init, then
 * records the dispatches of a frame in Render. Render takes its group counts from the size Init
 * read from the G-buffer, so Init must have succeeded before it. Within a frame each step reads
 * what the one before it wrote: the constants, the depth pyramid, the raw AO term in texture A
 * with its edges, then the denoise passes, which swap A and B and end in the output. The
 * constants, level count and group counts come from static functions that touch neither the device
 * nor any member.
 */
#include "renderer/d3d12/ssao.h"

#include <algorithm>
#include <bit>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/compute_bindings.h"
#include "renderer/d3d12/gbuffer.h"

namespace
{

// Typeless storage is for a texture that is also viewed in a format other than its own: the output
// is created as r8_unorm, but the last denoise pass writes it through an r8_uint view.
rhi::texture_handle working_texture(rhi::device& Device, char const* Name, rhi::pixel_format Format,
                                    std::uint32_t Width, std::uint32_t Height, std::uint32_t Mips = 1,
                                    bool Typeless = false, std::array<float, 4> Clear = {})
{
    rhi::texture_desc desc;
    desc.width = Width;
    desc.height = Height;
    desc.mip_levels = Mips;
    desc.format = Format;
    desc.debug_name = Name;
    desc.is_uav = true;
    desc.is_typeless = Typeless;
    desc.clear_value = Clear;
    desc.initial_state = rhi::resource_states::shader_resource;
    desc.keep_initial_state = true;
    return Device.create_texture(desc);
}

} // namespace

// The bit width of the longer side is the length of the full mip chain, capped at depth_levels. A
// 1920 x 1080 target has a chain of 11 and gets 5 levels; a 10 x 6 target gets 4.
std::uint32_t NvSsao::DepthLevels(std::uint32_t Width, std::uint32_t Height)
{
    // The 1 keeps the chain at one level or more for an empty size; Init subtracts 1 from the
    // result, which would wrap around at 0.
    auto const chain = static_cast<std::uint32_t>(std::bit_width(std::max({Width, Height, 1u})));
    return std::min(depth_levels, chain);
}

// Each divisor is the number of pixels one thread group covers along that axis, so it has to
// change together with the group size of its shader. At 1280 x 720 this gives 80 x 45 groups for
// the prefilter, 160 x 90 for the main pass and 80 x 90 for the denoiser.
NvSsao::Dispatches NvSsao::DispatchSizes(std::uint32_t Width, std::uint32_t Height)
{
    using compute_bindings::Groups;
    return {{Groups(Width, 16), Groups(Height, 16), 1},
            {Groups(Width, 8), Groups(Height, 8), 1},
            {Groups(Width, 16), Groups(Height, 8), 1}};
}

NvSsao::Constants NvSsao::MakeConstants(std::uint32_t Width, std::uint32_t Height, glm::mat4 const& Projection,
                                        std::uint64_t Frame)
{
    Constants values;
    values.viewport_size = glm::ivec2(static_cast<int>(Width), static_cast<int>(Height));
    values.viewport_pixel_size = glm::vec2(1.f / static_cast<float>(Width), 1.f / static_cast<float>(Height));
    float const p23 = Projection[2][3];
    float const p22 = Projection[2][2];
    // The second term changes sign when it shares the sign of the first, so the product of the two
    // is never positive: 1 and 0.5 are stored as 1 and -0.5, while -1 and 0.5 stay as they are.
    values.depth_unpack = glm::vec2(p23, p23 * p22 > 0.f ? -p22 : p22);
    // The diagonal of a perspective matrix holds the reciprocals of the half-angle tangents, so
    // neither entry may be 0.
    glm::vec2 const tan_half(1.f / Projection[0][0], 1.f / Projection[1][1]);
    values.camera_tan_half_fov = tan_half;
    // Scale and offset map a 0 to 1 screen position to the view plane at depth 1, with y turned
    // over because rows count downwards. For tangents (1, 0.5) they are (2, -1) and (-1, 0.5), so
    // the corner (0, 0) lands on (-1, 0.5) and (1, 1) on (1, -0.5).
    values.ndc_to_view_mul = glm::vec2(2.f * tan_half.x, -2.f * tan_half.y);
    values.ndc_to_view_add = glm::vec2(-tan_half.x, tan_half.y);
    values.ndc_to_view_mul_x_pixel_size = values.ndc_to_view_mul * values.viewport_pixel_size;
    // Wraps so that the index stays in 0 to 63; frame 130 uses index 2.
    values.noise_index = static_cast<std::uint32_t>(Frame % 64);
    return values;
}

bool NvSsao::Init()
{
    auto& device = *backend->GetDevice();
    auto const compute = rhi::shader_type::compute;
    prefilter_shader = backend->CreateUtilityShader("gtao_CSPrefilterDepths16x16", compute);
    low_shader = backend->CreateUtilityShader("gtao_CSGTAOLow", compute);
    medium_shader = backend->CreateUtilityShader("gtao_CSGTAOMedium", compute);
    high_shader = backend->CreateUtilityShader("gtao_CSGTAOHigh", compute);
    ultra_shader = backend->CreateUtilityShader("gtao_CSGTAOUltra", compute);
    denoise_shader = backend->CreateUtilityShader("gtao_CSDenoisePass", compute);
    denoise_last_shader = backend->CreateUtilityShader("gtao_CSDenoiseLastPass", compute);
    // The size is read once, here. The textures below and the group counts in Render both follow
    // it, so they agree only as long as the G-buffer keeps this size.
    auto const& info = gbuffer->GetFramebuffer()->info();
    width = info.width;
    height = info.height;

    constants = compute_bindings::ConstantBuffer(device, "XeGTAO Constants", sizeof(Constants));

    auto const levels = DepthLevels(width, height);
    working_depths =
        working_texture(device, "XeGTAO Working Depths", rhi::pixel_format::r32_float, width, height, levels);
    working_edges = working_texture(device, "XeGTAO Working Edges", rhi::pixel_format::r8_unorm, width, height);
    debug_image = working_texture(device, "XeGTAO Debug Image", rhi::pixel_format::r11g11b10_float, width, height);
    working_ao_a = working_texture(device, "XeGTAO Working AO Term A", rhi::pixel_format::r8_uint, width, height);
    working_ao_b = working_texture(device, "XeGTAO Working AO Term B", rhi::pixel_format::r8_uint, width, height);
    output_ao = working_texture(device, "XeGTAO Output AO", rhi::pixel_format::r8_unorm, width, height, 1, true,
                                {1.f, 1.f, 1.f, 1.f}); // unoccluded until the pass first runs

    rhi::sampler_desc sampling;
    // With all three filters off the sampler fetches single texels, so depths on both sides of an
    // edge are not blended into one that lies on neither surface.
    sampling.min_filter = sampling.mag_filter = sampling.mip_filter = false;
    sampling.address_u = sampling.address_v = sampling.address_w = rhi::sampler_address::clamp;
    sampling.border_colour = {1.f, 1.f, 1.f, 1.f};
    point_sampler = device.create_sampler(sampling);
    // Checked before the binding descriptions below, which put these handles into their items.
    if (!prefilter_shader || !low_shader || !medium_shader || !high_shader || !ultra_shader || !denoise_shader ||
        !denoise_last_shader || !constants || !working_depths || !working_edges || !debug_image || !working_ao_a ||
        !working_ao_b || !output_ao || !point_sampler)
    {
        return false;
    }

    using item = rhi::binding_set_item;
    rhi::binding_set_desc prefilter;
    prefilter.items = {item::constant_buffer(0, constants), item::texture_srv(0, gbuffer->GetDepth()),
                       item::sampler(0, point_sampler)};
    // The set holds depth_levels outputs whatever the target size, so one layout serves every
    // size.
    for (std::uint32_t level = 0; level < depth_levels; ++level)
    {
        // a target too small for five levels binds its last level in place of the missing ones
        auto const bound = std::min(level, levels - 1);
        // The view covers a single mip of a single slice, which gives each slot its own level to
        // write.
        prefilter.items.push_back(
            item::texture_uav(level, working_depths, rhi::pixel_format::unknown, {bound, 1, 0, 1}));
    }
    auto const prefilter_bindings = compute_bindings::Make(device, prefilter);
    prefilter_layout = prefilter_bindings.layout;
    prefilter_set = prefilter_bindings.set;
    prefilter_pipeline = compute_bindings::Pipeline(device, prefilter_shader, prefilter_layout);

    // Here the pyramid is bound whole as an input, after the prefilter wrote it level by level.
    // The AO term goes to texture A because denoise pass 0 reads from there.
    rhi::binding_set_desc main;
    main.items = {item::constant_buffer(0, constants),    item::texture_srv(0, working_depths),
                  item::texture_srv(1, gbuffer->GetNormal()), item::texture_uav(0, working_ao_a),
                  item::texture_uav(1, working_edges),    item::texture_uav(2, debug_image),
                  item::sampler(0, point_sampler)};
    auto const main_bindings = compute_bindings::Make(device, main);
    main_layout = main_bindings.layout;
    main_set = main_bindings.set;
    main_pipeline = compute_bindings::Pipeline(device, high_shader, main_layout);

    // The four denoise passes bind the same kinds of resource in the same slots and differ only in
    // the textures, so the layout taken from pass 0 fits them all and both denoise pipelines share
    // it.
    denoise_layout = device.create_binding_layout(compute_bindings::LayoutOf(DenoiseBindings(0)));
    denoise_pipeline = compute_bindings::Pipeline(device, denoise_shader, denoise_layout);
    denoise_last_pipeline = compute_bindings::Pipeline(device, denoise_last_shader, denoise_layout);
    // Publishing is optional: without a registry the texture is still reachable through GetOutput.
    if (registry != nullptr)
    {
        registry->RegisterResource(true, "ssao_output_ao", output_ao, 1);
    }
    return prefilter_pipeline && main_pipeline && denoise_pipeline && denoise_last_pipeline;
}

// Pass indexes two arrays of four without a check, so it must be 0 to 3. The textures, constants
// and sampler must exist by then, which is why Init calls this only after creating them.
rhi::binding_set_desc NvSsao::DenoiseBindings(std::size_t Pass) const
{
    // A to B, B to A, A to B, B to the output
    std::array<rhi::texture_handle, 4> const sources{working_ao_a, working_ao_b, working_ao_a, working_ao_b};
    // The source of each pass is the destination of the one before it, and no pass reads the
    // texture it writes. A change to the number of passes has to keep this chain and still end in
    // output_ao.
    std::array<rhi::texture_handle, 4> const destinations{working_ao_b, working_ao_a, working_ao_b, output_ao};
    using item = rhi::binding_set_item;
    rhi::binding_set_desc desc;
    desc.items = {item::constant_buffer(0, constants),
                  item::texture_srv(0, sources[Pass]),
                  item::texture_srv(1, gbuffer->GetNormal()),
                  item::texture_uav(0, destinations[Pass], rhi::pixel_format::r8_uint),
                  item::texture_uav(1, working_edges),
                  item::texture_uav(2, debug_image),
                  item::sampler(0, point_sampler)};
    return desc;
}

void NvSsao::Render(rhi::command_list& List, glm::mat4 const& Projection, std::uint64_t Frame)
{
    auto& device = *backend->GetDevice();
    auto const groups = DispatchSizes(width, height);
    // 1
    List.begin_marker("XeGTAO");
    // Kept in a member, so the values last uploaded can still be read after the frame is recorded.
    last_constants = MakeConstants(width, height, Projection, Frame);
    // Has to come before the dispatches, since the prefilter, main and denoise passes all bind
    // this buffer.
    List.write_buffer(constants, &last_constants, sizeof(last_constants));
    // 2
    List.begin_marker("Prefilter Depth");
    List.set_compute_state({prefilter_pipeline, {prefilter_set}, nullptr});
    List.dispatch(groups.prefilter[0], groups.prefilter[1], groups.prefilter[2]);
    List.end_marker();
    // 3
    List.begin_marker("Main Pass");
    List.set_compute_state({main_pipeline, {main_set}, nullptr});
    List.dispatch(groups.main[0], groups.main[1], groups.main[2]);
    List.end_marker();
    // 4: fresh binding sets each frame
    List.begin_marker("Denoise Pass");
    for (std::size_t pass = 0; pass < 4; ++pass)
    {
        auto const set = device.create_binding_set(DenoiseBindings(pass), denoise_layout);
        // Only pass 3 uses the last-pass shader, matching DenoiseBindings, where only pass 3
        // writes the output.
        List.set_compute_state({pass == 3 ? denoise_last_pipeline : denoise_pipeline, {set}, nullptr});
        List.dispatch(groups.denoise[0], groups.denoise[1], groups.denoise[2]);
    }
    List.end_marker();
    // 5
    List.set_texture_state(output_ao, rhi::all_subresources, rhi::resource_states::shader_resource);
    // Closes the outer "XeGTAO" marker; the markers of the single passes are nested inside it.
    List.end_marker();
}
