/*
 * Owns the resources of one compute pass that turns the G-buffer depth into a shadow term. Init
 * takes its size from the depth texture, creates the output and binds both; after that each frame
 * records UpdateConstants and then Dispatch, in that order, so the shader sees the current camera
 * and light. The bound depth texture and the stored size stay as Init found them, so a new depth
 * texture needs another Init.
 */
#include "renderer/d3d12/contact_shadows.h"

#include <glm/matrix.hpp>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/compute_bindings.h"
#include "renderer/d3d12/gbuffer.h"

VeContactShadows::Constants VeContactShadows::MakeConstants(glm::dmat4 const& Projection, glm::dmat4 const& View,
                                                            glm::dvec3 const& Daylight, std::uint64_t Frame)
{
    Constants values;
    values.projection = glm::mat4(Projection);
    // Inverted in double precision and narrowed afterwards, which loses less than inverting the
    // float matrix.
    values.inverse_projection = glm::mat4(glm::inverse(Projection));
    // Taking the 3 x 3 part drops the camera's position, and the minus turns the direction of
    // travel towards the light: with an identity view, daylight (0, -1, 0) becomes (0, 1, 0). The
    // vector is not normalised here.
    values.light_vector = glm::vec3(-(glm::dmat3(View) * Daylight));
    // Keeps the low six bits, so the index cycles through 0 to 63: frame 130 gives 2.
    values.frame_index = static_cast<std::uint32_t>(Frame & 63);
    return values;
}

// Partial groups are rounded up: 1366 x 768 gives 171 x 96 groups.
std::array<std::uint32_t, 3> VeContactShadows::DispatchSize(std::uint32_t Width, std::uint32_t Height)
{
    return {compute_bindings::Groups(Width, 8), compute_bindings::Groups(Height, 8), 1};
}

// The backend, its device, the G-buffer and its depth texture must exist before this call, as they
// are used unchecked.
bool VeContactShadows::Init()
{
    auto& device = *backend->GetDevice();
    auto const& depth = gbuffer->GetDepth();
    width = depth->desc().width;
    height = depth->desc().height;
    shader = backend->CreateUtilityShader("contact_shadows", rhi::shader_type::compute);

    constants = compute_bindings::ConstantBuffer(device, "Contact shadow constants", sizeof(Constants));

    rhi::texture_desc texture;
    texture.width = width;
    texture.height = height;
    texture.format = rhi::pixel_format::r8_unorm;
    texture.is_uav = true;
    texture.initial_state = rhi::resource_states::shader_resource;
    texture.keep_initial_state = true;
    // lit until the pass first runs
    texture.clear_value = {1.f, 1.f, 1.f, 1.f};
    output = device.create_texture(texture);

    // Depth formats filter linearly not everywhere (not on the software device): the sampler takes the nearest
    // texel, and the shader gathers the four around a point and keeps the largest itself.
    rhi::sampler_desc sampling;
    sampling.min_filter = sampling.mag_filter = sampling.mip_filter = false;
    sampling.address_u = sampling.address_v = sampling.address_w = rhi::sampler_address::clamp;
    sampling.border_colour = {1.f, 1.f, 1.f, 1.f};
    sampling.reduction = rhi::sampler_reduction::maximum;
    auto const sampler = device.create_sampler(sampling);
    if (!shader || !constants || !output || !sampler)
    {
        return false;
    }

    using item = rhi::binding_set_item;
    rhi::binding_set_desc bindings;
    // The four items can share slot 0 because textures, writable textures, constant buffers and
    // samplers are numbered separately in D3D12.
    bindings.items = {item::texture_srv(0, depth), item::texture_uav(0, output), item::constant_buffer(0, constants),
                      item::sampler(0, sampler)};
    auto const made = compute_bindings::Make(device, bindings);
    layout = made.layout;
    set = made.set;
    // If the set could not be made, the layout is empty and this returns null, so the final test
    // covers the bindings as well.
    pipeline = compute_bindings::Pipeline(device, shader, layout);
    if (registry != nullptr)
    {
        registry->RegisterResource(true, "contact_shadows_output", output, 1);
    }
    return pipeline != nullptr;
}

void VeContactShadows::UpdateConstants(rhi::command_list& List, glm::dmat4 const& Projection, glm::dmat4 const& View,
                                       glm::dvec3 const& Daylight, std::uint64_t Frame)
{
    auto const values = MakeConstants(Projection, View, Daylight, Frame);
    List.write_buffer(constants, &values, sizeof(values));
}

void VeContactShadows::Dispatch(rhi::command_list& List)
{
    // Uses the handles made by Init, which must have returned true.
    List.set_compute_state({pipeline, {set}, nullptr});
    auto const groups = DispatchSize(width, height);
    List.dispatch(groups[0], groups[1], groups[2]);
}
