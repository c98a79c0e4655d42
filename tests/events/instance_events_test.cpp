/*
 * Reads events on scenery models from one scenery text, runs them, and checks the state left on
 * the model instances, tracks and wires. The fixture registers small model files first, since the
 * node lines built by its helper refer to them by file name. A test then reads its text, runs
 * events directly or through simulated steps, and looks at containers, light states, skin
 * materials or visibility flags. Several tests also export an event again to pin down its written
 * form. Instances, tracks, wires and events live in shared simulation tables, which is why the
 * fixture empties the wires itself.
 */
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "events/instance_events.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "tests/events/event_fixture.h"
#include "tests/support/instance_kind.h"
#include "tests/support/scenery_models.h"
#include "tests/track/traction_kind.h"
#include "tests/track/track_fixture.h"

namespace
{

// Events on scenery models read with their models, tracks and cells from one scenery text.
class InstanceEvents : public EventTest
{
protected:
    InstanceEvents()
    {
        // Each line names a submodel and its parent. The gate has an "arm" but no "wing", and the
        // wing model the reverse, so one event can name a submodel that only one of its models
        // holds.
        models.model("gate", "base\narm base\n");
        models.model("wing", "base\nwing base\n");
        models.model("lights3", "Light_On00\nLight_On01\nLight_On02\n");
    }

    static std::string model(std::string const& Name, std::string const& File, std::string const& Part = "")
    {
        // Part goes between the texture name and "endmodel", which lets a test append an optional
        // section such as "lights 0 1 1".
        return "node -1 0 " + Name + " model 0 0 0 0 " + File + " none " + Part + " endmodel\n";
    }
    static TAnimModel& instance(std::string const& Name)
    {
        auto* found = simulation::Instances.find(Name);
        if (found == nullptr)
        {
            // Throwing stops the test with the missing name, where returning a reference through
            // the null pointer would be undefined.
            throw std::runtime_error("no model named " + Name);
        }
        return *found;
    }
    static std::string exported_part(std::string const& Name)
    {
        std::ostringstream text;
        find(Name)->export_text(text);
        return text.str();
    }
    // Simulation steps of the seconds: the clock moves on, the containers with end events move, the due events run.
    static void steps(double Seconds, int Count)
    {
        // The override fixes the length of a step, so the angles reached don't depend on how fast
        // the test runs.
        timer_set_delta_override(Seconds);
        for (int step = 0; step < Count; ++step)
        {
            // The clock goes first, so that the containers move by this step's time, and the
            // events come last. Swapping these would shift the step in which an arrival or a
            // launch shows up.
            timer_update(false);
            TAnimModel::UpdateActiveContainers();
            simulation::Events.update();
        }
        // A negative value ends the override; otherwise the fixed step would leak into later code
        // that uses the timer.
        timer_set_delta_override(-1.0);
    }

    scenery_models models;

private:
    // the wire pieces go with the test
    struct wires_emptied
    {
        // A member's destructor runs even when a test leaves early through a failed ASSERT or an
        // exception, so no wire stays in the shared table for the next test.
        ~wires_emptied() { simulation::Traction.clear(); }
    } m_wires;
};

TEST_F(InstanceEvents, ARotationTurnsTheSubModelOfEveryModelAndQueuesItsDoneEvent)
{
    // The done event is tied to its container by name alone: model, dot, submodel, ":done". Only
    // gate1 has such an event, which makes the two models take different paths below.
    read(model("gate1", "gate") + model("gate2", "gate") +
         "event open animation 0 gate1|gate2 rotate arm 0 90 0 45 endevent\n"
         "event gate1.arm:done probe 0 none endevent\n");
    auto const& event = dynamic_cast<animation_event const&>(*find("open"));
    ASSERT_FALSE(event.ignored());
    ASSERT_EQ(event.containers().size(), 2u);
    auto first = instance("gate1").ContainerFor("arm");
    auto second = instance("gate2").ContainerFor("arm");
    EXPECT_EQ(first->endEvent, find("gate1.arm:done"));
    EXPECT_EQ(second->endEvent, nullptr);
    EXPECT_NE(first->subModel->flags & submodel_flag::animated, 0u);
    EXPECT_EQ(exported_part("open"), "event open animation 0 gate1|gate2 rotate arm 0 90 0 45 endevent\n");

    EXPECT_EQ(run("open"), std::vector<std::string>{"Type: Animation"});
    // the first model moves through the active list, the second (no end event) when it is drawn
    steps(0.5, 3);
    // Three steps of 0.5 s at 45 degrees per second: 1.5 * 45 = 67.5, still short of the target of
    // 90.
    EXPECT_DOUBLE_EQ(first->rotation.y, 67.5);
    EXPECT_TRUE(launches().empty());
    steps(0.5, 1);
    // The fourth step adds the last 22.5 degrees and lands on the target.
    EXPECT_EQ(first->rotation, glm::dvec3(0.0, 90.0, 0.0));
    // the arrival queued the event, which runs in the next step
    EXPECT_EQ(find("gate1.arm:done")->queued(), 1);
    steps(0.5, 1);
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"gate1.arm:done", nullptr}}));
    // Four steps have passed without moving this container, as nothing has animated its model yet.
    EXPECT_EQ(second->rotation, glm::dvec3(0.0));
    timer_set_delta_override(0.5);
    timer_update(false);
    // Animating the model by hand stands in for drawing it. The container then moves by the
    // current step only, 0.5 s * 45 = 22.5 degrees, with no catching up on the earlier steps.
    instance("gate2").Animate(1);
    timer_set_delta_override(-1.0);
    EXPECT_EQ(second->rotation.y, 45.0 * 0.5);

    // models that go are forgotten by the event at its next run
    std::weak_ptr<TAnimContainer> const gone = first;
    // The test's own shared references have to go before the instances are cleared, or the
    // containers would stay alive and the expiry check below would fail.
    first.reset();
    second.reset();
    simulation::Instances.clear();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(run("open"), std::vector<std::string>{"Type: Animation"});
    EXPECT_TRUE(event.containers().empty());
}

TEST_F(InstanceEvents, AMissingSubModelIgnoresTheEventWhateverTheOtherModelsHold)
{
    // The log is captured before reading, because the messages are written while the events are
    // set up.
    log_lines log;
    read(model("plain", "gate") + model("winged", "wing") + "event flap animation 0 plain|winged rotate wing 0 0 10 5 endevent\n"
                                                          "event spin animation 0 plain spin arm 1 2 3 4 endevent\n");
    EXPECT_TRUE(find("flap")->ignored());
    EXPECT_EQ(log.count_starting_with("Bad event: \"flap\""), 1u);
    EXPECT_EQ(log.count_starting_with(
                  "Bad event: \"flap\" (type: animation) can't find submodel wing in model instance \"plain\""),
              1u);
    // an unknown form reads nothing of its own, does nothing and is written as "none"
    auto const& spin = dynamic_cast<animation_event const&>(*find("spin"));
    EXPECT_EQ(spin.mode(), animation_event::mode_none);
    EXPECT_EQ(exported_part("spin"), "event spin animation 0 plain none  0 0 0 0 endevent\n");
    run("spin");
    EXPECT_EQ(instance("plain").ContainerFor("arm")->rotationSpeed, 0.0);
}

TEST_F(InstanceEvents, LightsSetTheGivenSlotsAndLeaveTheOthers)
{
    log_lines log;
    // The model starts with lights 0 1 1. The -1 in the second place leaves that slot at 1, while
    // the first goes from 0 to 1 and the third from 1 to 0.
    read(model("signal", "lights3", "lights 0 1 1") + "event aspect lights 0 signal 1 -1 0 endevent\n"
                                                       "event many lights 0 signal 1 1 1 1 1 1 1 1 1 1 endevent\n");
    EXPECT_EQ(exported_part("aspect"), "event aspect lights 0 signal 1 -1 0 endevent\n");
    EXPECT_TRUE(run("aspect").empty());
    auto const& signal = instance("signal");
    EXPECT_EQ(signal.lightStates[0], 1.f);
    EXPECT_EQ(signal.lightStates[1], 1.f);
    EXPECT_EQ(signal.lightStates[2], 0.f);
    // Ten values are given for eight slots, and each of the two left over logs its own line.
    EXPECT_EQ(log.count_starting_with("Bad event: \"many\" (type: lights) with more than 8 parameters"), 2u);
}

TEST_F(InstanceEvents, TexturesGoIntoTheirSlotWithTheNameBuiltFromTheCell)
{
    log_lines log;
    read(model("board", "gate") + "node -1 0 cell memcell 0 0 0 sign_ 2.6 0 none endmemcell\n"
                                  "event zero texture 0 board 0 plain none endevent\n"
                                  "event minus texture 0 board -3 plain none endevent\n"
                                  "event seven texture 0 board 7 plain none endevent\n"
                                  "event named texture 0 board 2 (p1)(p2) cell endevent\n"
                                  "event lost texture 0 board 2 (p1)(p2) nocell endevent\n");
    struct slot_case
    {
        char const* event;
        int slot;
    };
    // The slot read from the text is brought into 1 to 4: 0 becomes 1, -3 loses its sign and
    // becomes 3, and 7 is cut to 4.
    for (auto const& [event, slot] : {slot_case{"zero", 1}, slot_case{"minus", 3}, slot_case{"seven", 4}})
    {
        SCOPED_TRACE(event);
        EXPECT_EQ(dynamic_cast<texture_event const&>(*find(event)).slot(), slot);
        EXPECT_TRUE(run(event).empty());
        // Slots count from 1, the material array from 0.
        auto const material = instance("board").skinSet.SkinMaterials[static_cast<std::size_t>(slot - 1)];
        ASSERT_GT(material, 0);
        EXPECT_EQ(current_renderer->material(material).name(), "plain");
    }
    // the numbers are rounded into the name
    EXPECT_EQ(dynamic_cast<texture_event const&>(*find("named")).material_name(), "sign_3");
    run("named");
    EXPECT_EQ(current_renderer->material(instance("board").skinSet.SkinMaterials[1]).name(), "sign_3");
    // without its cell the event keeps the name as written
    EXPECT_FALSE(find("lost")->ignored());
    EXPECT_EQ(log.count_starting_with("Bad event: \"lost\" (type: texture) can't find memory cell \"nocell\""), 1u);
    EXPECT_EQ(dynamic_cast<texture_event const&>(*find("lost")).material_name(), "(p1)(p2)");
    EXPECT_EQ(exported_part("named"), "event named texture 0 board 2 (p1)(p2) cell endevent\n");
}

TEST_F(InstanceEvents, VisibilityLooksForModelsFirstThenTracksThenWires)
{
    log_lines log;
    // Names are shared on purpose: "both" is a model and a track, "rails" a track and a wire, and
    // "wire" only a wire. Each name thus shows which kind wins the lookup.
    read(model("both", "gate") + straight("both", rail_head) + straight("rails", rail_head) +
         "node -1 0 rails traction none 3000 1000 0.1 cu 1 0 0 5 0 0 5 50 0 6.5 0 0 6.5 50 1.2 10 2 0 vis "
         "endtraction\n"
         "node -1 0 wire traction none 3000 1000 0.1 cu 1 0 0 5 0 0 5 50 0 6.5 0 0 6.5 50 1.2 10 2 0 vis endtraction\n"
         "event hide visible 0 both|rails|wire no endevent\n"
         "event show visible 0 both|rails|wire yes endevent\n"
         "event lost visible 0 rails|nothing 0 endevent\n");
    // The words "no" and "yes" are read as flags and written back as 0 and 1.
    EXPECT_EQ(exported_part("hide"), "event hide visible 0 both|rails|wire 0 endevent\n");
    EXPECT_EQ(exported_part("show"), "event show visible 0 both|rails|wire 1 endevent\n");
    auto& wire = *simulation::Traction.find("wire");
    run("hide");
    EXPECT_FALSE(instance("both").visible);
    // The search stops at the first kind that has the name, so the track behind the model "both"
    // keeps its visibility, as does the wire behind the track "rails".
    EXPECT_TRUE(track("both").visible);
    EXPECT_FALSE(track("rails").visible);
    EXPECT_TRUE(simulation::Traction.find("rails")->visible);
    EXPECT_FALSE(wire.visible);
    run("show");
    EXPECT_TRUE(instance("both").visible);
    EXPECT_TRUE(track("rails").visible);
    EXPECT_TRUE(wire.visible);
    // One name that can't be found is enough to ignore the whole event, although "rails" exists.
    EXPECT_TRUE(find("lost")->ignored());
    EXPECT_EQ(log.count_starting_with("Bad event: \"lost\" (type: visible) can't find item \"nothing\""), 1u);
}

TEST_F(InstanceEvents, TheTurntableFindsItsModelAndItsFirstContainer)
{
    read(model("table", "gate") + "event table:done probe 0 none endevent\n");
    auto& hooks = track_hooks::installed();
    ASSERT_NE(hooks.find_instance, nullptr);
    auto* table = hooks.find_instance("table");
    ASSERT_EQ(table, &instance("table"));
    // The model has no container until ContainerFor asks for one, and without a container there is
    // no pose to report.
    EXPECT_FALSE(hooks.model_pose(*table).has_value());
    auto const arm = table->ContainerFor("arm");
    arm->rotation.z = 30.0;
    arm->translation = glm::dvec3(1.0, 2.0, 3.0);
    table->angles.y = 15.f;
    // The pose joins two sources: the model's own turn about y, and the z rotation and translation
    // of its container. All of them are narrowed to float.
    auto const pose = hooks.model_pose(*table);
    ASSERT_TRUE(pose.has_value());
    EXPECT_EQ(pose->model_angle, 15.f);
    EXPECT_EQ(pose->container_angle, 30.f);
    EXPECT_EQ(pose->container_translation, glm::vec3(1.f, 2.f, 3.f));
    basic_event* const done = find("table:done");
    ASSERT_NE(done, nullptr);
    // The hook takes only the model, so the event ends up on its first container, here the arm's.
    hooks.set_end_event(*table, done);
    EXPECT_EQ(arm->endEvent, done);
}

} // namespace
