/*
 * Operates the switches of simulated rail vehicles and checks two results each time: what changed
 * on the vehicle itself, and what the command sent through its couplings changed on the
 * neighbours. The train tests operate the middle vehicle `v` and read `front` and `rear`, so their
 * expectations depend on the coupling flags, on the range argument and, for directed commands, on
 * `ActiveCab`. Other tests use single vehicles for pantograph decoding, sanding, main switch
 * conditions and the pantstate load. Steps within a test build on the state left by earlier ones,
 * so their order matters, while each test creates its own vehicles.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"

namespace
{

// The two masks differ in the permanent bit alone. A train coupled with `control` therefore shows
// which commands need a permanent coupling and which are content with a control one.
constexpr int control = coupling_control;
constexpr int unit = coupling_control | coupling_permanent;

// A vehicle between two neighbours, coupled within a unit unless told otherwise.
struct train : vehicle_in_train
{
    // Without an argument the train is a permanently coupled unit, so range 1 commands reach the
    // neighbours. Tests that need a looser coupling pass `control`.
    explicit train(int Flags = unit) : vehicle_in_train(Flags) {}
};

// The pantographs of a vehicle with two current collectors.
void give_collectors(TVehicleParameters& V)
{
    // Both settings are needed. A vehicle with this source type but a collector count of zero
    // still refuses pantograph commands, as the pantstate test shows.
    V.EnginePowerSource.SourceType = powersupply_current_collector;
    V.EnginePowerSource.CollectorParameters.CollectorsNo = 2;
}

TEST(Switches, ConverterWordGoesOutEvenWhenTheStartModeKeepsTheSwitch)
{
    train t;
    // The sender's start mode refuses the manual switch while the rear vehicle's accepts it. The
    // return value therefore reports the local change and says nothing about the command, which
    // still goes out.
    t.v.ConverterStart = start_automatic;
    t.rear.ConverterStart = start_manual;
    t.v.ActiveCab = 1;
    EXPECT_FALSE(t.v.SetConverterSwitch(true, 2));
    EXPECT_FALSE(t.v.ConverterSwitch);
    EXPECT_TRUE(t.rear.ConverterSwitch);
    EXPECT_FALSE(t.front.ConverterSwitch) << "sent towards the rear for cab 1";

    // With a manual start the first call changes the switch and returns true. The repeat finds it
    // already on and returns false.
    t.v.ConverterStart = start_manual;
    EXPECT_TRUE(t.v.SetConverterSwitch(true, 0));
    EXPECT_FALSE(t.v.SetConverterSwitch(true, 0));
}

TEST(Switches, BatteryGoesBothWays)
{
    train t;
    // Every vehicle gets a manual battery start because each receiver applies the command by its
    // own start mode.
    t.each([](TVehicleParameters& v) { v.BatteryStart = start_manual; });
    EXPECT_TRUE(t.v.SetBatterySwitch(true, 1));
    EXPECT_TRUE(t.front.BatterySwitch);
    EXPECT_TRUE(t.v.BatterySwitch);
    EXPECT_TRUE(t.rear.BatterySwitch);
    // Switching off uses the wider range 2 and must undo all that range 1 switched on, again in
    // both directions although the command starts in the middle.
    EXPECT_TRUE(t.v.SetBatterySwitch(false, 2));
    EXPECT_FALSE(t.front.BatterySwitch);
    EXPECT_FALSE(t.rear.BatterySwitch);

    // a unit's word stays within its permanent couplings
    train loose(control);
    loose.each([](TVehicleParameters& v) { v.BatteryStart = start_manual; });
    // Range 1 needs the permanent bit, which this train lacks. The neighbours could obey, having a
    // manual start, so their batteries staying off shows that the command was not passed on.
    loose.v.SetBatterySwitch(true, 1);
    EXPECT_FALSE(loose.front.BatterySwitch);
    EXPECT_FALSE(loose.rear.BatterySwitch);
}

// Here a local refusal also stops the command, unlike the converter switch, which sends it
// regardless.
TEST(Switches, RefusedSwitchesNeitherChangeNorSend)
{
    // One row per switch: `refuse` puts the vehicle in a state that forbids the change, `operate`
    // tries it with range 2, and `is_on` reads the result on any vehicle. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    struct case_t
    {
        char const* name;
        void (*refuse)(TVehicleParameters&);
        bool (*operate)(TVehicleParameters&);
        bool (*is_on)(TVehicleParameters const&);
    };
    for (auto const& test :
         {
             case_t{"blowers", [](TVehicleParameters& v) { v.MotorBlowers[0].Start = start_automatic; },
                    [](TVehicleParameters& v) { return v.SetMotorBlowersSwitch(true, 0, 2); },
                    [](TVehicleParameters const& v) { return v.MotorBlowers[0].Switch; }},
             case_t{"blowers off", [](TVehicleParameters& v) { v.MotorBlowers[1].Start = start_automatic; },
                    [](TVehicleParameters& v) { return v.SetMotorBlowersSwitchOff(true, 1, 2); },
                    [](TVehicleParameters const& v) { return v.MotorBlowers[1].SwitchOff; }},
             case_t{"compartment lights", [](TVehicleParameters& v) { v.CompartmentLightsStart = start_automatic; },
                    [](TVehicleParameters& v) { return v.SetCompartmentLightsSwitch(true, 2); },
                    [](TVehicleParameters const& v) { return v.CompartmentLightsSwitch; }},
             case_t{"fuel pump", [](TVehicleParameters& v) { v.FuelStart = start_automatic; },
                    [](TVehicleParameters& v) { return v.SetFuelPumpSwitch(true, 2); },
                    [](TVehicleParameters const& v) { return v.FuelPumpSwitch; }},
             case_t{"oil pump off", [](TVehicleParameters& v) { v.OilStart = start_automatic; },
                    [](TVehicleParameters& v) { return v.SetOilPumpSwitchOff(true, 2); },
                    [](TVehicleParameters const& v) { return v.OilPumpSwitchOff; }},
             case_t{"water pump", [](TVehicleParameters& v) { v.WaterStart = start_battery; },
                    [](TVehicleParameters& v) { return v.SetWaterPumpSwitch(true, 2); },
                    [](TVehicleParameters const& v) { return v.WaterPumpSwitch; }},
             case_t{"water circuits", [](TVehicleParameters& v) { v.WaterAuxCircuit = false; },
                    [](TVehicleParameters& v) { return v.SetWaterCircuitsLinkSwitch(true, 2); },
                    [](TVehicleParameters const& v) { return v.WaterCircuitsLinkSwitch; }},
         })
    {
        // A new train for each row keeps one row's refusal from affecting the next.
        train t;
        // the neighbour would take the word
        t.rear.MotorBlowers[0].Start = t.rear.MotorBlowers[1].Start = start_manual;
        t.rear.WaterAuxCircuit = true;
        // The refusal is applied to the sender alone. The rear vehicle stays willing, so a switch
        // found on there would mean that the command had been sent.
        test.refuse(t.v);
        EXPECT_FALSE(test.operate(t.v)) << test.name;
        EXPECT_FALSE(test.is_on(t.v)) << test.name;
        EXPECT_FALSE(test.is_on(t.rear)) << test.name << ": nothing sent";
    }
}

TEST(Switches, AllowedSwitchesChangeAndSend)
{
    train t;
    // This must run before the rear blower's start mode is overridden below, or it would set that
    // vehicle back to manual.
    t.each(
        [](TVehicleParameters& v)
        {
            v.MotorBlowers[1].Start = start_manual;
            v.WaterAuxCircuit = true;
        });
    // the neighbour's blowers start by themselves, so they follow the train's switch
    t.rear.MotorBlowers[1].Start = start_automatic;
    EXPECT_TRUE(t.v.SetMotorBlowersSwitch(true, 1, 2));
    EXPECT_TRUE(t.rear.MotorBlowers[1].Switch);
    // The group is already on, so nothing changes and the call returns false. The next call fails
    // for another reason: valid group indices are 0 and 1.
    EXPECT_FALSE(t.v.SetMotorBlowersSwitch(true, 1, 2));
    EXPECT_FALSE(t.v.SetMotorBlowersSwitch(true, 2, 2)) << "no such group";
    EXPECT_TRUE(t.v.SetWaterCircuitsLinkSwitch(true, 2));
    EXPECT_TRUE(t.rear.WaterCircuitsLinkSwitch);
    EXPECT_TRUE(t.v.SetHeatingSwitch(true, 2));
    EXPECT_TRUE(t.rear.HeatingSwitch);
    EXPECT_TRUE(t.v.SetPantographsAllDown(true, 2));
    EXPECT_TRUE(t.rear.PantAllDown);

    // the departure signal and the alarm chain refuse an unchanged state
    EXPECT_TRUE(t.v.SetDepartureSignal(true, 2));
    EXPECT_TRUE(t.rear.DepartureSignal);
    EXPECT_FALSE(t.v.SetDepartureSignal(true, 2));
    EXPECT_TRUE(t.v.SetAlarmChain(true));
    EXPECT_FALSE(t.v.SetAlarmChain(true));
    // The alarm chain takes no range and stays local: pulling it here leaves the rear vehicle's
    // flag unset even in a permanently coupled unit.
    EXPECT_FALSE(t.rear.AlarmChainFlag);

    // the automatic relay only where it is optional, always to the control-coupled train
    train loose(control);
    loose.each([](TVehicleParameters& v) { v.AutoRelay = 2; });
    EXPECT_TRUE(loose.v.SetAutoRelaySwitch(true));
    EXPECT_TRUE(loose.rear.AutoRelaySwitch);
    EXPECT_FALSE(loose.v.SetAutoRelaySwitch(true));
    loose.v.AutoRelay = 1;
    // The switch is still on from the earlier call, so false cannot mean an unchanged state. It
    // comes from `AutoRelay` 1, which refuses the change in either direction.
    EXPECT_FALSE(loose.v.SetAutoRelaySwitch(false));
}

TEST(Switches, PantographValveCodesTheSendersPantographAndCab)
{
    // the neighbour already holds the expected command: what is sent is found
    // equal to it and goes no further
    train t(control);
    t.each(give_collectors);
    t.v.ActiveCab = 1;
    // 194 is 128 + 64 + 2: both high bits are set and the low six hold operation 2. The second
    // value, 1.0, marks a command travelling towards the rear. Were another code sent, the
    // neighbour would have a new command to carry out, so its untouched valves are the evidence
    // that the codes match.
    t.rear.PostCommandIfChanged("PantValve", 194.0, 1.0, control);
    EXPECT_TRUE(t.v.OperatePantographValve(1, 2, 2));
    EXPECT_TRUE(t.v.Pantographs[1].Lower);
    EXPECT_FALSE(t.rear.Pantographs[0].Lower || t.rear.Pantographs[1].Lower);

    t.v.ActiveCab = -1;
    // Pantograph 0 from cab -1 sets neither high bit, which leaves the bare operation 3. The
    // command now travels forwards, hence the second value of -1.0.
    t.front.PostCommandIfChanged("PantValve", 3.0, -1.0, control);
    EXPECT_TRUE(t.v.OperatePantographValve(0, 3, 2));
    EXPECT_TRUE(t.v.Pantographs[0].Raise);
    EXPECT_FALSE(t.front.Pantographs[0].Raise || t.front.Pantographs[1].Raise);
}

TEST(Switches, PantographValveDecodesToTheReceiversOwnPantograph)
{
    // the two codes name the pantograph behind the sender's driver: the rear
    // one from cab 1, the front one from cab -1; a receiver finds the same one
    // for both
    for (double code : {194.0, 3.0})
    {
        TVehicleParameters r(0.0, "loco", "r", 0);
        TVehicleParameters sender(0.0, "loco", "s", 0);
        give_collectors(r);
        // The sender's rear end is joined to the receiver's front end, the end at which a command
        // with second value 1.0 arrives. The control flag on that coupling takes part in the
        // decoding.
        couple_vehicles(sender, 1, r, 0, control);
        r.ActiveCab = 1;
        EXPECT_TRUE(r.ExecuteCommand("PantValve", code, 1.0, control));
        // The low six bits are the operation: 194 & 63 is 2, which lowers, and 3 & 63 is 3, which
        // raises.
        int const operation = static_cast<int>(code) & 63;
        EXPECT_EQ(r.Pantographs[0].Lower, operation == 2) << code;
        EXPECT_EQ(r.Pantographs[0].Raise, operation == 3) << code;
        EXPECT_FALSE(r.Pantographs[1].Lower || r.Pantographs[1].Raise) << code;
    }

    // the decoding: sender's pantograph bit ^ its cab bit ^ arrival over a
    // control coupling ^ the receiver's cab not being the rear one
    struct case_t
    {
        double code;
        double value2;
        int flags;
        int active_cab;
        int train_type;
        int index;
    };
    for (auto const& test : {
             // Traced as index = high bit ^ high bit ^ control ^ cab, the first row gives 1 ^ 1 ^
             // 1 ^ 1 = 0. Taking away the control coupling gives 1 ^ 1 ^ 0 ^ 1 = 1, and 130, with
             // one high bit, gives 1 ^ 0 ^ 1 ^ 1 = 1.
             case_t{194.0, 1.0, control, 1, 0, 0}, case_t{194.0, 1.0, coupling_coupler, 1, 0, 1},
             case_t{194.0, 1.0, control, -1, 0, 1}, case_t{130.0, 1.0, control, 1, 0, 1},
             case_t{66.0, -1.0, control, 1, 0, 1}, // arrived at the rear end, which has control
             case_t{66.0, -1.0, coupling_coupler, 1, 0, 0},
             case_t{194.0, 1.0, control, 1, trainkind_ezt, 1}, // a unit does not count the coupling
         })
    {
        TVehicleParameters r(0.0, "loco", "r", 0);
        give_collectors(r);
        r.TrainType = test.train_type;
        r.ActiveCab = test.active_cab;
        // The second value tells the end of arrival: -1.0 means the rear end, index 1, and 1.0 the
        // front end, index 0. The flags are set on that end alone, since it is the one the
        // decoding reads.
        int const arrival = test.value2 == -1.0 ? 1 : 0;
        r.Couplers[arrival].CouplingFlags = test.flags;
        r.ExecuteCommand("PantValve", test.code, test.value2, control);
        EXPECT_TRUE(r.Pantographs[test.index].Lower) << test.code << " " << test.flags << " " << test.active_cab;
        EXPECT_FALSE(r.Pantographs[1 - test.index].Lower) << test.code << " " << test.flags << " " << test.active_cab;
    }
}

TEST(Switches, PantographValvesOperations)
{
    TVehicleParameters v(0.0, "loco", "v", 0);
    // True does not promise a moved pantograph: without collectors the call succeeds and leaves
    // the valve alone. An index outside 0 and 1 is what makes it return false.
    EXPECT_TRUE(v.OperatePantographValve(0, 1, 0));
    EXPECT_FALSE(v.Pantographs[0].Raise) << "no current collectors";
    EXPECT_FALSE(v.OperatePantographValve(2, 1, 0));

    give_collectors(v);
    struct step
    {
        int operation;
        bool raise;
        bool lower;
    };
    // The rows run in order on one vehicle, each starting from the valves the previous one left.
    // Operation 5 adds lowering to the raising set by 1, 4 then drops the raising, 3 restores it
    // and 6 drops the lowering. Reordering the rows would change the expected values.
    for (auto const& s : {step{1, true, false}, step{5, true, true}, step{4, false, true}, step{3, true, true},
                          step{6, true, false}, step{2, false, true}, step{7, false, true}, step{0, false, false}})
    {
        EXPECT_TRUE(v.OperateSelectedPantographsValve(s.operation, 0));
        EXPECT_EQ(v.PantsValve.Raise, s.raise) << s.operation;
        EXPECT_EQ(v.PantsValve.Lower, s.lower) << s.operation;
    }

    train t;
    t.each(give_collectors);
    EXPECT_TRUE(t.v.OperateSelectedPantographsValve(1, 2));
    EXPECT_TRUE(t.rear.PantsValve.Raise);
}

TEST(Switches, BrokenPantographsAreMarkedAndCountedDown)
{
    TVehicleParameters v(0.0, "loco", "v", 0);
    give_collectors(v);
    // Damage present beforehand shows that the pantograph bit is added to the flags and does not
    // replace them.
    v.DamageFlags = damage_coupler;
    EXPECT_TRUE(v.BreakPantograph());
    EXPECT_EQ(v.DamageFlags, damage_coupler | damage_pantograph);
    EXPECT_EQ(v.EnginePowerSource.CollectorParameters.CollectorsNo, 1);
    // the second break finds the damage marked; with the last one gone the valves no longer work
    EXPECT_FALSE(v.BreakPantograph());
    // The count falls from 1 to 0 although the call returned false, so the result tells whether
    // the damage was newly marked, not whether a collector was lost. A further break leaves the
    // count at 0.
    EXPECT_EQ(v.EnginePowerSource.CollectorParameters.CollectorsNo, 0);
    EXPECT_FALSE(v.HasCurrentCollectors());
    EXPECT_FALSE(v.BreakPantograph());
    EXPECT_EQ(v.EnginePowerSource.CollectorParameters.CollectorsNo, 0);
}

TEST(Switches, Sanding)
{
    train t;
    // Each step removes one obstacle: first sand is missing, then a direction, and with both
    // present the switch works.
    EXPECT_FALSE(t.v.SetSandbox(true, 0)) << "no sand";
    t.v.SandAmount = 10.0;
    EXPECT_FALSE(t.v.SetSandbox(true, 0)) << "reverser at 0";
    EXPECT_FALSE(t.v.Sanding);
    t.v.ActiveDir = 1;
    EXPECT_TRUE(t.v.SetSandbox(true, 0));
    EXPECT_TRUE(t.v.Sanding);
    EXPECT_FALSE(t.v.SetSandbox(true, 0));
    // off always works, even without sand or direction
    t.v.SandAmount = 0.0;
    t.v.ActiveDir = 0;
    EXPECT_TRUE(t.v.SetSandbox(false, 0));
    EXPECT_FALSE(t.v.Sanding);

    // the word is sent whatever happened here; the neighbour sands by its own rule
    t.rear.SandAmount = 5.0;
    // Either direction permits sanding; what prevents it is a reverser at 0.
    t.rear.ActiveDir = -1;
    EXPECT_FALSE(t.v.SetSandbox(true, 2));
    EXPECT_TRUE(t.rear.Sanding);
    EXPECT_FALSE(t.front.Sanding);
}

TEST(Switches, ManualSandingSandsWithTheAutomaticRequest)
{
    TVehicleParameters v(0.0, "loco", "v", 0);
    v.ActiveDir = 1;
    EXPECT_FALSE(v.SetManualSanding(true, 0)) << "no sand";
    v.SandAmount = 1.0;
    EXPECT_TRUE(v.SetManualSanding(true, 0));
    EXPECT_TRUE(v.Sanding);
    v.SandingAutoRequest = true;
    EXPECT_TRUE(v.SetManualSanding(false, 0));
    EXPECT_TRUE(v.Sanding) << "the automatic request still sands";
    // Clearing the request does not itself stop the sanding. The next call works out `Sanding`
    // again from the manual switch and the request, and finds both off.
    v.SandingAutoRequest = false;
    EXPECT_FALSE(v.SetManualSanding(false, 0));
    EXPECT_FALSE(v.Sanding);

    EXPECT_TRUE(v.SetAutoSandbox(true));
    EXPECT_FALSE(v.SetAutoSandbox(true));
    EXPECT_TRUE(v.SandingAuto);
}

// A vehicle whose main switch may close: a main controller, a 24 V supply
// and SCDelay passed since it woke.
TVehicleParameters ready_for_mains(int EngineKind)
{
    TVehicleParameters v(0.0, "loco", "v", 0);
    v.EngineType = EngineKind;
    v.MCPN = 10;
    v.SCDelay = 2.0;
    // The time must exceed `SCDelay`, and 5.0 against 2.0 leaves a clear margin. Tests of the
    // delay overwrite this value.
    v.ActiveTime = 5.0;
    v.Power24vIsAvailable = true;
    return v;
}

TEST(MainSwitch, DieselAsksItsEngineToStart)
{
    for (int kind : {enginekind_diesel, enginekind_diesel_electric})
    {
        auto v = ready_for_mains(kind);
        EXPECT_TRUE(v.SetMainSwitch(true, 0));
        // For a diesel, true means that the start was requested. The main switch itself stays
        // open, and `ActiveTime` keeps its 5.0 because no switching took place.
        EXPECT_TRUE(v.DieselStartRequest);
        EXPECT_FALSE(v.Mains);
        EXPECT_EQ(v.ActiveTime, 5.0);
    }
    auto v = ready_for_mains(enginekind_diesel);
    v.Power24vIsAvailable = false;
    EXPECT_FALSE(v.SetMainSwitch(true, 0));
    EXPECT_FALSE(v.DieselStartRequest);
}

TEST(MainSwitch, ClosingWithinSCDelayOfTheLastChangeFails)
{
    auto v = ready_for_mains(enginekind_dumb);
    EXPECT_TRUE(v.SetMainSwitch(true, 0));
    EXPECT_TRUE(v.Mains);
    // Each actual change, closing or opening, restarts the timer, so the delay counts from the
    // latest one.
    EXPECT_EQ(v.ActiveTime, 0.0);
    v.ActiveTime = 3.0;
    EXPECT_TRUE(v.SetMainSwitch(false, 0));
    EXPECT_FALSE(v.Mains);
    EXPECT_EQ(v.ActiveTime, 0.0);
    v.ActiveTime = 1.5;
    EXPECT_FALSE(v.SetMainSwitch(true, 0));
    // The comparison is strict: exactly 2.0 with a delay of 2.0 is still refused, and 2.01 passes.
    v.ActiveTime = 2.0;
    EXPECT_FALSE(v.SetMainSwitch(true, 0));
    v.ActiveTime = 2.01;
    EXPECT_TRUE(v.SetMainSwitch(true, 0));
}

TEST(MainSwitch, ElectricVehicleNeedsMoreThanHalfItsVoltage)
{
    for (int kind : {enginekind_series_motor, enginekind_induction_motor})
    {
        auto v = ready_for_mains(kind);
        // The missing 24 V supply shows that these engine kinds are judged by their pantograph
        // voltage instead.
        v.Power24vIsAvailable = false;
        v.EnginePowerSource.SourceType = powersupply_current_collector;
        v.EnginePowerSource.MaxVoltage = 3000.0;
        // Half of 3000 is 1500, and the voltage must be above it: 1500 is refused and 1501 closes
        // the switch.
        v.PantographVoltage = 1500.0;
        EXPECT_FALSE(v.SetMainSwitch(true, 0)) << kind;
        v.PantographVoltage = 1501.0;
        EXPECT_TRUE(v.SetMainSwitch(true, 0)) << kind;
        EXPECT_TRUE(v.Mains);
    }
}

TEST(MainSwitch, EachConditionHoldsItOpen)
{
    struct case_t
    {
        char const* name;
        void (*block)(TVehicleParameters&);
    };
    for (auto const& test :
         {
             // Each row spoils one condition of a vehicle that could otherwise close. Mind the
             // polarity of the relays: the converter overload relay blocks when true, while the
             // ground, no-voltage and over-voltage relays block when false.
             case_t{"no main controller", [](TVehicleParameters& v) { v.MCPN = 0; }},
             case_t{"secondary controller", [](TVehicleParameters& v) { v.ScndCtrlPos = 1; }},
             case_t{"supply not there long enough", [](TVehicleParameters& v) { v.MainInitTimer = 0.5; }},
             case_t{"converter overload", [](TVehicleParameters& v) { v.ConverterOverloadRelay = true; }},
             case_t{"ground relay", [](TVehicleParameters& v) { v.GroundRelay = false; }},
             case_t{"no-voltage relay", [](TVehicleParameters& v) { v.NoVoltageRelay = false; }},
             case_t{"over-voltage relay", [](TVehicleParameters& v) { v.OverVoltageRelay = false; }},
             case_t{"camshaft off its zero",
                    [](TVehicleParameters& v)
                    {
                        v.Camshaft = true;
                        v.ResistorStepIndex = 1;
                    }},
             case_t{"derailed", [](TVehicleParameters& v) { v.DamageFlags = damage_derailed; }},
             case_t{"simulated fault", [](TVehicleParameters& v) { v.FaultFlags = fault_mainswitch; }},
         })
    {
        auto v = ready_for_mains(enginekind_dumb);
        test.block(v);
        EXPECT_FALSE(v.SetMainSwitch(true, 0)) << test.name;
        EXPECT_FALSE(v.Mains) << test.name;
    }

    // what lets it close all the same
    auto v = ready_for_mains(enginekind_dumb);
    // Three blocking conditions are excused together: `ConverterOverloadWhenMainIsOff` excuses the
    // overload relay, `EIMCtrlType` 1 the camshaft at step 3, and the damage is to a coupler, not
    // a derailment.
    v.ConverterOverloadRelay = true;
    v.ConverterOverloadWhenMainIsOff = true;
    v.Camshaft = true;
    v.EIMCtrlType = 1;
    v.ResistorStepIndex = 3;
    v.DamageFlags = damage_coupler;
    EXPECT_TRUE(v.SetMainSwitch(true, 0));
    auto induction = ready_for_mains(enginekind_induction_motor);
    induction.EnginePowerSource.SourceType = powersupply_current_collector;
    induction.PantographVoltage = 1.0;
    // A secondary controller off zero blocks the plain engine kind above but not an induction
    // motor.
    induction.ScndCtrlPos = 2;
    EXPECT_TRUE(induction.MainSwitchCanClose());
}

TEST(MainSwitch, OpeningStopsPumpsWhoseSwitchesAreOff)
{
    auto v = ready_for_mains(enginekind_dumb);
    // Set directly, so that the opening is tested without first meeting the closing conditions.
    v.Mains = true;
    v.FuelPumpActive = v.WaterPumpActive = true;
    // Both pumps run, but only the water pump has its switch on. Opening the main switch therefore
    // stops the fuel pump and leaves the water pump running.
    v.WaterPumpSwitch = true;
    EXPECT_TRUE(v.SetMainSwitch(false, 0));
    EXPECT_FALSE(v.FuelPumpActive);
    EXPECT_TRUE(v.WaterPumpActive);
    EXPECT_FALSE(v.SetMainSwitch(false, 0));
}

TEST(MainSwitch, TheWordSwitchesTheTrain)
{
    train t;
    t.each(
        [](TVehicleParameters& v)
        {
            v.EngineType = enginekind_dumb;
            v.MCPN = 4;
            v.ActiveTime = 1.0;
            v.Power24vIsAvailable = true;
        });
    t.rear.Power24vIsAvailable = false;
    t.v.ActiveCab = 1;
    EXPECT_TRUE(t.v.SetMainSwitch(true, 1));
    EXPECT_TRUE(t.v.Mains);
    EXPECT_FALSE(t.rear.Mains) << "no supply there";
    EXPECT_FALSE(t.front.Mains) << "sent towards the rear";
    t.v.ActiveCab = -1;
    // The sender is already closed, so its own result is false, yet the command still goes out.
    // Cab -1 now directs it to the front vehicle.
    EXPECT_FALSE(t.v.SetMainSwitch(true, 1));
    EXPECT_TRUE(t.front.Mains);
}

TEST(PantographLoad, PantstateRaisesThePantographs)
{
    TVehicleParameters v(0.0, "loco", "v", 0);
    EXPECT_FALSE(v.SetLoad("pantstate", 3.f)) << "no current collectors";
    v.EnginePowerSource.SourceType = powersupply_current_collector;
    EXPECT_FALSE(v.SetLoad("pantstate", 3.f)) << "none of them";

    give_collectors(v);
    // Set beforehand to show that raising a pantograph also clears its lowering valve.
    v.Pantographs[0].Lower = true;
    EXPECT_TRUE(v.SetLoad("pantstate", 1.f));
    EXPECT_TRUE(v.Pantographs[0].Raise);
    EXPECT_FALSE(v.Pantographs[0].Lower);
    EXPECT_FALSE(v.Pantographs[1].Raise);
    // The name acts as a command and is not kept as the vehicle's load.
    EXPECT_TRUE(v.LoadType.empty());

    TVehicleParameters swapped(0.0, "loco", "s", 0);
    give_collectors(swapped);
    // 5 is 4 + 1: the 4 swaps the pantographs, so the 1, which raised index 0 above, now raises
    // index 1.
    EXPECT_TRUE(swapped.SetLoad("pantstate", 5.f));
    EXPECT_EQ(swapped.PantstateSwap, -1);
    EXPECT_TRUE(swapped.Pantographs[1].Raise);
    EXPECT_FALSE(swapped.Pantographs[0].Raise);
    // and it stays swapped
    EXPECT_TRUE(swapped.SetLoad("pantstate", 2.f));
    EXPECT_TRUE(swapped.Pantographs[0].Raise);

    TVehicleParameters both(0.0, "loco", "b", 0);
    give_collectors(both);
    // 7 is 4 + 2 + 1, so both are raised and the swap makes no difference to which ones.
    EXPECT_TRUE(both.SetLoad("pantstate", 7.f));
    EXPECT_EQ(both.PantstateSwap, -1);
    EXPECT_TRUE(both.Pantographs[0].Raise);
    EXPECT_TRUE(both.Pantographs[1].Raise);
}

} // namespace
