// The appearance file of a vehicle type: how it is opened and read, and its model section. The models are built in
// code by a model reader installed for the test (so that their transforms and scales are what the test says); their
// files exist, empty, because the model cache looks for the file before it reads it.

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

using model_builder = std::function<void(TModel3d&)>;

// Vehicle folders of their own per test (the model cache keeps every model for the whole run), the models of the
// files built by the builders registered for them, any other model file a lone node named "body".
class Appearance : public ::testing::Test
{
protected:
    scratch_folder folder{"kq29-vehicle-mmd-"};
    std::unique_ptr<gfx_renderer> previous{std::move(current_renderer)};
    float heightbase{Global.heightbase};
    static inline std::map<std::string, model_builder> builders;
    static inline int folders = 0;
    std::string asset_folder{"dynamic/mmd" + std::to_string(++folders) + "/"};

    Appearance()
    {
        fs::create_directories(asset_folder + "sub");
        current_renderer = std::make_unique<null_renderer>();
        model_hooks::set_file_reader(".t3d",
                                     [](TModel3d& Model, std::string const& File, bool)
                                     {
                                         if (auto const found = builders.find(File); found != builders.end())
                                         {
                                             found->second(Model);
                                         }
                                         else
                                         {
                                             add_model_node(Model, nullptr, "body");
                                         }
                                     });
    }
    ~Appearance() override
    {
        model_hooks::set_file_reader(".t3d", {});
        builders.clear();
        current_renderer = std::move(previous);
        Global.heightbase = heightbase;
    }

    // An (empty) model file in the vehicle folder, built by the builder when one is given.
    void model(std::string const& Name, model_builder Builder = {})
    {
        write_file(asset_folder + Name + ".t3d", "");
        if (Builder)
        {
            builders[asset_folder + Name + ".t3d"] = std::move(Builder);
        }
    }

    // The vehicle of the type, with the appearance file's text, loaded with the skin.
    std::unique_ptr<TDynamicObject> load(std::string const& Text, std::string const& Name = "v1",
                                         std::string const& Skin = "none", std::string const& Type = "t")
    {
        write_file(asset_folder + Type + ".mmd", Text);
        return load_only(Name, Skin, Type);
    }
    std::unique_ptr<TDynamicObject> load_only(std::string const& Name, std::string const& Skin = "none",
                                              std::string const& Type = "t")
    {
        auto vehicle = make_vehicle(Name);
        vehicle->AssetFolder = asset_folder;
        prepare(*vehicle);
        vehicle->LoadMmd(Type, Skin);
        return vehicle;
    }
    std::function<void(TDynamicObject&)> prepare = [](TDynamicObject&) {};
};

TEST_F(Appearance, MissingFileLeavesTheVehicleWithoutModels)
{
    log_lines log;
    auto vehicle = load_only("v1");
    EXPECT_EQ(log.count_starting_with("Failed to load appearance data for vehicle v1"), 1u);
    EXPECT_EQ(vehicle->MainModel, nullptr);
    EXPECT_TRUE(vehicle->Animations.empty());
    EXPECT_EQ(vehicle->TypeName, "t");
    EXPECT_EQ(Global.texture_path, "textures/");
    EXPECT_TRUE(Global.current_asset_path.empty());
}

TEST_F(Appearance, ReachesNameTypeAndSkinAsParameters)
{
    model("body_red");
    model("body_blue");
    model("t_inside");
    auto vehicle =
        load("models: body_(p3).t3d lowpolyinterior: (p2)_inside coupleradapter: (p1) 1.5 -2 endmodels", "a b", "red");
    ASSERT_NE(vehicle->MainModel, nullptr);
    EXPECT_EQ(vehicle->ModelFileName, asset_folder + "body_red.t3d");
    EXPECT_EQ(vehicle->MainModel->fileName, asset_folder + "body_red");
    ASSERT_NE(vehicle->InteriorModel, nullptr);
    EXPECT_EQ(vehicle->InteriorModel->fileName, asset_folder + "t_inside");
    // a blank in the name is part of the parameter: it splits nothing
    EXPECT_EQ(vehicle->coupleradapter.model, "a b");
    EXPECT_FLOAT_EQ(vehicle->coupleradapter.position, 1.5f);
    EXPECT_FLOAT_EQ(vehicle->coupleradapter.shift, -2.f);
    EXPECT_EQ(vehicle->SkinName, "red");
    EXPECT_EQ(vehicle->TypeName, "t");
    EXPECT_EQ(Global.texture_path, "textures/");
    EXPECT_TRUE(Global.current_asset_path.empty());

    // the word that ends an include's parameters, as the name, is only a value too
    auto blue =
        load("models: body_(p3) coupleradapter: (p1) 0 0 lowpolyinterior: (p2)_inside endmodels", "end", "blue");
    ASSERT_NE(blue->MainModel, nullptr);
    EXPECT_EQ(blue->MainModel->fileName, asset_folder + "body_blue");
    EXPECT_EQ(blue->coupleradapter.model, "end");
    EXPECT_NE(blue->InteriorModel, nullptr);
}

TEST_F(Appearance, ReadsTheGrammarOfSectionsAndKeys)
{
    model("body",
          [](TModel3d& Model)
          {
              auto& root = add_model_node(Model, nullptr, "body");
              add_model_node(Model, &root, "lever");
              add_model_node(Model, &root, "handle");
          });
    auto vehicle = load("junk 12 sounds: brakemode: x endsounds locations: animations: 7 endlocations\n"
                        "models: body\n"
                        "  unknownkey: lever\n"
                        "  animations: 2 2 -1 brakemode: lever\n"
                        "  animations: 5 5\n"
                        "endmodels\n"
                        "models: body loadmode: handle endmodels\n"
                        "internaldata: models: body animations: 9 endmodels");
    EXPECT_EQ(vehicle->AnimationTotal, 4);
    ASSERT_EQ(vehicle->Animations.size(), 4u);
    EXPECT_EQ(vehicle->AnimationCounts[0], 2);
    EXPECT_EQ(vehicle->AnimationCounts[1], 2);
    EXPECT_EQ(vehicle->AnimationCounts[2], 0);
    EXPECT_EQ(vehicle->Animations[0].Flags, 0);
    EXPECT_EQ(vehicle->Animations[2].Flags, 0x10);
    // the token after the -1 was a key
    ASSERT_NE(vehicle->brakemode, nullptr);
    EXPECT_EQ(vehicle->brakemode->name, "lever");
    EXPECT_NE(vehicle->brakemode->flags & submodel_flag::animated, 0u);
    // a second section is read as the first was
    ASSERT_NE(vehicle->loadmode, nullptr);
    EXPECT_EQ(vehicle->loadmode->name, "handle");
}

TEST_F(Appearance, CapsAnimationCountsBeforeMakingRecords)
{
    model("body");
    log_lines log;
    auto vehicle = load("models: body animations: 1000000 0 3 endmodels");
    EXPECT_EQ(log.count_starting_with("Bad model: " + asset_folder + "t.mmd - animation count 1000000 reduced to 256"),
              1u);
    EXPECT_EQ(vehicle->AnimationCounts[0], 256);
    EXPECT_EQ(vehicle->AnimationCounts[2], 3);
    EXPECT_EQ(vehicle->Animations.size(), 259u);
}

TEST_F(Appearance, MarkedModelNameLoadsWithoutItsMark)
{
    model("body");
    auto vehicle = load("models: body.t3d# endmodels");
    ASSERT_NE(vehicle->MainModel, nullptr);
    EXPECT_EQ(vehicle->ModelFileName, asset_folder + "body.t3d");
    EXPECT_EQ(vehicle->Skins.SkinCount, 1);
    auto plain = load("models: \\body.t3d endmodels");
    EXPECT_EQ(plain->ModelFileName, asset_folder + "body.t3d");
    EXPECT_EQ(plain->Skins.SkinCount, 0);
}

TEST_F(Appearance, ReadsAttachmentsAndLoads)
{
    model("body");
    model("a1");
    model("sub/a2");
    model("lever");
    auto open = load("models: body attachments: a1 sub\\a2 missing");
    ASSERT_EQ(open->attachments.size(), 2u);
    EXPECT_EQ(open->attachments[0]->fileName, asset_folder + "a1");
    EXPECT_EQ(open->attachments[1]->fileName, asset_folder + "sub/a2");

    auto closed = load("models: body attachments: { a1 [ a1 a1 ] } attachments: a1 }\n"
                       "loads: { coal: c1 wood: w\\1 coal: c2 } brakemode: body endmodels");
    EXPECT_EQ(closed->attachments.size(), 3u);
    EXPECT_EQ(closed->loads, (std::map<std::string, std::string>{{"coal", "c1"}, {"wood", "w/1"}}));
    EXPECT_NE(closed->brakemode, nullptr);
}

TEST_F(Appearance, ShowsTheLoadModelOfTheCurrentLoad)
{
    model("body");
    model("coalheap");
    model("woodpile");
    prepare = [](TDynamicObject& Vehicle)
    {
        Vehicle.Physics->LoadAccepted = {{"coal", 0.f}, {"wood", 0.f}};
        Vehicle.Physics->LoadType = "coal";
    };
    auto vehicle = load("models: body loads: coal: coalheap wood: woodpile } endmodels");
    ASSERT_NE(vehicle->LoadModel, nullptr);
    EXPECT_EQ(vehicle->LoadModel->fileName, asset_folder + "coalheap");

    // the refresh settles the load state and follows a changed load only
    vehicle->Physics->LoadType = "wood";
    vehicle->Physics->LoadChangeState = 4;
    vehicle->UpdateLoadModel();
    EXPECT_EQ(vehicle->Physics->LoadChangeState, 0);
    EXPECT_EQ(vehicle->LoadModel->fileName, asset_folder + "coalheap");
    vehicle->Physics->LoadTypeChanged = true;
    vehicle->Physics->LoadChangeState = 6;
    vehicle->UpdateLoadModel();
    EXPECT_EQ(vehicle->Physics->LoadChangeState, 2);
    EXPECT_FALSE(vehicle->Physics->LoadTypeChanged);
    ASSERT_NE(vehicle->LoadModel, nullptr);
    EXPECT_EQ(vehicle->LoadModel->fileName, asset_folder + "woodpile");
    EXPECT_NE(vehicle->LoadModel->flags & TModel3d::flag_initialised, 0u);
    EXPECT_EQ(Global.texture_path, "textures/");
}

// A body with two wheels (the second missing its pair), two doors, a step, two mirrors on either side and two
// wipers of three parts, one part missing.
void moving_parts(TModel3d& Model)
{
    auto& root = add_model_node(Model, nullptr, "body");
    add_model_node(Model, &root, "wheel1");
    add_model_node(Model, &root, "door1");
    add_model_node(Model, &root, "door2");
    add_model_node(Model, &root, "step1");
    add_model_node(Model, &root, "mirror1", {1.f, 2.f, 0.5f});
    add_model_node(Model, &root, "mirror2", {1.f, 2.f, -0.5f});
    add_model_node(Model, &root, "mirror3", {1.f, 2.f, 0.f});
    for (char const* part : {"wiper1_p1", "wiper1_p2", "wiper1_p3", "wiper2_p1", "wiper2_p3"})
    {
        add_model_node(Model, &root, part);
    }
}

TEST_F(Appearance, BindsSubModelsByKind)
{
    model("body", moving_parts);
    Global.heightbase = 1.5f;
    prepare = [](TDynamicObject& Vehicle) { Vehicle.Physics->D = 1.2f; };
    auto vehicle = load("models: body animations: 2 2 0 0 0 0 0 2 3 2\n"
                        "animwheelprefix: Wheel animdoorprefix: door animstepprefix: step animmirrorprefix: mirror\n"
                        "animwiperprefix: wiper endmodels");
    auto& records = vehicle->Animations;
    ASSERT_EQ(records.size(), 11u);
    auto* model = vehicle->MainModel;

    // wheels: (heightbase x D x 200)^2 when found
    double const range = 1.5 * 1.2f * 200.0;
    EXPECT_EQ(records[0].Target, model->FindSubModel("wheel1"));
    EXPECT_EQ(records[0].Updater, &TDynamicObject::UpdateWheel);
    EXPECT_FLOAT_EQ(records[0].DistanceLimit, static_cast<float>(range * range));
    EXPECT_EQ(records[1].Target, nullptr);
    EXPECT_EQ(records[1].Updater, nullptr);
    EXPECT_FLOAT_EQ(records[1].DistanceLimit, -1.f);
    EXPECT_NE(model->FindSubModel("wheel1")->flags & submodel_flag::animated, 0u);

    // doors rotate by default, numbered from 1
    for (int i : {2, 3})
    {
        EXPECT_EQ(records[i].Target, model->FindSubModel("door" + std::to_string(i - 1)));
        EXPECT_EQ(records[i].Updater, &TDynamicObject::UpdateDoorRotate);
        EXPECT_FLOAT_EQ(records[i].DistanceLimit, 90000.f);
        EXPECT_EQ(records[i].Index, i - 1);
    }
    // steps: the second is missing
    EXPECT_EQ(records[4].Updater, &TDynamicObject::UpdatePlatformRotate);
    EXPECT_FLOAT_EQ(records[4].DistanceLimit, 22500.f);
    EXPECT_EQ(records[4].Index, 1);
    EXPECT_EQ(records[5].Updater, nullptr);

    // mirrors: beyond the middle of the model count from 16
    for (int i : {6, 7, 8})
    {
        EXPECT_EQ(records[i].Updater, &TDynamicObject::UpdateMirror);
        EXPECT_FLOAT_EQ(records[i].DistanceLimit, 22500.f);
    }
    EXPECT_EQ(records[6].Index, 0);
    EXPECT_EQ(records[7].Index, 1 + 16);
    EXPECT_EQ(records[8].Index, 2 + 16);

    // wipers: three slots each, always bound, a state each
    ASSERT_EQ(vehicle->WiperAnims, &records[9]);
    EXPECT_EQ(vehicle->PantographAnims, nullptr);
    ASSERT_EQ(vehicle->AnimationSlots.size(), 6u);
    EXPECT_EQ(records[9].FirstSlot, 0);
    EXPECT_EQ(records[10].FirstSlot, 3);
    EXPECT_EQ(vehicle->AnimationSlots[0], model->FindSubModel("wiper1_p1"));
    EXPECT_EQ(vehicle->AnimationSlots[2], model->FindSubModel("wiper1_p3"));
    EXPECT_EQ(vehicle->AnimationSlots[4], nullptr);
    EXPECT_EQ(vehicle->AnimationSlots[5], model->FindSubModel("wiper2_p3"));
    for (int i : {9, 10})
    {
        EXPECT_EQ(records[i].Updater, &TDynamicObject::UpdateWiper);
        EXPECT_FLOAT_EQ(records[i].DistanceLimit, 22500.f);
        EXPECT_EQ(records[i].Index, i - 9);
    }
    EXPECT_EQ(vehicle->WiperStates, (std::vector<double>{0.0, 0.0}));
}

TEST_F(Appearance, GivesWheelSetsByTheAxleArrangement)
{
    model("body");
    struct wheels
    {
        std::string axle;
        float leading;
        int count;
        std::vector<int> sets;
    };
    for (auto const& [axle, leading, count, sets] : std::vector<wheels>{
             {"1B1", 0.9f, 4, {1, 1, 2, 1}},
             {"1B1", 1.0f, 4, {1, 1, 1, 1}},          // equal diameters: all driven
             {"B1B1", 0.9f, 4, {0, 1, 1, 2}},         // the first character is never read
             {"2C2", 0.9f, 7, {1, 1, 1, 2, 2, 1, 1}}, // past the end the rest stay driven
             {"", 0.9f, 2, {1, 1}},
         })
    {
        prepare = [axle, leading](TDynamicObject& Vehicle)
        {
            Vehicle.Physics->Axle = axle;
            Vehicle.Physics->D = 1.f;
            Vehicle.Physics->Dl = leading;
            Vehicle.Physics->Dt = leading;
        };
        auto vehicle = load("models: body animations: " + std::to_string(count) + " -1 animwheelprefix: w endmodels");
        std::vector<int> got;
        for (auto const& record : vehicle->Animations)
        {
            got.push_back(record.WheelSet);
        }
        EXPECT_EQ(got, sets) << axle << " " << leading;
    }
}

// Two pantographs: the first complete (lower arm with its joint and head, second lower arm, upper arms and slide),
// the second standing at height 0 with its head scaled by 1.5.
void pantographs(TModel3d& Model)
{
    auto& root = add_model_node(Model, nullptr, "body");
    add_pantograph_arms(Model, root, "pd1", {0.4f, 3.2f, 4.f}, {0.f, 1.2f, -0.5f}, {0.f, -1.5f, 0.3f}, 0.25f);
    add_model_node(Model, &root, "pe1", {0.4f, 1.f, 4.f});
    add_model_node(Model, &root, "pe2", {0.f, 1.f, -4.f});
    for (char const* part : {"pg1", "pg2", "ph1", "ph2", "sl1", "sl2"})
    {
        add_model_node(Model, &root, part);
    }
    add_pantograph_arms(Model, root, "pd2", {0.f, 0.f, -4.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 1.f}, 0.f, {1.5f, 1.f, 1.f});
}

TEST_F(Appearance, MeasuresPantographsFromTheModel)
{
    model("body", pantographs);
    log_lines log;
    prepare = [](TDynamicObject& Vehicle)
    {
        Vehicle.Physics->H = 4.5;
        Vehicle.Physics->EnginePowerSource.CollectorParameters.CSW = 1.6;
    };
    auto vehicle = load("models: body animations: 0 0 0 0 0 2 -1\n"
                        "animpantprefix: animpantrd1prefix: pd animpantrd2prefix: pe animpantrg1prefix: pg\n"
                        "animpantrg2prefix: ph pantfactors: -1.5 2 0.2 0.3 animpantslprefix: sl endmodels");
    auto const lines = log.take();
    auto count = [&](std::string const& Line) { return std::count(lines.begin(), lines.end(), Line); };
    EXPECT_EQ(count("Bad model: " + asset_folder + "body, scale of pd2head is 150.000000%"), 1);
    EXPECT_EQ(count("Bad model: " + asset_folder + "t.mmd - missed submodel pe1"), 0);

    ASSERT_NE(vehicle->PantographAnims, nullptr);
    auto& first = *vehicle->Animations[0].Pantograph;
    EXPECT_NEAR(first.BaseAcross, 0.4, 1e-6);
    EXPECT_NEAR(first.BaseHeight, 3.2, 1e-6);
    EXPECT_NEAR(first.LowerArm, std::hypot(1.2, 0.5), 1e-6);
    EXPECT_NEAR(first.LowerRestAngle, std::atan2(0.5, 1.2), 1e-6);
    EXPECT_NEAR(first.UpperArm, std::hypot(1.5, 0.3), 1e-6);
    EXPECT_NEAR(first.UpperRestAngle, std::atan2(0.3, 1.5), 1e-6);
    EXPECT_NEAR(first.HorizontalOffset, -1.2 + 1.5, 1e-6);
    EXPECT_NEAR(first.LowerAngle, first.LowerRestAngle, 1e-12);
    // the head: its highest vertex above its own origin, and its place along the vehicle
    EXPECT_NEAR(first.HeadHeight, 0.25, 1e-6);
    EXPECT_NEAR(first.BaseAlong, 4.0 - 0.5 + 0.3, 1e-6);
    EXPECT_NEAR(
        first.RestHeight,
        std::sin(first.UpperRestAngle) * first.UpperArm + std::sin(first.LowerRestAngle) * first.LowerArm + 0.25, 1e-6);
    EXPECT_NEAR(first.HalfWidth, 0.8, 1e-12);
    EXPECT_NEAR(first.WorkingHeight, first.RestHeight, 1e-12);

    // the second: a scaled head measures nothing, so the factors place it (odd: b and d, a and b with their signs
    // changed), and as its first lower arm stands at height 0 its base height comes from the second lower arm's
    // joint lifted by 0.054 m
    auto& second = *vehicle->Animations[1].Pantograph;
    EXPECT_NEAR(second.BaseAlong, -2.0, 1e-12);
    EXPECT_NEAR(second.HeadHeight, 0.3, 1e-12);
    EXPECT_NEAR(second.BaseHeight, 1.054, 1e-6);
    EXPECT_NEAR(second.RestHeight,
                std::sin(second.UpperRestAngle) * second.UpperArm + std::sin(second.LowerRestAngle) * second.LowerArm +
                    0.3,
                1e-6);

    // the slides bind the updater; the factors, read before them, still made a pair of sounds each
    for (int i : {0, 1})
    {
        EXPECT_EQ(vehicle->Animations[i].Updater, &TDynamicObject::UpdatePantograph);
        EXPECT_FLOAT_EQ(vehicle->Animations[i].DistanceLimit, 90000.f);
        EXPECT_EQ(vehicle->Animations[i].Index, i);
        EXPECT_EQ(vehicle->Animations[i].SlotCount(), 5);
    }
    ASSERT_EQ(vehicle->AnimationSlots.size(), 10u);
    auto* model = vehicle->MainModel;
    EXPECT_EQ(vehicle->AnimationSlots[0], model->FindSubModel("pd1"));
    EXPECT_EQ(vehicle->AnimationSlots[1], model->FindSubModel("pe1"));
    EXPECT_EQ(vehicle->AnimationSlots[4], model->FindSubModel("sl1"));
    EXPECT_EQ(vehicle->AnimationSlots[5], model->FindSubModel("pd2"));
    ASSERT_EQ(vehicle->PantographSounds.size(), 2u);
    EXPECT_EQ(vehicle->PantographSounds[0].raise.placement(), sound_placement::external);
    EXPECT_FLOAT_EQ(vehicle->PantographSounds[0].lower.get_range(), 50.f);
}

TEST_F(Appearance, ReportsMissingPantographParts)
{
    model("body", pantographs);
    log_lines log;
    prepare = [](TDynamicObject& Vehicle) { Vehicle.Physics->H = 4.5; };
    auto vehicle = load("models: body animations: 0 0 0 0 0 1 x\n"
                        "animpantrd1prefix: pr animpantrd2prefix: pe animpantrg1prefix: px animpantslprefix: sl\n"
                        "endmodels");
    auto const prefix = "Bad model: " + asset_folder + "t.mmd - missed submodel ";
    EXPECT_EQ(log.count_starting_with(prefix + "pr1"), 1u);
    EXPECT_EQ(log.count_starting_with(prefix + "px1"), 1u);
    EXPECT_EQ(log.count_starting_with(prefix), 2u);
    auto& pant = *vehicle->Animations[0].Pantograph;
    EXPECT_EQ(pant.HeadHeight, 0.0);
    // the second lower arm gives the base height: its own offset lifted, through its parents
    EXPECT_NEAR(pant.BaseHeight, 1.054, 1e-6);
    EXPECT_NEAR(pant.BaseAcross, 0.4, 1e-6);
    EXPECT_EQ(vehicle->Animations[0].Updater, &TDynamicObject::UpdatePantograph);
    // no factors, no sounds
    EXPECT_TRUE(vehicle->PantographSounds.empty());
}

} // namespace
