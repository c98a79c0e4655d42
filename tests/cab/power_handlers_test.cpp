// The supply, the traction circuit and the pantographs worked from the cab by commands: a unit of two cars with
// induction motors and series-motor locomotives read from the physics tests' definitions, their device steps run
// so that a raised pantograph rises, and the commands through the real mailbox.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cab/driver_hooks.h"
#include "tests/cab/command_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using ::testing::Contains;

// One node name a line, none indented, so the reader puts them all directly under the model's
// root. The control definitions, here and in the tests, name these nodes as their moving parts.
std::string const nodes = "battery\nbatteryon\nbatteryoff\nmainon\nmainsw\nconverter\nlist\nstlinoff\n"
                          "inverterdisable3\ninverterdisable5\npantfront\npantrear\npantselect\npantvalves\n"
                          "pantcompressor\npantcompressorvalve\nfuse\n";
// Each entry gives a control's key, the node it turns and the motion. The space at the very end is
// needed: some tests append further entries to this string, and without it the first would run
// into the last number.
std::string const controls = "battery_sw: battery rot 1 0 0 batteryon_sw: batteryon rot 1 0 0 "
                             "batteryoff_sw: batteryoff rot 1 0 0 converter_sw: converter rot 1 0 0 "
                             "inverterdisable3_bt: inverterdisable3 rot 1 0 0 "
                             "inverterdisable5_bt: inverterdisable5 rot 1 0 0 "
                             "pantfront_sw: pantfront rot 1 0 0 pantrear_sw: pantrear rot 1 0 0 ";

// Builds the two kinds of train the tests use and runs the devices without moving the vehicles.
// The cab's own timers are not advanced by run, so tests that need them set MainSwitchSequence or
// ButtonHoldTimer by hand.
class PowerCommands : public cab_commands_test
{
protected:
    static constexpr double dt = 0.01;

    // The player's unit of two cars, the front one driven from the cab of the controls.
    TDriverCab& unit(std::string const& Controls = controls)
    {
        // The cab is defined first, so that the definition is in place when drive puts the driver
        // into the front vehicle and its controls are read.
        define_cab(test_types::unit, Controls, nodes);
        auto& front = load("front", test_types::unit, 300.0);
        auto& rear = load("rear", test_types::unit, 275.0);
        couple(front, rear);
        return drive(front);
    }
    // Two series-motor locomotives coupled over control cables, the front one driven.
    TDriverCab& locomotives(std::string const& Controls)
    {
        define_cab(test_types::loco, Controls, nodes);
        auto& front = load("front", test_types::loco, 300.0);
        auto& rear = load("rear", test_types::loco, 284.0);
        // Only the coupler and the control cables are joined, which is what carries the driven
        // locomotive's commands to the second one.
        front.CoupleTo(&rear, coupling_coupler | coupling_control);
        return drive(front);
    }
    // The device steps of every vehicle for the seconds.
    void run(double Seconds)
    {
        // All vehicles take one step before any takes the next, so coupled vehicles stay level in
        // time. Summing 0.01 is not exact and may add a step, so a test should not rely on an
        // exact number of steps.
        for (double t = 0.0; t < Seconds; t += dt)
        {
            for (auto& vehicle : vehicles)
            {
                vehicle->Physics->UpdateDevices(dt);
            }
        }
    }
    // The index follows the order of loading: 0 is the driven front vehicle, 1 the one behind it.
    TVehicleParameters& physics(std::size_t Index) { return *vehicles[Index]->Physics; }
    // How many inverters of all the vehicles are switched off.
    int inverters_off() const
    {
        // Counts over every loaded vehicle, so a test also notices an inverter switched off in the
        // wrong car.
        int off = 0;
        for (auto const& vehicle : vehicles)
        {
            for (auto const& inverter : vehicle->Physics->Inverters)
            {
                off += inverter.SwitchedOn ? 0 : 1;
            }
        }
        return off;
    }
};

// Follows one command from the mailbox to the hardware: the battery spreads along the train, the
// valve sets the Raise request in both cars, and the pantograph itself is up only after the
// devices have run.
TEST_F(PowerCommands, TheBatteryAndThePantographRaiseTheUnitsPantographs)
{
    auto& cab = unit();
    auto& front = physics(0);
    auto& rear = physics(1);
    // Air is given by hand, as no compressor has run in this test.
    front.PantPress = rear.PantPress = 5.0; // air in the pantographs' tanks
    post("batteryenable", command_press); // recipient 0x10000
    post("batteryenable", command_release);
    step();
    EXPECT_TRUE(front.BatterySwitch);
    EXPECT_TRUE(rear.BatterySwitch) << "switched along the train";
    EXPECT_FLOAT_EQ(gauge(cab, "battery_sw:").GetDesiredValue(), 1.f);
    click("pantographraisefront");
    EXPECT_TRUE(front.Pantographs[0].Raise);
    EXPECT_TRUE(rear.Pantographs[0].Raise) << "the valve word reached the coupled car";
    // Raise is just the request. IsUp follows from the device steps, so it is checked after five
    // seconds of them, both here and after lowering.
    run(5.0);
    EXPECT_TRUE(front.Pantographs[0].IsUp);
    EXPECT_FALSE(front.Pantographs[1].IsUp);

    click("pantographlowerfront");
    EXPECT_FALSE(front.Pantographs[0].Raise);
    run(5.0);
    EXPECT_FALSE(front.Pantographs[0].IsUp);
}

// Closing takes two stages: holding the button makes the breaker ready, and the release closes it.
// MainSwitchSequence carries the state between the commands: 0 at rest, 2 ready, 1 after closing.
TEST_F(PowerCommands, TheLineBreakerClosesOnTheReleaseOnceItIsReady)
{
    auto& cab = locomotives("main_on_bt: mainon rot 1 0 0");
    auto& front = physics(0);
    auto& rear = physics(1);
    click("batteryenable");
    // the wire's voltage under both raised pantographs, for a while
    front.PantographVoltage = rear.PantographVoltage = 3000.0;
    run(1.0);
    // Both locomotives get the same conditions for closing, since the test expects the breaker to
    // close in the second one too.
    front.ActiveTime = rear.ActiveTime = 10.0;
    front.GroundRelay = rear.GroundRelay = true; // as a relay reset leaves them

    // a quick press and release before the breaker is ready closes nothing
    click("linebreakerclose");
    // A click is a press and a release with no hold between them, so the sequence is still 0 when
    // the release comes and the breaker stays open.
    EXPECT_FALSE(front.Mains);
    EXPECT_EQ(cab.MainSwitchSequence, 0);

    press("linebreakerclose");
    EXPECT_FLOAT_EQ(gauge(cab, "main_on_bt:").GetDesiredValue(), 1.f);
    // held past the hold time: the per-step update makes the breaker ready
    cab.MainSwitchSequence = 2;
    repeat("linebreakerclose");
    EXPECT_FALSE(front.Mains) << "never on the press";
    release("linebreakerclose");
    EXPECT_TRUE(front.Mains);
    EXPECT_TRUE(rear.Mains) << "the main switch word reached the coupled locomotive";
    EXPECT_EQ(cab.MainSwitchSequence, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "main_on_bt:").GetDesiredValue(), 0.f);

    click("linebreakeropen");
    // a single closing button does not open
    EXPECT_TRUE(front.Mains);
    EXPECT_FLOAT_EQ(gauge(cab, "main_on_bt:").GetDesiredValue(), 0.f);
}

// A push switch with three positions: 1 while closing, 0 while opening and 0.5 at rest. The toggle
// picks its direction from the breaker's state at the press.
TEST_F(PowerCommands, TheLineBreakerSwitchOpensAndToggles)
{
    auto& cab = locomotives("main_sw: { mainsw rot 1 0 0 type: push }");
    auto& front = physics(0);
    click("batteryenable");
    front.PantographVoltage = physics(1).PantographVoltage = 3000.0;
    run(1.0);
    front.ActiveTime = physics(1).ActiveTime = 10.0;
    front.GroundRelay = physics(1).GroundRelay = true;
    press("linebreakertoggle");
    EXPECT_FLOAT_EQ(gauge(cab, "main_sw:").GetDesiredValue(), 1.f);
    cab.MainSwitchSequence = 2;
    release("linebreakertoggle");
    EXPECT_TRUE(front.Mains);
    EXPECT_FLOAT_EQ(gauge(cab, "main_sw:").GetDesiredValue(), 0.5f);
    // Opening does not wait for a hold or for the release: the press itself opens the breaker and
    // sets the sequence back to 0.
    press("linebreakertoggle");
    EXPECT_FALSE(front.Mains);
    EXPECT_EQ(cab.MainSwitchSequence, 0);
    EXPECT_FLOAT_EQ(gauge(cab, "main_sw:").GetDesiredValue(), 0.f);
    release("linebreakertoggle");
    EXPECT_FLOAT_EQ(gauge(cab, "main_sw:").GetDesiredValue(), 0.5f);
}

// The press loads the hold timer from BBHT, and repeats switch the battery once the timer has run
// out. However long the button is then held, it may switch just once until it is released.
TEST_F(PowerCommands, AHeldBatteryButtonSwitchesOnceItsTimeHasPassed)
{
    auto& cab = unit();
    auto& car = physics(0);
    car.IBTB = true;
    car.SBBBH = true;
    car.BBHT = 1.f;
    press("batterytoggle");
    EXPECT_FLOAT_EQ(cab.ButtonHoldTimer, 1.f);
    int switches = 0;
    bool last = car.BatterySwitch;
    // The timer falls from 1 by 0.25 a pass and reaches 0 in the pass with i = 3, the earliest at
    // which the battery may switch. The remaining sixteen passes keep holding, to show that no
    // second switch follows.
    for (int i = 0; i < 20; ++i)
    {
        // the per-step update counts the hold time down
        cab.ButtonHoldTimer = std::max(cab.ButtonHoldTimer - 0.25f, -1.f);
        repeat("batterytoggle");
        if (car.BatterySwitch != last)
        {
            ++switches;
            last = car.BatterySwitch;
            EXPECT_GE(i, 3) << "not before the hold time";
        }
    }
    EXPECT_TRUE(car.BatterySwitch);
    EXPECT_EQ(switches, 1);
    release("batterytoggle");
    EXPECT_FLOAT_EQ(gauge(cab, "batteryon_sw:").GetDesiredValue(), 0.f);
    // the next hold switches it off again
    press("batterytoggle");
    // The countdown is skipped by setting the timer to 0 directly. This must come after the press,
    // which loads the timer again.
    cab.ButtonHoldTimer = 0.f;
    repeat("batterytoggle");
    EXPECT_FALSE(car.BatterySwitch);
    release("batterytoggle");
}

// Presets are numbered from 1 to the size of the list, while the control's position counts from 0,
// so preset 3 shows as 2. At the ends the number stops, or goes round if the list wraps.
TEST_F(PowerCommands, CompressorPresetsStopAtTheEndsUnlessTheyWrap)
{
    auto& cab = unit(controls + "compressorlist_sw: list rot 1 0 0");
    auto& car = physics(0);
    car.CompressorListSize = 3;
    car.CompressorListDefault = 1;
    click("compressorpresetactivatedefault");
    ASSERT_EQ(car.CompressorPreset, 1);
    click("compressorpresetactivatenext");
    click("compressorpresetactivatenext");
    // Two steps lead from the default 1 to 3. A further step stays at 3; with wrapping on it goes
    // to 1, and a step back from there to 3.
    EXPECT_EQ(car.CompressorPreset, 3);
    EXPECT_FLOAT_EQ(gauge(cab, "compressorlist_sw:").GetDesiredValue(), 2.f);
    click("compressorpresetactivatenext");
    EXPECT_EQ(car.CompressorPreset, 3) << "no wrap";
    car.CompressorListWrap = true;
    click("compressorpresetactivatenext");
    EXPECT_EQ(car.CompressorPreset, 1);
    click("compressorpresetactivateprevious");
    EXPECT_EQ(car.CompressorPreset, 3);
}

// The vehicle's kind of motor connector button decides what a release does. With impulse the
// connectors close again on it; with toggle they stay as they are, and the next click turns them
// back.
TEST_F(PowerCommands, ImpulseMotorConnectorsOpenOnlyWhileHeld)
{
    auto& cab = locomotives("stlinoff_bt: { stlinoff rot 1 0 0 type: push }");
    auto& loco = *cab.Controlled;
    loco.MotorConnectors = "impulse";
    press("motorconnectorsopen");
    EXPECT_TRUE(loco.MotorConnectorsOpen);
    release("motorconnectorsopen");
    EXPECT_FALSE(loco.MotorConnectorsOpen);

    loco.MotorConnectors = "toggle";
    click("motorconnectorsopen");
    EXPECT_TRUE(loco.MotorConnectorsOpen);
    click("motorconnectorsopen"); // open already: closes
    EXPECT_FALSE(loco.MotorConnectorsOpen);
}

// A cab with no controls defined at all. The command still has to reach the relay; the lack of a
// button is only written to the log.
TEST_F(PowerCommands, ResetButtonsTheCabLacksStillReset)
{
    auto& cab = locomotives("");
    auto& loco = *cab.Controlled;
    click("reverserforward");
    loco.Power24vIsAvailable = true;
    loco.ConverterOverloadRelay = true;
    log_lines log;
    click("converteroverloadrelayreset");
    EXPECT_FALSE(loco.ConverterOverloadRelay);
    EXPECT_THAT(log.take(), Contains("Converter Overload Relay Reset button is missing, or wasn't defined"));
}

// Inverters are numbered through the whole unit from the driven car on: with two in each car, 1
// and 2 are in the front car and 3 and 4 in the rear one. Number 3 is therefore the rear car's
// first.
TEST_F(PowerCommands, InvertersAreCountedAlongTheUnit)
{
    auto& cab = unit();
    auto& front = physics(0);
    auto& rear = physics(1);
    // The numbers used below hold only for two inverters a car, so the test stops here if the
    // definition gives another count.
    ASSERT_EQ(front.Inverters.size(), 2u);
    ASSERT_EQ(rear.Inverters.size(), 2u);
    click("inverterdisable3");
    EXPECT_TRUE(front.Inverters[0].SwitchedOn);
    EXPECT_TRUE(front.Inverters[1].SwitchedOn);
    EXPECT_FALSE(rear.Inverters[0].SwitchedOn) << "the third counted";
    EXPECT_TRUE(rear.Inverters[1].SwitchedOn);
    click("invertertoggle3");
    EXPECT_TRUE(rear.Inverters[0].SwitchedOn);

    // beyond the last one nothing changes, but the button moves
    press("inverterdisable5");
    EXPECT_FLOAT_EQ(gauge(cab, "inverterdisable5_bt:").GetDesiredValue(), 1.f);
    EXPECT_EQ(inverters_off(), 0);
    release("inverterdisable5");
    EXPECT_FLOAT_EQ(gauge(cab, "inverterdisable5_bt:").GetDesiredValue(), 0.f);
}

// Counting along the couplings has no natural end when the cars form a ring. The walk must stop
// once it has been round, or a number past the last inverter would be counted again on a second
// lap.
TEST_F(PowerCommands, TheInverterWalkEndsOnARing)
{
    auto& cab = unit();
    auto& third = load("third", test_types::unit, 250.0);
    vehicles[1]->CoupleTo(&third, unit_coupling);
    // the third car's rear coupled back to the first car's front: a ring
    auto& first = *vehicles[0];
    auto const link = [](TDynamicObject& A, int EndA, TDynamicObject& B, int EndB)
    {
        // Each call writes one side of the joint, so it is called once from each end. The coupler
        // and the neighbour entry are filled in together and must name the same vehicle and end.
        auto& coupler = A.Physics->Couplers[static_cast<std::size_t>(EndA)];
        coupler.Connected = B.Physics.get();
        coupler.ConnectedEnd = EndB;
        coupler.CouplingFlags = unit_coupling;
        A.Physics->Neighbours[static_cast<std::size_t>(EndA)] = {&B, EndB, 0.f};
    };
    link(first, 0, third, 1);
    link(third, 1, first, 0);
    // Three cars with two inverters each make six. A walk that went on round would take 12 for the
    // last one of the second lap and switch it off, so the count of 0 shows that it stopped.
    click("inverterdisable12"); // six inverters on the ring
    EXPECT_EQ(inverters_off(), 0);
    click("inverterdisable5");
    // Number 5 lies within the six, so the ring does not keep a valid number from being found, and
    // exactly one inverter goes off.
    EXPECT_EQ(inverters_off(), 1);
    EXPECT_NE(cab.Vehicle, nullptr);
}

// With impulse buttons the release withdraws the Raise request; with toggle buttons it stays until
// another command.
TEST_F(PowerCommands, ImpulsePantographButtonsHoldTheirRequestOnlyWhilePressed)
{
    auto& cab = unit();
    auto& car = *cab.Occupied;
    car.Pantograph = "impulse";
    press("pantographraisefront");
    EXPECT_TRUE(car.Pantographs[0].Raise);
    release("pantographraisefront");
    EXPECT_FALSE(car.Pantographs[0].Raise);

    car.Pantograph = "toggle";
    click("pantographraiserear");
    EXPECT_TRUE(car.Pantographs[1].Raise);
    click("pantographtogglerear");
    EXPECT_FALSE(car.Pantographs[1].Raise);
    // Raise and Lower are separate requests, so lowering has to clear the one and set the other.
    EXPECT_TRUE(car.Pantographs[1].Lower);
}

// On a vehicle with presets the commands for single pantographs have no effect. The selection
// moves an index into the preset string, and the character found there says which pantographs to
// raise.
TEST_F(PowerCommands, AUnitWorkedByPresetsSelectsThem)
{
    auto& cab = unit(controls + "pantselect_sw: pantselect rot 1 0 0 pantvalves_sw: pantvalves rot 1 0 0");
    auto& car = *cab.Occupied;
    // The index and the character differ here: index 1 holds 1, but index 3 holds 2. This tells a
    // handler that uses the character from one that uses the index.
    car.PantographPresets = "0132";
    click("pantographraisefront");
    EXPECT_FALSE(car.Pantographs[0].Raise) << "worked by presets";

    // the valves switch: the selection waits for the valves update
    click("pantographselectnext");
    EXPECT_EQ(car.PantographPresetSelection[0], 1);
    EXPECT_FALSE(car.Pantographs[0].Raise);
    press("pantographvalvesupdate");
    EXPECT_TRUE(car.Pantographs[0].Raise) << "preset 1: the facing end's";
    EXPECT_FALSE(car.Pantographs[1].Raise);
    EXPECT_FLOAT_EQ(gauge(cab, "pantvalves_sw:").GetDesiredValue(), 1.f);
    release("pantographvalvesupdate");
    EXPECT_FLOAT_EQ(gauge(cab, "pantvalves_sw:").GetDesiredValue(), 0.5f);
    // From index 1 the four clicks give 2, 3, 3 and 3. The selection has no effect on the
    // pantographs before the valves are updated below.
    for (int i = 0; i < 4; ++i)
    {
        click("pantographselectnext");
    }
    EXPECT_EQ(car.PantographPresetSelection[0], 3) << "stops at the last preset";
    click("pantographvalvesupdate");
    EXPECT_FALSE(car.Pantographs[0].Raise) << "preset 2: the other end's";
    EXPECT_TRUE(car.Pantographs[1].Raise);
    click("pantographvalvesoff");
    EXPECT_FALSE(car.Pantographs[1].Raise);
    EXPECT_TRUE(car.Pantographs[1].Lower);
}

// The presence of the valves switch in the cab decides when a selection takes effect. Without one
// there is nothing to confirm it with, so the step from index 0 to 1 raises the pantograph at
// once.
TEST_F(PowerCommands, WithoutTheValvesSwitchASelectionAppliesAtOnce)
{
    auto& cab = unit(controls + "pantselect_sw: pantselect rot 1 0 0");
    auto& car = *cab.Occupied;
    car.PantographPresets = "0132";
    click("pantographselectnext");
    EXPECT_TRUE(car.Pantographs[0].Raise);
    // With the string emptied the index still goes back to 0, but there is no preset to read, so
    // the requests stay as they were.
    car.PantographPresets.clear();
    click("pantographselectprevious");
    EXPECT_EQ(car.PantographPresetSelection[0], 0);
    EXPECT_TRUE(car.Pantographs[0].Raise) << "no presets: nothing to apply";
}

// The button moves in any case, but the compressor starts only if the tank's pressure is low
// enough: not at 4.8, but at 4.0. It runs while the button is held and stops on the release.
TEST_F(PowerCommands, TheAuxiliaryCompressorRunsOnlyBelowItsPressure)
{
    auto& cab = unit(controls + "pantcompressor_sw: pantcompressor rot 1 0 0 "
                                "pantcompressorvalve_sw: pantcompressorvalve rot 1 0 0");
    auto& collector = *cab.CurrentCollector;
    collector.BatterySwitch = true;
    collector.PantPress = 4.8;
    press("pantographcompressoractivate");
    EXPECT_FLOAT_EQ(gauge(cab, "pantcompressor_sw:").GetDesiredValue(), 1.f);
    EXPECT_FALSE(collector.PantCompressorFlag);
    release("pantographcompressoractivate");
    collector.PantPress = 4.0;
    press("pantographcompressoractivate");
    EXPECT_TRUE(collector.PantCompressorFlag);
    release("pantographcompressoractivate");
    EXPECT_FALSE(collector.PantCompressorFlag);
    EXPECT_FLOAT_EQ(gauge(cab, "pantcompressor_sw:").GetDesiredValue(), 0.f);

    click("pantographcompressorvalveenable");
    EXPECT_TRUE(cab.Controlled->PantCompressorValve);
    // The valve's control shows the opposite of its state: 0 with the valve on, and 1 with it off.
    EXPECT_FLOAT_EQ(gauge(cab, "pantcompressorvalve_sw:").GetDesiredValue(), 0.f);
    click("pantographcompressorvalvetoggle");
    EXPECT_FALSE(cab.Controlled->PantCompressorValve);
    EXPECT_FLOAT_EQ(gauge(cab, "pantcompressorvalve_sw:").GetDesiredValue(), 1.f);
}

// Runs through simpler switches in a cab with no controls defined, so each effect has to come from
// the command itself and not from a gauge's position.
TEST_F(PowerCommands, ConverterCompressorBlowersAndRelays)
{
    auto& cab = locomotives("");
    auto& loco = *cab.Controlled;
    click("converterenable");
    EXPECT_TRUE(loco.ConverterSwitch);
    click("convertertoggle");
    EXPECT_FALSE(loco.ConverterSwitch);
    loco.CompressorPower = 1;
    click("compressorenable");
    click("compressortoggle");
    EXPECT_FALSE(loco.CompressorAllow);
    click("motorblowerstogglefront");
    EXPECT_TRUE(loco.MotorBlowers[0].Switch);
    click("coolingfanstoggle");
    EXPECT_TRUE(loco.CoolingFans);
    // The starting state comes from the vehicle's definition, so it is noted first and the toggle
    // is checked against it instead of a fixed value.
    bool const relay = loco.AutoRelaySwitch;
    click("notchingrelaytoggle");
    EXPECT_NE(loco.AutoRelaySwitch, relay);
    click("motoroverloadrelaythresholdsethigh");
    EXPECT_TRUE(loco.MaxCurrentSwitch);
    // The toggle goes by the relay and not by the switch. Without these steps the relay would
    // still be at its old setting, and the toggle would choose high again.
    run(0.1); // the device step takes the switch to the relay
    click("motoroverloadrelaythresholdtoggle");
    EXPECT_FALSE(loco.MaxCurrentSwitch);
}

} // namespace
