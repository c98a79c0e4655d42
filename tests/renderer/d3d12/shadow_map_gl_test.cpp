// The shadow cascades' GPU block: made by the renderer from its configuration, published, and written as packed.
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/shadow_map.h"
#include "tests/renderer/d3d12/offscreen_renderer.h"

namespace
{

TEST(shadow_cascades_gpu, the_renderer_publishes_the_projections_and_the_upload_writes_the_packed_block)
{
    vulkan_test::offscreen_renderer offscreen(96, 64);
    ASSERT_TRUE(offscreen.init());
    auto* map = offscreen.renderer().GetShadowMap();
    ASSERT_NE(map, nullptr);
    // the shipped configuration: four cascades
    EXPECT_EQ(map->CascadeCount(), 4u);
    // The lookup by name and slot must yield the very buffer the map writes to, not a copy of it.
    auto const found = offscreen.renderer().FindLocal("shadow_projection_buffer", 9);
    ASSERT_EQ(found.resource, map->projection_buffer);
    // Eight matrices of 64 bytes make 512, and eight squared distances of 4 bytes add 32: 544 in
    // all, however many cascades are configured.
    EXPECT_EQ(map->projection_buffer->desc().byte_size, 544u);
    EXPECT_EQ(map->projection_buffer->desc().debug_name, "Shadow projections");
    // The projections must be calculated before the upload, which writes what the map holds at
    // that moment.
    map->CalcProjections(glm::perspectiveRH_ZO(1.0, 1.5, 0.1, 2500.0), glm::dmat4(1.0), glm::dvec3(5.0, 1.0, 7.0),
                         glm::dvec3(0.0, 0.7, 0.7));
    auto& list = offscreen.begin();
    map->UploadProjections(list);
    offscreen.finish();
    auto const expected = map->PackedProjections();
    // Reading back comes after finish, since the upload is only recorded in the list until then.
    auto const written = offscreen.read(map->projection_buffer, expected.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
}

} // namespace
