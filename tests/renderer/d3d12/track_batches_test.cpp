// The advanced renderer's track batches without a device: tracks read through the scenery-text harness, their
// chunks merged by origin and material, the draw records and parts of every source chunk, and what a moving track's
// rebuilt chunk does to its batch.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "renderer/d3d12/renderer.h"
#include "scene/region.h"
#include "tests/track/track_fixture.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

class track_batches : public ::testing::Test
{
protected:
    track_batches() : m_previous(std::move(current_renderer))
    {
        current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        renderer = static_cast<NvRenderer*>(current_renderer.get());
    }
    ~track_batches() override
    {
        simulation::Region.reset();
        simulation::path_table.clear();
        current_renderer = std::move(m_previous);
    }

    static void read(std::string const& Text) { ASSERT_EQ(scenery_text::read(Text).unknown_kinds, 0); }

    track_tables m_tables;
    std::unique_ptr<gfx_renderer> m_previous;
    NvRenderer* renderer = nullptr;
};

// A straight piece along +z from (X, 0, Z), 40 m, with rails and a bed of the materials given.
std::string piece(std::string const& Name, double X, double Z, std::string const& Bed = "bed.mat")
{
    auto const x = std::to_string(X);
    return "node -1 0 " + Name + " track normal 40 1.435 0.15 -1 20 0 flat vis rail.mat 4 " + Bed + " 0.2 0.5 1.1 " +
           x + " 0 " + std::to_string(Z) + " 0  0 0 0  0 0 0  " + x + " 0 " + std::to_string(Z + 40.0) +
           " 0 0 endtrack\n";
}

TEST_F(track_batches, tracks_of_one_origin_and_material_share_a_batch_and_each_chunk_keeps_its_draw)
{
    // two pieces in one cell (one origin), one 600 m away (another cell, another origin)
    read(piece("a", 10, 10) + piece("b", 20, 60) + piece("far", 610, 10));
    renderer->GatherScene();
    auto const& batches = renderer->TrackBatches();
    // rails and beds: per origin one batch of each material
    ASSERT_EQ(batches.size(), 4u);
    std::size_t near_rails = 0;
    for (std::size_t index = 0; index < batches.size(); ++index)
    {
        auto const& batch = batches[index];
        SCOPED_TRACE(batch.name + " at " + std::to_string(batch.origin.x));
        bool const near = batch.origin.x < 300.0;
        EXPECT_EQ(batch.name, renderer->material(batch.material).name());
        // rails: two strips a piece; beds: one
        std::size_t const per_piece = batch.name.find("rail") != std::string::npos ? 2 : 1;
        EXPECT_EQ(batch.draws.size(), (near ? 2u : 1u) * per_piece);
        near_rails += near && per_piece == 2 ? 1 : 0;
        // the records run through the merged chunk in order, each {index count, 1, first index, base vertex, 0}
        std::uint32_t first = 0;
        std::int32_t base = 0;
        ASSERT_EQ(batch.sub_ranges.size(), batch.draws.size());
        for (std::size_t part = 0; part < batch.draws.size(); ++part)
        {
            auto const& draw = batch.draws[part];
            auto const& range = batch.sub_ranges[part];
            EXPECT_EQ(draw.instance_count, 1u);
            EXPECT_EQ(draw.start_instance, 0u);
            EXPECT_EQ(draw.start_index, first);
            EXPECT_EQ(draw.base_vertex, base);
            EXPECT_EQ(range.index_offset, first);
            EXPECT_EQ(range.vertex_offset, static_cast<std::uint64_t>(base));
            EXPECT_EQ(draw.index_count, range.index_count);
            EXPECT_GT(draw.index_count, 0u);
            first += draw.index_count;
            base += static_cast<std::int32_t>(range.vertex_count);
        }
        auto const& merged = renderer->geometry_indices(gfx::geometry_handle(batch.geometry));
        EXPECT_EQ(merged.size(), first);
        EXPECT_EQ(renderer->geometry_vertices(gfx::geometry_handle(batch.geometry)).size(),
                  static_cast<std::size_t>(base));
        EXPECT_EQ(batch.lighting, glm::vec3(1.f));
    }
    EXPECT_EQ(near_rails, 1u);
    EXPECT_EQ(renderer->TrackBatchTree().entries.size(), batches.size());
}

TEST_F(track_batches, a_rebuilt_chunk_of_the_same_size_changes_only_its_part_and_a_larger_one_is_refused)
{
    read(piece("a", 10, 10) + piece("b", 20, 60));
    renderer->GatherScene();
    auto& a = track("a");
    ASSERT_FALSE(a.geometry_2.empty());
    auto const chunk = a.geometry_2.front();
    // the batch and part of a's bed
    auto const& batches = renderer->TrackBatches();
    std::size_t batch = batches.size();
    for (std::size_t index = 0; index < batches.size(); ++index)
    {
        if (batches[index].material == a.material_2)
        {
            batch = index;
        }
    }
    ASSERT_LT(batch, batches.size());
    auto const merged = gfx::geometry_handle(batches[batch].geometry);
    auto const before = renderer->geometry_vertices(merged);
    auto rebuilt = renderer->geometry_vertices(chunk);
    for (auto& vertex : rebuilt)
    {
        vertex.position.y += 1.f;
    }
    gfx::userdata_array none;
    // the source chunk hands the new vertices to its batch, which takes them over its own part
    EXPECT_TRUE(renderer->replace_geometry(rebuilt, none, chunk, 5, 0));
    auto const after = renderer->geometry_vertices(merged);
    auto const& part = batches[batch].sub_ranges.front();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t vertex = 0; vertex < after.size(); ++vertex)
    {
        bool const inside = vertex >= part.vertex_offset && vertex < part.vertex_offset + part.vertex_count;
        EXPECT_EQ(after[vertex].position.y, before[vertex].position.y + (inside ? 1.f : 0.f)) << vertex;
    }
    // no GPU buffer yet: nothing to mark
    EXPECT_FALSE(batches[batch].Dirty(0));

    auto larger = rebuilt;
    larger.push_back(larger.back());
    EXPECT_FALSE(renderer->replace_geometry(larger, none, chunk, 5, 0));
    EXPECT_EQ(renderer->geometry_vertices(merged).size(), after.size());
    EXPECT_EQ(renderer->geometry_vertices(merged)[part.vertex_offset].position.y, after[part.vertex_offset].position.y);
}

} // namespace
