#pragma once

// The advanced renderer's geometry: banks of chunks, each chunk one inserted piece of geometry kept in processor
// memory for the renderer's life. Loops, strips and fans become indexed line or triangle lists when they are
// inserted; the drawing code knows which kind of object it draws, so a chunk keeps no primitive type.
//
// A chunk goes to the GPU when it is first drawn (`Upload`): a vertex buffer of 48 bytes and an index buffer of
// 4 bytes a record, made again only when too small for the chunk's contents. A chunk last drawn farther than the
// draw range from the camera gives its buffers back (`ReleaseDistant`); its next draw uploads it again. Every change
// of its contents marks it for upload.
//
// Handles name the bank (low 32 bits) and the chunk (high 32 bits), both counted from 1. A handle that names no bank
// or chunk gives the null handle, false, or an empty list: nothing is read outside the banks.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/vertex.h"
#include "renderer/d3d12/rhi/rhi.h"

struct NvGeometryChunk
{
    // takes over a replacement of the chunk's vertices (vertices, primitive type) and answers for it
    using replacement_handler = std::function<bool(gfx::vertex_array&, int)>;

    gfx::vertex_array vertices;
    gfx::index_array indices;
    std::uint64_t uploaded_vertex_count = 0; // what the current vertex buffer was made for
    std::uint64_t uploaded_index_count = 0;
    bool indexed = false; // the index list held an index at the last upload
    bool uploaded = false;
    std::uint64_t frame_number = ~std::uint64_t{0};
    rhi::buffer_handle index_buffer;
    rhi::buffer_handle vertex_buffer;
    glm::vec3 bounds_centre{0.f};
    glm::vec3 bounds_half_extents{0.f};
    glm::dvec3 last_drawn_position{0.0}; // the camera position of the last draw
    replacement_handler on_replace;
};

struct NvGeometryBank
{
    std::vector<NvGeometryChunk> chunks;
};

class NvGeometryBanks
{
public:
    // The handle of a new empty bank.
    gfx::geometry_handle CreateBank();
    // Types 1 to 6 store the vertices (with the tangents computed into the caller's list as well) and the indices
    // the type needs; types 7 to 255 store an empty chunk. Points, types from 256 and unknown banks: the null handle.
    gfx::geometry_handle Insert(gfx::vertex_array& Vertices, gfx::geometry_handle Bank, int Type);
    // The indices are moved in as they are; no tangents.
    gfx::geometry_handle InsertIndexed(gfx::index_array& Indices, gfx::vertex_array const& Vertices,
                                       gfx::geometry_handle Bank, int Type);
    // With a replacement handler the handler alone decides. Otherwise the indices go; triangles take the new
    // vertices, strips the new vertices and their indices, every other type keeps the old vertices.
    bool Replace(gfx::vertex_array& Vertices, gfx::geometry_handle Chunk, int Type);

    NvGeometryChunk* Find(gfx::geometry_handle Chunk);
    NvGeometryChunk const* Find(gfx::geometry_handle Chunk) const;
    gfx::index_array const& Indices(gfx::geometry_handle Chunk) const;
    gfx::vertex_array const& Vertices(gfx::geometry_handle Chunk) const;
    // centre (x, y, z) and half extents (x, y, z); six zeros for a handle that names no chunk
    std::array<double, 6> Bounds(gfx::geometry_handle Chunk) const;

    // Makes the chunk's buffers (when missing or too small) and writes its data through the list, once the chunk is
    // stamped with the frame being drawn. A buffer the device cannot make leaves the chunk not uploaded.
    void Upload(gfx::geometry_handle Chunk, std::uint64_t FrameNumber, rhi::device& Device, rhi::command_list& List);
    // Chunks with buffers last drawn farther than `Range` from `Camera` release them.
    void ReleaseDistant(glm::dvec3 const& Camera, double Range);

    std::size_t BankCount() const { return m_banks.size(); }
    // the chunks of the bank the handle names; 0 for an unknown bank
    std::size_t ChunkCount(gfx::geometry_handle Bank) const;

    // Min and max over the positions from ±3.4028235e38, in single precision: no vertices give centre 0 and half
    // extents of minus infinity.
    static void ComputeBounds(NvGeometryChunk& Chunk);
    // The list form of a loop (2), strip (3), triangle strip (5) or fan (6) of `Count` vertices; none for the others.
    static gfx::index_array ListIndices(int Type, std::size_t Count);

private:
    NvGeometryBank* bank(gfx::geometry_handle Handle);

    std::vector<NvGeometryBank> m_banks;
};
