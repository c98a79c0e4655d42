/*
 * Measures the scene's luminance and scales the scene by the resulting exposure, in two compute
 * passes recorded by Render. Init must succeed first: it finds the scene texture, derives the
 * dispatch sizes from it and binds it into both passes, so sizes and bindings stay tied to that
 * one texture. The passes share m_output, which the first writes and the second reads. The
 * configuration is read anew for each Render, so changed limits need no new Init.
 */
#include "renderer/d3d12/auto_exposure.h"

#include <algorithm>
#include <bit>

#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/config.h"
#include "renderer/d3d12/renderer.h"

VeAutoExposure::Dispatches VeAutoExposure::DispatchesFor(std::uint32_t Width, std::uint32_t Height)
{
    Dispatches sizes;
    // The 1 keeps an empty image at mip count 0, where bit_width(0) - 1 would be -1. For 1920 by
    // 1080 the larger side has 11 bits, which gives 10.
    auto const larger = std::max({Width, Height, 1u});
    sizes.mip_count = static_cast<std::uint32_t>(std::bit_width(larger) - 1);
    // an image below 64 pixels on a side still has one tile
    sizes.tiles_width = std::max(Width >> 6, 1u);
    // Tiles round down while groups round up: 1920 by 1080 has 30 by 16 tiles but 30 by 17 groups.
    // At a height of 1088 there are 17 rows of tiles and 18 of groups.
    sizes.tiles_height = std::max(Height >> 6, 1u);
    // one more row of groups than tiles when the height is a multiple of 64; those groups only count themselves
    sizes.luminance_groups_x = (Width + 63) >> 6;
    sizes.luminance_groups_y = (Height + 64) >> 6;
    // One group for each 8 by 8 pixels, rounded up so that the right and bottom edges are covered:
    // 1920 by 1080 takes 240 by 135.
    sizes.apply_groups_x = (Width + 7) >> 3;
    sizes.apply_groups_y = (Height + 7) >> 3;
    return sizes;
}

VeAutoExposure::VeAutoExposure(NvRenderer* Renderer)
    : VeAutoExposure(Renderer, Renderer->GetBackend(), Renderer->GetConfig())
{
}

// Neither pointer is owned, and both are used after construction: the backend in Init, the
// configuration whenever the constants are built. The configuration may be null, the backend may
// not.
VeAutoExposure::VeAutoExposure(VeResourceRegistry* Parent, NvRendererBackend* Backend, VeConfig const* Config)
    : VeResourceRegistry(Parent), m_backend(Backend), m_config(Config)
{
}

VeAutoExposure::~VeAutoExposure() = default;

bool VeAutoExposure::Init()
{
    auto* device = m_backend->GetDevice();
    // The cast gives null when the registered resource is not a texture, which ends Init with
    // false.
    m_scene = std::dynamic_pointer_cast<rhi::texture>(FindResource("scene_lit_texture", 1).resource);
    if (!m_scene || device == nullptr)
    {
        return false;
    }
    m_width = m_scene->desc().width;
    m_height = m_scene->desc().height;
    m_sizes = DispatchesFor(m_width, m_height);
    m_mip_count = m_sizes.mip_count;

    rhi::texture_desc tiles;
    tiles.width = m_sizes.tiles_width;
    tiles.height = m_sizes.tiles_height;
    tiles.format = rhi::pixel_format::r32_float;
    tiles.is_uav = true;
    tiles.initial_state = rhi::resource_states::unordered_access;
    tiles.keep_initial_state = true;
    tiles.debug_name = "Auto Exposure 6th Mip";
    m_tiles = device->create_texture(tiles);

    // Width and height stay at the description's defaults, since the texture holds a result for
    // the whole image and does not follow the scene's size.
    rhi::texture_desc output;
    output.format = rhi::pixel_format::rg16_float;
    output.is_uav = true;
    output.initial_state = rhi::resource_states::shader_resource;
    output.keep_initial_state = true;
    output.debug_name = "Auto Exposure Output (FSR2)";
    m_output = device->create_texture(output);

    rhi::buffer_desc counter;
    // One 32-bit count, the same size as the zero written to it below.
    counter.byte_size = 4;
    counter.struct_stride = 4;
    counter.can_have_uavs = true;
    counter.initial_state = rhi::resource_states::unordered_access;
    counter.keep_initial_state = true;
    counter.debug_name = "Auto Exposure Atomic Counter";
    m_counter = device->create_buffer(counter);
    if (!m_tiles || !m_output || !m_counter)
    {
        return false;
    }
    // the counter starts at 0; the luminance pass puts it back to 0 each time
    auto list = device->create_command_list();
    list->open();
    std::uint32_t const zero = 0;
    list->write_buffer(m_counter, &zero, sizeof(zero));
    // Gives the output defined contents before the first luminance pass, which has it bound for
    // writing and adapts from frame to frame.
    list->clear_texture_float(m_output, rhi::all_subresources, {0.f, 0.f, 0.f, 0.f});
    list->close();
    device->execute_command_list(*list);

    auto const shader = [&](char const* Name) { return m_backend->CreateUtilityShader(Name, rhi::shader_type::compute); };
    // A missing shader or layout gives a null pipeline instead of a call with null handles, so
    // failures can be gathered in the one test at the end of Init.
    auto const pipeline = [&](rhi::shader_handle const& Shader, rhi::binding_layout_handle const& Layout) {
        rhi::compute_pipeline_desc desc;
        desc.cs = Shader;
        desc.binding_layouts = {Layout};
        return Shader && Layout ? device->create_compute_pipeline(desc) : nullptr;
    };

    auto const luminance_shader = shader("autoexp_compute_avg_luminance");
    rhi::binding_set_desc luminance;
    // The slots have to match the registers the shader declares. Slot 0 appears twice without a
    // clash, because read-only textures and writable ones are numbered apart.
    luminance.items = {rhi::binding_set_item::push_constants(1, sizeof(PushConstants)),
                       rhi::binding_set_item::texture_srv(0, m_scene),
                       rhi::binding_set_item::texture_uav(0, m_output),
                       rhi::binding_set_item::buffer_uav(2, m_counter),
                       rhi::binding_set_item::texture_uav(3, m_tiles)};
    rhi::binding_layout_desc luminance_layout;
    luminance_layout.visibility = rhi::shader_stages::compute;
    // The layout is derived from the items, so the two cannot drift apart when a binding is added.
    // Only the push constants carry a size, 20 bytes; the others give 0.
    for (auto const& item : luminance.items)
    {
        luminance_layout.items.push_back({item.kind, item.slot, item.kind == rhi::binding_kind::push_constants
                                                                    ? static_cast<std::uint32_t>(sizeof(PushConstants))
                                                                    : 0u});
    }
    m_luminance_layout = device->create_binding_layout(luminance_layout);
    m_luminance_set = m_luminance_layout ? device->create_binding_set(luminance, m_luminance_layout) : nullptr;
    m_luminance_pipeline = pipeline(luminance_shader, m_luminance_layout);

    auto const apply_shader = shader("autoexp_apply");
    rhi::binding_set_desc apply;
    // Here the exposure is read and the scene is written, the reverse of the luminance pass; the
    // scene is changed in place, with no copy.
    apply.items = {rhi::binding_set_item::texture_srv(0, m_output), rhi::binding_set_item::texture_uav(0, m_scene)};
    rhi::binding_layout_desc apply_layout;
    apply_layout.visibility = rhi::shader_stages::compute;
    apply_layout.items = {{rhi::binding_kind::texture_srv, 0}, {rhi::binding_kind::texture_uav, 0}};
    m_apply_layout = device->create_binding_layout(apply_layout);
    m_apply_set = m_apply_layout ? device->create_binding_set(apply, m_apply_layout) : nullptr;
    m_apply_pipeline = pipeline(apply_shader, m_apply_layout);

    // Shaders and layouts need no test of their own: a null one has already left its pipeline or
    // binding set null.
    return m_luminance_set && m_luminance_pipeline && m_apply_set && m_apply_pipeline;
}

VeAutoExposure::PushConstants VeAutoExposure::CurrentConstants() const
{
    PushConstants constants;
    constants.mip_count = m_mip_count;
    // Has to equal the number of groups Render dispatches, because the last group is known by this
    // count: 30 by 17 gives 510 for 1920 by 1080.
    constants.group_count = m_sizes.luminance_groups_x * m_sizes.luminance_groups_y;
    constants.min_luminance = .01f;
    // Without a configuration the struct's own limits stand, -3 to 3 EV.
    if (m_config != nullptr)
    {
        constants.min_luminance_ev = m_config->min_luminance_ev;
        constants.max_luminance_ev = m_config->max_luminance_ev;
    }
    return constants;
}

void VeAutoExposure::Render(rhi::command_list& List)
{
    // Before Init has made both pipelines nothing is recorded, and the scene keeps its values.
    if (!m_luminance_pipeline || !m_apply_pipeline)
    {
        return;
    }
    auto const constants = CurrentConstants();
    List.set_compute_state({m_luminance_pipeline, {m_luminance_set}});
    List.set_push_constants(&constants, sizeof(constants));
    List.dispatch(m_sizes.luminance_groups_x, m_sizes.luminance_groups_y, 1);
    // Comes second because it reads the exposure that the luminance dispatch has just written; in
    // the other order the image would be scaled by the previous frame's value.
    List.set_compute_state({m_apply_pipeline, {m_apply_set}});
    List.dispatch(m_sizes.apply_groups_x, m_sizes.apply_groups_y, 1);
}
