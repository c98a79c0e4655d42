/*
 * Derives a compute layout from a binding set's items, so the two cannot disagree, and builds the
 * set and pipeline on it. Failures travel as null handles: Make returns both handles or neither,
 * and Pipeline accepts an empty layout, so a caller can chain the two and test only the pipeline.
 */
#include "renderer/d3d12/compute_bindings.h"

namespace compute_bindings
{

rhi::binding_layout_desc LayoutOf(rhi::binding_set_desc const& Set)
{
    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::compute;
    for (auto const& item : Set.items)
    {
        rhi::binding_layout_item entry;
        entry.kind = item.kind;
        entry.slot = item.slot;
        // For push constants the item's range is their byte size, which the layout has to state;
        // other kinds leave the size at its default.
        if (item.kind == rhi::binding_kind::push_constants)
        {
            entry.size = static_cast<std::uint32_t>(item.range);
        }
        layout.items.push_back(entry);
    }
    return layout;
}

Bindings Make(rhi::device& Device, rhi::binding_set_desc const& Set)
{
    Bindings made;
    made.layout = Device.create_binding_layout(LayoutOf(Set));
    if (made.layout)
    {
        made.set = Device.create_binding_set(Set, made.layout);
    }
    // Drops a layout whose set failed, so a non-null layout implies a usable set.
    if (!made.set)
    {
        made.layout.reset();
    }
    return made;
}

rhi::compute_pipeline_handle Pipeline(rhi::device& Device, rhi::shader_handle const& Shader,
                                      rhi::binding_layout_handle const& Layout)
{
    if (!Shader || !Layout)
    {
        return nullptr;
    }
    rhi::compute_pipeline_desc desc;
    desc.cs = Shader;
    desc.binding_layouts = {Layout};
    return Device.create_compute_pipeline(desc);
}

rhi::buffer_handle ConstantBuffer(rhi::device& Device, char const* Name, std::uint64_t Size)
{
    rhi::buffer_desc desc;
    desc.byte_size = Size;
    desc.debug_name = Name;
    desc.is_constant_buffer = true;
    desc.initial_state = rhi::resource_states::constant_buffer;
    desc.keep_initial_state = true;
    return Device.create_buffer(desc);
}

} // namespace compute_bindings
