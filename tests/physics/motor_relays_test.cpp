/*
 * Checks the protective relays, the current range switches, the cutting out of damaged motors and
 * the cab indicators. Most cases use three coupled cars, where a call on the middle one takes
 * effect there and, depending on the coupling flags and the mode given, also in its neighbours.
 * The tests therefore read the result in the rear car as well. Return values tell whether the car
 * itself changed something, not whether a neighbour did.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"

namespace
{

std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// Three cars coupled over the control line, each of the fixture's kind.
struct unit : vehicle_in_train
{
    explicit unit(std::string const& Type, int Flags = coupling_coupler | coupling_control) : vehicle_in_train(Flags)
    {
        each(
            [&](TVehicleParameters& x)
            {
                // Set before the definition is read, since the reading call gets only the folder
                // and needs the type to find its file.
                x.TypeName = Type;
                // An ASSERT would leave just this lambda and not the test, so it would stop
                // nothing more than EXPECT does.
                EXPECT_TRUE(x.ReadFizDefinition(data_folder));
                x.Power24vIsAvailable = true;
            });
        // Only the middle car has an active cab.
        v.ActiveCab = 1;
    }
};

TEST(overload_relay, trips_once_and_stays_until_a_reset_with_supply_and_the_controllers_at_zero)
{
    unit u("series");
    auto& v = u.v;
    v.TripOverloadRelay();
    EXPECT_TRUE(v.MotorOverloadRelay);
    EXPECT_TRUE(v.IncidentFlag);
    // The mask covers two bits, 8 and 1, and both must be set.
    EXPECT_EQ(v.SoundFlags & 9, 9);
    v.SoundFlags = 0;
    v.TripOverloadRelay();
    EXPECT_EQ(v.SoundFlags, 0);

    v.ActiveDir = 1;
    v.MainCtrlPos = 2; // off zero
    // The refusals that follow break one condition at a time, the controller, the supply and the
    // reverser, and put it right again before the next. The first argument selects the relay: 4 is
    // the overload relay, 8 is not.
    EXPECT_FALSE(v.ResetRelays(4, 0));
    v.MainCtrlPos = 0;
    v.Power24vIsAvailable = false; // no supply
    EXPECT_FALSE(v.ResetRelays(4, 0));
    v.Power24vIsAvailable = true;
    v.ActiveDir = 0; // the reverser in neutral
    EXPECT_FALSE(v.ResetRelays(4, 0));
    EXPECT_TRUE(v.MotorOverloadRelay);
    v.ActiveDir = 1;
    EXPECT_FALSE(v.ResetRelays(8, 0)); // the wrong relay
    EXPECT_TRUE(v.ResetRelays(4, 0));
    EXPECT_FALSE(v.MotorOverloadRelay);
    EXPECT_EQ(v.SoundFlags & 9, 9);
}

TEST(overload_relay, a_reset_is_sent_to_the_unit_or_the_train_even_when_nothing_was_reset)
{
    // Mode 0 stays in the car, mode 1 goes on only through a permanent coupling, and mode 2 passes
    // over the control line alone.
    struct case_
    {
        int mode;
        int flags; // of the couplings
        bool reaches;
    };
    for (auto const& c : {case_{1, coupling_control, false}, case_{1, coupling_control | coupling_permanent, true},
                          case_{2, coupling_control, true}, case_{0, coupling_control, false}})
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.flags);
        unit u("series", c.flags);
        u.rear.MotorOverloadRelay = true;
        // The rear car checks its own conditions, so its reverser must be out of neutral too, or
        // the reset would arrive and be refused.
        u.rear.ActiveDir = 1;
        // False, because the middle car's own relay had not tripped.
        EXPECT_FALSE(u.v.ResetRelays(4, c.mode));
        EXPECT_EQ(u.rear.MotorOverloadRelay, !c.reaches);
    }
}

TEST(ground_relay, closes_again_only_where_it_may_be_reset)
{
    for (int start : {0, 1, 2, 3})
    {
        SCOPED_TRACE(start);
        unit u("series");
        auto& v = u.v;
        v.GroundRelayStart = start;
        v.GroundRelay = false;
        v.ActiveDir = 1;
        // Of the four settings, 1 and 3 allow the relay to be closed by hand.
        bool const may = start == 1 || start == 3;
        EXPECT_EQ(v.MotorOverloadRelayReset(0), may);
        EXPECT_EQ(v.GroundRelay, may);
    }
}

TEST(current_ranges, the_high_current_switch_works_the_shunting_mode_of_a_standing_diesel)
{
    unit u("diesel");
    auto& v = u.v;
    ASSERT_TRUE(v.ShuntModeAllowed);
    EXPECT_TRUE(v.SetMaxCurrentSwitch(true)); // the switch changed
    EXPECT_FALSE(v.ShuntModeActive);
    EXPECT_TRUE(u.rear.MaxCurrentSwitch);
    EXPECT_TRUE(v.SetMaxCurrentSwitch(true)); // pressed again: shunting
    EXPECT_TRUE(v.ShuntModeActive);

    // From here on the car moves, with a direction and a field step set, and the shunting mode can
    // no longer be changed.
    v.ActiveDir = 1;
    v.FieldStepIndex = 1;
    v.Speed = 10.0;
    EXPECT_FALSE(v.SetMaxCurrentSwitch(true));
    // The second call runs only if the first returned true. Switching off may therefore report one
    // change, but not two in a row, and shunting stays on either way.
    EXPECT_FALSE(v.SetMaxCurrentSwitch(false) && v.SetMaxCurrentSwitch(false));
    EXPECT_TRUE(v.ShuntModeActive);
}

TEST(current_ranges, the_low_current_setting_moves_between_its_two_values_and_is_sent_from_the_cab)
{
    unit u("series");
    auto& v = u.v;
    ASSERT_LT(v.IminLo, v.IminHi);
    EXPECT_TRUE(v.SetMaxCurrentSwitch(true)); // with the high current comes the high low-current setting
    EXPECT_EQ(v.IminActive, v.IminHi);
    EXPECT_EQ(u.rear.IminActive, u.rear.IminHi);
    // The setting is already high, so nothing changes and the call returns false.
    EXPECT_FALSE(v.SetMinCurrentSwitch(true));
    EXPECT_TRUE(v.SetMinCurrentSwitch(false));
    EXPECT_EQ(v.IminActive, v.IminLo);
    EXPECT_EQ(u.rear.IminActive, u.rear.IminLo);

    unit d("diesel");
    // The diesel does not take this switch at all.
    EXPECT_FALSE(d.v.SetMinCurrentSwitch(true));
}

TEST(current_ranges, the_high_threshold_is_in_force_above_the_low_one)
{
    TVehicleParameters v(0.0, "series", "s", 0);
    ASSERT_TRUE(v.ReadFizDefinition(data_folder));
    EXPECT_FALSE(v.OverloadThresholdHigh());
    v.ImaxActive = v.ImaxHi;
    EXPECT_TRUE(v.OverloadThresholdHigh());
}

TEST(damaged_motors, half_are_cut_out_once)
{
    TVehicleParameters v(0.0, "series", "s", 0);
    ASSERT_TRUE(v.ReadFizDefinition(data_folder));
    ASSERT_EQ(v.NPoweredAxles, 4);
    // Two flags are set to show that only the engine's is cleared. With it gone, the second call
    // finds nothing to do and the axles stay at 2 instead of being halved again to 1.
    v.DamageFlags = damage_engine | damage_derailed;
    EXPECT_TRUE(v.DisconnectDamagedMotors());
    EXPECT_EQ(v.NPoweredAxles, 2);
    EXPECT_EQ(v.DamageFlags, damage_derailed);
    EXPECT_FALSE(v.DisconnectDamagedMotors());
    EXPECT_EQ(v.NPoweredAxles, 2);

    // not from an active cab
    v.DamageFlags = damage_engine;
    v.ActiveCab = 1;
    EXPECT_FALSE(v.DisconnectDamagedMotors());
}

TEST(resistor_step, at_start_by_controller_kind)
{
    TVehicleParameters v(0.0, "series", "s", 0);
    struct case_
    {
        int kind, step;
        bool at_start;
    };
    // Kind 0 starts at step 0. Kind 3 starts at the step equal to UCBrakePositions, here 5, so 6
    // is already past it.
    for (auto const& c : {case_{0, 0, true}, case_{0, 1, false}, case_{1, 3, true}, case_{2, 4, false},
                          case_{3, 5, true}, case_{3, 6, false}})
    {
        v.EIMCtrlType = c.kind;
        v.UCBrakePositions = 5;
        v.ResistorStepIndex = c.step;
        EXPECT_EQ(v.ResistorStepAtStart(), c.at_start) << c.kind << " " << c.step;
    }
}

TEST(indicators, the_ammeters_show_the_branches_in_circuit)
{
    unit u("series");
    auto& v = u.v;
    v.ResistorStepIndex = 4; // two parallel branches
    v.MotorCurrent = -412.7;
    v.LineCurrent = 825.4;
    // Indicators show whole amperes without a sign: 825.4 becomes 825 and -412.7 becomes 412.
    // Index 0 is the total and 1 to 3 are the branches, of which the third is not in circuit.
    EXPECT_EQ(v.CurrentIndicatorValue(0), 825.0);
    EXPECT_EQ(v.CurrentIndicatorValue(1), 412.0);
    EXPECT_EQ(v.CurrentIndicatorValue(2), 412.0);
    EXPECT_EQ(v.CurrentIndicatorValue(3), 0.0);
    v.TrainType = trainkind_et22;
    v.BranchChangePending = true;
    EXPECT_EQ(v.CurrentIndicatorValue(1), 0.0);

    // a car without power shows its powered neighbour's, the rear one first
    v.PWR = 0.0;
    u.front.MotorOverloadRelay = true;
    u.rear.ResistorsInCircuit = true;
    u.rear.LineCurrent = 99.5;
    EXPECT_EQ(v.CurrentIndicatorValue(0), 99.0);
    // The front car has tripped, but the rear one is powered and is asked first, so its untripped
    // relay is the answer. Once the rear loses its power as well, the front one is asked.
    EXPECT_FALSE(v.UnitOverloadRelayTripped());
    EXPECT_TRUE(v.UnitResistorsEngaged());
    u.rear.PWR = 0.0;
    EXPECT_TRUE(v.UnitOverloadRelayTripped());
}

TEST(indicators, an_induction_motor_shows_its_torque_against_the_regeneration_limit)
{
    TVehicleParameters v(0.0, "im", "im", 1);
    v.EngineType = enginekind_induction_motor;
    v.PWR = 1000.0;
    v.MotorTorque = 300.0;
    v.WindingRes = 2.0;
    v.ForceRamp = 0.25;
    // Without a limit the indicator answers 0 instead of dividing by it.
    EXPECT_EQ(v.CurrentIndicatorValue(1), 0.0); // no limit yet
    v.RegenerationLimit = 0.5;
    EXPECT_EQ(v.CurrentIndicatorValue(1), 1200.0);
    EXPECT_EQ(v.CurrentIndicatorValue(2), 0.5);
}

TEST(indicators, the_engine_speeds_of_the_unit)
{
    unit u("diesel");
    TVehicleParameters further(0.0, "diesel", "further", 0);
    ASSERT_TRUE(further.ReadFizDefinition(data_folder));
    couple_vehicles(u.rear, 1, further, 0, coupling_coupler | coupling_control);
    u.v.EngineSpeed = 10.0;
    u.front.EngineSpeed = -11.0;
    u.rear.EngineSpeed = 12.0;
    further.EngineSpeed = 13.0;
    EXPECT_EQ(u.v.EngineSpeedOfUnitMember(1), 10.0);
    // The sign is dropped: -11 shows as 11.
    EXPECT_EQ(u.v.EngineSpeedOfUnitMember(2), 11.0);
    // The third value comes from the car behind the rear one, 13, and not from the rear car's own
    // 12.
    EXPECT_EQ(u.v.EngineSpeedOfUnitMember(3), 13.0);
    EXPECT_EQ(u.v.EngineSpeedOfUnitMember(4), 0.0);

    // Coupled mechanically but without the control line, a neighbour's engine speed is not shown.
    unit loose("diesel", coupling_coupler);
    loose.front.EngineSpeed = 11.0;
    EXPECT_EQ(loose.v.EngineSpeedOfUnitMember(2), 0.0);
}

TEST(indicators, an_et42_braking_at_position_0_shows_minus_one)
{
    TVehicleParameters v(0.0, "series", "s", 0);
    v.ScndCtrlPos = 0;
    v.DynamicBrakeFlag = true;
    EXPECT_EQ(v.SecondaryControllerDisplayPosition(), 0);
    // The -1 needs the type, the brake and position 0 together. Braking alone gave 0 above, and
    // position 1 shows as it is below.
    v.TrainType = trainkind_et42;
    EXPECT_EQ(v.SecondaryControllerDisplayPosition(), -1);
    v.ScndCtrlPos = 1;
    EXPECT_EQ(v.SecondaryControllerDisplayPosition(), 1);
}

TEST(relay_words, the_interpreter_carries_them_out_and_passes_them_on)
{
    unit u("series");
    u.each(
        [](TVehicleParameters& x)
        {
            x.ActiveDir = 1;
            x.MotorOverloadRelay = true;
        });
    // Both cars had tripped, so the two checks tell carrying out and passing on apart.
    EXPECT_TRUE(u.v.ExecuteCommand("RelayReset", 4, 1, coupling_control));
    EXPECT_FALSE(u.v.MotorOverloadRelay);
    EXPECT_FALSE(u.rear.MotorOverloadRelay);

    // Unlike SetMaxCurrentSwitch, which also raises the low-current setting.
    EXPECT_TRUE(u.v.ExecuteCommand("MaxCurrentSwitch", 1, 1, coupling_control));
    EXPECT_TRUE(u.v.MaxCurrentSwitch);
    EXPECT_TRUE(u.rear.MaxCurrentSwitch);
    // the state alone: the low-current setting stays
    EXPECT_EQ(u.v.IminActive, u.v.IminLo);

    u.v.ActiveCab = 0;
    EXPECT_TRUE(u.v.ExecuteCommand("MinCurrentSwitch", 1, 1, coupling_control));
    EXPECT_EQ(u.v.IminActive, u.v.IminHi);
    // The setting is already high, so the repeated command reports no change.
    EXPECT_FALSE(u.v.ExecuteCommand("MinCurrentSwitch", 1, 1, coupling_control));
}

} // namespace
