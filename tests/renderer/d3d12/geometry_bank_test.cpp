// The advanced renderer's geometry banks on the processor side, through the renderer interface the scenery, the
// tracks and the models use: what each primitive type stores, the chunks' boxes, replacement with and without a
// handler, and handles that name nothing.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/d3d12/renderer.h"

namespace
{

// Vertex n lies at (f, f * f, -f) with f = n * Step, so the largest y belongs to the last vertex
// and tells which list a box was built from: 4 vertices at step 1 reach 9, 5 vertices at step 10
// reach 1600. A Count of 0 gives an empty list.
gfx::vertex_array vertices(std::size_t Count, float Step = 1.f)
{
    gfx::vertex_array result;
    for (std::size_t n = 0; n < Count; ++n)
    {
        auto const f = static_cast<float>(n) * Step;
        result.emplace_back(glm::vec3(f, f * f, -f), glm::vec3(0.f, 1.f, 0.f), glm::vec2(f, 1.f - f));
    }
    return result;
}

class geometry_banks : public ::testing::Test
{
protected:
    // Builds a fresh list for each call, because insertion writes tangents into the vertices it is
    // given. The result is the null handle when the type is refused.
    gfx::geometry_handle insert(std::size_t Count, int Type)
    {
        auto list = vertices(Count);
        gfx::userdata_array none;
        return m_renderer.insert_geometry(list, none, m_bank, Type);
    }

    NvRenderer m_renderer{NvRenderer::device_kind::direct3d12};
    // Has to stay below m_renderer: members are initialised in the order of their declaration, and
    // this one calls the renderer.
    gfx::geometry_handle m_bank = m_renderer.create_geometry_bank();
};

TEST_F(geometry_banks, banks_count_from_one_and_chunks_from_one_within_their_bank)
{
    EXPECT_EQ(m_bank, gfx::geometry_handle(1, 0));
    auto const second = m_renderer.create_geometry_bank();
    EXPECT_EQ(second, gfx::geometry_handle(2, 0));
    gfx::vertex_array list = vertices(3);
    gfx::userdata_array none;
    EXPECT_EQ(m_renderer.insert_geometry(list, none, second, gfx::triangles), gfx::geometry_handle(2, 1));
    EXPECT_EQ(m_renderer.insert_geometry(list, none, second, gfx::triangles), gfx::geometry_handle(2, 2));
    // The two chunks just added to the second bank do not advance the first bank's numbering,
    // which still begins at 1.
    EXPECT_EQ(m_renderer.insert_geometry(list, none, m_bank, gfx::lines), gfx::geometry_handle(1, 1));
    // A handle converts to one 64-bit number with the bank in the upper 32 bits and the chunk in
    // the lower, so (2, 2) becomes 0x0000000200000002.
    EXPECT_EQ(static_cast<std::uint64_t>(gfx::geometry_handle(2, 2)), (std::uint64_t{2} << 32) | 2u);
}

TEST_F(geometry_banks, each_primitive_type_becomes_a_list)
{
    using indices = gfx::index_array;
    struct row
    {
        int type;
        std::size_t count;
        indices expected;
    };
    std::vector<row> const rows{
        {gfx::line_loop, 4, {0, 1, 1, 2, 2, 3, 3, 0}},
        {gfx::line_loop, 1, {0, 0}},
        {gfx::line_loop, 0, {}},
        {gfx::line_strip, 4, {0, 1, 1, 2, 2, 3}},
        {gfx::line_strip, 1, {}},
        {gfx::triangle_strip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
        {gfx::triangle_strip, 2, {}},
        {gfx::triangle_fan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {gfx::triangle_fan, 2, {}},
        {gfx::lines, 4, {}},
        {gfx::triangles, 6, {}},
    };
    for (auto const& entry : rows)
    {
        auto const chunk = insert(entry.count, entry.type);
        ASSERT_NE(chunk, gfx::null_handle) << entry.type;
        EXPECT_EQ(m_renderer.geometry_indices(chunk), entry.expected) << entry.type << " of " << entry.count;
        EXPECT_EQ(m_renderer.geometry_vertices(chunk).size(), entry.count) << entry.type;
        auto const* stored = m_renderer.GetChunk(chunk);
        ASSERT_NE(stored, nullptr);
        // Insertion touches the processor side only: there is no vertex buffer yet, and the frame
        // number holds the largest 64-bit value.
        EXPECT_FALSE(stored->uploaded);
        EXPECT_EQ(stored->frame_number, ~std::uint64_t{0});
        EXPECT_EQ(stored->vertex_buffer, nullptr);
    }
}

TEST_F(geometry_banks, types_outside_the_geometry_interface_store_nothing_or_an_empty_chunk)
{
    // These types are accepted as far as the handle goes, but the four vertices are dropped. The
    // chunk still takes a number in the bank.
    for (int type : {7, 100, 255})
    {
        auto const chunk = insert(4, type);
        ASSERT_NE(chunk, gfx::null_handle) << type;
        EXPECT_EQ(chunk.bank, m_bank.bank);
        EXPECT_TRUE(m_renderer.geometry_vertices(chunk).empty()) << type;
        EXPECT_TRUE(m_renderer.geometry_indices(chunk).empty()) << type;
    }
    // Counted after the empty chunks above went in, so that the comparison at the end concerns the
    // refused types alone: a refusal must not use up a chunk number.
    auto const stored = m_renderer.GetGeometry().ChunkCount(m_bank);
    for (int type : {0, 256, -1})
    {
        EXPECT_EQ(insert(4, type), gfx::null_handle) << type;
        gfx::index_array indices{0, 1, 2};
        auto list = vertices(3);
        gfx::userdata_array none;
        EXPECT_EQ(m_renderer.insert_indexed_geometry(indices, list, none, m_bank, type), gfx::null_handle) << type;
    }
    EXPECT_EQ(m_renderer.GetGeometry().ChunkCount(m_bank), stored);
}

TEST_F(geometry_banks, insertion_writes_the_tangents_into_the_callers_vertices_and_indexed_insertion_does_not)
{
    // one triangle in the x-y plane, texture u along x: tangent +x
    gfx::vertex_array triangle{{{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                               {{0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f}}};
    // Taken before the insertion below, which fills in the tangents of the original. The copy
    // keeps its zero tangents for the indexed case.
    auto copy = triangle;
    gfx::userdata_array none;
    auto const chunk = m_renderer.insert_geometry(triangle, none, m_bank, gfx::triangles);
    for (auto const& vertex : triangle)
    {
        EXPECT_NEAR(vertex.tangent.x, 1.f, 1e-5f);
        // Only a w other than zero is asked for; its sign depends on the handedness of the texture
        // mapping.
        EXPECT_NE(vertex.tangent.w, 0.f);
    }
    EXPECT_EQ(m_renderer.geometry_vertices(chunk)[1].tangent, triangle[1].tangent);

    gfx::index_array indices{2, 1, 0};
    auto const indexed = m_renderer.insert_indexed_geometry(indices, copy, none, m_bank, gfx::triangles);
    EXPECT_TRUE(indices.empty()); // moved into the chunk
    EXPECT_EQ(m_renderer.geometry_indices(indexed), (gfx::index_array{2, 1, 0}));
    EXPECT_EQ(copy[0].tangent, glm::vec4(0.f));
    EXPECT_EQ(m_renderer.geometry_vertices(indexed)[0].tangent, glm::vec4(0.f));
}

TEST_F(geometry_banks, indexed_insertion_keeps_the_callers_indices_whatever_the_type)
{
    gfx::index_array indices{3, 0, 1, 2};
    auto list = vertices(4);
    gfx::userdata_array none;
    // Converting a fan of 4 would have given 0, 1, 2, 0, 2, 3. With indices supplied by the caller
    // the type triggers no conversion.
    auto const chunk = m_renderer.insert_indexed_geometry(indices, list, none, m_bank, gfx::triangle_fan);
    EXPECT_EQ(m_renderer.geometry_indices(chunk), (gfx::index_array{3, 0, 1, 2}));
}

TEST_F(geometry_banks, the_box_spans_the_positions_and_an_empty_chunk_has_no_extent)
{
    gfx::vertex_array list{{{-1.f, 2.f, 5.f}, {}, {}}, {{3.f, 4.f, -5.f}, {}, {}}, {{1.f, 10.f, 0.f}, {}, {}}};
    gfx::userdata_array none;
    auto const chunk = m_renderer.insert_geometry(list, none, m_bank, gfx::triangles);
    // The first three numbers are the centre and the last three the half extents. In x the
    // positions run from -1 to 3, hence centre 1 and half extent 2; in y from 2 to 10, hence 6 and
    // 4.
    EXPECT_EQ(m_renderer.GetChunkBounds(chunk), (std::array<double, 6>{1.0, 6.0, 0.0, 2.0, 4.0, 5.0}));

    auto const empty = insert(0, gfx::triangles);
    auto const bounds = m_renderer.GetChunkBounds(empty);
    double const minus_infinity = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(bounds, (std::array<double, 6>{0.0, 0.0, 0.0, minus_infinity, minus_infinity, minus_infinity}));
    // A chunk of type 7 keeps none of its three vertices, so its box is that of an empty chunk.
    EXPECT_EQ(m_renderer.GetChunkBounds(insert(3, 7)), bounds);
}

TEST_F(geometry_banks, handles_that_name_no_chunk_read_nothing)
{
    auto const chunk = insert(3, gfx::line_loop);
    // Only chunk 1 of bank 1 exists here. The list covers a bank without a chunk number, a bank
    // never created, a chunk number one past the end, bank 0 and the largest values.
    std::vector<gfx::geometry_handle> const bad{gfx::null_handle, m_bank, {2, 1}, {1, 2}, {0, 1}, {~0u, ~0u}};
    gfx::userdata_array none;
    for (auto const handle : bad)
    {
        SCOPED_TRACE(static_cast<std::uint64_t>(handle));
        // A handle without a chunk gives six zeros, unlike an empty chunk, whose extents are minus
        // infinity.
        EXPECT_EQ(m_renderer.GetChunkBounds(handle), (std::array<double, 6>{}));
        EXPECT_TRUE(m_renderer.geometry_indices(handle).empty());
        EXPECT_TRUE(m_renderer.geometry_vertices(handle).empty());
        EXPECT_EQ(m_renderer.GetChunk(handle), nullptr);
        auto list = vertices(3);
        EXPECT_FALSE(m_renderer.replace_geometry(list, none, handle, gfx::triangles, 0));
    }
    // a chunk handle or an unknown bank does not take new chunks
    auto list = vertices(3);
    for (auto const handle : {gfx::null_handle, gfx::geometry_handle(5, 0)})
    {
        EXPECT_EQ(m_renderer.insert_geometry(list, none, handle, gfx::triangles), gfx::null_handle);
    }
    // the shared empty lists stayed empty and the real chunk is untouched
    EXPECT_EQ(&m_renderer.geometry_indices(gfx::null_handle), &m_renderer.geometry_indices({9, 9}));
    // A loop of 3 is stored as 0, 1, 1, 2, 2, 0.
    EXPECT_EQ(m_renderer.geometry_indices(chunk).size(), 6u);
    EXPECT_TRUE(m_renderer.geometry_userdata(chunk).empty());
    EXPECT_FALSE(m_renderer.append_geometry(list, none, chunk, gfx::triangles));
}

TEST_F(geometry_banks, replacement_without_a_handler_follows_the_type)
{
    gfx::userdata_array none;
    struct row
    {
        int type;
        std::size_t expected_vertices;
        gfx::index_array expected_indices;
    };
    // every chunk starts as a fan of 4 (6 indices) and is replaced by 5 vertices
    std::vector<row> const rows{
        {gfx::triangles, 5, {}},    {gfx::triangle_strip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
        {gfx::lines, 4, {}},        {gfx::line_loop, 4, {}},
        {gfx::triangle_fan, 4, {}}, {7, 4, {}},
    };
    // Triangles and triangle strips take over the five new vertices. The other types here also
    // report success and drop the fan's indices, but leave the four old vertices in place.
    for (auto const& entry : rows)
    {
        auto const chunk = insert(4, gfx::triangle_fan);
        // The pointer is used again after the replacement, so the test relies on the chunk being
        // changed in place.
        auto* stored = m_renderer.GetChunk(chunk);
        // Set by hand, as nothing is uploaded in this test; finding it false afterwards shows that
        // the replacement asks for a new upload.
        stored->uploaded = true;
        auto replacement = vertices(5, 10.f);
        ASSERT_TRUE(m_renderer.replace_geometry(replacement, none, chunk, entry.type, 2)) << entry.type;
        EXPECT_EQ(m_renderer.geometry_vertices(chunk).size(), entry.expected_vertices) << entry.type;
        EXPECT_EQ(m_renderer.geometry_indices(chunk), entry.expected_indices) << entry.type;
        EXPECT_FALSE(stored->uploaded) << entry.type;
        // the box follows what the chunk holds now
        float const top = entry.expected_vertices == 5 ? 1600.f : 9.f;
        // The lowest y is 0 in both lists, so the centre is half the top: 800 for the new
        // vertices, 4.5 for the old.
        EXPECT_FLOAT_EQ(stored->bounds_centre.y, top / 2.f) << entry.type;
    }
    for (int type : {0, 256})
    {
        auto const chunk = insert(4, gfx::triangles);
        auto replacement = vertices(5);
        EXPECT_FALSE(m_renderer.replace_geometry(replacement, none, chunk, type, 0)) << type;
        EXPECT_EQ(m_renderer.geometry_vertices(chunk).size(), 4u);
    }
}

TEST_F(geometry_banks, a_replacement_handler_decides_alone)
{
    gfx::userdata_array none;
    auto const chunk = insert(4, gfx::triangle_strip);
    auto* stored = m_renderer.GetChunk(chunk);
    stored->uploaded = true;
    // Copies rather than references, since the chunk itself is read through the same pointer
    // afterwards.
    auto const indices_before = stored->indices;
    auto const centre_before = stored->bounds_centre;
    std::size_t seen = 0;
    int seen_type = 0;
    bool answer = false;
    // The handler captures locals by reference, so it must not be called once the test body has
    // ended.
    stored->on_replace = [&](gfx::vertex_array& Vertices, int Type)
    {
        seen = Vertices.size();
        seen_type = Type;
        // the tangents are there before the handler sees the vertices
        EXPECT_NE(Vertices.front().tangent.w, 0.f);
        return answer;
    };
    // The handler's answer is passed on as the result, and even true does not start the default
    // replacement: vertices, indices, box and upload mark all stay as they were.
    for (bool const result : {false, true})
    {
        answer = result;
        // Nine vertices at step 3 differ from the stored four in number and in extent, so an
        // unwanted replacement would show.
        auto replacement = vertices(9, 3.f);
        EXPECT_EQ(m_renderer.replace_geometry(replacement, none, chunk, gfx::triangles, 0), result);
        EXPECT_EQ(seen, 9u);
        EXPECT_EQ(seen_type, gfx::triangles);
        EXPECT_EQ(stored->vertices.size(), 4u);
        EXPECT_EQ(stored->indices, indices_before);
        EXPECT_TRUE(stored->uploaded);
        EXPECT_EQ(stored->bounds_centre, centre_before);
    }
}

} // namespace
