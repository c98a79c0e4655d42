#pragma once

// What the compute passes share: a binding layout for compute made from the items of the set it describes, the set
// on it, and a compute pipeline of one shader and that layout.

#include <cstdint>

#include "renderer/d3d12/rhi/rhi.h"

namespace compute_bindings
{

// The layout has one entry per item, of its kind and slot, visible to compute.
rhi::binding_layout_desc LayoutOf(rhi::binding_set_desc const& Set);

struct Bindings
{
    rhi::binding_layout_handle layout;
    rhi::binding_set_handle set;
    explicit operator bool() const { return layout != nullptr && set != nullptr; }
};

// The layout derived from the set, and the set on it; empty handles when either cannot be made.
Bindings Make(rhi::device& Device, rhi::binding_set_desc const& Set);

// Null when the shader is missing or the pipeline cannot be made.
rhi::compute_pipeline_handle Pipeline(rhi::device& Device, rhi::shader_handle const& Shader,
                                      rhi::binding_layout_handle const& Layout);

// A constant buffer written through command lists, kept in the constant-buffer state.
rhi::buffer_handle ConstantBuffer(rhi::device& Device, char const* Name, std::uint64_t Size);

// Thread groups of `Size` threads that cover `Count` items.
constexpr std::uint32_t Groups(std::uint32_t Count, std::uint32_t Size)
{
    return (Count + Size - 1) / Size;
}

} // namespace compute_bindings
