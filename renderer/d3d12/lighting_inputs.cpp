/*
 * Creates placeholder textures and buffers and publishes them in the renderer's registry, so that
 * a lookup by one of these names finds something before a real pass provides it. Two tables drive
 * two loops: one row makes one resource, which is registered as soon as it exists. Buffer contents
 * go through a single command list that stays open across the second loop and is submitted once at
 * the end.
 */
#include "renderer/d3d12/lighting_inputs.h"

#include <vector>

#include "renderer/d3d12/renderer.h"

namespace lighting_inputs
{

namespace
{

struct texture_row
{
    std::string_view name;
    rhi::pixel_format format;
    rhi::texture_dimension dimension;
    std::uint32_t slices;
    // Handed over as the clear value; rows written with {} get four zeros.
    std::array<float, 4> value;
};

struct buffer_row
{
    std::string_view name;
    std::uint64_t bytes;
    std::uint32_t stride; // structured buffers
    bool constant;
};

} // namespace

bool RegisterStandIns(NvRenderer& Renderer)
{
    auto* device = Renderer.GetBackend()->GetDevice();
    std::vector<texture_row> const textures{
        {ambient_occlusion, rhi::pixel_format::r8_unorm, rhi::texture_dimension::texture_2d, 1, {1.f, 1.f, 1.f, 1.f}},
        {contact_shadows, rhi::pixel_format::r8_unorm, rhi::texture_dimension::texture_2d, 1, {1.f, 1.f, 1.f, 1.f}},
        {"forwardplus_index_grid_opaque", rhi::pixel_format::rg32_uint, rhi::texture_dimension::texture_2d, 1, {}},
        {"forwardplus_index_grid_transparent", rhi::pixel_format::rg32_uint, rhi::texture_dimension::texture_2d, 1, {}},
    };
    for (auto const& row : textures)
    {
        rhi::texture_desc desc;
        desc.format = row.format;
        desc.dimension = row.dimension;
        desc.array_size = row.slices;
        desc.debug_name = std::string(row.name) + " (stand-in)";
        desc.clear_value = row.value;
        desc.initial_state = rhi::resource_states::shader_resource;
        desc.keep_initial_state = true;
        auto texture = device->create_texture(desc);
        if (!texture)
        {
            // Nothing is rolled back: rows registered before the failure stay in the registry.
            return false;
        }
        Renderer.RegisterResource(true, row.name, texture, 1);
    }

    std::vector<buffer_row> const buffers{
        {"shadow_projection_buffer", 544, 0, true},
        {"forwardplus_index_buffer_opaque", 4, 4, false},
        {"forwardplus_index_buffer_transparent", 4, 4, false},
        {"forwardplus_light_buffer", 32, 32, false},
    };
    auto list = device->create_command_list();
    list->open();
    for (auto const& row : buffers)
    {
        rhi::buffer_desc desc;
        desc.byte_size = row.bytes;
        desc.struct_stride = row.stride;
        desc.is_constant_buffer = row.constant;
        desc.debug_name = std::string(row.name) + " (stand-in)";
        desc.initial_state =
            row.constant ? rhi::resource_states::constant_buffer : rhi::resource_states::shader_resource;
        desc.keep_initial_state = true;
        auto buffer = device->create_buffer(desc);
        if (!buffer)
        {
            // The list is closed but not executed, so the zero fills recorded for earlier rows are
            // not submitted either.
            list->close();
            return false;
        }
        // The fill matches the buffer's size exactly: the light buffer gets 32 zero bytes, which
        // at a stride of 32 is one zeroed element.
        std::vector<std::uint8_t> const zeros(row.bytes, 0);
        list->write_buffer(buffer, zeros.data(), zeros.size());
        Renderer.RegisterResource(true, row.name, buffer, row.constant ? 9 : 5);
    }
    list->close();
    device->execute_command_list(*list);
    return true;
}

} // namespace lighting_inputs
