// What both OpenGL renderers work out alike before drawing: spot lights seen from the camera, the star sphere's turn,
// the precipitation's pitch, the user's unit, the coupler adapters' places and the animated sub-models' motion.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/drawing_rules.h"
#include "vehicle/dynamic_object.h"

namespace
{

void expect_near(glm::mat4 const& a, glm::mat4 const& b)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(a[column][row], b[column][row], 1e-4f) << "at " << column << ", " << row;
        }
    }
}

TEST(spot_lights, are_seen_along_their_axis_from_the_camera_before_them)
{
    struct view_case
    {
        char const* name;
        glm::mat4 modelview;
        float cosine;
    };
    // a light 5 m ahead of the camera (which looks down -z)
    auto const ahead = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, -5.f));
    for (auto const& [name, modelview, cosine] :
         {view_case{"shining away", ahead, -1.f},
          view_case{"shining back", glm::rotate(ahead, glm::pi<float>(), glm::vec3(0.f, 1.f, 0.f)), 1.f},
          view_case{"shining across", glm::rotate(ahead, glm::half_pi<float>(), glm::vec3(0.f, 1.f, 0.f)), 0.f}})
    {
        SCOPED_TRACE(name);
        auto const view = renderer_opengl::spot_light_view(modelview, -0.05f);
        EXPECT_NEAR(view.cosine, cosine, 0.02f);
        EXPECT_NEAR(view.origin.z, cosine < 0.5f && cosine > -0.5f ? -5.f : -5.f - 0.05f * -cosine, 0.02f);
    }
    // the origin slides from -0.05 near the light to the far depth at the end of its range
    EXPECT_FLOAT_EQ(renderer_opengl::spot_origin_depth(0.f, -0.25f), -0.05f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_origin_depth(1.f, -0.25f), -0.25f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_origin_depth(0.5f, -0.1f), -0.075f);
}

TEST(spot_lights, glare_and_cone_by_the_cone_angle_the_daylight_and_the_overcast)
{
    // cosines: fall-off 0.5, hot spot 0.9
    EXPECT_FLOAT_EQ(renderer_opengl::spot_spread(0.5f, 0.5f, 0.9f), 0.f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_spread(0.7f, 0.5f, 0.9f), 0.5f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_spread(1.f, 0.5f, 0.9f), 1.f);
    // a cone of no width: seen whole inside it, not at all outside
    EXPECT_FLOAT_EQ(renderer_opengl::spot_spread(0.6f, 0.5f, 0.5f), 1.f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_spread(0.4f, 0.5f, 0.5f), 0.f);
    struct glare_case
    {
        float overcast, daylight, strength;
    };
    for (auto const& [overcast, daylight, strength] :
         {glare_case{0.f, 0.f, 0.6f}, glare_case{0.f, 0.6f, 0.f}, glare_case{0.f, 1.f, 0.f},
          glare_case{1.5f, 1.f, 0.5f}, glare_case{2.f, 0.f, 1.f}})
    {
        EXPECT_NEAR(renderer_opengl::glare_strength(1.f, overcast, daylight), strength, 1e-5f)
            << "overcast " << overcast << ", daylight " << daylight;
    }
    // the cone: at least 3 in size, 5 near the light; heavy overcast keeps it near and thins it far
    auto const near = renderer_opengl::spot_cone_strength(1.f, 0.f, 10000.f, 0.f);
    EXPECT_FLOAT_EQ(near.size, 5.f);
    EXPECT_FLOAT_EQ(near.strength, 1.f);
    auto const far = renderer_opengl::spot_cone_strength(1.f, 10000.f, 10000.f, 0.f);
    EXPECT_FLOAT_EQ(far.size, 3.f);
    auto const far_in_rain = renderer_opengl::spot_cone_strength(1.f, 10000.f, 10000.f, 2.f);
    // nearness 0.5, heavy 1: (0.25 x 0.5 + 0.5)
    EXPECT_FLOAT_EQ(far_in_rain.strength, 0.625f);
    EXPECT_FLOAT_EQ(renderer_opengl::spot_cone_strength(1.f, 0.f, 10000.f, 2.f).strength, 1.f);
    // no range: no division by zero
    EXPECT_TRUE(std::isfinite(renderer_opengl::spot_cone_strength(1.f, 0.f, 0.f, 0.f).size));
}

TEST(spot_lights, take_their_own_colour_unless_its_red_is_negative)
{
    TSubModel light;
    light.diffuse = glm::vec4(0.2f, 0.4f, 0.6f, 1.f);
    EXPECT_EQ(renderer_opengl::spot_colour(light), glm::vec3(0.2f, 0.4f, 0.6f));
    light.lightColour = glm::vec3(1.f, 0.5f, 0.f);
    EXPECT_EQ(renderer_opengl::spot_colour(light), glm::vec3(1.f, 0.5f, 0.f));
}

TEST(star_sphere, tilts_about_x_and_turns_back_with_the_hour)
{
    expect_near(renderer_opengl::star_sphere_turn(0.f, 0.f), glm::mat4(1.f));
    // 6 hours on, 90 degrees: the star sphere's x axis turns to +z
    auto const six = renderer_opengl::star_sphere_turn(0.f, 90.0);
    auto const x = glm::vec3(six * glm::vec4(1.f, 0.f, 0.f, 0.f));
    EXPECT_NEAR(x.z, 1.f, 1e-5f);
    // a whole day and more is the same as what is left over
    expect_near(renderer_opengl::star_sphere_turn(52.f, 450.0), renderer_opengl::star_sphere_turn(52.f, 90.0));
    // the tilt raises the pole (y) towards +z
    auto const tilted = renderer_opengl::star_sphere_turn(90.f, 0.0);
    EXPECT_NEAR(glm::vec3(tilted * glm::vec4(0.f, 1.f, 0.f, 0.f)).z, 1.f, 1e-5f);
}

std::unique_ptr<TDynamicObject> vehicle_of(std::string const& name)
{
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = name;
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "type", name, 0);
    vehicle->Physics->L = 20.0;
    return vehicle;
}

// joins the end of one vehicle to the end of the other with the links
void join(TDynamicObject& a, int end_a, TDynamicObject& b, int end_b, int links)
{
    a.Physics->Couplers[end_a].CouplingFlags = links;
    b.Physics->Couplers[end_b].CouplingFlags = links;
    a.Physics->Neighbours[end_a] = {&b, end_b, 0.f};
    b.Physics->Neighbours[end_b] = {&a, end_a, 0.f};
}

TEST(user_unit, takes_the_permanently_coupled_vehicles_ahead_then_behind_each_once)
{
    std::vector<std::unique_ptr<TDynamicObject>> train;
    for (auto const* name : {"ahead2", "ahead1", "user", "behind1", "other"})
    {
        train.push_back(vehicle_of(name));
    }
    auto& ahead2 = *train[0];
    auto& ahead1 = *train[1];
    auto& user = *train[2];
    auto& behind1 = *train[3];
    auto& other = *train[4];
    // each vehicle's leading end is end DirectionFlag; "ahead1" stands the other way round
    for (auto& vehicle : train)
    {
        vehicle->DirectionFlag = 1;
    }
    ahead1.DirectionFlag = 0;
    join(user, 1, ahead1, 1, 128);
    join(ahead1, 0, ahead2, 0, 128 | 1);
    join(user, 0, behind1, 1, 128);
    // coupled, but not permanently
    join(behind1, 0, other, 1, 1);
    std::vector<std::string> names;
    for (auto* vehicle : renderer_opengl::user_unit(&user))
    {
        names.push_back(vehicle->Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"user", "ahead1", "ahead2", "behind1"}));
    EXPECT_TRUE(renderer_opengl::user_unit(nullptr).empty());
    // a ring ends where it began
    join(ahead2, 1, behind1, 0, 128);
    EXPECT_EQ(renderer_opengl::user_unit(&user).size(), 4u);
}

TEST(coupler_adapters, stand_beyond_each_end_by_their_length_at_their_height)
{
    auto vehicle = vehicle_of("v");
    TModel3d adapter;
    EXPECT_EQ(renderer_opengl::coupler_adapters(*vehicle)[0].model, nullptr);
    vehicle->CouplerAdapterModel[1] = &adapter;
    vehicle->CouplerAdapterOffset[1] = 0.95;
    vehicle->Physics->Couplers[1].AdapterLength = 0.085;
    auto const ends = renderer_opengl::coupler_adapters(*vehicle);
    EXPECT_EQ(ends[0].model, nullptr);
    EXPECT_EQ(ends[1].model, &adapter);
    EXPECT_TRUE(ends[1].turned);
    EXPECT_NEAR(ends[1].offset.y, 0.95f, 1e-6f);
    EXPECT_NEAR(ends[1].offset.z, -10.085f, 1e-5f);
    vehicle->CouplerAdapterModel[0] = &adapter;
    vehicle->Physics->Couplers[0].AdapterLength = 0.1;
    EXPECT_NEAR(renderer_opengl::coupler_adapters(*vehicle)[0].offset.z, 10.1f, 1e-5f);
    EXPECT_FALSE(renderer_opengl::coupler_adapters(*vehicle)[0].turned);
}

TEST(precipitation, pitches_with_the_mean_of_the_axles_about_the_vehicles_side)
{
    TDynamicObject vehicle;
    EXPECT_FALSE(renderer_opengl::precipitation_pitch(vehicle).has_value()) << "level: no pitch";
    vehicle.Axle[0].Angles.y = glm::radians(2.0);
    vehicle.Axle[1].Angles.y = glm::radians(4.0);
    vehicle.VectorSide = glm::dvec3(0.0, 0.6, 0.8);
    auto const pitch = renderer_opengl::precipitation_pitch(vehicle);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_NEAR(pitch->degrees, 3.f, 1e-4f);
    EXPECT_NEAR(pitch->axis.z, 1.f, 1e-6f);
    EXPECT_EQ(pitch->axis.y, 0.f);
    // a side vector straight up gives no horizontal axis
    vehicle.VectorSide = glm::dvec3(0.0, 1.0, 0.0);
    EXPECT_FALSE(renderer_opengl::precipitation_pitch(vehicle).has_value());
}

TEST(vehicle_measure, counts_a_near_vehicle_100_m_away_in_the_shadows_seen_from_the_cab)
{
    using renderer_opengl::vehicle_pass;
    glm::dvec3 const vehicle(0.0, 0.0, -50.0);
    glm::dvec3 const camera(0.0);
    // the light's camera far off: the shadow passes measure from the main camera
    glm::dvec3 const light(500.0, 800.0, 500.0);
    auto const measure = [&](vehicle_pass pass, bool free_fly) {
        return renderer_opengl::vehicle_measure(pass, vehicle, camera, pass == vehicle_pass::shadows ? light : camera,
                                                1.0, free_fly, 250.0);
    };
    // 50 m from the cab: 100 m, so that a part drawn only within 70 m (4900) casts no shadow
    EXPECT_DOUBLE_EQ(*measure(vehicle_pass::shadows, false), 10000.0);
    EXPECT_GT(*measure(vehicle_pass::shadows, false), 70.0 * 70.0);
    // flying free it is as far as it stands
    EXPECT_DOUBLE_EQ(*measure(vehicle_pass::shadows, true), 2500.0);
    EXPECT_DOUBLE_EQ(*measure(vehicle_pass::colour, false), 2500.0);
    // the environment map: at least 100 m and 250 m more
    EXPECT_DOUBLE_EQ(*measure(vehicle_pass::reflections, false), 10000.0 + 62500.0);
    EXPECT_FALSE(renderer_opengl::vehicle_measure(vehicle_pass::reflections, glm::dvec3(0.0, 0.0, -300.0), camera,
                                                  camera, 1.0, false, 250.0)
                     .has_value());
}

TEST(submodel_motion, carries_the_last_frames_step_into_the_next_per_node_and_instance)
{
    renderer_opengl::submodel_motion motion;
    TSubModel hand;
    int const clock = 0, other_clock = 0;
    auto const turned = [](float degrees) {
        return glm::rotate(glm::mat4(1.f), glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f));
    };
    // seen first: no motion known
    expect_near(motion.motion(&hand, &clock, turned(10.f), 1), glm::mat4(1.f));
    // 6 degrees a frame
    expect_near(motion.motion(&hand, &clock, turned(16.f), 2), turned(6.f));
    // another pass of the same frame keeps the answer
    expect_near(motion.motion(&hand, &clock, turned(16.f), 2), turned(6.f));
    // the same node of another instance has its own history
    expect_near(motion.motion(&hand, &other_clock, turned(90.f), 2), glm::mat4(1.f));
    expect_near(motion.motion(&hand, &clock, turned(22.f), 3), turned(6.f));
    EXPECT_EQ(motion.size(), 2u);
    // at frame 4 the other instance, last seen in frame 2, is forgotten; at frame 5 the first one as well
    motion.forget_before(4);
    EXPECT_EQ(motion.size(), 1u);
    motion.forget_before(5);
    EXPECT_EQ(motion.size(), 0u);
}

} // namespace
