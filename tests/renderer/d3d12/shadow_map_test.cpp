// The cascades of the sun's shadow maps on the processor: the slices, the stabilised fitting and the uploaded block.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/d3d12/shadow_map.h"

namespace
{

constexpr double fovy = 0.9; // radians
constexpr double aspect = 16.0 / 9.0;
constexpr double near_plane = 0.1;

// The far plane is a parameter of its own because the cascades end at their configured distances,
// well before it.
glm::dmat4 camera_projection(double Far = 2500.0)
{
    return glm::perspectiveRH_ZO(fovy, aspect, near_plane, Far);
}

glm::dmat4 camera_view(double Yaw, double Pitch = 0.0)
{
    // Zero yaw and pitch look along -z; a positive yaw turns towards +x and a positive pitch looks
    // up. The eye stays at the origin, so the matrix holds a rotation only, and the camera's
    // position goes to CalcProjections separately.
    glm::dvec3 const forward(std::sin(Yaw) * std::cos(Pitch), std::sin(Pitch), -std::cos(Yaw) * std::cos(Pitch));
    return glm::lookAtRH(glm::dvec3(0.0), forward, glm::dvec3(0.0, 1.0, 0.0));
}

// The box of a cascade in light space, from its orthographic part.
struct box
{
    double left, right, bottom, top;
};

// Recovers the box edges from a finished matrix. The light view passed in must equal the one the
// map used, or the product is no longer a plain orthographic matrix and the edges mean nothing.
box box_of(VeShadowMap const& Map, std::size_t Cascade, glm::dmat4 const& LightView)
{
    // Projection is the orthographic part times the light view, so multiplying by the inverse view
    // on the right leaves the orthographic part.
    glm::dmat4 const ortho = Map.Projection(Cascade) * glm::inverse(LightView);
    // The scale of an orthographic matrix is 2 / width and its offset is -2 * centre / width;
    // these lines solve for both. A box from 2 to 6 has scale 0.5 and offset -2, which give back
    // width 4 and centre 4.
    double const width = 2.0 / ortho[0][0];
    double const height = 2.0 / ortho[1][1];
    double const centre_x = -ortho[3][0] * width / 2.0;
    double const centre_y = -ortho[3][1] * height / 2.0;
    return {centre_x - width / 2.0, centre_x + width / 2.0, centre_y - height / 2.0, centre_y + height / 2.0};
}

// The diameter of the slice from `Near` to `Far`, from the field of view alone.
double slice_diameter(double Near, double Far)
{
    double const ty = std::tan(fovy / 2.0);
    double const tx = ty * aspect;
    glm::dvec3 const far_high(Far * tx, Far * ty, -Far);
    glm::dvec3 const far_low(-Far * tx, -Far * ty, -Far);
    // The near corner lies at distance Near along the corner ray, not at depth Near, so it is
    // slightly closer to the eye than the near plane's own corner.
    glm::dvec3 const near_low = glm::normalize(glm::dvec3(-tx, -ty, -1.0)) * Near;
    // The larger of the far face's diagonal and the diagonal through the slice. Neither depends on
    // where the camera looks, which is why a box of this size need not change as it turns.
    return std::max(glm::length(far_high - far_low), glm::length(far_high - near_low));
}

glm::dmat4 light_view(glm::dvec3 const& Camera, glm::dvec3 const& Direction, glm::dvec3 const& Up)
{
    // Positions are relative to the camera, so the eye at -Camera is the world origin. Anchoring
    // the light view there keeps the texel grid fixed in the world while the camera moves. Up must
    // not be parallel to Direction.
    return glm::lookAtRH(-Camera, -Camera - Direction, Up);
}

TEST(shadow_cascades, each_configured_distance_closes_its_own_cascade_from_the_near_plane_on)
{
    // The map gets no back-end: only calculation and packing are tested here, and nothing is
    // uploaded.
    VeShadowMap map(nullptr);
    map.SetCascades({10.0, 40.0, 160.0}, 1024);
    glm::dvec3 const light = glm::normalize(glm::dvec3(0.3, 0.8, -0.2));
    glm::dvec3 const camera(1200.0, 15.0, -800.0);
    auto const view = camera_view(0.4);
    map.CalcProjections(camera_projection(), view, camera, light);
    ASSERT_EQ(map.CascadeCount(), 3u);
    // Three distances give four split values, as the near plane opens the first slice.
    ASSERT_EQ(map.Splits().size(), 4u);
    // The near plane is worked out from the projection matrix and so needs a tolerance; the
    // configured distances are kept exactly.
    EXPECT_NEAR(map.Splits()[0], near_plane, 1e-9);
    EXPECT_EQ(map.Splits()[1], 10.0);
    EXPECT_EQ(map.Splits()[2], 40.0);
    EXPECT_EQ(map.Splits()[3], 160.0);
    // the points of each slice, its ends and its middle, fall inside its cascade (x, y in -1 .. 1, depth 0 .. 1)
    glm::dmat4 const inverse_view = glm::inverse(view);
    for (std::size_t cascade = 0; cascade < 3; ++cascade)
    {
        for (double t : {0.0, 0.5, 1.0})
        {
            // For the second cascade, t = 0.5 gives 10 + 0.5 * 30 = 25. At t = 0 and t = 1 the
            // points lie on the borders shared with the neighbouring slices.
            double const distance = map.Splits()[cascade] + t * (map.Splits()[cascade + 1] - map.Splits()[cascade]);
            for (glm::dvec2 corner : {glm::dvec2(-1, -1), glm::dvec2(1, 1), glm::dvec2(0, 0), glm::dvec2(1, -1)})
            {
                double const ty = std::tan(fovy / 2.0);
                // The view looks along -z, and the half-width of the view at a distance is the
                // tangent of the half angle times that distance.
                glm::dvec3 const in_view(corner.x * ty * aspect * distance, corner.y * ty * distance, -distance);
                // The point goes from view space to camera-relative world space and then into the
                // cascade. The factor 0.999 draws it slightly towards the eye, so rounding at the
                // outermost corner cannot push it over the edge.
                glm::dvec4 const clip =
                    map.Projection(cascade) * inverse_view * glm::dvec4(in_view * 0.999, 1.0);
                EXPECT_LE(std::abs(clip.x), 1.0) << cascade << " at " << distance;
                EXPECT_LE(std::abs(clip.y), 1.0) << cascade << " at " << distance;
                EXPECT_GT(clip.z, 0.0);
                EXPECT_LT(clip.z, 1.0);
                // An orthographic projection leaves w at exactly 1, so x, y and z can be compared
                // without dividing.
                EXPECT_EQ(clip.w, 1.0);
            }
        }
    }
    auto const block = map.PackedProjections();
    std::array<float, 8> squared;
    // The squared distances follow eight matrix slots of 64 bytes, at 512. Here 10, 40 and 160
    // become 100, 1600 and 25600, and the five unused entries stay zero.
    std::memcpy(squared.data(), block.data() + 512, sizeof(squared));
    EXPECT_EQ(squared, (std::array<float, 8>{100.f, 1600.f, 25600.f, 0.f, 0.f, 0.f, 0.f, 0.f}));
    std::array<float, 16> first;
    std::memcpy(first.data(), block.data(), sizeof(first));
    for (int element = 0; element < 16; ++element)
    {
        // The floats are stored column by column: element 6 is column 1, row 2.
        EXPECT_EQ(first[element], static_cast<float>(map.Projection(0)[element / 4][element % 4])) << element;
    }
    std::array<float, 16> unused;
    // Three cascades fill slots 0 to 2; the fourth slot, at byte 192, must be zeroed and not left
    // with stray contents.
    std::memcpy(unused.data(), block.data() + 64 * 3, sizeof(unused));
    EXPECT_EQ(unused, (std::array<float, 16>{}));
}

TEST(shadow_cascades, turning_the_camera_keeps_the_box_size_and_the_edges_on_whole_texels)
{
    std::int32_t const resolution = 2048;
    std::vector<double> const distances{8.0, 32.0, 128.0};
    glm::dvec3 const light = glm::normalize(glm::dvec3(-0.4, 0.7, 0.5));
    glm::dvec3 const camera(-35210.25, 212.5, 18045.75);
    // The same light for all orientations, so one light view serves the whole test; this light is
    // far enough from vertical for the y axis to be its up direction.
    auto const lv = light_view(camera, light, glm::dvec3(0.0, 1.0, 0.0));
    for (double yaw : {0.0, 0.7, 1.9, 3.0, -2.2})
    {
        for (double pitch : {0.0, -0.3, 0.5})
        {
            VeShadowMap map(nullptr);
            map.SetCascades(distances, resolution);
            map.CalcProjections(camera_projection(), camera_view(yaw, pitch), camera, light);
            for (std::size_t cascade = 0; cascade < distances.size(); ++cascade)
            {
                // The expected size comes from the field of view and the splits alone,
                // independently of the matrix under test.
                double const diameter = slice_diameter(map.Splits()[cascade], map.Splits()[cascade + 1]);
                double const texel = diameter / resolution;
                auto const edges = box_of(map, cascade, lv);
                EXPECT_NEAR(edges.right - edges.left, diameter, diameter * 1e-9) << yaw << ", " << pitch;
                EXPECT_NEAR(edges.top - edges.bottom, diameter, diameter * 1e-9) << yaw << ", " << pitch;
                for (double edge : {edges.left, edges.right, edges.bottom, edges.top})
                {
                    // The edge is measured from the world origin in texels and must be a whole
                    // number. If the box followed the camera freely, this would be a fraction, and
                    // shadow edges would shimmer as the view turns.
                    double const texels = edge / texel;
                    EXPECT_NEAR(texels, std::round(texels), 1e-4) << yaw << ", " << pitch << " cascade " << cascade;
                }
            }
        }
    }
}

TEST(shadow_cascades, moving_the_camera_a_little_moves_the_box_by_whole_texels_or_not_at_all)
{
    glm::dvec3 const light = glm::normalize(glm::dvec3(0.2, 0.9, 0.1));
    glm::dvec3 const camera(500.0, 10.0, 500.0);
    auto const view = camera_view(0.3);
    VeShadowMap before(nullptr);
    before.SetCascades({20.0}, 512);
    before.CalcProjections(camera_projection(), view, camera, light);
    VeShadowMap after(nullptr);
    after.SetCascades({20.0}, 512);
    // The step is about 0.025 long. With a slice ending at 20 and 512 texels, a texel is about
    // 0.077 wide, so the camera moves by roughly a third of a texel.
    after.CalcProjections(camera_projection(), view, camera + glm::dvec3(0.013, 0.0, -0.021), light);
    // each light view's eye is the world origin seen from its camera: the boxes are in the same world-anchored space
    auto const box_before = box_of(before, 0, light_view(camera, light, glm::dvec3(0.0, 1.0, 0.0)));
    auto const box_after =
        box_of(after, 0, light_view(camera + glm::dvec3(0.013, 0.0, -0.021), light, glm::dvec3(0.0, 1.0, 0.0)));
    double const texel = slice_diameter(before.Splits()[0], 20.0) / 512.0;
    // The two boxes have the same size, so comparing their left edges is enough to measure the
    // shift.
    double const shift = (box_after.left - box_before.left) / texel;
    EXPECT_NEAR(shift, std::round(shift), 1e-4);
    // A move of less than one texel may cross one snapping border at most; without snapping the
    // shift would be a fraction and fail the check above.
    EXPECT_LE(std::abs(shift), 1.0);
}

TEST(shadow_cascades, a_light_from_straight_above_takes_the_north_axis_as_up_and_every_matrix_is_finite)
{
    struct row
    {
        glm::dvec3 light;
        glm::dvec3 up; // the world direction that points up in the shadow map
    };
    // Straight up, straight down and almost vertical lights must all switch to the z axis, while
    // (0.6, 0.8, 0) still keeps y. The nearly vertical row guards against a test for exact
    // equality with the y axis.
    for (auto const& [light, up] : {row{{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, row{{0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}},
                                    row{{0.03, 0.9995, 0.0}, {0.0, 0.0, 1.0}},
                                    row{{0.6, 0.8, 0.0}, {0.0, 1.0, 0.0}}})
    {
        VeShadowMap map(nullptr);
        map.SetCascades({10.0, 50.0}, 1024);
        map.CalcProjections(camera_projection(), camera_view(1.0, -0.4), glm::dvec3(10.0, 2.0, 3.0), light);
        for (std::size_t cascade = 0; cascade < 2; ++cascade)
        {
            auto const& matrix = map.Projection(cascade);
            for (int element = 0; element < 16; ++element)
            {
                // An up vector parallel to the light would give a cross product of zero length,
                // and normalising that spreads NaN through the matrix.
                EXPECT_TRUE(std::isfinite(matrix[element / 4][element % 4])) << light.y << " " << element;
            }
            // With w = 0 the vector is a direction and the translation drops out. A positive y and
            // a zero x mean it points straight up in the shadow map.
            glm::dvec4 const mapped = matrix * glm::dvec4(up, 0.0);
            EXPECT_GT(mapped.y, 0.0) << light.x << ", " << light.y;
            EXPECT_NEAR(mapped.x, 0.0, 1e-9) << light.x << ", " << light.y;
            // the depth grows towards the light: a step the way the light travels lowers it
            glm::dvec4 const along = matrix * glm::dvec4(glm::normalize(light), 0.0);
            EXPECT_LT(along.z, 0.0);
        }
    }
}

TEST(shadow_cascades, nine_cascades_are_all_fitted_and_the_first_eight_uploaded)
{
    std::vector<double> distances;
    for (int k = 1; k <= 9; ++k)
    {
        // The distances grow as 5, 20, 45 and so on up to 405, so each slice is longer than the
        // last.
        distances.push_back(5.0 * k * k);
    }
    VeShadowMap map(nullptr);
    map.SetCascades(distances, 256);
    map.CalcProjections(camera_projection(), camera_view(0.0), glm::dvec3(0.0), glm::dvec3(0.0, 0.6, 0.8));
    ASSERT_EQ(map.CascadeCount(), 9u);
    // each cascade's box is wider than the one before
    for (std::size_t cascade = 1; cascade < 9; ++cascade)
    {
        // The scale is 2 / width, so a smaller value means a wider box. This comparison of single
        // elements holds because the light view is the same for every cascade.
        EXPECT_LT(map.Projection(cascade)[0][0], map.Projection(cascade - 1)[0][0]) << cascade;
        // Culling uses the very same matrix as drawing, compared here without tolerance.
        EXPECT_EQ(map.CullingProjection(cascade), map.Projection(cascade));
    }
    auto const block = map.PackedProjections();
    std::array<float, 8> squared;
    std::memcpy(squared.data(), block.data() + 512, sizeof(squared));
    // The block has room for eight cascades. The ninth, ending at 405, exists in the map but must
    // not be written past the eight slots.
    for (std::size_t cascade = 0; cascade < 8; ++cascade)
    {
        EXPECT_EQ(squared[cascade], static_cast<float>(distances[cascade] * distances[cascade])) << cascade;
        float m00 = 0.f;
        // The first float of each 64-byte slot is the matrix's x scale, enough to show that each
        // cascade lies in its own slot.
        std::memcpy(&m00, block.data() + 64 * cascade, sizeof(m00));
        EXPECT_EQ(m00, static_cast<float>(map.Projection(cascade)[0][0])) << cascade;
    }
}

TEST(shadow_cascades, an_occluder_above_the_ground_stores_the_greater_depth_and_the_margins_keep_both_inside)
{
    // the sun at 45 degrees (the light travels down and along -x, as the frame passes minus the sun's direction);
    // a cube's top 3 m above the ground and the ground below it along the light
    glm::dvec3 const to_sun = glm::normalize(glm::dvec3(1.0, 1.0, 0.0));
    // The camera is 1.8 above the ground, so a ground point has y = -1.8 relative to it.
    glm::dvec3 const camera(40.0, 1.8, 25.0);
    VeShadowMap map(nullptr);
    map.SetCascades({30.0}, 1024);
    map.CalcProjections(camera_projection(), camera_view(0.2, -0.3), camera, -to_sun);
    // camera-relative positions: the ground point 5 m ahead, the occluder 3 m up the light from it
    glm::dvec3 const ground(0.0, -1.8, -5.0);
    // The vertical part of to_sun is 1 / sqrt(2), so a step of 3 * sqrt(2) along it rises exactly
    // 3 and puts the occluder at (3, 1.2, -5).
    glm::dvec3 const occluder = ground + to_sun * (3.0 * std::sqrt(2.0));
    glm::dvec4 const ground_clip = map.Projection(0) * glm::dvec4(ground, 1.0);
    glm::dvec4 const occluder_clip = map.Projection(0) * glm::dvec4(occluder, 1.0);
    // one texel: the occluder is straight up the light from the ground point
    EXPECT_NEAR(ground_clip.x, occluder_clip.x, 1e-9);
    EXPECT_NEAR(ground_clip.y, occluder_clip.y, 1e-9);
    // The point nearer the sun has the greater depth, so a shadow pass has to keep the greatest
    // value, and its clear value and comparison must match that.
    EXPECT_GT(occluder_clip.z, ground_clip.z);
    // a caster 400 m up the light from the slice still lies in the depth range
    glm::dvec4 const far_caster = map.Projection(0) * glm::dvec4(ground + to_sun * 400.0, 1.0);
    EXPECT_LT(far_caster.z, 1.0);
    // Still ordered behind the nearer occluder's value, so the range is really extended towards
    // the sun and the depth is not clamped.
    EXPECT_GT(far_caster.z, occluder_clip.z);
}

} // namespace
