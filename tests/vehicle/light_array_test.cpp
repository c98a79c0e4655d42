/*
 * Checks the array of vehicle lights that the renderers read. Inserting a vehicle adds two
 * records, the front end (0) and then the rear (1), so the n-th vehicle inserted, counted from 0,
 * has indices 2n and 2n + 1. Most tests insert a vehicle, set its lamps and supply in the physics,
 * call update and read the records back. A record holds its owner as a plain pointer, so a vehicle
 * must leave the array before it is destroyed. The last test works on the global light and vehicle
 * tables and empties both before and after.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "application/subsystem_hooks.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace
{

// The eleven lowest bits, so the mask holds back no lamp unless a test narrows it.
int const all_lamps = 0x7FF;

// A vehicle of the length at the centre, facing the way, with every lamp and low-voltage supply.
std::unique_ptr<TDynamicObject> lit_vehicle(char const* Name, double Length, glm::dvec3 Centre = glm::dvec3{0.0},
                                            glm::dvec3 Front = glm::dvec3{0.0, 0.0, 1.0})
{
    auto vehicle = make_vehicle(Name, Length);
    vehicle->Position = Centre;
    vehicle->VectorFront = Front;
    // A lamp counts only if it is set both in this mask and in the physics' EndLights for the same
    // end.
    vehicle->LightMask = {all_lamps, all_lamps};
    vehicle->Physics->Power110vIsAvailable = true;
    return vehicle;
}

TEST(VehicleLight, IsTheRecordTheRenderersRead)
{
    // The size guards the record's layout: a field added or padded differently shows up here.
    EXPECT_EQ(sizeof(simulation::vehicle_light), 88u);
    simulation::vehicle_light light;
    EXPECT_NEAR(light.color.g, 0.945098f, 1e-6f);
    EXPECT_NEAR(light.color.b, 0.878431f, 1e-6f);
    EXPECT_EQ(light.color, glm::vec3(1.f, 241.f / 255.f, 224.f / 255.f));
    EXPECT_EQ(light.intensity, 0.f);
    EXPECT_EQ(light.count, 0);
    EXPECT_EQ(light.states, glm::vec3(0.f));
}

TEST(LightArray, TheLightsSitTwoMetresInsideTheEndsShiningOutwards)
{
    simulation::light_array lights;
    // The heading climbs a little, so the test can tell whether the rear light's vertical part is
    // turned round as well.
    auto const front = glm::normalize(glm::dvec3{0.6, 0.1, 0.8});
    auto short_one = lit_vehicle("short", 3.0, {10.0, 1.0, 5.0}, front);
    auto long_one = lit_vehicle("long", 20.0, {0.0, 0.0, 100.0}, front);
    lights.insert(short_one.get());
    lights.insert(long_one.get());
    lights.update();
    ASSERT_EQ(lights.data.size(), 4u);
    // Half of 3 m less 2 m would be -0.5 m, past the centre. The distance stops at 0, so both
    // lights sit at the centre.
    EXPECT_EQ(lights.data[0].position, short_one->Position);
    EXPECT_EQ(lights.data[1].position, short_one->Position);
    auto const near = [](glm::dvec3 const& A, glm::dvec3 const& B) { return glm::length(A - B) < 1e-9; };
    // Half of 20 m less the 2 m gives 8 m from the centre.
    EXPECT_TRUE(near(lights.data[2].position, long_one->Position + 8.0 * front));
    EXPECT_TRUE(near(lights.data[3].position, long_one->Position - 8.0 * front));
    EXPECT_EQ(lights.data[2].direction, glm::vec3(front));
    EXPECT_EQ(lights.data[3].direction, glm::vec3(glm::dvec3{-front.x, front.y, -front.z}))
        << "the vertical keeps its sign";
    EXPECT_EQ(lights.data[2].end, 0);
    EXPECT_EQ(lights.data[3].end, 1);
    EXPECT_EQ(lights.data[3].owner, long_one.get());
}

TEST(LightArray, TheHeadLampsLitGiveTheStrength)
{
    struct case_row
    {
        char const* name;
        int lit;
        bool dimmed;
        bool high;
        int count;
        // The natural logarithm of the lamp count plus one: ln 2 for one lamp, ln 4 for three.
        float intensity; // over the multiplier
        // 1 in the rows where light_headlamp_1 is lit, otherwise 0. It scales only the middle
        // component of states.
        float upper;
    };
    for (auto const& row : std::vector<case_row>{
             {"one lamp", light_headlamp_3, false, false, 1, std::log(2.f), 0.f},
             {"three lamps", light_headlamp_1 | light_headlamp_2 | light_headlamp_3, false, false, 3, std::log(4.f), 1.f},
             {"signals do not light", light_redmarker_2 | light_redmarker_3 | light_headsignal_2 | light_headsignal_3 |
                                          light_endtab,
              false, false, 0, 0.f, 0.f},
             {"high beams", light_highbeam_2 | light_highbeam_3 | light_headlamp_1, false, true, 3, std::log(4.f), 1.f},
             {"dimmed", light_headlamp_1, true, false, 1, std::log(2.f), 1.f},
             {"dimmed high beams", light_highbeam_2, true, true, 1, std::log(2.f), 0.f},
         })
    {
        SCOPED_TRACE(row.name);
        auto vehicle = lit_vehicle("v", 20.0);
        auto& physics = *vehicle->Physics;
        // The four multipliers all differ, so using the wrong one for a mix of dimmed and high
        // beams would fail a row.
        physics.NormalMultiplier = 1.5;
        physics.DimmedMultiplier = 0.5;
        physics.HighBeamMultiplier = 3.0;
        physics.HighbeamDimmedMultiplier = 2.0;
        physics.LampRed = 255;
        physics.LampGreen = 51;
        physics.LampBlue = 0;
        physics.EndLights = {row.lit, 0};
        vehicle->HeadlightsDimmed = row.dimmed;
        vehicle->HighBeams = row.high;
        simulation::light_array lights;
        lights.insert(vehicle.get());
        lights.update();
        float const multiplier = row.dimmed ? (row.high ? 2.f : 0.5f) : (row.high ? 3.f : 1.5f);
        auto const& light = lights.data[0];
        EXPECT_EQ(light.count, row.count);
        // For "dimmed high beams" this is ln 2 * 2, about 1.386.
        EXPECT_FLOAT_EQ(light.intensity, row.intensity * multiplier);
        if (row.count > 0)
        {
            // The outer two components carry the multiplier whichever lamps are lit: "one lamp"
            // gives (1.5, 0, 1.5).
            EXPECT_EQ(light.states, glm::vec3(multiplier, multiplier * row.upper, multiplier));
            // The lamp colour is scaled from 0-255, so 51 becomes 0.2.
            EXPECT_EQ(light.color, glm::vec3(1.f, 0.2f, 0.f));
        }
        else
        {
            EXPECT_EQ(light.states, glm::vec3(0.f));
            EXPECT_EQ(light.color, simulation::vehicle_light{}.color) << "the default";
        }
        EXPECT_EQ(lights.data[1].count, 0) << "the other end";
    }
}

TEST(LightArray, OnlyTheLampsTheEndHasLightAndNoneWithoutSupply)
{
    auto vehicle = lit_vehicle("v", 20.0);
    vehicle->LightMask[0] = light_headlamp_1;
    vehicle->Physics->EndLights = {light_headlamp_1 | light_headlamp_2, light_headlamp_2};
    vehicle->Physics->LampBlue = 0;
    simulation::light_array lights;
    lights.insert(vehicle.get());
    lights.update();
    // The front has two lamps lit but its mask passes one. The rear keeps the full mask and has
    // one lit.
    EXPECT_EQ(lights.data[0].count, 1);
    EXPECT_EQ(lights.data[1].count, 1);
    auto const colour = lights.data[0].color;
    auto const states = lights.data[0].states;

    // without either supply the light goes dark, keeping its colour and lamp factors, and still follows the vehicle
    vehicle->Physics->Power110vIsAvailable = false;
    // The blue is changed while the light is dark, so a colour refreshed without supply would be
    // noticed below.
    vehicle->Physics->LampBlue = 255;
    vehicle->Position = {0.0, 0.0, 50.0};
    lights.update();
    EXPECT_EQ(lights.data[0].count, 0);
    EXPECT_EQ(lights.data[0].intensity, 0.f);
    EXPECT_EQ(lights.data[0].color, colour);
    EXPECT_EQ(lights.data[0].states, states);
    // The vehicle moved to 50 m, and its front light is 8 m ahead of that.
    EXPECT_EQ(lights.data[0].position, glm::dvec3(0.0, 0.0, 58.0));
    vehicle->Physics->Power24vIsAvailable = true;
    lights.update();
    // The 24 V supply is enough alone, as the 110 V one is still off.
    EXPECT_EQ(lights.data[0].count, 1);
}

TEST(LightArray, RemovingAVehicleKeepsTheOthersInOrder)
{
    auto a = lit_vehicle("a", 20.0);
    auto b = lit_vehicle("b", 20.0);
    auto c = lit_vehicle("c", 20.0);
    simulation::light_array lights;
    for (auto* vehicle : {a.get(), b.get(), c.get()})
    {
        lights.insert(vehicle);
    }
    lights.remove(b.get());
    std::vector<std::pair<TDynamicObject*, int>> left;
    for (auto const& light : lights.data)
    {
        left.emplace_back(light.owner, light.end);
    }
    // Both records of the removed vehicle go, and the rest close up without changing order.
    EXPECT_EQ(left, (std::vector<std::pair<TDynamicObject*, int>>{{a.get(), 0}, {a.get(), 1}, {c.get(), 0}, {c.get(), 1}}));
    // Removing a vehicle that is no longer in the array does nothing.
    lights.remove(b.get());
    EXPECT_EQ(lights.data.size(), 4u);
}

TEST(LightArray, TheTableReleasesTheLightsOfDisabledVehiclesAndTheDrivingModeRefreshesThem)
{
    simulation::Vehicles.clear();
    simulation::Lights.data.clear();
    auto a = lit_vehicle("a", 20.0);
    auto b = lit_vehicle("b", 20.0);
    a->Physics->EndLights[0] = light_headlamp_1;
    // The plain pointers are taken before the vehicles are moved into the table, as a and b are
    // null afterwards.
    auto* first = a.get();
    auto* second = b.get();
    simulation::Lights.insert(first);
    simulation::Lights.insert(second);
    simulation::Vehicles.insert(std::move(a));
    simulation::Vehicles.insert(std::move(b));

    // the driving mode's update refreshes them
    app_hooks::update_simulation();
    // The test never calls update itself, so a count of 1 can only come from the hook.
    EXPECT_EQ(simulation::Lights.data[0].count, 1);

    second->Enabled = false;
    simulation::vehicles_disabled = true;
    EXPECT_TRUE(simulation::Vehicles.RemoveDisabled());
    // The lights of the disabled vehicle must go along with it, or their owner pointers would
    // dangle.
    ASSERT_EQ(simulation::Lights.data.size(), 2u);
    EXPECT_EQ(simulation::Lights.data[0].owner, first);
    EXPECT_EQ(simulation::Lights.data[1].owner, first);

    simulation::Vehicles.clear();
    simulation::Lights.data.clear();
}

} // namespace
