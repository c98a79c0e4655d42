// Formats, states and small conversions of the graphics layer.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "renderer/d3d12/rhi/vulkan_internal.h"

namespace rhi
{

namespace
{

// Translates the graphics layer's formats, compare operations and resource states into Vulkan
// terms, reads input locations out of SPIR-V and builds the items of binding sets. Format lookups
// share one constant table indexed by enumeration value, so a format's VkFormat, size and aspect
// come from the same row. Register letters group the binding kinds, and the numeric binding
// offsets follow from those letters. No function calls Vulkan or keeps state between calls.
struct format_row
{
    pixel_format rhi;
    VkFormat vk;
    // Bytes per block, then the block's edge in texels, then the depth and stencil flags: bc1 is 8
    // bytes per 4x4 block, rgba8 is 4 bytes per single texel.
    format_info info;
};

// In the order of the enumeration.
format_row const format_rows[] = {
    {pixel_format::unknown, VK_FORMAT_UNDEFINED, {0, 1}},
    {pixel_format::r8_uint, VK_FORMAT_R8_UINT, {1, 1}},
    {pixel_format::r8_unorm, VK_FORMAT_R8_UNORM, {1, 1}},
    {pixel_format::rg8_unorm, VK_FORMAT_R8G8_UNORM, {2, 1}},
    {pixel_format::rgba8_unorm, VK_FORMAT_R8G8B8A8_UNORM, {4, 1}},
    {pixel_format::srgba8_unorm, VK_FORMAT_R8G8B8A8_SRGB, {4, 1}},
    {pixel_format::bgra8_unorm, VK_FORMAT_B8G8R8A8_UNORM, {4, 1}},
    {pixel_format::r16_float, VK_FORMAT_R16_SFLOAT, {2, 1}},
    {pixel_format::rg16_float, VK_FORMAT_R16G16_SFLOAT, {4, 1}},
    {pixel_format::rgba16_float, VK_FORMAT_R16G16B16A16_SFLOAT, {8, 1}},
    {pixel_format::r16_unorm, VK_FORMAT_R16_UNORM, {2, 1}},
    {pixel_format::r32_uint, VK_FORMAT_R32_UINT, {4, 1}},
    {pixel_format::r32_float, VK_FORMAT_R32_SFLOAT, {4, 1}},
    {pixel_format::rg32_float, VK_FORMAT_R32G32_SFLOAT, {8, 1}},
    {pixel_format::rgb32_float, VK_FORMAT_R32G32B32_SFLOAT, {12, 1}},
    {pixel_format::rgba32_float, VK_FORMAT_R32G32B32A32_SFLOAT, {16, 1}},
    {pixel_format::r10g10b10a2_unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32, {4, 1}},
    {pixel_format::r11g11b10_float, VK_FORMAT_B10G11R11_UFLOAT_PACK32, {4, 1}},
    {pixel_format::d16, VK_FORMAT_D16_UNORM, {2, 1, true, false}},
    {pixel_format::d24s8, VK_FORMAT_D24_UNORM_S8_UINT, {4, 1, true, true}},
    {pixel_format::d32, VK_FORMAT_D32_SFLOAT, {4, 1, true, false}},
    {pixel_format::d32s8, VK_FORMAT_D32_SFLOAT_S8_UINT, {8, 1, true, true}},
    {pixel_format::bc1_unorm, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, {8, 4}},
    {pixel_format::bc1_unorm_srgb, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, {8, 4}},
    {pixel_format::bc2_unorm, VK_FORMAT_BC2_UNORM_BLOCK, {16, 4}},
    {pixel_format::bc2_unorm_srgb, VK_FORMAT_BC2_SRGB_BLOCK, {16, 4}},
    {pixel_format::bc3_unorm, VK_FORMAT_BC3_UNORM_BLOCK, {16, 4}},
    {pixel_format::bc3_unorm_srgb, VK_FORMAT_BC3_SRGB_BLOCK, {16, 4}},
    {pixel_format::bc4_unorm, VK_FORMAT_BC4_UNORM_BLOCK, {8, 4}},
    {pixel_format::bc5_unorm, VK_FORMAT_BC5_UNORM_BLOCK, {16, 4}},
    {pixel_format::bc6h_ufloat, VK_FORMAT_BC6H_UFLOAT_BLOCK, {16, 4}},
    {pixel_format::bc7_unorm, VK_FORMAT_BC7_UNORM_BLOCK, {16, 4}},
    {pixel_format::bc7_unorm_srgb, VK_FORMAT_BC7_SRGB_BLOCK, {16, 4}},
    {pixel_format::bc4_snorm, VK_FORMAT_BC4_SNORM_BLOCK, {8, 4}},
    {pixel_format::bc5_snorm, VK_FORMAT_BC5_SNORM_BLOCK, {16, 4}},
    {pixel_format::bc6h_sfloat, VK_FORMAT_BC6H_SFLOAT_BLOCK, {16, 4}},
    {pixel_format::rg32_uint, VK_FORMAT_R32G32_UINT, {8, 1}},
};

// Indexes by position and never compares the row's own rhi member, so a new format must take the
// same place in the table as in the enumeration. A value past the end gets row 0, the unknown
// format.
format_row const& row_of(pixel_format Format)
{
    auto const index = static_cast<std::size_t>(Format);
    return index < std::size(format_rows) ? format_rows[index] : format_rows[0];
}

} // namespace

format_info const& info_of(pixel_format Format)
{
    return row_of(Format).info;
}

// Formats without an sRGB twin come back unchanged, so calling it twice gives the same result as
// calling it once.
pixel_format without_srgb(pixel_format Format)
{
    switch (Format)
    {
    case pixel_format::srgba8_unorm:
        return pixel_format::rgba8_unorm;
    case pixel_format::bc1_unorm_srgb:
        return pixel_format::bc1_unorm;
    case pixel_format::bc2_unorm_srgb:
        return pixel_format::bc2_unorm;
    case pixel_format::bc3_unorm_srgb:
        return pixel_format::bc3_unorm;
    case pixel_format::bc7_unorm_srgb:
        return pixel_format::bc7_unorm;
    default:
        return Format;
    }
}

// The HLSL register class of a binding: t for reads, u for unordered access, b for constants, s
// for samplers. Push constants count as b, so they share slot numbers with constant buffers.
char register_of(binding_kind Kind)
{
    switch (Kind)
    {
    case binding_kind::texture_srv:
    case binding_kind::buffer_srv:
        return 't';
    case binding_kind::texture_uav:
    case binding_kind::buffer_uav:
        return 'u';
    case binding_kind::constant_buffer:
    case binding_kind::volatile_constant_buffer:
    case binding_kind::push_constants:
        return 'b';
    case binding_kind::sampler:
        return 's';
    case binding_kind::none:
        break;
    }
    return '?';
}

// HLSL numbers each register class from 0, while a Vulkan descriptor set has a single number
// space. Adding the offset to the slot keeps them apart: t3 becomes 3, s3 131, b3 259 and u3 387.
// A t, s or b slot of 128 or more would run into the next class.
std::uint32_t binding_offset(binding_kind Kind)
{
    switch (register_of(Kind))
    {
    case 't':
        return 0;
    case 's':
        return 128;
    case 'b':
        return 256;
    case 'u':
        return 384;
    }
    return 0;
}

// Walks the SPIR-V instruction stream once, collecting location decorations and input variables
// separately, and joins them afterwards, so their order in the module doesn't matter. Returns
// sorted, distinct locations, or an empty list when the bytes aren't SPIR-V.
std::vector<std::uint32_t> input_locations(void const* Bytes, std::size_t Size)
{
    constexpr std::uint32_t op_variable = 59;
    constexpr std::uint32_t op_decorate = 71;
    constexpr std::uint32_t decoration_location = 30;
    constexpr std::uint32_t storage_input = 1;
    constexpr std::size_t header_words = 5;
    std::vector<std::uint32_t> found;
    if (!is_spirv(Bytes, Size))
    {
        return found;
    }
    // Copied into words because the caller's bytes need not be aligned for 32-bit reads.
    std::vector<std::uint32_t> words(Size / 4);
    std::memcpy(words.data(), Bytes, words.size() * 4);
    std::map<std::uint32_t, std::uint32_t> location_of; // by variable
    std::vector<std::uint32_t> inputs;
    // each instruction: its word count in the high half of its first word, its opcode in the low half
    for (std::size_t at = header_words; at < words.size();)
    {
        // For example 0x00040047 is four words long with opcode 71, a decoration.
        std::size_t const count = words[at] >> 16;
        std::uint32_t const opcode = words[at] & 0xffffu;
        // A zero count would loop forever and an oversized one would read past the end. The scan
        // stops there and keeps what it has found so far.
        if (count == 0 || count > words.size() - at)
        {
            break;
        }
        // Operands are target id, decoration, then value; the count check guarantees that the
        // fourth word exists.
        if (opcode == op_decorate && count >= 4 && words[at + 2] == decoration_location)
        {
            location_of[words[at + 1]] = words[at + 3];
        }
        else if (opcode == op_variable && count >= 4 && words[at + 3] == storage_input)
        {
            // A variable's words are type, result id and storage class; the result id is what
            // decorations refer to.
            inputs.push_back(words[at + 2]);
        }
        at += count;
    }
    for (auto const variable : inputs)
    {
        // Inputs without a location, such as the built-in vertex index, are left out.
        if (auto const location = location_of.find(variable); location != location_of.end())
        {
            found.push_back(location->second);
        }
    }
    // unique drops only adjacent repeats, so the sort must come first: 2, 0, 2 becomes 0, 2.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool is_spirv(void const* Bytes, std::size_t Size)
{
    constexpr std::uint32_t magic = 0x07230203;
    // Twenty bytes are the five header words that input_locations skips, so a module that passes
    // always has a full header.
    if (Bytes == nullptr || Size < 20 || Size % 4 != 0)
    {
        return false;
    }
    std::uint32_t first = 0;
    // Read in the host's byte order, so a module stored in the opposite order is rejected.
    std::memcpy(&first, Bytes, 4);
    return first == magic;
}

namespace
{

// Common start of the factories below; format, subresources and range keep their defaults unless
// the factory sets them.
binding_set_item item(binding_kind Kind, std::uint32_t Slot, std::shared_ptr<resource> Object)
{
    binding_set_item result;
    result.kind = Kind;
    result.slot = Slot;
    result.object = std::move(Object);
    return result;
}

} // namespace

binding_set_item binding_set_item::texture_srv(std::uint32_t Slot, texture_handle const& Texture, pixel_format Format,
                                               texture_subresources Subresources)
{
    auto result = item(binding_kind::texture_srv, Slot, Texture);
    result.format = Format;
    result.subresources = Subresources;
    return result;
}

binding_set_item binding_set_item::texture_uav(std::uint32_t Slot, texture_handle const& Texture, pixel_format Format,
                                               texture_subresources Subresources)
{
    auto result = item(binding_kind::texture_uav, Slot, Texture);
    result.format = Format;
    result.subresources = Subresources;
    return result;
}

binding_set_item binding_set_item::buffer_srv(std::uint32_t Slot, buffer_handle const& Buffer)
{
    return item(binding_kind::buffer_srv, Slot, Buffer);
}

binding_set_item binding_set_item::buffer_uav(std::uint32_t Slot, buffer_handle const& Buffer)
{
    return item(binding_kind::buffer_uav, Slot, Buffer);
}

binding_set_item binding_set_item::constant_buffer(std::uint32_t Slot, buffer_handle const& Buffer)
{
    // The buffer's description picks the kind, so callers needn't know which buffers are volatile.
    // A null buffer counts as an ordinary one. Both kinds use register b and so get the same
    // binding offset.
    bool const is_volatile = Buffer != nullptr && Buffer->desc().is_volatile;
    return item(is_volatile ? binding_kind::volatile_constant_buffer : binding_kind::constant_buffer, Slot, Buffer);
}

binding_set_item binding_set_item::sampler(std::uint32_t Slot, sampler_handle const& Sampler)
{
    return item(binding_kind::sampler, Slot, Sampler);
}

binding_set_item binding_set_item::push_constants(std::uint32_t Slot, std::uint32_t Size)
{
    // Push constants have no resource behind them; only the size is recorded, in range.
    auto result = item(binding_kind::push_constants, Slot, nullptr);
    result.range = Size;
    return result;
}

} // namespace rhi

namespace rhi::vk
{

VkFormat to_vk(pixel_format Format)
{
    return row_of(Format).vk;
}

// d24s8 gives depth and stencil, d32 depth alone. Everything else, the unknown format included,
// gives colour.
VkImageAspectFlags aspect_of(pixel_format Format)
{
    auto const& info = info_of(Format);
    if (info.depth)
    {
        return VK_IMAGE_ASPECT_DEPTH_BIT | (info.stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    }
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

VkCompareOp to_vk(compare_op Op)
{
    // Relies on compare_op counting from 0 as Vulkan does (never, less, equal and so on).
    // Reordering the enumeration would still compile but change the tests.
    return static_cast<VkCompareOp>(Op); // the same order
}

// An image has one layout at a time, so for combined states the first match wins and the order of
// the tests matters: writing states come before reading ones. Depth only affects the
// shader_resource case.
state_use use_of(resource_states State, bool Depth)
{
    using rs = resource_states;
    if (has(State, rs::render_target))
    {
        return {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT};
    }
    if (has(State, rs::depth_write))
    {
        // Depth tests can run before or after the fragment shader, so both stages are named.
        return {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT};
    }
    if (has(State, rs::unordered_access))
    {
        // The state doesn't say which shader stage uses the resource, hence all commands.
        return {VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT,
                VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    }
    if (has(State, rs::copy_dest))
    {
        return {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT | VK_PIPELINE_STAGE_2_CLEAR_BIT};
    }
    if (has(State, rs::copy_source))
    {
        return {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_2_TRANSFER_READ_BIT,
                VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT};
    }
    if (has(State, rs::present))
    {
        return {VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    }
    // Tested before shader_resource so that a depth buffer both tested and sampled gets both kinds
    // of read access.
    if (has(State, rs::depth_read))
    {
        return {VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_SHADER_READ_BIT,
                VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    }
    if (has(State, rs::shader_resource))
    {
        // A sampled depth texture shares the layout of depth_read, so moving between those two
        // states needs no layout change.
        return {Depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_ACCESS_2_SHADER_READ_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    }
    // buffers and the rest
    VkAccessFlags2 access = VK_ACCESS_2_NONE;
    if (has(State, rs::constant_buffer))
    {
        access |= VK_ACCESS_2_UNIFORM_READ_BIT;
    }
    if (has(State, rs::vertex_buffer))
    {
        access |= VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT;
    }
    if (has(State, rs::index_buffer))
    {
        access |= VK_ACCESS_2_INDEX_READ_BIT;
    }
    if (has(State, rs::indirect_argument))
    {
        access |= VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT;
    }
    // Compared for equality, since unknown means that no state is set. As an old layout, undefined
    // lets Vulkan discard the image's contents; it can't be the target of a transition.
    if (State == rs::unknown)
    {
        return {VK_IMAGE_LAYOUT_UNDEFINED, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_NONE};
    }
    // The read flags add up here: vertex_buffer with index_buffer gives both accesses. A state
    // that matched none of the tests falls back to a general memory read.
    return {VK_IMAGE_LAYOUT_GENERAL, access == VK_ACCESS_2_NONE ? VK_ACCESS_2_MEMORY_READ_BIT : access,
            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
}

} // namespace rhi::vk
