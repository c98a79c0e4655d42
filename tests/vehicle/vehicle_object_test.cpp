/*
 * Exercises a vehicle object's state and lookups apart from the running simulation: its defaults,
 * its geometry, the sub-model switches, end lights, load exchange, load model search, ownership at
 * destruction, and the hooks through which events and sounds read it. Vehicles come either bare,
 * with no physics object, or from make_vehicle, which gives them one whose fields a test then sets
 * by hand. Models are built in code by add_node, or written as text files into a scratch folder by
 * the LoadModels fixture. That fixture also swaps the global renderer for a null one and puts the
 * old one back. Where drivers are involved, fake_driver_hooks is declared before the vehicle, so
 * it is still there when the vehicle is destroyed.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/sound_hooks.h"
#include "events/event_hooks.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

// A sub-model of the name under the model's root, made in code.
TSubModel& add_node(TModel3d& Model, std::string const& Name)
{
    // The root is made on the first call for a model; later calls hang their nodes under the same
    // root, so the nodes become siblings that a search by name can reach.
    if (Model.root == nullptr)
    {
        Model.root = Model.NewSubModel();
        Model.root->name = "root";
    }
    auto* node = Model.NewSubModel();
    node->name = Name;
    Model.root->AddChild(node);
    return *node;
}

TEST(VehicleObject, StartsWithTheDefaults)
{
    TDynamicObject vehicle;
    EXPECT_EQ(vehicle.Destination, "none");
    EXPECT_EQ(vehicle.DirectionFlag, 1);
    EXPECT_EQ(vehicle.VectorUp, glm::dvec3(0.0, 1.0, 0.0));
    EXPECT_EQ(vehicle.VectorFront, glm::dvec3(0.0, 0.0, 1.0));
    EXPECT_EQ(vehicle.VectorSide, glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_TRUE(vehicle.AIControlled);
    EXPECT_EQ(vehicle.HornSelector, 1);
    EXPECT_TRUE(vehicle.Enabled);
    EXPECT_EQ(vehicle.Physics, nullptr);
    EXPECT_EQ(vehicle.CurrentTrack, nullptr);
    // the soundproofing rows of the placements internal, engine, external, 4 and custom
    float const a = std::sqrt(0.65f);
    // The expected factors are square roots: a is about 0.806 and b about 0.447. They are compared
    // within 1e-6 because they are computed floats, not stored constants.
    float const b = std::sqrt(0.2f);
    std::array<std::array<float, 6>, 5> const expected{{
        {1.f, b, 1.f, a, b, b},
        {b, 1.f, b, a, a, a},
        {b, b, b, a, a, 1.f},
        {0.1f, 0.1f, 0.1f, b, b, 1.f},
        {1.f, 1.f, 1.f, 1.f, 1.f, 1.f},
    }};
    for (int row = 0; row < 5; ++row)
    {
        for (int column = 0; column < 6; ++column)
        {
            EXPECT_NEAR(vehicle.soundproofing[row][column], expected[row][column], 1e-6f) << row << ", " << column;
        }
    }
}

TEST(VehicleObject, BoundingRadiusIsHalfTheBoxDiagonal)
{
    auto vehicle = make_vehicle("v", 20.0, 3.0, 4.0);
    // For a box of 20 by 3 by 4 the squares add up to 400 + 9 + 16 = 425; the root is 20.6155 and
    // half of it 10.3078.
    EXPECT_NEAR(vehicle->BoundingRadius(), 0.5 * std::sqrt(425.0), 1e-5);
    EXPECT_NEAR(vehicle->BoundingRadius(), 10.3078, 1e-4);
    // A bare vehicle has no physics object to take dimensions from, and the radius must then be 0
    // rather than a failure.
    EXPECT_EQ(TDynamicObject{}.BoundingRadius(), 0.0);
}

TEST(VehicleObject, ViewOffsetAndFrameMovementAreHandedOver)
{
    TDynamicObject vehicle;
    vehicle.SetViewOffset({1.0, 2.0, 3.0});
    EXPECT_EQ(vehicle.ModelOffset, glm::dvec3(1.0, 2.0, 3.0));
    vehicle.FrameMovement = {0.5, 0.0, -0.5};
    EXPECT_EQ(vehicle.FrameMovementVector(), glm::dvec3(0.5, 0.0, -0.5));
}

TEST(SubModelSwitch, CountsItsVariantsAndShowsOneState)
{
    TModel3d model;
    auto& both_on = add_node(model, "coupler1_on");
    auto& both_off = add_node(model, "coupler1_off");
    auto& both_xon = add_node(model, "coupler1_xon");
    // The second coupler has an "_on" node alone and the pneumatic one an "_off" node alone.
    // Together with the full first set they give the counts 1, 0 and 2: the lit variants are
    // counted, the off variant is not.
    add_node(model, "coupler2_on");
    add_node(model, "pneumatic1_off");

    TSubModelSwitch with_xon;
    with_xon.FindSubModels(&model, "coupler1");
    TSubModelSwitch with_on;
    with_on.FindSubModels(&model, "coupler2");
    TSubModelSwitch with_off;
    with_off.FindSubModels(&model, "pneumatic1");
    // A vehicle may have no model at all, so the search has to accept null and find nothing.
    TSubModelSwitch without_model;
    without_model.FindSubModels(nullptr, "coupler1");
    EXPECT_EQ(with_xon.VariantCount(), 2);
    EXPECT_EQ(with_on.VariantCount(), 1);
    EXPECT_EQ(with_off.VariantCount(), 0);
    EXPECT_EQ(without_model.VariantCount(), 0);
    EXPECT_EQ(TDynamicObject::FindSubModelByName(nullptr, "coupler1_on"), nullptr);
    EXPECT_EQ(TDynamicObject::FindSubModelByName(&model, "coupler1_on"), &both_on);

    struct case_row
    {
        bool on, xon;
        int visible_on, visible_xon, visible_off;
    };
    // The on and xon nodes follow their own flags independently, so both can show at once. The off
    // node shows in the one case where both flags are clear.
    for (auto const& row : {case_row{false, false, 0, 0, 1}, case_row{true, false, 1, 0, 0},
                            case_row{false, true, 0, 1, 0}, case_row{true, true, 1, 1, 0}})
    {
        with_xon.StateOn = row.on;
        with_xon.StateXOn = row.xon;
        with_xon.Apply();
        EXPECT_EQ(both_on.visible, row.visible_on) << row.on << row.xon;
        EXPECT_EQ(both_xon.visible, row.visible_xon) << row.on << row.xon;
        EXPECT_EQ(both_off.visible, row.visible_off) << row.on << row.xon;
    }
}

TEST(CabSwitch, ShowsItsStateAndStaysOffWithoutPower)
{
    TModel3d model;
    auto& on = add_node(model, "cctrl1_on");
    auto& off = add_node(model, "cctrl1_off");
    TCabSwitch cable;
    // The last argument is the state to start in. The nodes must already show it after the search,
    // before any Turn or Update.
    EXPECT_TRUE(cable.FindSubModels("cctrl1", &model, false));
    EXPECT_EQ(on.visible, 0);
    EXPECT_EQ(off.visible, 1);
    cable.Turn(true);
    EXPECT_EQ(on.visible, 1);
    EXPECT_EQ(off.visible, 0);
    // Losing power clears the state itself and not just the visible node, so the switch has no
    // "on" left to return to.
    cable.Update(false);
    EXPECT_FALSE(cable.State);
    EXPECT_EQ(on.visible, 0);
    // Even with a starting state of true, a search without a model reports that nothing was found.
    EXPECT_FALSE(TCabSwitch{}.FindSubModels("cctrl1", nullptr, true));
}

TEST(VehicleObject, EndLightsMatchTheLitBitsOfTheLampsAsked)
{
    auto vehicle = make_vehicle("v");
    // End 0 gets three headlamps and end 1 one red marker. What an end has decides how a question
    // about its lights is answered, so this must be set before the first check.
    vehicle->LightMask = {light_headlamp_1 | light_headlamp_2 | light_headlamp_3, light_redmarker_2};
    // A reference into the physics object, so every assignment below changes what the vehicle
    // reads.
    auto& lit = vehicle->Physics->EndLights;

    // a mask of lamps the end does not have: true exactly when nothing is lit there
    lit = {0, 0};
    EXPECT_TRUE(vehicle->EndHasLightBits(0, light_endtab));
    EXPECT_TRUE(vehicle->EndHasLightBits(1, light_headlamp_1));
    // Neither lamp asked about exists at its end, but something is lit at both, so the answer
    // turns from true to false.
    lit = {light_headlamp_1, light_redmarker_2};
    EXPECT_FALSE(vehicle->EndHasLightBits(0, light_endtab));
    EXPECT_FALSE(vehicle->EndHasLightBits(1, light_headlamp_1));

    // lamps it has: the lit ones must be exactly those of the mask
    lit = {light_headlamp_1 | light_headlamp_3, 0};
    // With lamps 1 and 3 lit, asking for 1, 2 and 3 fails because 2 is dark, and asking for 1
    // alone fails because 3 is lit too. A subset in either direction is not a match.
    EXPECT_TRUE(vehicle->EndHasLightBits(0, light_headlamp_1 | light_headlamp_3));
    EXPECT_FALSE(vehicle->EndHasLightBits(0, light_headlamp_1 | light_headlamp_2 | light_headlamp_3));
    EXPECT_FALSE(vehicle->EndHasLightBits(0, light_headlamp_1));
}

TEST(VehicleObject, LoadExchangeAddsUpOnlyWithDoorSides)
{
    TDynamicObject vehicle;
    vehicle.LoadExchangeTime = 4.f;
    // Without a door side the request is dropped whole: no amounts are stored and the exchange
    // time already running stays at 4.
    vehicle.QueueLoadExchange(5, 7, 0);
    EXPECT_EQ(vehicle.LoadExchangeUnload, 0.f);
    EXPECT_EQ(vehicle.LoadExchangeLoad, 0.f);
    EXPECT_EQ(vehicle.LoadExchangeSide, 0);
    EXPECT_EQ(vehicle.LoadExchangeTime, 4.f);
    // Requests with a side add up: 5 + 1 = 6 to unload and 7 + 2 = 9 to load. Queuing also sets
    // the time back to 0.
    vehicle.QueueLoadExchange(5, 7, 2);
    vehicle.QueueLoadExchange(1, 2, 3);
    EXPECT_EQ(vehicle.LoadExchangeUnload, 6.f);
    EXPECT_EQ(vehicle.LoadExchangeLoad, 9.f);
    EXPECT_EQ(vehicle.LoadExchangeSide, 3);
    EXPECT_EQ(vehicle.LoadExchangeTime, 0.f);
}

TEST(VehicleObject, CrossingRouteComesFromTheOwnDriver)
{
    fake_driver_hooks drivers;
    test_network network;
    auto& crossing = network.straight("x", {0.0, 0.0, 0.0}, {0.0, 0.0, 10.0});
    TDynamicObject vehicle;
    // Without a driver of its own the vehicle answers 0; once it has one, the driver's route is
    // passed on with its sign.
    EXPECT_EQ(vehicle.SpeedTableEventState(crossing), 0);
    vehicle.OwnDriver.reset(new TAIDriver{});
    vehicle.OwnDriver->route = -3;
    EXPECT_EQ(vehicle.SpeedTableEventState(crossing), -3);
}

// A vehicle folder with load models under a scratch data tree; a model is any one-node text model.
class LoadModels : public ::testing::Test
{
protected:
    scratch_folder folder{"kq29-vehicle-loads-"};
    // Takes the global renderer over in the initialiser, which runs before the constructor body
    // installs the null one. Swapping in the body first would lose the renderer to restore.
    std::unique_ptr<gfx_renderer> previous{std::move(current_renderer)};

    LoadModels() { current_renderer = std::make_unique<null_renderer>(); }
    ~LoadModels() override { current_renderer = std::move(previous); }

    static void model_file(fs::path const& Path)
    {
        // A bare name such as "outside.t3d" has no parent path, so there is no directory to create
        // for it.
        if (Path.has_parent_path())
        {
            fs::create_directories(Path.parent_path());
        }
        // One mesh node with an identity transform and three vertices, a single triangle.
        write_file(Path, "parent: none type: mesh name: body anim: false\n"
                         "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
                         "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
                         "maxdistance: 0 mindistance: 0 transform:\n"
                         "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
                         "numverts: 3\n"
                         "1  0 0 0 0 0  1 0 0 1 0  0 1 0 0 1\n");
    }
};

TEST_F(LoadModels, AreTriedByListThenTypeThenName)
{
    // each folder is a vehicle type of its own: the model cache keeps what it has read for the whole run
    std::string const folder_name = "dynamic/loadorder/";
    // The files overlap on purpose: "coal" can be found by list, by type and by plain name, so the
    // name of the model returned shows which step won.
    for (char const* file : {"listed", "wagon_coal", "coal", "wagon_sand", "gravel", "none"})
    {
        model_file(folder_name + std::string(file) + ".t3d");
    }
    auto vehicle = make_vehicle("v");
    vehicle->Physics->TypeName = "wagon";
    vehicle->AssetFolder = folder_name;
    vehicle->loads = {{"coal", "listed"}, {"wood", "missing"}};

    auto* listed = vehicle->FindLoadModel("coal");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->fileName, folder_name + "listed");
    EXPECT_NE(listed->root->flags & submodel_flag::animated, 0u);

    // With the list empty, the type's own "wagon_coal" has to win over the plain "coal" that also
    // exists.
    vehicle->loads.clear();
    auto* typed = vehicle->FindLoadModel("coal");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->fileName, folder_name + "wagon_coal");
    EXPECT_NE(typed->root->flags & submodel_flag::animated, 0u);

    // There is no "wagon_gravel", so the search goes on to the plain name.
    auto* named = vehicle->FindLoadModel("gravel");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->fileName, folder_name + "gravel");
    EXPECT_NE(named->root->flags & submodel_flag::animated, 0u);

    // An empty load name leads to the model called "none" instead of null.
    auto* none = vehicle->FindLoadModel("");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->fileName, folder_name + "none");

    // a listed model that does not load falls back to the others
    vehicle->loads = {{"sand", "missing"}};
    auto* fallback = vehicle->FindLoadModel("sand");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->fileName, folder_name + "wagon_sand");
    // Neither list, type nor plain name gives a file for "stone", so the result is null and not
    // the "none" model.
    EXPECT_EQ(vehicle->FindLoadModel("stone"), nullptr);
}

TEST_F(LoadModels, StayInsideTheVehicleFolder)
{
    std::string const folder_name = "dynamic/loadinside/";
    // These files lie where the upward paths lead: "../../outside" from the vehicle folder ends at
    // the first, "../outside" at the second. A null result for them therefore comes from the path
    // and not from an absent file.
    model_file("outside.t3d");
    model_file("dynamic/outside.t3d");
    model_file(folder_name + "kept.t3d");
    auto vehicle = make_vehicle("v");
    vehicle->AssetFolder = folder_name;
    vehicle->loads = {{"up", "../../outside"}, {"abs", "/outside"}, {"kept", "kept"}};
    EXPECT_EQ(vehicle->FindLoadModel("up"), nullptr);
    EXPECT_EQ(vehicle->FindLoadModel("abs"), nullptr);
    EXPECT_EQ(vehicle->FindLoadModel("../outside"), nullptr);
    // Backslashes must be treated like slashes, or the same way up would pass in this spelling.
    EXPECT_EQ(vehicle->FindLoadModel("..\\..\\outside"), nullptr);
    EXPECT_NE(vehicle->FindLoadModel("kept"), nullptr);
}

TEST(VehicleObject, DestructionFreesWhatItOwnsOnly)
{
    fake_driver_hooks drivers;
    int deletions = 0;
    TModel3d shared;
    add_node(shared, "body");
    // This driver lives on the stack and the vehicle merely points to it. Its counter is declared
    // earlier and so outlives it.
    TAIDriver controlling;
    controlling.deletions = &deletions;
    {
        // what a failed loading leaves: the physics object alone
        auto vehicle = make_vehicle("failed");
        vehicle->ControllingDriver = &controlling;
        vehicle->MainModel = &shared;
    }
    EXPECT_EQ(deletions, 0);
    EXPECT_NE(shared.FindSubModel("body"), nullptr);
    {
        auto vehicle = make_vehicle("manned");
        vehicle->OwnDriver.reset(new TAIDriver{});
        vehicle->OwnDriver->deletions = &deletions;
        vehicle->ControllingDriver = &controlling;
    }
    // The one deletion is the vehicle's own driver; the controlling one carries the same counter
    // and would have made it 2.
    EXPECT_EQ(deletions, 1);
}

TEST(VehicleHooks, AnswerForTheEventsAndTheSounds)
{
    fake_driver_hooks drivers;
    auto vehicle = make_vehicle("ET22-100");
    TAIDriver controlling;
    vehicle->OwnDriver.reset(new TAIDriver{});
    vehicle->ControllingDriver = &controlling;
    vehicle->Position = {1.0, 2.0, 3.0};
    vehicle->Physics->CabOccupied = -1;

    EXPECT_EQ(vehicle_name(*vehicle), "ET22-100");
    EXPECT_EQ(event_hooks::installed().own_driver(*vehicle), vehicle->OwnDriver.get());
    EXPECT_EQ(event_hooks::installed().controlling_driver(*vehicle), &controlling);

    auto const frame = audio::frame_of(*vehicle);
    EXPECT_EQ(frame.position, glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(frame.z, vehicle->VectorFront);
    EXPECT_TRUE(audio::on_track(*vehicle));
    // Clearing Enabled is enough to take the vehicle off the track as far as the sounds are
    // concerned.
    vehicle->Enabled = false;
    EXPECT_FALSE(audio::on_track(*vehicle));
    EXPECT_EQ(audio::occupied_cab(*vehicle), -1);
    vehicle->soundproofing[2][5] = 0.25f;
    EXPECT_EQ(audio::soundproofing(*vehicle, 2, 5), 0.25f);
    // The table has rows 0 to 4. A row beyond them answers 1 instead of reading past the end.
    EXPECT_EQ(audio::soundproofing(*vehicle, 5, 0), 1.f);

    // what the vehicle-command events hand over and read
    auto const& events = event_hooks::installed();
    // The hook answers from the driver's link back to its vehicle, which nothing in this test has
    // set until now.
    vehicle->OwnDriver->vehicle = vehicle.get();
    EXPECT_EQ(events.driver_vehicle(*vehicle->OwnDriver), vehicle.get());
    // The command must arrive in the physics object's CommandIn with its text, first value and
    // location unchanged.
    events.post_command(*vehicle, "Load=coal", 5.0, 1.0, glm::dvec3(-1.0, 2.0, 3.0));
    EXPECT_EQ(vehicle->Physics->CommandIn.Command, "Load=coal");
    EXPECT_EQ(vehicle->Physics->CommandIn.Value1, 5.0);
    EXPECT_EQ(vehicle->Physics->CommandIn.Location, glm::dvec3(-1.0, 2.0, 3.0));
    vehicle->Destination = "Lipno";
    vehicle->DirectionFlag = 0;
    vehicle->Physics->LoadType = "coal";
    vehicle->Physics->LoadAmount = 12.f;
    vehicle->Physics->MaxLoad = 60.f;
    vehicle->Physics->PWR = 3000.0;
    auto const data = events.vehicle_data(*vehicle);
    EXPECT_EQ(data.destination, "Lipno");
    EXPECT_EQ(data.direction_flag, 0);
    // The test sets no type name, so "type" is what make_vehicle leaves there.
    EXPECT_EQ(data.type_name, "type");
    EXPECT_EQ(data.engine_power, 3000.0);
    EXPECT_EQ(data.load_type, "coal");
    EXPECT_EQ(data.load, 12.f);
    EXPECT_EQ(data.max_load, 60.f);
}

} // namespace
