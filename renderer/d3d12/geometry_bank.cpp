/*
 * Keeps geometry as banks of chunks in CPU memory and fills GPU buffers from them on demand.
 * Handles hold numbers that start at 1 for the bank and the chunk, with 0 meaning none, and the
 * lookups check both against the current sizes. Inserting and replacing work on the CPU arrays and
 * bounds, while Upload copies a chunk into its buffers and marks it uploaded. Replace and
 * ReleaseDistant clear that mark, so a later Upload fills the buffers again from the arrays, which
 * stay in memory.
 */
#include "renderer/d3d12/geometry_bank.h"

#include <glm/geometric.hpp>

namespace
{

constexpr int first_unknown_type = 256;

// Both ends are exclusive: gfx::points itself is refused, and so is 256.
bool storable(int Type)
{
    return Type > gfx::points && Type < first_unknown_type;
}

// Indices returns a reference, so a failed lookup needs an empty array that outlives the call.
gfx::index_array const& no_indices()
{
    static gfx::index_array const none;
    return none;
}

gfx::vertex_array const& no_vertices()
{
    static gfx::vertex_array const none;
    return none;
}

// A buffer of the given kind kept in its drawing state between command lists; none when the device cannot make it.
rhi::buffer_handle make_buffer(rhi::device& Device, std::uint64_t Bytes, bool Vertices)
{
    rhi::buffer_desc desc;
    desc.byte_size = Bytes;
    desc.is_vertex_buffer = Vertices;
    desc.is_index_buffer = !Vertices;
    desc.initial_state = Vertices ? rhi::resource_states::vertex_buffer : rhi::resource_states::index_buffer;
    desc.keep_initial_state = true;
    return Device.create_buffer(desc);
}

} // namespace

// The size after appending is the bank's number, so the first bank is 1. The chunk part stays 0,
// which names the bank and finds no chunk.
gfx::geometry_handle NvGeometryBanks::CreateBank()
{
    m_banks.emplace_back();
    return {static_cast<std::uint32_t>(m_banks.size()), 0};
}

NvGeometryBank* NvGeometryBanks::bank(gfx::geometry_handle Handle)
{
    return Handle.bank != 0 && Handle.bank <= m_banks.size() ? &m_banks[Handle.bank - 1] : nullptr;
}

// Bank and chunk are both checked before 1 is subtracted, so a zero cannot wrap round to a huge
// index.
NvGeometryChunk* NvGeometryBanks::Find(gfx::geometry_handle Chunk)
{
    auto* const owner = bank(Chunk);
    return owner != nullptr && Chunk.chunk != 0 && Chunk.chunk <= owner->chunks.size() ? &owner->chunks[Chunk.chunk - 1]
                                                                                       : nullptr;
}

// The cast lets both overloads share one lookup, which changes nothing in the banks.
NvGeometryChunk const* NvGeometryBanks::Find(gfx::geometry_handle Chunk) const
{
    return const_cast<NvGeometryBanks*>(this)->Find(Chunk);
}

std::size_t NvGeometryBanks::ChunkCount(gfx::geometry_handle Bank) const
{
    return Bank.bank != 0 && Bank.bank <= m_banks.size() ? m_banks[Bank.bank - 1].chunks.size() : 0;
}

// Turns strips, loops and fans into plain line or triangle lists. Other types return no indices,
// and Upload then treats the chunk as not indexed.
gfx::index_array NvGeometryBanks::ListIndices(int Type, std::size_t Count)
{
    gfx::index_array indices;
    auto const n = static_cast<std::uint32_t>(Count);
    switch (Type)
    {
    case gfx::line_loop:
        // Four vertices give 0 1, 1 2, 2 3, 3 0; the modulo closes the loop. With no vertices the
        // body does not run, so there is no division by zero.
        for (std::uint32_t i = 0; i < n; ++i)
        {
            indices.insert(indices.end(), {i, (i + 1) % n});
        }
        break;
    case gfx::line_strip:
        for (std::uint32_t i = 1; i < n; ++i)
        {
            indices.insert(indices.end(), {i - 1, i});
        }
        break;
    case gfx::triangle_strip:
        // every other triangle turned back, so that all keep the winding of the first
        for (std::uint32_t e = 2; e < n; ++e)
        {
            if (e % 2 == 1)
            {
                indices.insert(indices.end(), {e, e - 1, e - 2});
            }
            else
            {
                indices.insert(indices.end(), {e - 2, e - 1, e});
            }
        }
        break;
    case gfx::triangle_fan:
        // Vertex 0 is shared by each triangle: five vertices give 0 1 2, 0 2 3, 0 3 4.
        for (std::uint32_t i = 2; i < n; ++i)
        {
            indices.insert(indices.end(), {0u, i - 1, i});
        }
        break;
    default:
        break;
    }
    return indices;
}

// The box starts inside out, so the first vertex sets both corners. An x range of -1 to 3 gives
// centre 1 and half extent 2. Without vertices the half extents come out negative.
void NvGeometryBanks::ComputeBounds(NvGeometryChunk& Chunk)
{
    constexpr float largest = 3.4028235e38f;
    glm::vec3 low(largest);
    glm::vec3 high(-largest);
    for (auto const& vertex : Chunk.vertices)
    {
        low = glm::min(low, vertex.position);
        high = glm::max(high, vertex.position);
    }
    Chunk.bounds_centre = (low + high) * .5f;
    Chunk.bounds_half_extents = (high - low) * .5f;
}

gfx::geometry_handle NvGeometryBanks::Insert(gfx::vertex_array& Vertices, gfx::geometry_handle Bank, int Type)
{
    auto* const owner = bank(Bank);
    // Tested before anything is appended, so a refused call leaves the bank and the caller's
    // vertices as they were.
    if (!storable(Type) || owner == nullptr)
    {
        return gfx::null_handle;
    }
    // Runs on the caller's array, and before the copy below, so that the chunk stores the result.
    gfx::calculate_tangents(Vertices, {}, Type);
    auto& chunk = owner->chunks.emplace_back();
    if (Type <= gfx::triangle_fan)
    {
        chunk.vertices = Vertices;
        chunk.indices = ListIndices(Type, Vertices.size());
    }
    ComputeBounds(chunk);
    return {Bank.bank, static_cast<std::uint32_t>(owner->chunks.size())};
}

// Takes the indices over and leaves the caller's array empty, but copies the vertices. Tangents
// are not calculated here, so the vertices must arrive complete. A refused call leaves Indices
// untouched.
gfx::geometry_handle NvGeometryBanks::InsertIndexed(gfx::index_array& Indices, gfx::vertex_array const& Vertices,
                                                    gfx::geometry_handle Bank, int Type)
{
    auto* const owner = bank(Bank);
    if (!storable(Type) || owner == nullptr)
    {
        return gfx::null_handle;
    }
    auto& chunk = owner->chunks.emplace_back();
    chunk.indices = std::move(Indices);
    // A moved-from container has unspecified contents, so it is emptied explicitly.
    Indices.clear();
    chunk.vertices = Vertices;
    ComputeBounds(chunk);
    return {Bank.bank, static_cast<std::uint32_t>(owner->chunks.size())};
}

bool NvGeometryBanks::Replace(gfx::vertex_array& Vertices, gfx::geometry_handle Chunk, int Type)
{
    auto* const chunk = Find(Chunk);
    if (!storable(Type) || chunk == nullptr)
    {
        return false;
    }
    gfx::calculate_tangents(Vertices, {}, Type);
    // A chunk with its own handler leaves the replacement to it: the arrays, bounds and upload
    // mark are not touched here, and the handler's answer is the result.
    if (chunk->on_replace)
    {
        return chunk->on_replace(Vertices, Type);
    }
    chunk->indices.clear();
    if (Type == gfx::triangles || Type == gfx::triangle_strip)
    {
        chunk->vertices = Vertices;
        chunk->indices = ListIndices(Type, Vertices.size());
    }
    ComputeBounds(*chunk);
    // The buffers stay in place, so Upload can overwrite them when they are large enough.
    chunk->uploaded = false;
    return true;
}

gfx::index_array const& NvGeometryBanks::Indices(gfx::geometry_handle Chunk) const
{
    auto const* const chunk = Find(Chunk);
    return chunk != nullptr ? chunk->indices : no_indices();
}

// The reference points into the chunk, so a later change of the chunk shows through it.
gfx::vertex_array const& NvGeometryBanks::Vertices(gfx::geometry_handle Chunk) const
{
    auto const* const chunk = Find(Chunk);
    return chunk != nullptr ? chunk->vertices : no_vertices();
}

// Centre x, y, z first, then the half extents; six zeros for an unknown chunk.
std::array<double, 6> NvGeometryBanks::Bounds(gfx::geometry_handle Chunk) const
{
    auto const* const chunk = Find(Chunk);
    if (chunk == nullptr)
    {
        return {};
    }
    return {chunk->bounds_centre.x,       chunk->bounds_centre.y,       chunk->bounds_centre.z,
            chunk->bounds_half_extents.x, chunk->bounds_half_extents.y, chunk->bounds_half_extents.z};
}

void NvGeometryBanks::Upload(gfx::geometry_handle Chunk, std::uint64_t FrameNumber, rhi::device& Device,
                             rhi::command_list& List)
{
    auto* const chunk = Find(Chunk);
    // A chunk is filled only if its frame_number equals the caller's, so that number has to be set
    // before this call.
    if (chunk == nullptr || chunk->uploaded || chunk->frame_number != FrameNumber)
    {
        return;
    }
    auto const vertex_count = chunk->vertices.size();
    auto const index_count = chunk->indices.size();
    chunk->indexed = index_count > 0;
    // The count is that of the last upload, not the buffer's capacity. Going from 100 to 80
    // vertices reuses the buffer; going on to 90 makes a new one, because 80 is less than 90.
    if (vertex_count > 0 && (!chunk->vertex_buffer || chunk->uploaded_vertex_count < vertex_count))
    {
        chunk->vertex_buffer.reset();
        chunk->vertex_buffer = make_buffer(Device, sizeof(gfx::basic_vertex) * vertex_count, true);
    }
    if (chunk->indexed && (!chunk->index_buffer || chunk->uploaded_index_count < index_count))
    {
        chunk->index_buffer.reset();
        chunk->index_buffer = make_buffer(Device, sizeof(std::uint32_t) * index_count, false);
    }
    // The uploaded mark stays false here. A buffer that does exist keeps its count, so the retry
    // makes just the missing one.
    if ((vertex_count > 0 && !chunk->vertex_buffer) || (chunk->indexed && !chunk->index_buffer))
    {
        // nothing to draw from: the counts say so, and the next draw tries again
        chunk->uploaded_vertex_count = chunk->vertex_buffer ? vertex_count : 0;
        chunk->uploaded_index_count = chunk->index_buffer ? index_count : 0;
        return;
    }
    chunk->uploaded_vertex_count = vertex_count;
    chunk->uploaded_index_count = index_count;
    if (vertex_count > 0)
    {
        List.write_buffer(chunk->vertex_buffer, chunk->vertices.data(), sizeof(gfx::basic_vertex) * vertex_count);
    }
    if (chunk->indexed)
    {
        List.write_buffer(chunk->index_buffer, chunk->indices.data(), sizeof(std::uint32_t) * index_count);
    }
    chunk->uploaded = true;
}

void NvGeometryBanks::ReleaseDistant(glm::dvec3 const& Camera, double Range)
{
    // Comparing squares avoids a square root: a Range of 100 gives a limit of 10000, so a chunk
    // last drawn 120 away (14400) is released and one at exactly 100 stays.
    auto const limit = Range * Range;
    for (auto& owner : m_banks)
    {
        for (auto& chunk : owner.chunks)
        {
            if ((chunk.vertex_buffer || chunk.index_buffer) &&
                glm::dot(chunk.last_drawn_position - Camera, chunk.last_drawn_position - Camera) > limit)
            {
                // The uploaded counts may stay as they are, since Upload also tests for a missing
                // buffer. Clearing the mark is what lets it run again.
                chunk.vertex_buffer.reset();
                chunk.index_buffer.reset();
                chunk.uploaded = false;
            }
        }
    }
}
