#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "tests/support/instance_kind.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_models.h"
#include "tests/support/scenery_text.h"

namespace
{

// Scenery models read from scenery text, with the settings their lights read brought back afterwards.
class SceneryModel : public ::testing::Test
{
protected:
    SceneryModel()
    {
        models.model("lights3", "Light_On00\nLight_On01\nLight_On02\n");
        models.model("off3", "Light_Off03\n");
        models.model("dusk", "Light_On00\nLight_Off00\n");
        models.model("lamp", "Light_On00 - spot 0000ff\n");
        models.model("seasons", "winter_variant\nspring_variant\nsummer_variant\nautumn_variant\n");
        models.model("gate", "base\narm base\n");
    }
    ~SceneryModel() override
    {
        Global.daylight_level = m_daylight;
        Global.overcast = m_overcast;
        Global.season = m_season;
        Global.update_item_materials = m_update;
        scenario_clock_instance() = m_clock;
        model_hooks::installed().queue_event = m_queue;
        TSubModel::currentInstance = nullptr;
        TSubModel::currentText = nullptr;
    }

    // Reads one model node "m" of the kind's part and gives the model.
    TAnimModel& read(std::string const& Part, std::string const& Location = "1 2 3 90")
    {
        scenery_text::read("node -1 0 m model " + Location + " " + Part + "\n");
        auto* model = simulation::Instances.find("m");
        if (model == nullptr)
        {
            throw std::runtime_error("no model read");
        }
        return *model;
    }
    // Frames of the seconds each, the model animated in each.
    static void run(TAnimModel& Model, double Seconds, int Frames = 1)
    {
        static int number = 0;
        for (int frame = 0; frame < Frames; ++frame)
        {
            scenery_models::frame(Seconds);
            Model.Animate(++number);
        }
    }

    scenery_models models;

private:
    double m_daylight{Global.daylight_level};
    float m_overcast{Global.overcast};
    std::string m_season{Global.season};
    bool m_update{Global.update_item_materials};
    scenario_clock m_clock{scenario_clock_instance()};
    model_hooks::event_queuer m_queue{model_hooks::installed().queue_event};
};

TEST_F(SceneryModel, ReadsLightsAndColoursAndExportsThem)
{
    auto& model = read("lights3 none lights 1 0.5 2.25 lightcolors ff0000 -1 00ff00 endmodel");
    ASSERT_NE(model.model, nullptr);
    EXPECT_EQ(model.lightCount, 3);
    EXPECT_EQ(model.lightStates[0], 1.f);
    EXPECT_EQ(model.lightStates[1], 0.5f);
    EXPECT_EQ(model.lightStates[2], 2.25f);
    EXPECT_EQ(model.lightColours[0], glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(model.lightColours[1], glm::vec3(-1.f));
    EXPECT_EQ(model.lightColours[2], glm::vec3(0.f, 1.f, 0.f));
    // the scenery's origin placed it, the node's angle turned it about the vertical axis
    EXPECT_EQ(model.area.center, glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(model.angles, glm::vec3(0.f, 90.f, 0.f));
    EXPECT_EQ(model.export_as_text_string(),
              "node -1 0 m model 1 2 3 0 lights3.t3d none lights 1 0.5 2.25 angles 0 90 0 endmodel\n");
}

TEST_F(SceneryModel, ReadsItsKeywordsAsTheyComeInOneRound)
{
    struct reading
    {
        char const* part;
        int light_count;
        std::vector<float> states;
        char const* display_text;
        char const* exported; // the kind's part from the model name on
    };
    reading const readings[] = {
        // a "lights" keyword that ends a colour list is not taken: its values are skipped
        {"lights3 none lightcolors ff0000 lights 1 endmodel", 3, {0.f, 0.f, 0.f}, "",
         "lights3.t3d none lights 0 0 0 angles 0 90 0 endmodel\n"},
        // a list ended by "angles" hands it on in the same round
        {"lights3 none lights 2 angles 10 20 30 notransition endmodel", 3, {2.f, 0.f, 0.f}, "",
         "lights3.t3d none lights 2 0 0 notransition angles 10 20 30 endmodel\n"},
        // values past the lights of the model are read and dropped
        {"off3 none lights 1 2 3 4 5 6 endmodel", 4, {1.f, 2.f, 3.f, 4.f}, "",
         "off3.t3d none lights 1 2 3 4 angles 0 90 0 endmodel\n"},
        // a station name for the text sub-models leaves the skins unset
        {"lights3 *Station endmodel", 3, {0.f, 0.f, 0.f}, "Station",
         "lights3.t3d none lights 0 0 0 angles 0 90 0 endmodel\n"},
        {"notload none endmodel", 0, {}, "", "none none angles 0 90 0 endmodel\n"},
    };
    for (auto const& [part, light_count, states, display_text, exported] : readings)
    {
        SCOPED_TRACE(part);
        log_lines log;
        auto& model = read(part);
        EXPECT_EQ(model.lightCount, light_count);
        for (std::size_t slot = 0; slot < states.size(); ++slot)
        {
            EXPECT_EQ(model.lightStates[slot], states[slot]) << slot;
        }
        EXPECT_EQ(model.displayText, display_text);
        EXPECT_EQ(model.export_as_text_string(), std::string("node -1 0 m model 1 2 3 0 ") + exported);
        EXPECT_EQ(log.count_starting_with("Missed file"), 0u);
        EXPECT_EQ(model.radius(), 0.f);
    }
}

TEST_F(SceneryModel, AMissingFileAndWordsThatAreNoNumbersAreReportedAndReadingGoesOn)
{
    {
        log_lines log;
        auto& model = read("nothere none lights 1 endmodel");
        EXPECT_EQ(model.model, nullptr);
        EXPECT_EQ(model.lightCount, 0);
        EXPECT_EQ(log.count_starting_with("Missed file: nothere"), 1u);
        EXPECT_EQ(model.ContainerFor("arm"), nullptr);
    }
    log_lines log;
    auto& model = read("lights3 none lights on 1 lightcolors red 00ff00 endmodel");
    EXPECT_EQ(log.count_starting_with("Bad model: light state \"on\""), 1u);
    EXPECT_EQ(log.count_starting_with("Bad model: light colour \"red\""), 1u);
    EXPECT_EQ(model.lightStates[0], 0.f);
    EXPECT_EQ(model.lightStates[1], 1.f);
    EXPECT_EQ(model.lightColours[0], glm::vec3(-1.f));
    EXPECT_EQ(model.lightColours[1], glm::vec3(0.f, 1.f, 0.f));
}

TEST_F(SceneryModel, SteadyLightsFadeInAndOut)
{
    auto& model = read("lights3 none lights 1 endmodel");
    run(model, 0.15, 2);
    EXPECT_NEAR(model.lightLevels[0], 0.3f / 0.45f, 1e-5);
    run(model, 0.15);
    EXPECT_NEAR(model.lightLevels[0], 1.f, 1e-5);
    run(model, 0.15);
    EXPECT_EQ(model.lightLevels[0], 1.f);
    // the same frame animates once however often the model is drawn
    model.SetLightState(0, 0.f);
    scenery_models::frame(0.15);
    model.Animate(model.lastFrame);
    EXPECT_EQ(model.lightLevels[0], 1.f);
    run(model, 0.15, 3);
    EXPECT_NEAR(model.lightLevels[0], 0.f, 1e-5);

    // without transitions the fade takes a hundredth of a second
    auto& sharp = read("lights3 none lights 1 notransition endmodel");
    run(sharp, 0.01);
    EXPECT_EQ(sharp.lightLevels[0], 1.f);
    // slots of 8 and above are ignored
    sharp.SetLightState(8, 1.f);
    sharp.SetLightState(-1, 1.f);
}

TEST_F(SceneryModel, BlinkingLightsRunThroughTheirPhases)
{
    auto& model = read("lights3 none lights 0.5 -0.5 2.25 endmodel");
    // slot 0: 0.25 s on and 0.25 s off, fading over 0.225 s; slot 1 the same run backwards; slot 2: 2 s on, 2 s off,
    // fading over 1 s
    struct phase
    {
        double time;
        float forward;
        float backward;
        float slow;
    };
    phase const phases[] = {
        {0.1, 0.1f / 0.225f, 1.f - 0.15f / 0.225f, 0.1f},
        {0.2, 0.2f / 0.225f, 1.f - 0.05f / 0.225f, 0.2f},
        {0.3, 1.f - 0.05f / 0.225f, 0.2f / 0.225f, 0.3f},
        {0.4, 1.f - 0.15f / 0.225f, 0.1f / 0.225f, 0.4f},
        {0.5, 0.f, 0.f, 0.5f},
    };
    for (auto const& [time, forward, backward, slow] : phases)
    {
        SCOPED_TRACE(time);
        run(model, 0.1);
        EXPECT_NEAR(model.lightLevels[0], forward, 1e-4);
        EXPECT_NEAR(model.lightLevels[1], backward, 1e-4);
        EXPECT_NEAR(model.lightLevels[2], slow, 1e-4);
    }
    run(model, 0.5, 2);
    EXPECT_NEAR(model.lightLevels[2], 1.f, 1e-4);
    run(model, 0.5, 3);
    EXPECT_NEAR(model.lightLevels[2], 0.f, 1e-4);

    // the default rhythm: on for the fraction of the period, and the default times
    auto& rhythm = read("lights3 none lights 1.8 2 endmodel");
    run(rhythm, 0.85);
    EXPECT_NEAR(rhythm.lightLevels[0], 1.f - 0.05f / 0.18f, 1e-4);
    EXPECT_NEAR(rhythm.lightLevels[1], 1.f - 0.35f / 0.45f, 1e-4);
}

TEST_F(SceneryModel, DuskLightsFollowTheDaylightTheOvercastAndTheHour)
{
    struct case_
    {
        float state;
        double daylight;
        float overcast;
        int hour;
        bool lit;
    };
    case_ const cases[] = {
        {3.f, 0.3, 0.1f, 12, true},   {3.f, 0.4, 0.1f, 12, false}, {3.f, 0.4, 1.2f, 12, true},
        {3.5f, 0.45, 0.1f, 12, true}, {3.5f, 0.6, 0.1f, 12, false}, {4.f, 0.f, 0.1f, 0, true},
        {4.f, 0.f, 0.1f, 1, false},   {4.f, 0.f, 0.1f, 4, false},  {4.f, 0.f, 0.1f, 5, true},
        {3.f, 0.f, 0.1f, 2, true},
        // a negative whole state has the threshold s - 3 (or s - 4), not the one of a whole positive state
        {-3.f, 0.2, 0.1f, 12, false}, {-4.f, 0.2, 0.1f, 12, false},
    };
    auto& model = read("dusk none endmodel");
    for (auto const& [state, daylight, overcast, hour, lit] : cases)
    {
        SCOPED_TRACE(testing::Message() << state << " at " << daylight << ", overcast " << overcast << ", "
                                        << hour << " h");
        Global.daylight_level = daylight;
        Global.overcast = overcast;
        scenario_clock_instance().hour = static_cast<std::uint16_t>(hour);
        model.SetLightState(0, state);
        run(model, 0.1);
        model.Prepare();
        EXPECT_EQ(model.lightOn[0]->visible != 0, lit);
        EXPECT_EQ(model.lightOff[0]->visible != 0, !lit);
    }
}

TEST_F(SceneryModel, PreparingShowsTheLightsTheColourTheSeasonAndTheText)
{
    auto& model = read("lamp *Main_Station lights 1 lightcolors ff8000 endmodel");
    auto& lamp = *model.lightOn[0];
    // the model's own colour until the slot has one
    model.lightColours[0] = glm::vec3(-1.f);
    auto info = model.LightInfo(0);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->colour, glm::vec3(0.f, 0.f, 1.f));
    EXPECT_FALSE(model.LightInfo(1).has_value());
    EXPECT_FALSE(model.LightInfo(8).has_value());

    model.lightColours[0] = glm::vec3(1.f, 0.5f, 0.f);
    run(model, 0.225);
    model.Prepare();
    EXPECT_NE(lamp.visible, 0);
    EXPECT_NEAR(lamp.lightLevel, 0.5f, 1e-5);
    EXPECT_EQ(lamp.lightColour, glm::vec3(1.f, 0.5f, 0.f));
    EXPECT_EQ(TSubModel::currentInstance, &model);
    ASSERT_NE(TSubModel::currentText, nullptr);
    EXPECT_EQ(*TSubModel::currentText, "Main_Station");
    info = model.LightInfo(0);
    EXPECT_EQ(info->colour, glm::vec3(1.f, 0.5f, 0.f));
    EXPECT_NEAR(info->level, 0.5f, 1e-5);
    EXPECT_EQ(info->state, 1.f);

    auto& seasonal = read("seasons none endmodel");
    Global.season = "autumn:";
    seasonal.Prepare();
    EXPECT_EQ(seasonal.seasonVariants[0]->lightLevel, 0.f);
    EXPECT_EQ(seasonal.seasonVariants[3]->lightLevel, 1.f);
    // with the switch off, or an unknown season, nothing changes
    Global.season = "winter:";
    Global.update_item_materials = false;
    seasonal.Prepare();
    Global.update_item_materials = true;
    Global.season = "monsoon:";
    seasonal.Prepare();
    EXPECT_EQ(seasonal.seasonVariants[0]->lightLevel, 0.f);
    EXPECT_EQ(seasonal.seasonVariants[3]->lightLevel, 1.f);
}

// The end events the containers queue, by identity.
std::vector<basic_event*>& queued()
{
    static std::vector<basic_event*> events;
    return events;
}

TEST_F(SceneryModel, ContainersTurnAndShiftTheirSubModels)
{
    queued().clear();
    model_hooks::installed().queue_event = [](basic_event& Event) { queued().push_back(&Event); };
    auto* const done = reinterpret_cast<basic_event*>(&queued());
    auto& model = read("gate none endmodel");
    // an empty name gives the first container and makes none
    EXPECT_EQ(model.ContainerFor(""), nullptr);
    EXPECT_EQ(model.ContainerFor("nothing"), nullptr);
    auto arm = model.ContainerFor("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(model.ContainerFor("arm"), arm);
    EXPECT_EQ(model.ContainerFor(""), arm);
    EXPECT_EQ(arm->subModel, model.model->FindSubModel("arm"));

    // a target beyond a full turn at a positive speed is never reached
    arm->StartRotation({0.0, 0.0, 720.0}, 90.0);
    run(model, 1.0, 10);
    EXPECT_EQ(arm->rotationSpeed, 90.0);
    EXPECT_LT(arm->rotation.z, 360.0);
    // at a negative speed it arrives after 8 s and stays
    arm->rotation = glm::dvec3(0.0);
    arm->StartRotation({0.0, 0.0, 720.0}, -90.0);
    run(model, 1.0, 7);
    EXPECT_EQ(arm->rotation.z, 630.0);
    EXPECT_EQ(arm->rotationSpeed, -90.0);
    run(model, 1.0);
    EXPECT_EQ(arm->rotation.z, 720.0);
    EXPECT_EQ(arm->rotationSpeed, 0.0);
    model.Prepare();
    EXPECT_EQ(arm->subModel->rotationAngles, glm::vec3(0.f, 0.f, 720.f));
    EXPECT_EQ(arm->subModel->owner, &model);

    // with an end event the container moves through the active list only, and queues the event on arrival: a shift
    // to where it stands arrives at the next update
    TAnimModel::UpdateActiveContainers();
    auto const before = TAnimModel::ActiveContainerCount();
    arm->SetEndEvent(done);
    arm->StartTranslation(arm->translation, 1.0);
    arm->StartTranslation(arm->translation, 1.0);
    EXPECT_EQ(TAnimModel::ActiveContainerCount(), before + 1);
    run(model, 0.1);
    EXPECT_TRUE(queued().empty());
    TAnimModel::UpdateActiveContainers();
    EXPECT_EQ(queued(), std::vector<basic_event*>{done});
    EXPECT_EQ(arm->translationSpeed, 0.0);
    EXPECT_EQ(arm->flags & TAnimContainer::flag_translation, 0u);

    arm->StartTranslation({0.0, 0.0, 1.0}, 2.0);
    TAnimModel::UpdateActiveContainers();
    EXPECT_NEAR(arm->translation.z, 0.2, 1e-9);
    for (int step = 0; step < 5; ++step)
    {
        TAnimModel::UpdateActiveContainers();
    }
    EXPECT_EQ(arm->translation, glm::dvec3(0.0, 0.0, 1.0));
    EXPECT_EQ(queued().size(), 2u);
    model.Prepare();
    EXPECT_EQ(arm->subModel->translation, glm::vec3(0.f, 0.f, 1.f));

    // a model that goes takes its containers along; the active list drops them at its next update
    arm->StartRotation({0.0, 0.0, 90.0}, 10.0);
    auto const registered = TAnimModel::ActiveContainerCount();
    std::weak_ptr<TAnimContainer> const left = arm;
    arm.reset();
    simulation::Instances.clear();
    EXPECT_TRUE(left.expired());
    EXPECT_EQ(TAnimModel::ActiveContainerCount(), registered);
    TAnimModel::UpdateActiveContainers();
    EXPECT_EQ(TAnimModel::ActiveContainerCount(), registered - 1);
}

TEST_F(SceneryModel, RenderFlagsFoldTheSkinIntoTheModelsFlags)
{
    auto& model = read("gate none endmodel");
    model.model->flags = 0x8001;
    EXPECT_EQ(model.RenderFlags(), 0x8001u);
    // with skin 1 set, the model's opaque bits move to the translucent pass when the skin is translucent
    model.SetSkinSlot(0, 5);
    EXPECT_EQ(model.skinSet.SkinMaterials[0], 5);
    model.skinSet.SkinFlags = 0;
    EXPECT_EQ(model.RenderFlags(), 0x8011u);
    model.skinSet.SkinFlags = 1;
    EXPECT_EQ(model.RenderFlags(), 0x8021u);
    model.SetSkinSlot(9, 7);
    EXPECT_EQ(model.skinSet.SkinMaterials[3], 7);
}

} // namespace
