// The train's state as the screen scripts read it, and the cab's script-driven screens: their entries, binding,
// update times and refresh.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/script_screens.h"
#include "gfx/null_renderer.h"
#include "gfx/texture.h"
#include "model/model3d.h"
#include "tests/cab/recorded_screens.h"
#include "tests/cab/unit_fixture.h"
#include "tests/support/idle_texture.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"

namespace
{

// The entries of a name in one list of a dictionary.
template <typename Value>
std::vector<Value> all(dictionary_source::entries<Value> const& List, std::string const& Name)
{
    // The lists are plain pairs, not maps, so a name may stand in them twice. Collecting every
    // match in list order lets a test see duplicates that a lookup by key would hide.
    std::vector<Value> found;
    for (auto const& [name, value] : List)
    {
        if (name == Name)
        {
            found.push_back(value);
        }
    }
    return found;
}

// The single entry of a name, or nothing when it is absent. Because the result is an optional,
// comparing it with a plain value also proves that the key was written: a missing "car_name2" does
// not equal "".
template <typename Value>
std::optional<Value> one(dictionary_source::entries<Value> const& List, std::string const& Name)
{
    auto const found = all(List, Name);
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and this function
    // must return one. A duplicate fails the test, and the first entry is still handed back.
    EXPECT_LE(found.size(), 1u) << Name;
    return found.empty() ? std::nullopt : std::optional<Value>(found.front());
}

// A texture that counts how often it was made on the graphics card.
struct counted_texture final : idle_texture
{
    // Counts each call, repeated ones on the same object included, and reports success.
    bool create(bool) override
    {
        ++created;
        return true;
    }
    int width() const override { return 1; }
    int height() const override { return 1; }
    std::string_view name() const override { return "screen"; }

    int created{0};
};

// The null renderer with one texture for every handle.
class texture_renderer final : public null_renderer
{
public:
    // The handle is 1 for any name. It must not be 0, the id that the cab's log reports as
    // invalid.
    texture_handle fetch_texture(std::string const&, bool, int) override { return 1; }
    ITexture& texture(texture_handle) override { return screen; }

    counted_texture screen;
};

// Puts a renderer of its own in the global place for the length of a test and gives the cabs a
// small model to bind screens to. The global renderer, the update time setting and the recorded
// requests are shared with other tests, so the destructor puts them back.
class CabScreens : public unit_test
{
protected:
    // The old renderer is moved out before the body installs the new one; assigning over it first
    // would destroy it.
    CabScreens() : m_previous(std::move(current_renderer)), m_updatetime(Global.python_updatetime)
    {
        auto made = std::make_unique<texture_renderer>();
        // The global owns the renderer. This pointer is for looking at its texture and holds until
        // the destructor replaces the renderer.
        renderer = made.get();
        current_renderer = std::move(made);
        recorded_screen_requests().clear();
        // The first node becomes the root, which the next two calls name as parent. "screen" gets
        // a material and "blank" does not, so a screen aimed at "blank" finds no texture.
        add_model_node(model, nullptr, "cab");
        auto& screen = add_model_node(model, model.root, "screen");
        screen.material = renderer->fetch_material("screen");
        add_model_node(model, model.root, "blank");
    }
    ~CabScreens() override
    {
        // The trains go first: their screens' render targets point to the texture inside this
        // renderer, which the next line destroys.
        simulation::Trains.clear();
        current_renderer = std::move(m_previous);
        Global.python_updatetime = m_updatetime;
        recorded_screen_requests().clear();
    }

    // The driver's car of a train with the cab definition's extra text, the car's main model serving as cab model.
    TDriverCab& cab_with(std::string const& Extra, int Cars = 1, std::string const& Prefix = "c")
    {
        // Makes the parent folders too and accepts an existing folder, so a test may call this
        // function twice.
        std::filesystem::create_directories("dynamic/emu");
        // The extra text stands before the mainctrl entry. A test can therefore tell from that
        // control whether reading went on after a screen entry that was refused.
        write_file("dynamic/emu/emu.mmd", "cab1definition: 0 0 0 1 1 1\ncab1model: none\n" + Extra +
                                              "\nmainctrl: mainctrl rot 1 0 0\n");
        // The cars are named by prefix and index from 0, as in "c0" to "c23". A second train in
        // the same test takes another prefix to keep its names apart.
        auto const cars = train(Cars, coupling_coupler | coupling_control | coupling_permanent, Prefix);
        // Model and folder are set before the cab is added, because the screens are already bound
        // when this function returns. The folder becomes the prefix of renderer names: "panel"
        // turns into "dynamic/emu/panel".
        cars[0]->MainModel = &model;
        cars[0]->AssetFolder = "dynamic/emu/";
        auto& cab = add_cab(*cars[0]);
        // Screens are refreshed for the player train's cab alone, so without this line no request
        // would be recorded.
        simulation::PlayerTrain = &cab;
        return cab;
    }

    // The state built on the given dictionary, whose own entries stay in it. The cab makes one
    // short step first, so values a test has just set on the physics or the gauges go through an
    // update before they are read.
    std::shared_ptr<dictionary_source> state(TDriverCab& Cab, dictionary_source const& Base = {})
    {
        Cab.Update(0.01);
        auto values = Cab.BuildStateDictionary(Base);
        EXPECT_NE(values, nullptr);
        return values;
    }

    texture_renderer* renderer{nullptr};
    TModel3d model;

private:
    std::unique_ptr<gfx_renderer> m_previous;
    int m_updatetime;
};

// The dictionary has a fixed shape: 20 car slots and 8 records whatever the train's length. Unused
// slots hold empty or zero values instead of being left out, so a screen script can read any of
// them.
TEST_F(CabScreens, ASingleCarFillsTheFirstSlotAndEverySlotIsWritten)
{
    auto& cab = cab_with("");
    auto const values = state(cab);
    EXPECT_EQ(one(values->integers, "car_no"), 1);
    EXPECT_EQ(one(values->strings, "car_name1"), "c0");
    EXPECT_EQ(one(values->strings, "code_1"), "1u");
    EXPECT_EQ(one(values->integers, "power_no"), 1);
    EXPECT_EQ(one(values->integers, "unit_no"), 1);
    for (int slot = 2; slot <= 20; ++slot)
    {
        auto const n = std::to_string(slot);
        EXPECT_EQ(one(values->strings, "car_name" + n), "");
        EXPECT_EQ(one(values->strings, "code_" + n), "");
        EXPECT_EQ(one(values->bools, "doors_" + n), false);
        EXPECT_EQ(one(values->integers, "doors_no_" + n), 0);
        EXPECT_EQ(one(values->floats, "eimp_pn" + n + "_bc"), 0.0);
        EXPECT_EQ(one(values->bools, "brakes_" + n + "_spring_active"), false);
    }
    for (int record = 1; record <= 8; ++record)
    {
        auto const n = std::to_string(record);
        // Presence is enough here; the records' values depend on the vehicle.
        EXPECT_TRUE(one(values->floats, "eimp_c" + n + "_uhv").has_value());
        EXPECT_TRUE(one(values->floats, "diesel_param_" + n + "_retarder_fill").has_value());
        EXPECT_TRUE(one(values->bools, "eimp_u" + n + "_comp_w").has_value());
    }
    // One past each limit: slot 21 and record 9 must not exist.
    EXPECT_FALSE(one(values->strings, "car_name21").has_value());
    EXPECT_FALSE(one(values->floats, "eimp_c9_fr").has_value());
    EXPECT_EQ(one(values->strings, "name"), "c0");
    EXPECT_EQ(one(values->integers, "cab"), 1);
}

// With 24 cars the counts are cut to what is written, 20 and 8, so a script looping up to them
// stays within the keys. Slots count from 1 and car names from 0, which makes slot 20 the car
// "c19".
TEST_F(CabScreens, LongTrainsGiveTwentySlotsAndEightRecords)
{
    auto& cab = cab_with("", 24);
    auto const values = state(cab);
    EXPECT_EQ(one(values->integers, "car_no"), 20);
    EXPECT_EQ(one(values->integers, "power_no"), 8);
    EXPECT_EQ(one(values->strings, "car_name20"), "c19");
    EXPECT_FALSE(one(values->strings, "car_name21").has_value());
    EXPECT_FALSE(one(values->bools, "eimp_c9_ms").has_value());
    // the inverter records count their own vehicles, eight at the most
    EXPECT_TRUE(one(values->integers, "eimp_c8_invno").has_value());
    EXPECT_FALSE(one(values->integers, "eimp_c9_invno").has_value());
}

TEST_F(CabScreens, KeysOfTheStateFollowTheirSources)
{
    auto& cab = cab_with("");
    auto& physics = *cab.Occupied;
    // a parameter named like a state key: once as the screen's text, once as the state's number
    physics.Speed = -40.0;
    // Negative inputs show that the state gives magnitudes: a speed of -40 is read as 40 and a
    // current of -300 as 300.
    physics.MotorCurrent = -300.0;
    physics.PantPress = -1.0;
    // The text goes to the list of strings and the state's number to the list of floats. The lists
    // are separate, so neither entry replaces the other.
    auto values = state(cab, dictionary_source("velocity=fast"));
    EXPECT_EQ(all(values->strings, "velocity"), std::vector<std::string>{"fast"});
    EXPECT_EQ(all(values->floats, "velocity"), std::vector<double>{40.0});
    for (char const* key : {"velocity", "voltage", "im", "pantpress", "tractionforce", "traction_voltage"})
    {
        EXPECT_GE(*one(values->floats, key), 0.0) << key;
    }
    EXPECT_EQ(one(values->floats, "im"), 300.0);

    // "universal3" is the lamp power, whatever the control shows
    cab.Gauges[cab::gauge("universal3:")].PutValue(1.f);
    // Both gauges are at 1 while battery and converter are off. "universal4" follows its gauge and
    // "universal3" does not.
    cab.Gauges[cab::gauge("universal4:")].PutValue(1.f);
    physics.BatterySwitch = false;
    physics.ConverterFlag = false;
    values = state(cab);
    EXPECT_EQ(one(values->bools, "universal3"), false);
    EXPECT_EQ(one(values->bools, "universal4"), true);
    physics.BatterySwitch = true;
    // The gauge goes to 0 as the battery comes on, so the true expected below can come from the
    // power alone.
    cab.Gauges[cab::gauge("universal3:")].PutValue(0.f);
    values = state(cab);
    EXPECT_EQ(one(values->bools, "universal3"), true);

    // the seconds are whole
    auto& time = scenario_clock_instance();
    // 12 s and 999 ms must give 12; rounding would give 13.
    time.second = 12;
    time.millisecond = 999;
    values = state(cab);
    EXPECT_EQ(one(values->integers, "seconds"), 12);

    physics.MainCtrlPos = 1;
    values = state(cab);
    EXPECT_EQ(one(values->integers, "mainctrl_pos"), 1);
}

TEST_F(CabScreens, InvertersAreWrittenOnlyForCarsThatHaveThem)
{
    auto& cab = cab_with("", 2);
    auto values = state(cab);
    auto const inverters = cab.Occupied->Inverters.size();
    // The check of "eimp_c1_inv2_allow" needs a second inverter, so a unit with one would make
    // this test meaningless.
    ASSERT_GT(inverters, 1u);
    EXPECT_EQ(one(values->integers, "eimp_c1_invno"), static_cast<int>(inverters));
    EXPECT_EQ(one(values->integers, "eimp_c2_invno"), static_cast<int>(inverters));
    EXPECT_TRUE(one(values->bools, "eimp_c1_inv2_allow").has_value());

    for (auto const& vehicle : vehicles)
    {
        // The count and the list are emptied together to keep the two in agreement.
        vehicle->Physics->InvNo = 0;
        vehicle->Physics->Inverters.clear();
    }
    values = state(cab);
    // Searches all integer names by a part of the name, which covers any record number.
    for (auto const& [name, value] : values->integers)
    {
        EXPECT_EQ(name.find("_invno"), std::string::npos) << name;
    }
}

TEST_F(CabScreens, WithoutADriverTheRadioChannelIsTheFirstAndThereIsNoTimetable)
{
    auto& cab = cab_with("");
    // What comes from the driver now needs a fallback: the channel is 1, not 0, and the desired
    // speed is 0.
    cab.Vehicle->OwnDriver.reset();
    auto const values = state(cab);
    EXPECT_EQ(one(values->integers, "radio_channel"), 1);
    EXPECT_EQ(one(values->floats, "velocity_desired"), 0.0);
    EXPECT_EQ(one(values->bools, "train_atpassengerstop"), false);
    EXPECT_EQ(one(values->integers, "lights_train_front"), cab.Occupied->EndLights[0]);

    // A cab without a vehicle gives a null pointer, not an empty dictionary. It is asked directly
    // because state() would step it and expect a result.
    TDriverCab unbound;
    EXPECT_EQ(unbound.BuildStateDictionary({}), nullptr);
}

// Entries are in milliseconds, results in seconds. The 50 of a is raised to the setting's 200, and
// b's -500 gives 0.5 s. The -1 of c is kept as a special value, d has no time and takes the cab's
// 300, and e keeps its own 450.
TEST_F(CabScreens, UpdateTimesFromTheEntryTheSettingAndTheCab)
{
    Global.python_updatetime = 200;
    auto& cab = cab_with("pyscreenupdatetime: 300\n"
                         "pyscreen: { a target: none updatetime: 50 }\n"
                         "pyscreen: { b target: none updatetime: -500 }\n"
                         "pyscreen: { c target: none updatetime: -1 }\n"
                         "pyscreen: { d target: none }\n"
                         "pyscreen: { e target: none updatetime: 450 }\n");
    auto const& screens = cab.Screens();
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_DOUBLE_EQ(screens[0].update_time, 0.2);
    EXPECT_DOUBLE_EQ(screens[1].update_time, 0.5);
    EXPECT_DOUBLE_EQ(screens[2].update_time, -1.0);
    EXPECT_DOUBLE_EQ(screens[3].update_time, 0.3);
    EXPECT_DOUBLE_EQ(screens[4].update_time, 0.45);

    // -1: one render, then the screen stands
    auto const renders_of = [](std::string const& Renderer)
    {
        auto const& requests = recorded_screen_requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&](python_render_request const& Request) { return Request.renderer == Renderer; });
    };
    // 33 frames of 0.03 s make 0.99 s. The timer of a passes 0.2 s at about every seventh frame,
    // so 4 times; b passes 0.5 s at frame 17 and would not do so again before frame 34.
    for (int frame = 0; frame < 33; ++frame)
    {
        cab.Update(0.03);
    }
    EXPECT_EQ(renders_of("dynamic/emu/c"), 1);
    EXPECT_EQ(renders_of("dynamic/emu/a"), 4) << "each time the timer passes 0.2 s, in about 1 s";
    EXPECT_EQ(renders_of("dynamic/emu/b"), 1);
}

TEST_F(CabScreens, TheShortFormAndTheBlockFormBindTheirScreens)
{
    log_lines log;
    // The short form names the submodel first and the renderer second; the block form starts with
    // the renderer. Of the five entries two are bound: the clock's target has no texture,
    // "missing" is no submodel, and the last renderer path leads out of the folder.
    auto& cab = cab_with("pyscreen: screen panel\n"
                         "pyscreen: { Shared/Clock target: blank parameters: Mode=Night&b=Two }\n"
                         "pyscreen: { other target: screen parameters: x=1 }\n"
                         "pyscreen: missing third\n"
                         "pyscreen: { ../../etc/outside target: none }\n");
    EXPECT_TRUE(cab.HasControl("mainctrl:")) << "the definition is read on";
    EXPECT_EQ(log.count_starting_with("Python Screen: submodel missing not found - Ignoring screen"), 1u);
    EXPECT_EQ(log.count_starting_with("Python Screen: invalid texture id 0 - Ignoring screen"), 1u);
    EXPECT_EQ(log.count_starting_with("Python Screen: renderer ../../etc/outside"), 1u);
    auto const& screens = cab.Screens();
    // Refused entries leave no gap, so "other", the third entry, is screen 1.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].renderer, "dynamic/emu/panel");
    EXPECT_EQ(screens[0].target, "screen");
    // No parameters means an empty list. A dictionary made from an empty text differs: it holds
    // one pair of empty key and value.
    EXPECT_TRUE(screens[0].parameters.strings.empty());
    EXPECT_EQ(screens[1].renderer, "dynamic/emu/other");
    // One texture serves both screens, so the count is one creation for each bound screen and none
    // for the refused ones.
    EXPECT_EQ(renderer->screen.created, 2);
    EXPECT_EQ(screens[0].render_target->owner, &renderer->screen);
    EXPECT_EQ(model.FindSubModel("screen")->control, screens[1].touches) << "the last screen on it picks";

    // Rewrites the definition file and builds a second train. With the target "none" the clock
    // needs no submodel or texture and is bound this time.
    auto& clock = cab_with("pyscreen: { Shared/Clock target: none parameters: Mode=Night&b=Two }\n", 1, "k");
    auto const& parameters = clock.Screens().at(0).parameters.strings;
    ASSERT_EQ(parameters.size(), 2u);
    // Here the value is in lower case too. The dictionary's own parser keeps "Two" as written, so
    // this comes from reading the definition.
    EXPECT_EQ(parameters[0], (std::pair<std::string, std::string>{"mode", "night"}));
    EXPECT_EQ(clock.Screens()[0].renderer, "shared/clock") << "a folder of its own: no prefix";
}

TEST_F(CabScreens, RefreshesQueueTheStateWithTheTouchesSinceTheLastOne)
{
    Global.python_updatetime = 200;
    auto& cab = cab_with("pyscreen: screen panel\npyscreen: { clock target: none }\n");
    ASSERT_EQ(cab.Screens().size(), 2u);
    // Stands for a touch on the first screen, put straight into the list that its submodel fills.
    cab.Screens()[0].touches->push_back({0.25f, 0.5f});
    cab.Occupied->MainCtrlPos = 1;
    // 21 frames of 0.01 s pass the 0.2 s once, which gives one request for each of the two
    // screens.
    for (int frame = 0; frame < 21; ++frame)
    {
        cab.Update(0.01);
    }
    // A reference to the live record, so the size checked at the end counts later requests as
    // well.
    auto const& requests = recorded_screen_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].renderer, "dynamic/emu/panel");
    EXPECT_EQ(requests[0].target, cab.Screens()[0].render_target);
    EXPECT_EQ(requests[1].renderer, "dynamic/emu/clock");
    EXPECT_NE(requests[0].input, requests[1].input) << "each screen its own copy";
    EXPECT_EQ(one(requests[0].input->integers, "mainctrl_pos"), 1);
    auto const touches = one(requests[0].input->vec2_lists, "touches");
    ASSERT_TRUE(touches.has_value());
    EXPECT_EQ(*touches, (std::vector<glm::vec2>{{0.25f, 0.5f}}));
    // Sending a request empties the list, so a touch is reported once.
    EXPECT_TRUE(cab.Screens()[0].touches->empty());
    // A screen without touches still gets the key, with an empty list; a missing key would not
    // equal it.
    EXPECT_EQ(one(requests[1].input->vec2_lists, "touches"), std::vector<glm::vec2>{});

    // a cab that is not the player train's refreshes nothing
    simulation::PlayerTrain = nullptr;
    // 0.3 s is longer than the update time, so a cab still refreshing would have queued again.
    for (int frame = 0; frame < 30; ++frame)
    {
        cab.Update(0.01);
    }
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(CabScreens, RequestTextsGiveTextsWithLowerCaseKeys)
{
    struct row
    {
        std::string text;
        dictionary_source::entries<std::string> expected;
    };
    // The first "=" splits, so "a=b=c" gives "b=c", and a text without one is both key and value.
    // Repeated keys are kept in order. "%41%2b" decodes to "A+", while the incomplete "%4" stays
    // as it is. An unknown "$" directive is dropped.
    for (auto const& [text, expected] : std::vector<row>{
             {"a=1&B=Two", {{"a", "1"}, {"b", "Two"}}},
             {"a=b=c", {{"a", "b=c"}}},
             {"x", {{"x", "x"}}},
             {"x=", {{"x", ""}}},
             {"=v", {{"", "v"}}},
             {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
             {"", {{"", ""}}},
             {"a=%41%2b&b=%4", {{"a", "A+"}, {"b", "%4"}}},
             {"$other=1&k=v", {{"k", "v"}}},
         })
    {
        EXPECT_EQ(dictionary_source(text).strings, expected) << text;
    }

    // the timetable directive goes to the screen renderers' export, with the vehicle's name as written
    struct guard
    {
        // The hook is shared by the whole process, and the destructor clears it on any way out of
        // the test.
        ~guard() { dictionary_hooks::installed().export_timetable = nullptr; }
    } restore;
    dictionary_hooks::installed().export_timetable = [](std::string const& Vehicle, dictionary_source& Output)
    { Output.insert_text("timetable_of", Vehicle); };
    // The hook's entry comes before "z", so directives are carried out in the order of the text.
    dictionary_source const timetable("$TimeTable=Train_A&z=1");
    EXPECT_EQ(timetable.strings, (dictionary_source::entries<std::string>{{"timetable_of", "Train_A"}, {"z", "1"}}));
}

} // namespace
