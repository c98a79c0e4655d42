#pragma once

// A track batch: every track chunk of one geometry origin and one material merged into one indexed chunk, drawn by
// one indirect indexed call with a draw record per source chunk. Moving tracks (switch blades, turntables) rewrite
// their source chunks; the handler the batch installs there copies the new vertices into the merged chunk and marks
// the chunk's part dirty, and the next draw of the batch in any pass writes the dirty parts into the GPU buffer.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "renderer/d3d12/rhi/rhi.h"

namespace nv_scene
{

struct TrackBatch
{
    // one source chunk's part of the merged chunk, in vertices and indices
    struct SubRange
    {
        std::uint64_t vertex_offset = 0;
        std::uint64_t vertex_count = 0;
        std::uint64_t index_offset = 0;
        std::uint64_t index_count = 0;
    };

    std::string name; // the material's, the batch's debug marker
    glm::dvec3 box_centre{0.0};
    glm::dvec3 box_half_extent{0.0};
    glm::dvec3 origin{0.0};
    glm::vec3 lighting{1.f};
    std::vector<rhi::draw_indexed_indirect_arguments> draws;
    std::uint64_t geometry = 0; // the merged chunk
    std::int32_t material = 0;
    rhi::buffer_handle indirect_buffer; // made at the first draw
    std::vector<SubRange> sub_ranges;
    std::vector<std::uint32_t> dirty; // a bit a sub-range, 32 to a word

    bool Dirty(std::size_t Range) const { return (dirty[Range / 32] >> (Range % 32) & 1u) != 0; }
    void SetDirty(std::size_t Range, bool Value)
    {
        auto const bit = 1u << (Range % 32);
        dirty[Range / 32] = Value ? dirty[Range / 32] | bit : dirty[Range / 32] & ~bit;
    }
};
static_assert(sizeof(rhi::draw_indexed_indirect_arguments) == 20);

} // namespace nv_scene
