/*
 * Stores vertex lists as chunks inside banks and reaches them through handles made of a bank and a
 * chunk number, both counted from 1. The manager finds the bank a handle names and passes the call
 * on to it; the bank changes its lists first and then calls a hook for the chunk. Drawing also
 * stamps the bank with the time, which the sweep run by update() relies on to tell idle banks.
 */
#include "gfx/geometry_bank.h"

#include <cassert>

namespace gfx
{

// GL_TEXTURE0
constexpr int texture_unit_0 = 0x84C0;

geometry_handle geometry_bank::create_chunk(vertex_array& vertices, userdata_array& userdata, geometry_handle bank,
                                            int type)
{
    index_array none;
    return create_chunk(none, vertices, userdata, bank, type);
}

geometry_handle geometry_bank::create_chunk(index_array& indices, vertex_array& vertices, userdata_array& userdata,
                                            geometry_handle bank, int type)
{
    // An empty vertex list makes no chunk, and the caller's indices and userdata are then left as
    // they were.
    if (vertices.empty())
    {
        return null_handle;
    }
    m_chunks.emplace_back(type, std::move(vertices), std::move(indices), std::move(userdata));
    // the caller's lists are left empty rather than in whatever state a move leaves them
    vertices.clear();
    indices.clear();
    userdata.clear();
    // The size after the insertion is the chunk's number: the first chunk gets 1, and 0 stays free
    // to mean no chunk.
    geometry_handle const chunk{bank.bank, static_cast<std::uint32_t>(m_chunks.size())};
    on_chunk_created(chunk);
    return chunk;
}

// Puts the new vertices at the offset and drops whatever the chunk held from there on; the chunk's
// indices stay as they are. Ten vertices replaced by three at offset 4 leave seven.
bool geometry_bank::replace(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk, std::size_t offset)
{
    if (chunk.chunk == 0 || chunk.chunk > m_chunks.size())
    {
        return false;
    }
    auto& target = this->chunk(chunk);
    if (offset == 0 && vertices.size() == target.vertices.size())
    {
        // A full replacement of the same size swaps the lists without copying, so the caller gets
        // the old contents back. In the other branch the caller's lists are unchanged.
        target.vertices.swap(vertices);
        target.userdata.swap(userdata);
    }
    else
    {
        target.vertices.resize(offset);
        target.vertices.insert(target.vertices.end(), vertices.begin(), vertices.end());
        if (!userdata.empty() || !target.userdata.empty())
        {
            // Filling up to the offset keeps userdata in step with the vertices when the chunk had
            // none before: two entries added after six bare vertices land at 6 and 7.
            target.userdata.resize(offset);
            target.userdata.insert(target.userdata.end(), userdata.begin(), userdata.end());
        }
    }
    on_chunk_replaced(chunk);
    return true;
}

bool geometry_bank::append(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk)
{
    if (chunk.chunk == 0 || chunk.chunk > m_chunks.size())
    {
        return false;
    }
    // With the current vertex count as the offset, nothing already in the chunk is dropped.
    return replace(vertices, userdata, chunk, this->chunk(chunk).vertices.size());
}

std::size_t geometry_bank::draw(geometry_handle chunk, texture_units const& units, unsigned int streams)
{
    return draw_chunk(chunk, units, streams);
}

geometrybank_manager::geometrybank_manager()
    : m_garbagecollector(m_geometrybanks, idle_limit_ns, banks_per_sweep, "geometry buffer"), m_units{texture_unit_0}
{
}

geometry_handle geometrybank_manager::register_bank(std::unique_ptr<geometry_bank> bank)
{
    m_geometrybanks.emplace_back(std::move(bank), 0);
    // Chunk number 0 makes this a handle to the bank itself, to be passed when creating chunks.
    return {static_cast<std::uint32_t>(m_geometrybanks.size()), 0};
}

geometry_handle geometrybank_manager::create_chunk(vertex_array& vertices, userdata_array& userdata,
                                                   geometry_handle bank, int type)
{
    // The assert is gone in builds with NDEBUG, so the caller must pass a registered bank;
    // replace() and append() report a bad one by returning false instead.
    assert(valid_bank(bank));
    return this->bank(bank).first->create_chunk(vertices, userdata, bank, type);
}

geometry_handle geometrybank_manager::create_indexed_chunk(index_array& indices, vertex_array& vertices,
                                                           userdata_array& userdata, geometry_handle bank, int type)
{
    assert(valid_bank(bank));
    return this->bank(bank).first->create_chunk(indices, vertices, userdata, bank, type);
}

bool geometrybank_manager::replace(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk,
                                   std::size_t offset)
{
    if (!valid_bank(chunk))
    {
        return false;
    }
    return bank(chunk).first->replace(vertices, userdata, chunk, offset);
}

bool geometrybank_manager::append(vertex_array& vertices, userdata_array& userdata, geometry_handle chunk)
{
    if (!valid_bank(chunk))
    {
        return false;
    }
    return bank(chunk).first->append(vertices, userdata, chunk);
}

std::size_t geometrybank_manager::draw(geometry_handle chunk, unsigned int streams)
{
    // Creating a chunk from an empty list gives a null handle, so drawing one is allowed and
    // counts nothing.
    if (chunk == null_handle)
    {
        return 0;
    }
    assert(valid_bank(chunk));
    auto& record = bank(chunk);
    // The stamp belongs to the whole bank, so drawing one chunk keeps all its neighbours in use
    // too.
    record.second = m_garbagecollector.timestamp();
    auto const count = record.first->draw(chunk, m_units, streams);
    m_primitivecount += static_cast<std::int64_t>(count);
    return count;
}

index_array const& geometrybank_manager::indices(geometry_handle chunk) const
{
    return bank(chunk).first->indices(chunk);
}

vertex_array const& geometrybank_manager::vertices(geometry_handle chunk) const
{
    return bank(chunk).first->vertices(chunk);
}

userdata_array const& geometrybank_manager::userdata(geometry_handle chunk) const
{
    return bank(chunk).first->userdata(chunk);
}

void geometrybank_manager::update()
{
    // The callback leaves the pointer in place, so the bank numbers held in handles keep their
    // meaning.
    m_garbagecollector.sweep([](std::shared_ptr<geometry_bank>& bank) { bank->release(); });
}

} // namespace gfx
