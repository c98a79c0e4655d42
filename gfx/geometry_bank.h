#pragma once

// Geometry banks: each bank a list of chunks, each chunk one vertex list with its
// primitive type, optional index list and optional per-vertex extra data.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/resource_sweeper.h"
#include "gfx/vertex.h"

namespace gfx
{

// Names a piece of geometry: bank number in the low 32 bits, chunk number in the
// high 32 bits, both counted from 1. A handle with chunk 0 names a whole bank.
struct geometry_handle
{
    std::uint32_t bank{0};
    std::uint32_t chunk{0};

    constexpr geometry_handle() = default;
    constexpr geometry_handle(std::uint32_t bank, std::uint32_t chunk) : bank(bank), chunk(chunk) {}
    constexpr explicit geometry_handle(std::uint64_t value)
        : bank(static_cast<std::uint32_t>(value)), chunk(static_cast<std::uint32_t>(value >> 32))
    {
    }
    constexpr operator std::uint64_t() const { return (static_cast<std::uint64_t>(chunk) << 32) | bank; }
};
static_assert(sizeof(geometry_handle) == 8);

inline constexpr geometry_handle null_handle{};

struct geometry_chunk
{
    int type; // primitive_type
    vertex_array vertices;
    index_array indices;     // empty = not indexed
    userdata_array userdata; // empty or one record per vertex

    geometry_chunk(int type, vertex_array&& vertices, index_array&& indices, userdata_array&& userdata)
        : type(type), vertices(std::move(vertices)), indices(std::move(indices)), userdata(std::move(userdata))
    {
    }
};

// Texture units handed to every draw.
using texture_units = std::vector<int>;

class geometry_bank
{
public:
    virtual ~geometry_bank() = default;

    // The lists are moved into a new chunk; an empty vertex list gives the null handle.
    // The result carries the bank number of the given handle.
    geometry_handle create_chunk(vertex_array& vertices, userdata_array& userdata, geometry_handle bank, int type);
    geometry_handle create_chunk(index_array& indices, vertex_array& vertices, userdata_array& userdata,
                                 geometry_handle bank, int type);
    // From the first vertex on the chunk's data becomes the given one; a replacement of the
    // whole chunk by as many vertices exchanges the lists with the caller's.
    bool replace(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk, std::size_t offset);
    bool append(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk);
    std::size_t draw(geometry_handle chunk, texture_units const& units, unsigned int streams);
    void release() { release_buffers(); }

    index_array const& indices(geometry_handle chunk) const { return this->chunk(chunk).indices; }
    vertex_array const& vertices(geometry_handle chunk) const { return this->chunk(chunk).vertices; }
    userdata_array const& userdata(geometry_handle chunk) const { return this->chunk(chunk).userdata; }
    std::size_t chunk_count() const { return m_chunks.size(); }

protected:
    geometry_chunk const& chunk(geometry_handle chunk) const { return m_chunks[chunk.chunk - 1]; }
    geometry_chunk& chunk(geometry_handle chunk) { return m_chunks[chunk.chunk - 1]; }

    std::vector<geometry_chunk> m_chunks;

private:
    // called after a chunk was added
    virtual void on_chunk_created(geometry_handle chunk) = 0;
    // called after a chunk's data was replaced or appended to
    virtual void on_chunk_replaced(geometry_handle chunk) = 0;
    // returns the number of primitives drawn
    virtual std::size_t draw_chunk(geometry_handle chunk, texture_units const& units, unsigned int streams) = 0;
    // frees the graphics-card copies; the chunk data stays
    virtual void release_buffers() = 0;
};

// A bank that keeps its chunks and draws nothing.
class null_geometrybank : public geometry_bank
{
private:
    void on_chunk_created(geometry_handle) override {}
    void on_chunk_replaced(geometry_handle) override {}
    std::size_t draw_chunk(geometry_handle, texture_units const&, unsigned int) override { return 0; }
    void release_buffers() override {}
};

// Owns the banks of one renderer, sweeps idle ones and counts drawn primitives.
class geometrybank_manager
{
public:
    geometrybank_manager();

    geometry_handle register_bank(std::unique_ptr<geometry_bank> bank);
    geometry_handle create_chunk(vertex_array& vertices, userdata_array& userdata, geometry_handle bank, int type);
    geometry_handle create_indexed_chunk(index_array& indices, vertex_array& vertices, userdata_array& userdata,
                                         geometry_handle bank, int type);
    bool replace(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk, std::size_t offset);
    bool append(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk);
    std::size_t draw(geometry_handle chunk, unsigned int streams);
    template <class Iterator_>
    std::size_t draw(Iterator_ first, Iterator_ last, unsigned int streams)
    {
        std::size_t count = 0;
        for (; first != last; ++first)
        {
            count += draw(*first, streams);
        }
        return count;
    }
    // the handle is not checked
    index_array const& indices(geometry_handle chunk) const;
    vertex_array const& vertices(geometry_handle chunk) const;
    userdata_array const& userdata(geometry_handle chunk) const;
    // one step of the idle sweep
    void update();

    std::size_t bank_count() const { return m_geometrybanks.size(); }
    std::int64_t primitives_count() const { return m_primitivecount; }
    // the texture units every draw feeds texture coordinates to
    texture_units const& units() const { return m_units; }
    void set_units(texture_units units) { m_units = std::move(units); }
    // the count starts again: the renderers reset it at the start of every frame
    void reset_primitives_count() { m_primitivecount = 0; }

    static constexpr std::int64_t idle_limit_ns = 60'000'000'000;
    static constexpr std::int64_t banks_per_sweep = 120;

private:
    using bank_record = std::pair<std::shared_ptr<geometry_bank>, std::int64_t>;
    using bank_list = std::deque<bank_record>;

    bool valid_bank(geometry_handle handle) const { return handle.bank != 0 && handle.bank <= m_geometrybanks.size(); }
    bank_record& bank(geometry_handle handle) { return m_geometrybanks[handle.bank - 1]; }
    bank_record const& bank(geometry_handle handle) const { return m_geometrybanks[handle.bank - 1]; }

    bank_list m_geometrybanks;
    resource_sweeper<bank_list> m_garbagecollector;
    texture_units m_units;
    std::int64_t m_primitivecount{0};
};

} // namespace gfx
