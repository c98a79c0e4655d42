// Cab definitions read from ".mmd" files in a scratch folder, with cab models that list their node names.

#include <atomic>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "application/command_queue.h"
#include "application/mouse_input.h"
#include "model/model_cache.h"
#include "model/model_hooks.h"
#include "tests/cab/name_model.h"
#include "tests/cab/train_fixture.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"

namespace
{

// Writes cab definition texts to ep.mmd, lets a TDriverCab read them for one end of a vehicle, and
// checks the controls, boxes, sounds and start values that result. model() supplies the files the
// cab model keys name: lists of node names that the registered .t3d reader turns into models.
// load() reads into the same cab object each time, so what one reading leaves behind is there for
// the next, and several tests depend on that. The last tests go on from reading to mouse picks
// that post commands, and to the table of trains that keeps or drops cabs.
class CabDefinition : public train_test
{
protected:
    // CabOccupied is 1, the front end, before SetVehicle is called. A test that needs the rear
    // end's state sets it to -1 and calls SetVehicle again.
    CabDefinition() : vehicle(add_vehicle("ep07", 100.0))
    {
        // the model cache keeps what it read for the whole run: every test reads models of its own names
        static std::atomic<int> run{0};
        // The static counter runs on from one fixture to the next, so the third fixture built in a
        // run gets the prefix "m3_".
        prefix = "m" + std::to_string(++run) + "_";
        vehicle.Physics->CabOccupied = 1;
        cab.SetVehicle(&vehicle);
    }
    // A model file of the names, one per line; its name in the cab file.
    std::string model(std::string const& Names)
    {
        // Counts within the test: the third fixture's first model is m3_1.t3d and its second
        // m3_2.t3d, so two models of one test do not share a cache entry either.
        std::string const name = prefix + std::to_string(++models);
        write_file(name + ".t3d", Names);
        return name + ".t3d";
    }
    // OccupiedCab picks the block to read: 1 for the front cab, -1 for the rear cab, 0 for the
    // engine room. The file is overwritten by each call, but the cab is not reset here.
    bool load(std::string const& Text, int OccupiedCab = 1)
    {
        write_file("ep.mmd", Text);
        return cab.LoadCabDefinition(OccupiedCab, "ep.mmd");
    }
    // Reaches the cab's fixed gauges by the place of their key in gauge_keys, so the key is given
    // with its colon. Gauges such as "pipepress:" are kept per position instead, in
    // Positions[n].gauges.
    TCabGauge& gauge(std::string_view Key) { return cab.Gauges[cab::key_index(cab::gauge_keys, Key)]; }

    // Members are built in this order and destroyed in reverse, so the renderer and the .t3d
    // reader are in place before the cab exists and outlast it.
    null_renderer_scope renderer;
    reader_scope reader{".t3d", read_name_model};
    TDynamicObject& vehicle;
    TDriverCab cab;
    std::string prefix;
    int models{0};
};

// Reading starts at the header of the wanted cab, and the other cab's header does not end it. With
// -1 only the second block counts here, with 1 both do.
TEST_F(CabDefinition, BlocksRunOnUntilTheEngineRoomHeader)
{
    auto const cab_model = model("mainctrl\nscndctrl\n");
    std::string const text = "cab1definition: 0 0 0 1 1 1\n"
                             "cab1model: " + cab_model + "\n"
                             "mainctrl: mainctrl rot 1 0 0\n"
                             "cab2definition: 0 0 0 2 2 2\n"
                             "cab2model: " + cab_model + "\n"
                             "mainctrl: mainctrl rot 2 0 0\n"
                             "scndctrl: scndctrl rot 3 0 0\n";
    ASSERT_TRUE(load(text, -1));
    // The caller names the rear end -1, while the cab stores it as 2, which is also its index in
    // Positions.
    EXPECT_EQ(cab.Cab, 2);
    EXPECT_FLOAT_EQ(gauge("mainctrl:").AnimationValue(), 0.f);
    // The animation value is the value times the entry's scale: 1 * 2 = 2 shows that the line of
    // the second block was read, as the first block's would give 1.
    gauge("mainctrl:").PutValue(1.f);
    EXPECT_FLOAT_EQ(gauge("mainctrl:").AnimationValue(), 2.f);
    // The front cab's block was skipped, so position 1 still has the box a new cab starts with,
    // not the 0 0 0 1 1 1 of the file.
    EXPECT_EQ(cab.Positions[1].box, (std::array<double, 6>{0.0, 1.0, 1.0, 0.0, 1.0, -1.0}));
    EXPECT_EQ(cab.Positions[2].box, (std::array<double, 6>{0.0, 0.0, 0.0, 2.0, 2.0, 2.0}));

    // the front cab's block runs into the rear cab's: the later keys win, the model key resets what came before
    ASSERT_TRUE(load(text, 1));
    EXPECT_EQ(cab.Cab, 1);
    gauge("mainctrl:").PutValue(1.f);
    EXPECT_FLOAT_EQ(gauge("mainctrl:").AnimationValue(), 2.f);
    // This key stands in the second block only, so its presence proves that reading went past the
    // rear cab's header.
    EXPECT_TRUE(cab.HasControl("scndctrl:"));
    // The rear header passed on the way does not overwrite the front cab's box with its 2 2 2.
    EXPECT_EQ(cab.Positions[1].box, (std::array<double, 6>{0.0, 0.0, 0.0, 1.0, 1.0, 1.0}));

    // the engine room has no block here
    EXPECT_FALSE(load(text, 0));
    EXPECT_FALSE(load("", 1));
}

TEST_F(CabDefinition, BoxAnglesAndDriverPositions)
{
    // Reading a driver angle also writes the global view angles, which outlive the test. The guard
    // copies them when built and puts them back on leaving, also when an ASSERT returns early.
    struct guard
    {
        std::array<double, 2> angles{Global.cab_view_angles};
        ~guard() { Global.cab_view_angles = angles; }
    } restore;
    // The nine numbers after "cablight:" are passed over before the box begins, so 1 to 9 do not
    // show up in it and its first coordinate is -0.5.
    ASSERT_TRUE(load("cab1definition: cablight: 1 2 3 4 5 6 7 8 9 -0.5 1 0.8 0.5 2.5 1.6\n"
                     "driver1angle: 10 -20 driver1pos: 0.1 1.9 0.9 cab1model: none\n"));
    EXPECT_EQ(cab.Positions[1].box, (std::array<double, 6>{-0.5, 1.0, 0.8, 0.5, 2.5, 1.6}));
    double const radians = std::numbers::pi / 180.0;
    // The angles are turned into radians and swapped: the second number, -20, becomes x (about
    // -0.349) and the first, 10, becomes y (about 0.175).
    EXPECT_FLOAT_EQ(cab.ViewAngles.x, static_cast<float>(-20.0 * radians));
    EXPECT_FLOAT_EQ(cab.ViewAngles.y, static_cast<float>(10.0 * radians));
    EXPECT_DOUBLE_EQ(Global.cab_view_angles[0], -20.0 * radians);
    EXPECT_DOUBLE_EQ(Global.cab_view_angles[1], 10.0 * radians);
    EXPECT_EQ(cab.DriverPosition, glm::dvec3(0.1, 1.9, 0.9));
    // Without a sitting position the head is placed where the driver stands.
    EXPECT_EQ(cab.HeadPosition, cab.DriverPosition);

    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 driver1pos: 1 2 3 driver1sitpos: 4 5 6\n"));
    EXPECT_EQ(cab.DriverPosition, glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(cab.HeadPosition, glm::dvec3(4.0, 5.0, 6.0));
    // out of their order the driver lines are unknown words
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 driver1sitpos: 7 8 9 driver1pos: 4 4 4\n"));
    EXPECT_EQ(cab.HeadPosition, glm::dvec3(7.0, 8.0, 9.0));
    // The position line came after the sitting line and was ignored, so 1 2 3 is still the value
    // of the reading before, not 4 4 4.
    EXPECT_EQ(cab.DriverPosition, glm::dvec3(1.0, 2.0, 3.0));
}

TEST_F(CabDefinition, ABoxThatIsNoNumberStopsTheReading)
{
    log_lines log;
    EXPECT_FALSE(load("cab1definition: cablight: 1 2 3 4 5 6 7 8 9 front 1 0.8 0.5 2.5 1.6\n"));
    EXPECT_FALSE(cab.Loaded);
    // The word stands where the first box coordinate belongs, after the nine light numbers, and
    // the message quotes it.
    EXPECT_EQ(log.count_starting_with("Bad cab definition: head box coordinate \"front\" in file \""), 1u);
    // "nan" is refused too, although the standard library's conversions accept that word as a
    // floating-point value.
    EXPECT_FALSE(load("cab1definition: nan 1 0.8 0.5 2.5 1.6\n"));
    // A failed reading does not spoil the cab object: the next good file sets Loaded again.
    EXPECT_TRUE(load("cab1definition: 0 1 0.8 0.5 2.5 1.6\n"));
    EXPECT_TRUE(cab.Loaded);
}

TEST_F(CabDefinition, ModelNoneAndModelsOutsideTheDataTree)
{
    TModel3d main_model;
    add_model_node(main_model, nullptr, "body");
    vehicle.MainModel = &main_model;
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: none\n"));
    // For the front cab, "none" means that the vehicle's main model serves as the cab model.
    EXPECT_EQ(vehicle.CabModel, &main_model);
    ASSERT_TRUE(load("cab2definition: 0 0 0 1 1 1 cab2model: none\n", -1));
    // For the rear cab the same word leaves no cab model at all, even though the vehicle has a
    // main model.
    EXPECT_EQ(vehicle.CabModel, nullptr);

    auto const name = model("mainctrl\n");
    // A single backslash in front of the name does not make the path absolute: the file is still
    // found in the data tree.
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: \\" + name + "\n"));
    ASSERT_NE(vehicle.CabModel, nullptr);
    EXPECT_NE(vehicle.CabModel->FindSubModel("mainctrl"), nullptr);
    std::filesystem::create_directories("inner");
    // A name that climbs out with "../" leaves the vehicle without a cab model, yet the definition
    // itself counts as read.
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: ../" + name + "\n"));
    EXPECT_EQ(vehicle.CabModel, nullptr);
}

TEST_F(CabDefinition, ABlockWithoutAModelKeepsThePreviousControls)
{
    auto const name = model("mainctrl\nbattery\n");
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: " + name + " mainctrl: mainctrl rot 1 0 0\n"));
    ASSERT_NE(gauge("mainctrl:").SubModel(), nullptr);
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 battery_sw: battery rot 1 0 0\n"));
    // the model is gone with the reading, the controls read before stay
    EXPECT_NE(gauge("mainctrl:").SubModel(), nullptr);
    // The earlier model has a "battery" node, but this block names no model, so there is nothing
    // to look the node up in.
    EXPECT_EQ(gauge("battery_sw:").SubModel(), nullptr);
    // HasControl answers for the keys of the latest reading, not for gauges with a sub-model. Here
    // "mainctrl:" still has its sub-model and is not reported, while "battery_sw:" has none and
    // is.
    EXPECT_FALSE(cab.HasControl("mainctrl:"));
    EXPECT_TRUE(cab.HasControl("battery_sw:"));
}

TEST_F(CabDefinition, AnAppearanceFileThatALinkLeadsOutOfTheDataTreeIsNotReadOneInsideIs)
{
    temp_folder outside{"kq29-cab-outside-"};
    std::filesystem::create_directories("parts");
    // Both folders get the same text, so the two rounds differ only in where the link leads.
    for (auto const& folder : {outside.path(), std::filesystem::path("parts")})
    {
        write_file(folder / "ep.mmd", "internaldata: ctrl: a.wav\ncab1definition: 0 0 0 1 1 1 battery_sw: battery rot 1 0 0\n");
    }
    for (bool const out : {true, false})
    {
        SCOPED_TRACE(out ? "out" : "inside");
        // Creating a link fails if the name is taken. In the first round there is nothing to
        // remove, in the second this deletes the link and not the file it points to.
        std::filesystem::remove("ep.mmd");
        std::filesystem::create_symlink(out ? outside.path() / "ep.mmd" : std::filesystem::path("parts/ep.mmd"), "ep.mmd");
        log_lines log;
        // A new cab for each round, because a cab keeps state from earlier readings.
        TDriverCab player;
        // A refused definition file is logged but does not make the set-up of the cab fail.
        ASSERT_TRUE(player.InitForVehicle(&vehicle, true));
        EXPECT_EQ(log.count_starting_with("Bad vehicle: definition file \"ep.mmd\" lies outside the data tree"),
                  out ? 1u : 0u);
        EXPECT_EQ(player.HasControl("battery_sw:"), !out);
        // The control comes from the cab block and the sound from "internaldata:", so the two
        // checks together cover both parts of the file.
        EXPECT_EQ(player.Sound(cab_sound::ctrl) != nullptr, !out);
    }
}

TEST_F(CabDefinition, CabSoundsSitAtTheirControlsOrTheBoxCentre)
{
    auto const name = model("mainctrl\njointctrl\n");
    std::string const sounds = "internaldata: ctrl: a.wav switch: b.wav radiostop: c.wav\n";
    write_file("ep.mmd", sounds);
    // The sounds have to exist before they can be placed: this reads them, and the offsets are
    // checked after a load().
    cab.LoadCabSounds("ep.mmd");
    auto const box = std::string("cab1definition: 0 0 0 2 2 4 cab1model: ") + name + "\n";
    // the nodes of the test's models all stand at the origin: move them
    ASSERT_TRUE(load(sounds + box + "mainctrl: mainctrl rot 1 0 0\n"));
    // The box runs from 0 0 0 to 2 2 4. In x and z the centre lies halfway, at 1 and 2, while the
    // expected height is 2 rather than 1.
    glm::vec3 const centre{1.f, 2.f, 2.f};
    EXPECT_EQ(cab.Sound(cab_sound::switch_click)->offset(), centre);
    EXPECT_EQ(cab.Sound(5)->offset(), centre); // the radio stands at the centre without "i-radio:"

    // The change reaches the next load() because the model cache hands back the model it already
    // read under this name.
    vehicle.CabModel->FindSubModel("mainctrl")->SetTransform(glm::translate(glm::mat4(1.f), {0.5f, 1.f, 1.5f}));
    ASSERT_TRUE(load(sounds + box + "mainctrl: mainctrl rot 1 0 0\n"));
    EXPECT_EQ(cab.Sound(cab_sound::ctrl)->offset(), glm::vec3(0.5f, 1.f, 1.5f));

    // The two nodes now differ in the sign of x, so the offset tells which control the sound
    // follows: with both keys present it is "jointctrl:".
    vehicle.CabModel->FindSubModel("jointctrl")->SetTransform(glm::translate(glm::mat4(1.f), {-0.5f, 1.f, 1.5f}));
    ASSERT_TRUE(load(sounds + box + "mainctrl: mainctrl rot 1 0 0 jointctrl: jointctrl rot 1 0 0\n"));
    EXPECT_EQ(cab.Sound(cab_sound::ctrl)->offset(), glm::vec3(-0.5f, 1.f, 1.5f));

    // The moved nodes are still in the model, but without a key for either control the sound goes
    // back to the centre.
    ASSERT_TRUE(load(sounds + box));
    EXPECT_EQ(cab.Sound(cab_sound::ctrl)->offset(), centre);
}

TEST_F(CabDefinition, LampKeys)
{
    // The definition says "doors", "lamp" and "instr"; the lit sub-model is the node with "_on"
    // added to that name.
    auto const name = model("doors_on\nlamp_on\ninstr_on\n");
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: " + name +
                     "\ni-doors: doors i-doors: doors i-battery: lamp i-edenabled: lamp i-edenabled lamp"
                     " i-instrumentlight_c: instr i-instrumentlight: instr\n"));
    auto& lamps = cab.Positions[1].lamps;
    // Two "i-doors:" and one "i-battery:" make three. A repeated key adds another lamp, while the
    // other keys set fixed members of the cab and do not count here.
    ASSERT_EQ(lamps.size(), 3u);
    // "i-doors:" takes no number: the next key follows at once, and both lamps follow screen flag 0
    cab.ScreenFlags[0] = true;
    for (auto& lamp : lamps)
    {
        lamp.Update(true);
    }
    EXPECT_TRUE(lamps.front().State);
    EXPECT_TRUE(std::next(lamps.begin())->State);
    EXPECT_FALSE(lamps.back().State); // the battery is off
    vehicle.Physics->BatterySwitch = true;
    // The lamp looks at the battery switch when it is updated, so no new reading is needed.
    lamps.back().Update(true);
    EXPECT_TRUE(lamps.back().State);
    // with a colon the last fixed key is an unknown word, without one it is the lamp
    EXPECT_NE(cab.Lamps[cab::lamp("i-edenabled")].SubModelOn, nullptr);
    EXPECT_EQ(cab.InstrumentLightMode, 0);
    EXPECT_NE(cab.InstrumentLightLamp.SubModelOn, nullptr);
}

TEST_F(CabDefinition, GaugeKeysAndTheirBindings)
{
    vehicle.Physics->PipePress = 5.0;
    vehicle.Physics->CabOccupied = -1;
    cab.SetVehicle(&vehicle);
    auto const name = model("pipe\nbrakes\nselect\neim\nheat\nclock\nClockShand\n");
    // Indices beyond the tables are pulled back, not refused: "25 7" is bound to
    // VehiclePressures[19][3] and "12 15" to InductionRows[8][9].
    ASSERT_TRUE(load("cab2definition: 0 0 0 1 1 1 cab2model: " + name +
                         "\nbrakes: 25 7 brakes rot 1 0 0 pipepress: pipe rot 0.5 0 0"
                         " pantselect_sw: select rot 1 0 0 eimscreen: 12 15 eim rot 1 0 0"
                         " heatingvoltage: heat rot 1 0 0 clock: digital\n",
                     -1));
    auto& extras = cab.Positions[2].gauges;
    // The gauges stand in the order of the file: brakes, pipe pressure, selector, induction
    // screen.
    ASSERT_EQ(extras.size(), 4u); // no heating voltage gauge without a generator
    cab.VehiclePressures[19][3] = 4.f;
    extras[0].UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(extras[0].GetDesiredValue(), 4.f);
    // the pressure gauges' factor: 0.05 of a turn per bar
    extras[1].UpdateFromBoundValue();
    // Taking the bound value sets only the desired one; the sub-model turns in Update. The angle
    // is 5 * 0.05 * 360 = 90 degrees, where 0.05 is the entry's 0.5 times 0.1.
    extras[1].Update(true);
    EXPECT_FLOAT_EQ(extras[1].SubModel()->rotationAngle, 5.f * 0.05f * 360.f);
    // the rear cab's selector follows the rear end
    vehicle.Physics->PantographPresetSelection = {1, 2};
    extras[2].UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(extras[2].GetDesiredValue(), 2.f);
    EXPECT_TRUE(cab.HasControl("pantselect_sw:"));
    cab.InductionRows[8][9] = 6.f;
    extras[3].UpdateFromBoundValue();
    EXPECT_FLOAT_EQ(extras[3].GetDesiredValue(), 6.f);
    // a clock of another kind than "analog" sets up no hands
    EXPECT_EQ(gauge("clock_seconds:").SubModel(), nullptr);

    // Whether "heatingvoltage:" makes a gauge is decided while reading, so the source has to be
    // set before load().
    vehicle.Physics->HeatingPowerSource.SourceType = 3;
    ASSERT_TRUE(load("cab2definition: 0 0 0 1 1 1 cab2model: " + name +
                         "\nheatingvoltage: heat rot 1 0 0 clock: analog\n",
                     -1));
    // One gauge, not five: the list is emptied before the position is read again.
    EXPECT_EQ(cab.Positions[2].gauges.size(), 1u);
    // The model has a "ClockShand" node, so the analog clock finds its seconds hand.
    EXPECT_NE(gauge("clock_seconds:").SubModel(), nullptr);
    EXPECT_EQ(gauge("clock_minutes").SubModel(), nullptr);
}

TEST_F(CabDefinition, PickedControlsPostTheirCommandsToThePlayerCab)
{
    // Mouse mode and window height are global and would carry over into later tests, so they are
    // put back on every way out.
    struct globals
    {
        bool mouse_mode{Global.cab_control_mouse_mode};
        int height{Global.height};
        ~globals()
        {
            Global.cab_control_mouse_mode = mouse_mode;
            Global.height = height;
        }
    } restore;
    Global.cab_control_mouse_mode = true;
    Global.height = 720;
    class still_cursor : public cursor_control
    {
    public:
        void set_cursor_pos(double, double) override {}
        void set_cursor_mode(int) override {}
    } cursor;

    vehicle.Physics->MCPN = 5;
    // The fixture's own cab is not used here: picks and commands go through PlayerTrain and the
    // cab's network id.
    auto& player = add_cab(vehicle);
    simulation::PlayerTrain = &player;
    auto const name = model("mainctrl\nshared\n");
    write_file("ep.mmd", "cab1definition: 0 0 0 1 1 1 cab1model: " + name +
                             "\nmainctrl: mainctrl rot 1 0 0 dirforward_bt: shared rot 1 0 0"
                             " dirbackward_bt: shared rot 1 0 0\n");
    ASSERT_TRUE(player.LoadCabDefinition(1, "ep.mmd"));
    auto* lever = vehicle.CabModel->FindSubModel("mainctrl");
    auto* shared = vehicle.CabModel->FindSubModel("shared");
    ASSERT_EQ(player_train()->control_name(lever), "mainctrl:");
    // Both direction keys name one node. A pick on it answers to the forward key, though the
    // backward key is a control of the cab as well.
    EXPECT_EQ(player_train()->control_name(shared), "dirforward_bt:");
    EXPECT_TRUE(player.HasControl("dirbackward_bt:"));

    auto& mailbox = command_mailbox_instance();
    // Throws away what is still pending, so that the command popped below comes from this drag.
    mailbox.take_pending();
    mouse_handler mouse{cursor};
    mouse.init();
    mouse.button(0, command_press);
    // The pick tells the handler which sub-model the press has hit; only then can the move count
    // as a drag of that lever.
    mouse.on_control_pick(lever, glm::vec2(0.f), 0, command_press);
    mouse.move(100.0, 0.0);
    // Posted commands wait as pending and cannot be popped yet. Taking them and pushing them back
    // as a batch makes them available by recipient.
    mailbox.push_batch(mailbox.take_pending());
    queued_command record;
    ASSERT_TRUE(mailbox.pop(make_recipient(command_recipient_kind::vehicle, player.NetworkId()), record));
    EXPECT_EQ(record.command, command_named("mastercontrollerset"));
    mouse.button(0, command_release);
    mailbox.push_batch(mailbox.take_pending());
    // The mailbox is shared by the whole program, so what the release posted is emptied before the
    // test ends.
    while (mailbox.pop(make_recipient(command_recipient_kind::vehicle, player.NetworkId()), record))
    {
    }
}

TEST_F(CabDefinition, StartPositionsFollowTheVehicle)
{
    auto const name = model("battery\nleft\nright\nleftl\nconverter\nupper\n");
    // The state is set before load(), because the gauges take their start positions from the
    // vehicle during the reading.
    auto& physics = *vehicle.Physics;
    physics.CabOccupied = -1;
    physics.Doors[0].Permit = true; // the rear cab's left side
    physics.Doors[0].IsClosed = false;
    // The second entry belongs to the rear end, the first to the front, which has no lights on.
    physics.EndLights = {0, 1 | 2 | 4};
    physics.Converter = "impulse";
    physics.ConverterSwitch = true;
    cab.SetVehicle(&vehicle);
    ASSERT_TRUE(load("cab2definition: 0 0 0 1 1 1 cab2model: " + name +
                         "\nbattery_sw: { battery rot 1 0 0 type: push } doorleftpermit_sw: left rot 1 0 0"
                         " doorrightpermit_sw: right rot 1 0 0 leftlight_sw: leftl rot 1 0 0"
                         " upperlight_sw: upper rot 1 0 0 converter_sw: converter rot 1 0 0\n",
                     -1));
    // A push switch rests halfway at 0.5. The plain switch read further down shows the battery's
    // state instead, 0 for off.
    EXPECT_FLOAT_EQ(gauge("battery_sw:").GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(gauge("doorleftpermit_sw:").GetValue(), 1.f);
    EXPECT_FLOAT_EQ(gauge("doorrightpermit_sw:").GetValue(), 0.f);
    // The door switches have no entry in the file and get a start value all the same: the left
    // door is not closed, so its switch stands at 1.
    EXPECT_FLOAT_EQ(gauge("door_left_sw:").GetValue(), 1.f);
    EXPECT_FLOAT_EQ(gauge("door_right_sw:").GetValue(), 0.f);
    EXPECT_FLOAT_EQ(gauge("upperlight_sw:").GetValue(), 1.f);
    // the left marker without its own switch shows on the left light's
    EXPECT_FLOAT_EQ(gauge("leftlight_sw:").GetValue(), -1.f);
    // an impulse switch keeps its place
    EXPECT_FLOAT_EQ(gauge("converter_sw:").GetValue(), 0.f);

    // from the front cab the sides and the end turn round
    physics.CabOccupied = 1;
    physics.Converter = "toggle";
    ASSERT_TRUE(load("cab1definition: 0 0 0 1 1 1 cab1model: " + name +
                     "\nbattery_sw: battery rot 1 0 0 doorleftpermit_sw: left rot 1 0 0\n"));
    EXPECT_FLOAT_EQ(gauge("battery_sw:").GetValue(), 0.f);
    EXPECT_FLOAT_EQ(gauge("doorleftpermit_sw:").GetValue(), 0.f);
    // Doors[0] was on the left from the rear cab and is on the right from the front, so the same
    // permit now shows here.
    EXPECT_FLOAT_EQ(gauge("doorrightpermit_sw:").GetValue(), 1.f);
    EXPECT_FLOAT_EQ(gauge("upperlight_sw:").GetValue(), 0.f);
    // ConverterSwitch has been true all along; only as a toggle does the switch show it.
    EXPECT_FLOAT_EQ(gauge("converter_sw:").GetValue(), 1.f);
}

TEST_F(CabDefinition, TrainTableUpdateKeepsOnlyWhatIsDriven)
{
    auto& other_vehicle = add_vehicle("other", 500.0);
    auto& third_vehicle = add_vehicle("third", 800.0);
    auto& player = add_cab(vehicle);
    auto& other = add_cab(other_vehicle);
    simulation::PlayerTrain = &player;
    (void)other;
    // without a network configuration only the player train keeps its cab
    simulation::Trains.update(0.01);
    EXPECT_EQ(simulation::Trains.find("other"), nullptr);
    EXPECT_EQ(simulation::Trains.find("ep07"), &player);

    // a handed-over cab goes after its update, and the player pointer is the new cab
    auto& third = add_cab(third_vehicle);
    // The third vehicle has a cab of its own, so the player pointer moves to that one at once,
    // while the old cab stays in the table until the next update.
    player.SwitchCab(&third_vehicle);
    ASSERT_EQ(simulation::PlayerTrain, &third);
    simulation::Trains.update(0.01);
    EXPECT_EQ(simulation::Trains.find("ep07"), nullptr);
    EXPECT_EQ(simulation::Trains.find("third"), &third);
    EXPECT_EQ(simulation::PlayerTrain, &third);

    // a cab that moved on into a vehicle without a cab stays under its new name
    auto& fourth_vehicle = add_vehicle("fourth", 820.0, false);
    third.SwitchCab(&fourth_vehicle);
    simulation::Trains.update(0.01);
    EXPECT_EQ(simulation::Trains.find("fourth"), &third);

    // Deleting the player's cab also clears PlayerTrain, so player_train() gives null and not a
    // pointer to a deleted cab.
    simulation::Trains.delete_train("fourth");
    EXPECT_EQ(simulation::PlayerTrain, nullptr);
    EXPECT_EQ(player_train(), nullptr);
}

} // namespace
