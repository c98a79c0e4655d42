// What the sky hands its shaders: "Sky constants" by aerosol type, visibility and day, and the dispatch constants
// of its tables from the frame's matrices.
#include <cstddef>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/sky.h"

namespace
{

TEST(sky_constants, the_aerosol_type_chooses_its_density_and_cross_sections_and_another_type_none)
{
    struct row
    {
        int type;
        float base, ratio;
        char const* shown;
    };
    // The last two types, one above and one below the known ones, must give zeros and a name of
    // "INVALID" instead of reading outside a table.
    for (auto const& [type, base, ratio, shown] : {row{0, 8.544e15f, 2.3408e-13f, "Rural"},
                                                   row{1, 1.3681e17f, 1.4619e-14f, "Urban"},
                                                   row{5, 0.f, 0.f, "INVALID"}, row{-1, 0.f, 0.f, "INVALID"}})
    {
        SkySettings settings;
        settings.aerosol_type = type;
        auto const constants = MakeSkyConstants(settings, 1);
        EXPECT_EQ(constants.aerosol_base, base) << type;
        // The expected ratio is about 2000 divided by the base: 2000 / 8.544e15 = 2.3408e-13. For
        // an unknown type the base is 0, so the division must be avoided; the tolerance is then 0
        // as well and demands an exact zero.
        EXPECT_NEAR(constants.aerosol_background, ratio, ratio * 1e-4f) << type;
        EXPECT_EQ(constants.aerosol_height, base > 0.f ? 0.73f : 0.f) << type;
        EXPECT_EQ(constants.aerosol_absorption, sky_light::AerosolOf(type).absorption) << type;
        EXPECT_EQ(constants.aerosol_scattering, sky_light::AerosolOf(type).scattering) << type;
        EXPECT_EQ(std::string(AerosolTypePreview(type)), shown);
    }
    // The loop only compares the constants with the table they come from; these two lines pin
    // values of the table itself.
    EXPECT_EQ(sky_light::AerosolOf(1).scattering, glm::vec4(1.5908e-22f, 1.7711e-22f, 2.0942e-22f, 2.4033e-22f));
    EXPECT_EQ(sky_light::AerosolOf(0).absorption, glm::vec4(5.0393e-23f, 8.0765e-23f, 1.3823e-22f, 2.3383e-22f));
}

TEST(sky_constants, the_settings_and_the_day_fill_the_eighty_bytes_in_their_places)
{
    // The shader reads these fields by position, in rows of 16 bytes, so moving or inserting a
    // member would silently shift the values after it.
    EXPECT_EQ(offsetof(SkyConstants, aerosol_scattering), 16u);
    EXPECT_EQ(offsetof(SkyConstants, ground_albedo), 32u);
    EXPECT_EQ(offsetof(SkyConstants, aerosol_height), 48u);
    EXPECT_EQ(offsetof(SkyConstants, aerosol_background), 60u);
    EXPECT_EQ(offsetof(SkyConstants, ozone_column), 64u);
    EXPECT_EQ(offsetof(SkyConstants, fog_height), 76u);
    SkySettings settings;
    settings.visibility = 30000.f;
    settings.fog_offset = 1.5f;
    settings.fog_height = 2.f;
    settings.aerosol_turbidity = 3.f;
    settings.ground_albedo = .4f;
    auto const constants = MakeSkyConstants(settings, 366);
    // The single albedo setting is spread over all four components.
    EXPECT_EQ(constants.ground_albedo, glm::vec4(.4f));
    EXPECT_EQ(constants.aerosol_turbidity, 3.f);
    // The fog factor falls steeply as visibility grows: about 0.18 at 30000 against about 55000 at
    // the default 10000. The tolerances are correspondingly different.
    EXPECT_NEAR(constants.fog_factor, 0.18f, 0.01f);
    EXPECT_EQ(constants.fog_offset, 1.5f);
    EXPECT_EQ(constants.fog_height, 2.f);
    // The ozone column depends on the day passed in, here 366, the last day of a leap year, which
    // must be accepted.
    EXPECT_FLOAT_EQ(constants.ozone_column, 358.5f);
    // the defaults: visibility 10000
    EXPECT_NEAR(MakeSkyConstants(SkySettings{}, 1).fog_factor, 55000.f, 500.f);
}

TEST(sky_constants, the_dispatch_constants_carry_the_inverse_rotation_and_projection_and_the_far_plane)
{
    // Two matrices take 128 bytes; each direction then takes 12 and shares its row with one float,
    // so the floats sit at 140 and 156 and the block ends at 160.
    EXPECT_EQ(sizeof(SkyDispatchConstants), 160u);
    EXPECT_EQ(offsetof(SkyDispatchConstants, sun_direction), 128u);
    EXPECT_EQ(offsetof(SkyDispatchConstants, camera_height), 140u);
    EXPECT_EQ(offsetof(SkyDispatchConstants, moon_direction), 144u);
    EXPECT_EQ(offsetof(SkyDispatchConstants, far_distance), 156u);
    for (double far : {2500.0, 750.0, 12.5})
    {
        auto const projection = frame_math::ReversedDepthProjection(1.0, 1280, 720, far);
        // The far plane is recovered from the matrix alone, so it has to follow the way
        // ReversedDepthProjection builds its depth terms.
        EXPECT_NEAR(FarPlaneOf(projection), far, far * 1e-9);
        auto const view = glm::lookAtRH(glm::dvec3(0.0), glm::dvec3(0.3, -0.2, -1.0), glm::dvec3(0, 1, 0));
        auto const constants = MakeSkyDispatchConstants(projection, view, glm::vec3(0, 1, 0), glm::vec3(1, 0, 0),
                                                        12.f);
        // The tolerance is wider than above because the constant is stored as a float.
        EXPECT_NEAR(constants.far_distance, far, far * 1e-6);
        EXPECT_EQ(constants.camera_height, 12.f);
        // the rotation back from view to world: the view's forward, -z, becomes the looked-at direction
        auto const forward = constants.inverse_view_rotation * glm::vec4(0, 0, -1, 0);
        auto const expected = glm::normalize(glm::vec3(0.3f, -0.2f, -1.f));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(forward[axis], expected[axis], 1e-6f);
        }
        // The last column carries no translation, so multiplying a direction by this matrix only
        // turns it.
        EXPECT_EQ(constants.inverse_view_rotation[3], glm::vec4(0, 0, 0, 1));
        // Multiplying by the original projection must give the identity; the tolerance allows for
        // the rounding of both matrices to float.
        auto const identity = glm::mat4(projection) * constants.inverse_projection;
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 4; ++row)
            {
                EXPECT_NEAR(identity[column][row], column == row ? 1.f : 0.f, 1e-4f);
            }
        }
    }
}

} // namespace
