// Contact shadows on the processor: the constants and the dispatch.
#include <cstddef>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/contact_shadows.h"
#include "renderer/d3d12/frame_math.h"

namespace
{

// In whole numbers this is (size + 7) / 8: 1921 gives 241 and 1920 gives 240, so an exact multiple
// gets no extra group.
TEST(contact_shadows, one_group_per_eight_by_eight_pixels_rounded_up)
{
    struct row
    {
        std::uint32_t width, height;
        std::array<std::uint32_t, 3> groups;
    };
    for (auto const& [width, height, groups] : {row{1921, 1081, {241, 136, 1}}, row{1920, 1080, {240, 135, 1}},
                                                row{1, 1, {1, 1, 1}}, row{8, 9, {1, 2, 1}}})
    {
        EXPECT_EQ(VeContactShadows::DispatchSize(width, height), groups) << width << " x " << height;
    }
}

TEST(contact_shadows, the_constants_carry_both_projections_the_view_space_light_and_the_frame_mod_64)
{
    auto const projection = frame_math::ReversedDepthProjection(1.0, 320.0, 200.0, 1000.0);
    // the camera looks along world +x
    auto const view = glm::lookAtRH(glm::dvec3(3.0, 4.0, 5.0), glm::dvec3(4.0, 4.0, 5.0), glm::dvec3(0.0, 1.0, 0.0));
    // The expected vector is the daylight reversed and turned into view space. With the camera
    // looking along world +x, that axis becomes view -z and world +z becomes view +x, so (0, 0, 2)
    // ends as (-2, 0, 0) with its length kept. The camera's position must not show, as this is a
    // direction.
    struct row
    {
        glm::dvec3 daylight; // where the light travels
        glm::vec3 towards_light;
    };
    for (auto const& [daylight, towards_light] :
         {row{{0.0, -1.0, 0.0}, {0.f, 1.f, 0.f}},    // from straight above: up in the view
          row{{-1.0, 0.0, 0.0}, {0.f, 0.f, -1.f}},   // travelling back at the camera: ahead of it
          row{{0.0, 0.0, 2.0}, {-2.f, 0.f, 0.f}}})   // not normalised, travelling to the right: left
    {
        auto const values = VeContactShadows::MakeConstants(projection, view, daylight, 5);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(values.light_vector[axis], towards_light[axis], 1e-6f) << daylight.x << daylight.y << axis;
        }
    }
    auto const values = VeContactShadows::MakeConstants(projection, view, {0.0, -1.0, 0.0}, 0);
    EXPECT_EQ(values.projection, glm::mat4(projection));
    auto const identity = values.projection * values.inverse_projection;
    for (int element = 0; element < 16; ++element)
    {
        // Elements 0, 5, 10 and 15 form the diagonal, hence the test for multiples of 5.
        EXPECT_NEAR(identity[element / 4][element % 4], element % 5 == 0 ? 1.f : 0.f, 1e-5f) << element;
    }
    EXPECT_EQ(values.sample_count, 16.f);
    EXPECT_EQ(values.max_distance, .1f);
    EXPECT_EQ(values.thickness, .01f);
    // Two matrices of 64 bytes end at 128, the vector's 12 bytes at 140, and three floats at 152.
    // The shader reads the block by these offsets, so reordering fields breaks it.
    EXPECT_EQ(offsetof(VeContactShadows::Constants, light_vector), 128u);
    EXPECT_EQ(offsetof(VeContactShadows::Constants, sample_count), 140u);
    EXPECT_EQ(offsetof(VeContactShadows::Constants, frame_index), 152u);
    // 1000003 is 64 * 15625 + 3, so it gives 3.
    for (std::uint64_t frame : {0ull, 1ull, 63ull, 64ull, 65ull, 127ull, 128ull, 1000003ull})
    {
        EXPECT_EQ(VeContactShadows::MakeConstants(projection, view, {0.0, -1.0, 0.0}, frame).frame_index, frame % 64)
            << frame;
    }
}

} // namespace
