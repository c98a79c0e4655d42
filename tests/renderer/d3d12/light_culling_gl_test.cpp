// The forward+ light lists on the GPU: the renderer made offscreen, the main G-buffer's depth cleared to a plane at
// a known distance, lights placed in view space, and the grids, index buffers and light buffer read back.
#include <algorithm>
#include <cstring>
#include <set>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/gbuffer_lighting.h"
#include "tests/renderer/d3d12/offscreen_renderer.h"

namespace
{

using Light = GbufferLighting::Light;

// The fixture draws no geometry. A test places lights with world(), calls cull() with a depth from
// depth_at(), then inspects the lists through read_lists() or grid(). The 64 by 48 target gives 8
// by 6 tiles of 8 pixels, so 48 tiles in all.
class light_culling : public ::testing::Test
{
protected:
    static constexpr int width = 64;
    static constexpr int height = 48;
    static constexpr double far_distance = 500.0;

    void SetUp() override
    {
        // These must be fatal: a fatal failure in SetUp keeps the test body from running, and the
        // helpers use the renderer and m_lighting without checking them.
        ASSERT_TRUE(m_offscreen.init());
        m_lighting = m_offscreen.renderer().GetGbufferLighting();
        ASSERT_NE(m_lighting, nullptr);
    }

    // The reversed depth of a surface `Distance` metres in front of the camera.
    double depth_at(double Distance) const
    {
        // The numerator is the clip z of the view-space point (0, 0, -Distance), and the division
        // by Distance is the perspective divide. Distance must therefore not be 0. The result
        // falls as the distance grows and reaches 0 at far_distance.
        return (m_projection[2][2] * -Distance + m_projection[3][2]) / Distance;
    }

    // The world position of a point given in view space (x right, y up, z towards the viewer).
    glm::dvec3 world(glm::dvec3 const& View) const
    {
        // The inverse rotation turns the view axes into world axes, and the camera position is
        // added last, in double precision. With the camera looking along world +x, the view point
        // (0, 0, -10) becomes (250010, 30, -180000).
        return m_origin + glm::dvec3(glm::inverse(m_rotation) * glm::dvec4(View, 1.0));
    }

    // Clears the depth to the value (0: nothing drawn) and culls the lights.
    void cull(double Depth, std::vector<Light> const& Lights)
    {
        auto& list = m_offscreen.begin();
        // The clear has to be recorded before CullLights in the same list, because the culling
        // takes the depth range of each tile from this texture.
        list.clear_depth_stencil(m_offscreen.renderer().GetGbuffer()->GetDepth(), rhi::all_subresources,
                                 static_cast<float>(Depth), 0);
        m_lighting->CullLights({&list, m_projection, m_origin, m_rotation, Lights});
        m_offscreen.finish();
    }

    struct tile_lists
    {
        // One set per tile in the row order of tile(), holding indices into the lights given to
        // cull(). Sets make the tests independent of the order in which the GPU appends entries.
        std::vector<std::set<std::uint32_t>> opaque, transparent;
        std::uint32_t opaque_entries = 0;
    };

    std::vector<std::array<std::uint32_t, 2>> grid(rhi::texture_handle const& Texture)
    {
        auto const bytes = vulkan_test::read_back(m_offscreen.device(), Texture);
        // Each cell is two 32-bit values, the offset of the tile's first entry in the index buffer
        // and its entry count, so 8 bytes make one cell.
        std::vector<std::array<std::uint32_t, 2>> cells(bytes.size() / 8);
        std::memcpy(cells.data(), bytes.data(), bytes.size());
        return cells;
    }

    std::vector<std::set<std::uint32_t>> lists(rhi::texture_handle const& Grid, rhi::buffer_handle const& Indices)
    {
        auto const cells = grid(Grid);
        // The index buffer is shared by all the tiles, so the limit is on the sum over the grid
        // and not on a single tile. For 48 tiles, 48 × 256 bytes are 3072 four-byte indices.
        auto const capacity = cells.size() * GbufferLighting::indices_per_tile;
        auto const indices = m_offscreen.read_as<std::uint32_t>(Indices, capacity);
        std::vector<std::set<std::uint32_t>> tiles;
        for (auto const& [offset, count] : cells)
        {
            EXPECT_LE(offset + count, capacity);
            auto& tile = tiles.emplace_back();
            // The expectation above does not stop the function, so the loop checks the capacity
            // again and a bad cell fails the test without reading beyond the vector.
            for (std::uint32_t entry = 0; entry < count && offset + entry < capacity; ++entry)
            {
                tile.insert(indices[offset + entry]);
            }
        }
        return tiles;
    }

    tile_lists read_lists()
    {
        return {lists(m_lighting->index_grid_opaque, m_lighting->index_buffer_opaque),
                lists(m_lighting->index_grid_transparent, m_lighting->index_buffer_transparent)};
    }

    // Rows follow one another as in the grid texture: tile(5, 2) is 2 × 8 + 5 = 21.
    std::size_t tile(int X, int Y) const { return static_cast<std::size_t>(Y) * m_lighting->TilesX() + X; }

    vulkan_test::offscreen_renderer m_offscreen{width, height};
    GbufferLighting* m_lighting = nullptr;
    glm::dmat4 m_projection = frame_math::ReversedDepthProjection(glm::radians(60.0), width, height, far_distance);
    // far from the world origin, looking along world +x
    glm::dvec3 m_origin{250000.0, 30.0, -180000.0};
    // The eye is at the zero point, so this matrix is a pure rotation. The large camera position
    // stays apart in m_origin and is passed to CullLights separately.
    glm::dmat4 m_rotation = glm::lookAtRH(glm::dvec3(0.0), glm::dvec3(1.0, 0.0, 0.0), glm::dvec3(0.0, 1.0, 0.0));
};

TEST_F(light_culling, the_objects_take_the_render_size_and_the_configured_light_count_and_are_published)
{
    EXPECT_EQ(m_lighting->TilesX(), 8u);
    EXPECT_EQ(m_lighting->TilesY(), 6u);
    EXPECT_EQ(m_lighting->MaxLights(), 2048u); // the shipped "max_lights_per_scene"
    EXPECT_EQ(m_lighting->frustum_buffer->desc().byte_size, 48u * 104u);
    EXPECT_EQ(m_lighting->frustum_buffer->desc().struct_stride, 104u);
    EXPECT_EQ(m_lighting->view_constants->desc().byte_size, 140u);
    EXPECT_TRUE(m_lighting->view_constants->desc().is_volatile);
    // 256 bytes for each of the 48 tiles, room for 64 four-byte indices per tile on average.
    EXPECT_EQ(m_lighting->index_buffer_opaque->desc().byte_size, 48u * 256u);
    EXPECT_EQ(m_lighting->index_buffer_transparent->desc().byte_size, 48u * 256u);
    EXPECT_EQ(m_lighting->light_buffer->desc().byte_size, 2048u * 32u);
    EXPECT_EQ(m_lighting->light_buffer->desc().debug_name, "Light Buffer");
    EXPECT_EQ(m_lighting->index_grid_opaque->desc().format, rhi::pixel_format::rg32_uint);
    EXPECT_EQ(m_lighting->index_grid_opaque->desc().width, 8u);
    EXPECT_EQ(m_lighting->index_grid_opaque->desc().height, 6u);
    auto& renderer = m_offscreen.renderer();
    struct row
    {
        char const* name;
        std::shared_ptr<rhi::resource> resource;
        std::uint8_t kind;
    };
    for (auto const& [name, resource, kind] :
         {row{"forwardplus_light_buffer", m_lighting->light_buffer, 5},
          row{"forwardplus_index_buffer_opaque", m_lighting->index_buffer_opaque, 5},
          row{"forwardplus_index_buffer_transparent", m_lighting->index_buffer_transparent, 5},
          row{"forwardplus_index_grid_opaque", m_lighting->index_grid_opaque, 1},
          row{"forwardplus_index_grid_transparent", m_lighting->index_grid_transparent, 1}})
    {
        // in the renderer's own registry, where the lighting and the materials look them up
        auto const found = renderer.FindLocal(name, kind);
        // This compares pointers: the registry has to hand out the very objects the culling fills,
        // not equal ones.
        EXPECT_EQ(found.resource, resource) << name;
        EXPECT_EQ(found.kind, kind) << name;
    }
}

TEST_F(light_culling, a_small_light_reaches_only_the_tiles_around_it_and_the_lists_by_its_depth)
{
    double const plane = 10.0;
    // tile (5, 2) is pixels 40..47 by 16..23: its centre (44, 20) is this far right and up of the view's centre
    double const half_height = plane * std::tan(glm::radians(30.0));
    // At 10 m half the view is 10 × tan 30° = 5.77 m high over 24 pixels, so a pixel is about
    // 0.241 m. That puts the light 2.89 m right and 0.96 m up.
    double const metres_per_pixel = half_height / (height / 2.0);
    double const x = (44.0 - width / 2.0) * metres_per_pixel;
    double const y = (height / 2.0 - 20.0) * metres_per_pixel;
    // The sideways offsets shrink or grow with the distance, so lights 0, 1 and 2 all lie on one
    // ray through pixel (44, 20) and differ in depth alone. At 3 m the offsets are 0.87 m and 0.29
    // m.
    auto const at = [&](double Distance) {
        return world(glm::dvec3(x * Distance / plane, y * Distance / plane, -Distance));
    };
    std::vector<Light> lights(5);
    lights[0].position = at(plane); // on the surface
    lights[1].position = at(3.0);   // in front of it: translucent surfaces only
    lights[2].position = at(30.0);  // behind it: nothing it can light
    lights[3].position = world({0.0, 0.0, 5.0}); // behind the camera
    lights[4].position = world({0.0, 0.0, -plane}); // lights everything
    for (auto& light : lights)
    {
        light.range = 0.5f;
        light.colour = glm::vec3(1.f);
    }
    // This has to follow the loop, which gives every light the short range of 0.5 m.
    lights[4].range = 100.f;
    cull(depth_at(plane), lights);
    EXPECT_EQ(m_lighting->LastViewParameters().light_count, 5u);
    auto const tiles = read_lists();
    for (int ty = 0; ty < 6; ++ty)
    {
        for (int tx = 0; tx < 8; ++tx)
        {
            auto const& opaque = tiles.opaque[tile(tx, ty)];
            auto const& transparent = tiles.transparent[tile(tx, ty)];
            // The tiles next to (5, 2) are left open: the test demands neither presence nor
            // absence of light 0 there, so a conservative frustum test that takes in a neighbour
            // still passes.
            bool const near_light = std::abs(tx - 5) <= 1 && std::abs(ty - 2) <= 1;
            EXPECT_TRUE(opaque.contains(4) && transparent.contains(4)) << tx << ", " << ty;
            if (!near_light)
            {
                EXPECT_FALSE(opaque.contains(0) || transparent.contains(0)) << tx << ", " << ty;
            }
            // With a reach of 0.5 m, light 1 covers 2.5 to 3.5 m and light 2 covers 29.5 to 30.5
            // m. Neither touches the surface at 10 m, and light 3 is behind the camera.
            for (std::uint32_t never : {1u, 2u, 3u})
            {
                EXPECT_FALSE(opaque.contains(never)) << never << " at " << tx << ", " << ty;
            }
            // Translucent lists run from the camera to the opaque surface, so light 1 is allowed
            // in them while the lights behind the surface or the camera are not.
            EXPECT_FALSE(transparent.contains(2) || transparent.contains(3)) << tx << ", " << ty;
        }
    }
    EXPECT_TRUE(tiles.opaque[tile(5, 2)].contains(0));
    EXPECT_TRUE(tiles.transparent[tile(5, 2)].contains(0));
    EXPECT_TRUE(tiles.transparent[tile(5, 2)].contains(1));
}

TEST_F(light_culling, where_nothing_was_drawn_opaque_lists_stay_empty_and_translucent_ones_reach_the_far_plane)
{
    std::vector<Light> lights(2);
    lights[0].position = world({0.0, 0.0, -50.0});
    lights[0].range = 2.f;
    // Its sphere spans 548 to 552 m, wholly past the far plane at 500 m, so even the translucent
    // range does not reach it.
    lights[1].position = world({0.0, 0.0, -(far_distance + 50.0)}); // beyond the far plane
    lights[1].range = 2.f;
    cull(0.0, lights);
    auto const tiles = read_lists();
    bool centre_has_light = false;
    for (std::size_t index = 0; index < tiles.opaque.size(); ++index)
    {
        EXPECT_TRUE(tiles.opaque[index].empty()) << index;
        EXPECT_FALSE(tiles.transparent[index].contains(1)) << index;
        centre_has_light = centre_has_light || tiles.transparent[index].contains(0);
    }
    EXPECT_TRUE(centre_has_light);
    // The light is on the view axis, at pixel (32, 24), the corner where tiles (3, 2), (4, 2), (3,
    // 3) and (4, 3) meet. Either of two diagonal tiles will do, so rounding at the corner does not
    // matter.
    EXPECT_TRUE(tiles.transparent[tile(3, 2)].contains(0) || tiles.transparent[tile(4, 3)].contains(0));
}

TEST_F(light_culling, without_lights_the_count_is_zero_and_the_light_buffer_is_not_written)
{
    std::vector<std::uint8_t> const marker(64, 0xa5);
    auto& list = m_offscreen.begin();
    // The marker goes out in a list of its own, finished before the culling. If its 64 bytes, the
    // space of two light records, are unchanged afterwards, the culling without lights wrote
    // nothing there.
    list.write_buffer(m_lighting->light_buffer, marker.data(), marker.size());
    m_offscreen.finish();
    cull(depth_at(10.0), {});
    EXPECT_EQ(m_lighting->LastViewParameters().light_count, 0u);
    EXPECT_TRUE(m_lighting->PackedLights().empty());
    EXPECT_EQ(m_offscreen.read(m_lighting->light_buffer, marker.size()), marker);
    for (auto const& [offset, count] : grid(m_lighting->index_grid_opaque))
    {
        EXPECT_EQ(count, 0u);
    }
    for (auto const& [offset, count] : grid(m_lighting->index_grid_transparent))
    {
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(light_culling, only_the_first_lights_up_to_the_capacity_are_packed_and_the_lists_stay_in_their_buffers)
{
    // 3000 lights over a capacity of 2048, each large enough to reach every tile
    std::vector<Light> lights(3000);
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        // The lights run from 10 m to 39.99 m away, and with a range of 200 m each of them reaches
        // the surface at 20 m in every tile.
        lights[i].position = world({0.0, 0.0, -10.0 - 0.01 * static_cast<double>(i)});
        lights[i].range = 200.f;
        lights[i].colour = {0.001f * static_cast<float>(i % 1000), 0.5f, 1.f};
        lights[i].direction = {0.f, 0.f, -1.f};
        lights[i].inner_cone_cos = 0.5f;
        lights[i].outer_cone_cos = 0.25f;
    }
    cull(depth_at(20.0), lights);
    ASSERT_EQ(m_lighting->PackedLights().size(), 2048u);
    EXPECT_EQ(m_lighting->LastViewParameters().light_count, 2048u);
    // the records on the GPU are the packed ones, byte for byte, in list order
    auto const gpu = m_offscreen.read_as<GbufferLighting::PackedLight>(m_lighting->light_buffer, 2048);
    // The samples include the first record and index 2047, the last one that fits.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{2047}})
    {
        auto const expected = GbufferLighting::PackLight(lights[i], m_origin);
        EXPECT_EQ(std::memcmp(&gpu[i], &expected, sizeof(expected)), 0) << i;
    }
    // every tile wants more than its share of the index buffer: the lists are cut where the buffer ends
    auto const tiles = read_lists();
    std::size_t entries = 0;
    for (auto const& tile : tiles.opaque)
    {
        entries += tile.size();
        for (auto index : tile)
        {
            EXPECT_LT(index, 2048u);
        }
    }
    // The tiles together ask for 48 × 2048 = 98304 entries of a buffer that holds 3072. As the
    // entries are counted from sets, the sum is exact only when no tile lists a light twice. How
    // the space is shared among the tiles is not checked.
    EXPECT_EQ(entries, 48u * GbufferLighting::indices_per_tile);
}

TEST(light_culling_sizes, a_full_hd_target_gives_its_tiles_and_index_buffers)
{
    // A renderer of its own, since the fixture's size is fixed. 1920 / 8 by 1080 / 8 gives 240 ×
    // 135 = 32400 tiles, and the buffers grow with that number.
    vulkan_test::offscreen_renderer offscreen(1920, 1080);
    ASSERT_TRUE(offscreen.init());
    auto const* lighting = offscreen.renderer().GetGbufferLighting();
    EXPECT_EQ(lighting->TilesX(), 240u);
    EXPECT_EQ(lighting->TilesY(), 135u);
    EXPECT_EQ(lighting->index_buffer_opaque->desc().byte_size, 240u * 135u * 256u);
    EXPECT_EQ(lighting->index_buffer_transparent->desc().byte_size, 240u * 135u * 256u);
    EXPECT_EQ(lighting->frustum_buffer->desc().byte_size, 240u * 135u * 104u);
}

} // namespace
