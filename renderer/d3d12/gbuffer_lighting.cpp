/*
 * Builds light lists per screen tile on the GPU from a CPU list of lights. Init sizes the buffers
 * and grids from the G-buffer, publishes the light buffer, index buffers and grids in the registry
 * and makes two compute pipelines; it must have succeeded before CullLights records anything.
 * CullLights packs the lights, writes the constants and records two dispatches whose order is
 * fixed, because the second reads the frustums that the first writes. Both dispatches share the
 * two constant buffers, and the dispatch constants are rewritten between them.
 */
#include "renderer/d3d12/gbuffer_lighting.h"

#include <algorithm>

#include <glm/gtc/packing.hpp>
#include <glm/matrix.hpp>

#include "renderer/d3d12/compute_bindings.h"
#include "renderer/d3d12/renderer.h"

namespace
{

// registry kinds: texture, structured buffer (shader resource)
constexpr std::uint8_t texture_kind = 1;
constexpr std::uint8_t structured_buffer_kind = 5;

// Writable chooses both the UAV flag and the state the buffer returns to, so the two cannot
// disagree: the light buffer, filled through the command list, rests as a shader resource, and the
// buffers the compute shaders write rest as unordered access.
rhi::buffer_handle structured_buffer(rhi::device& Device, char const* Name, std::uint64_t Size, std::uint32_t Stride,
                                     bool Writable)
{
    rhi::buffer_desc desc;
    desc.byte_size = Size;
    desc.struct_stride = Stride;
    desc.debug_name = Name;
    desc.can_have_uavs = Writable;
    desc.initial_state = Writable ? rhi::resource_states::unordered_access : rhi::resource_states::shader_resource;
    desc.keep_initial_state = true;
    return Device.create_buffer(desc);
}

// Both constant buffers get the size of ViewParameters, 140 bytes, which also holds the 32 bytes
// of DispatchParameters. Should DispatchParameters outgrow ViewParameters, the size here has to
// follow.
rhi::buffer_handle volatile_constants(rhi::device& Device, char const* Name)
{
    rhi::buffer_desc desc;
    desc.byte_size = sizeof(GbufferLighting::ViewParameters);
    desc.debug_name = Name;
    desc.is_constant_buffer = true;
    desc.is_volatile = true;
    desc.max_versions = 16;
    desc.initial_state = rhi::resource_states::constant_buffer;
    desc.keep_initial_state = true;
    return Device.create_buffer(desc);
}

// Width and Height count tiles, not pixels: one texel of two 32-bit integers belongs to one tile.
rhi::texture_handle index_grid(rhi::device& Device, char const* Name, std::uint32_t Width, std::uint32_t Height)
{
    rhi::texture_desc desc;
    desc.width = Width;
    desc.height = Height;
    desc.format = rhi::pixel_format::rg32_uint;
    desc.debug_name = Name;
    desc.is_uav = true;
    desc.initial_state = rhi::resource_states::unordered_access;
    desc.keep_initial_state = true;
    return Device.create_texture(desc);
}

// A half float carries 11 significant bits and reaches 65504, which suits unit directions, cosines
// and colours of moderate size. Positions and ranges do not pass through here.
std::array<std::uint16_t, 4> halves(glm::vec3 const& Value, float W)
{
    return {glm::packHalf1x16(Value.x), glm::packHalf1x16(Value.y), glm::packHalf1x16(Value.z),
            glm::packHalf1x16(W)};
}

} // namespace

GbufferLighting::GbufferLighting(NvRenderer* Renderer) : VeResourceRegistry(Renderer), renderer(Renderer) {}

// The second row is luminance and its weights add up to 1, so white (1, 1, 1) gives about (0.9505,
// 1.0, 1.0891). Nothing is clamped.
glm::vec3 GbufferLighting::ToXYZ(glm::vec3 const& Rgb)
{
    return {0.4123908f * Rgb.r + 0.35758433f * Rgb.g + 0.1804808f * Rgb.b,
            0.212639f * Rgb.r + 0.71516865f * Rgb.g + 0.07219232f * Rgb.b,
            0.01933082f * Rgb.r + 0.11919478f * Rgb.g + 0.95053214f * Rgb.b};
}

GbufferLighting::PackedLight GbufferLighting::PackLight(Light const& Source, glm::dvec3 const& Origin)
{
    // The subtraction has to come before the narrowing to float. At 6,000,000.25 a float moves in
    // steps of 0.5 and would lose the fraction, while the difference to an origin at 6,000,000 is
    // 0.25 and survives exactly.
    glm::vec3 const relative(Source.position - Origin);
    PackedLight record;
    record.position = {relative.x, relative.y, relative.z};
    record.range = Source.range;
    record.direction_inner = halves(Source.direction, Source.inner_cone_cos);
    record.colour_outer = halves(ToXYZ(Source.colour), Source.outer_cone_cos);
    return record;
}

// The exact tile count travels beside the group count, so both views of the dispatch are in the
// constants. For 240 by 136 tiles the groups are 30, 17, 1 and the threads 240, 136, 1.
GbufferLighting::DispatchParameters GbufferLighting::FrustumDispatch(std::uint32_t TilesX, std::uint32_t TilesY)
{
    DispatchParameters parameters;
    parameters.groups = {compute_bindings::Groups(TilesX, 8), compute_bindings::Groups(TilesY, 8), 1};
    parameters.threads = {TilesX, TilesY, 1};
    return parameters;
}

// Here a whole group works on one tile, so the tile counts are the group counts themselves: 240 by
// 136 tiles give 240, 136, 1 groups and 1920 by 1088 threads across the screen.
GbufferLighting::DispatchParameters GbufferLighting::CullingDispatch(std::uint32_t TilesX, std::uint32_t TilesY)
{
    DispatchParameters parameters;
    parameters.groups = {TilesX, TilesY, 1};
    parameters.threads = {tile_size * TilesX, tile_size * TilesY, 8};
    return parameters;
}

// The size, the tile counts and the depth texture are taken here once, and CullLights does not
// look at the G-buffer again. The binding sets hold the handles made here, so replacing a buffer
// later means remaking the sets that name it.
bool GbufferLighting::Init()
{
    auto* backend = renderer->GetBackend();
    auto& device = *backend->GetDevice();
    auto const* gbuffer = renderer->GetGbuffer();
    auto const& depth = gbuffer->GetDepth();
    width = gbuffer->GetFramebuffer()->info().width;
    height = gbuffer->GetFramebuffer()->info().height;
    tiles_x = compute_bindings::Groups(width, tile_size);
    tiles_y = compute_bindings::Groups(height, tile_size);
    // Widened before multiplying, so that this count and the byte sizes derived from it are
    // computed in 64 bits.
    std::uint64_t const tiles = static_cast<std::uint64_t>(tiles_x) * tiles_y;

    frustum_buffer = structured_buffer(device, "Forward Plus Frustum Buffer", tiles * frustum_stride, frustum_stride,
                                       true);
    view_constants = volatile_constants(device, "Forward Plus View Parameters");
    dispatch_constants = volatile_constants(device, "Forward Plus Dispatch Parameters");
    counter_opaque = structured_buffer(device, "Forward Plus Atomic Counter Lights Opaque", 4, 4, true);
    counter_transparent = structured_buffer(device, "Forward Plus Atomic Counter Lights Transparent", 4, 4, true);
    // The 64 indices per tile are a shared pool, not a limit for a single tile: 240 by 136 tiles
    // give 32640 * 64 * 4 = 8355840 bytes, and a crowded tile can use what empty ones leave.
    std::uint64_t const index_bytes = tiles * indices_per_tile * 4;
    index_buffer_opaque = structured_buffer(device, "Forward Plus Index Buffer Lights Opaque", index_bytes, 4, true);
    index_buffer_transparent =
        structured_buffer(device, "Forward Plus Index Buffer Lights Transparent", index_bytes, 4, true);
    index_grid_opaque = index_grid(device, "Forward Plus Index Grid Lights Opaque", tiles_x, tiles_y);
    index_grid_transparent = index_grid(device, "Forward Plus Index Grid Lights Transparent", tiles_x, tiles_y);
    // At least one light, so the buffer is not created with zero bytes and a negative setting does
    // not turn into a huge unsigned count.
    max_lights = static_cast<std::uint32_t>(std::max(renderer->GetConfig()->max_lights_per_scene, 1));
    light_buffer = structured_buffer(device, "Light Buffer", std::uint64_t{max_lights} * sizeof(PackedLight),
                                     sizeof(PackedLight), false);
    // Checked before registering, so no null handle is published under these names.
    if (!frustum_buffer || !view_constants || !dispatch_constants || !counter_opaque || !counter_transparent ||
        !index_buffer_opaque || !index_buffer_transparent || !index_grid_opaque || !index_grid_transparent ||
        !light_buffer)
    {
        return false;
    }
    RegisterResource(true, "forwardplus_light_buffer", light_buffer, structured_buffer_kind);
    RegisterResource(true, "forwardplus_index_buffer_opaque", index_buffer_opaque, structured_buffer_kind);
    RegisterResource(true, "forwardplus_index_buffer_transparent", index_buffer_transparent, structured_buffer_kind);
    RegisterResource(true, "forwardplus_index_grid_opaque", index_grid_opaque, texture_kind);
    RegisterResource(true, "forwardplus_index_grid_transparent", index_grid_transparent, texture_kind);

    using item = rhi::binding_set_item;
    // The view and dispatch constants sit in slots 3 and 4 of both sets, so the two shaders find
    // them in the same place.
    rhi::binding_set_desc frustums;
    frustums.items = {item::constant_buffer(3, view_constants), item::constant_buffer(4, dispatch_constants),
                      item::buffer_uav(0, frustum_buffer)};
    auto const frustum_bindings = compute_bindings::Make(device, frustums);
    frustum_layout = frustum_bindings.layout;
    frustum_set = frustum_bindings.set;
    frustum_pipeline = compute_bindings::Pipeline(
        device, backend->CreateUtilityShader("forwardplus_compute_frustums", rhi::shader_type::compute),
        frustum_layout);

    // The frustum buffer, a UAV in the first set, is read as a shader resource here; this is how
    // the first dispatch feeds the second.
    rhi::binding_set_desc culling;
    culling.items = {item::constant_buffer(3, view_constants),
                     item::constant_buffer(4, dispatch_constants),
                     item::texture_srv(3, depth),
                     item::buffer_srv(8, light_buffer),
                     item::buffer_srv(9, frustum_buffer),
                     item::buffer_uav(1, counter_opaque),
                     item::buffer_uav(2, counter_transparent),
                     item::buffer_uav(3, index_buffer_opaque),
                     item::buffer_uav(4, index_buffer_transparent),
                     item::texture_uav(5, index_grid_opaque),
                     item::texture_uav(6, index_grid_transparent)};
    auto const culling_bindings = compute_bindings::Make(device, culling);
    culling_layout = culling_bindings.layout;
    culling_set = culling_bindings.set;
    culling_pipeline = compute_bindings::Pipeline(
        device, backend->CreateUtilityShader("forwardplus_cull_lights", rhi::shader_type::compute), culling_layout);
    return frustum_pipeline != nullptr && culling_pipeline != nullptr;
}

// Context.list must not be null; it is dereferenced unchecked.
void GbufferLighting::CullLights(CullContext const& Context)
{
    auto& list = *Context.list;
    // 1, 2: the first N lights, relative to the view origin
    packed.clear();
    // Lights are taken in list order without sorting, so the ones beyond max_lights are dropped
    // whatever their distance or brightness.
    for (std::size_t i = 0; i < Context.lights.size() && i < max_lights; ++i)
    {
        packed.push_back(PackLight(Context.lights[i], Context.origin));
    }
    // Without lights the buffer keeps its old contents, and the light_count of 0 written below
    // describes the frame.
    if (!packed.empty())
    {
        list.write_buffer(light_buffer, packed.data(), packed.size() * sizeof(PackedLight));
    }
    // 3
    view_parameters.inverse_projection = glm::mat4(glm::inverse(Context.projection));
    // The packed lights are already relative to the origin, so a translation left in this matrix
    // would move them a second time. The loop clears the bottom row of the first three columns and
    // the last column is reset, which leaves the 3 by 3 rotation.
    glm::dmat4 rotation(Context.view_rotation);
    for (int column = 0; column < 3; ++column)
    {
        rotation[column][3] = 0.0;
    }
    rotation[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    view_parameters.view_rotation = glm::mat4(rotation);
    view_parameters.size = glm::vec2(static_cast<float>(width), static_cast<float>(height));
    view_parameters.light_count = static_cast<std::uint32_t>(packed.size());
    list.write_buffer(view_constants, &view_parameters, sizeof(view_parameters));
    // 4, 5: a frustum per tile
    auto const frustum_dispatch = FrustumDispatch(tiles_x, tiles_y);
    // The constants must be written before the dispatch that reads them is recorded.
    list.write_buffer(dispatch_constants, &frustum_dispatch, sizeof(frustum_dispatch));
    list.set_compute_state({frustum_pipeline, {frustum_set}, nullptr});
    list.dispatch(frustum_dispatch.groups[0], frustum_dispatch.groups[1], frustum_dispatch.groups[2]);
    // 6 .. 8: the lights of every tile
    auto const culling_dispatch = CullingDispatch(tiles_x, tiles_y);
    list.write_buffer(dispatch_constants, &culling_dispatch, sizeof(culling_dispatch));
    // Index space is allocated by counting up, so both counters go back to zero before culling;
    // otherwise the offsets would continue from the previous frame and run past the index buffers.
    std::uint32_t const zero = 0;
    list.write_buffer(counter_opaque, &zero, sizeof(zero));
    list.write_buffer(counter_transparent, &zero, sizeof(zero));
    list.set_compute_state({culling_pipeline, {culling_set}, nullptr});
    list.dispatch(culling_dispatch.groups[0], culling_dispatch.groups[1], culling_dispatch.groups[2]);
}
