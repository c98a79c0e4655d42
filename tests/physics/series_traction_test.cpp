#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/physics/random_state.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/traction_rigs.h"

namespace
{

std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";
constexpr double dt = 0.01;
constexpr double two_pi = 2.0 * std::numbers::pi;

// The fixture locomotive of four series motors, ready to drive: 3000 V at the
// pantographs, the main switch closed, the front cab active and the reverser
// forward, the brake released and the pipe charged, so that its pressure
// switch lets the circuit close.
TVehicleParameters make_locomotive()
{
    TVehicleParameters loco(0.0, "series", "l1", 1);
    EXPECT_TRUE(loco.ReadFizDefinition(data_folder));
    loco.PantographVoltage = 3000.0;
    loco.Power110vIsAvailable = true;
    loco.Mains = true;
    loco.ActiveCab = 1;
    loco.ActiveDir = 1;
    loco.CabDir = 1;
    loco.PipePress = 5.0;
    loco.MotorVoltage = 3000.0;
    return loco;
}

// The circuit closed on a resistor step and field step.
void close_circuit(TVehicleParameters& Loco, int Step, int Field = 0)
{
    Loco.LineContactors = true;
    Loco.ResistorStepIndex = Step;
    Loco.FieldStepIndex = Field;
}

// --- the motor current ---------------------------------------------------------------------

// U − (Rm·I + EmfGain·m·n·(I / (I + q) − EmfOffset)) over the size of the terms.
double relative_residual(TVehicleParameters const& Loco, double n, double U, double I)
{
    auto const& step = Loco.RList[Loco.ResistorStepIndex];
    auto const& row = Loco.MotorParamTable[Loco.FieldStepIndex];
    double const m = step.MotorsInSeries;
    double const Rm = Loco.WindingRes * m + Loco.CircuitRes + step.Resistance;
    double const a = m * n * row.EmfOffset * row.EmfGain + U;
    double const q = ((a >= 0.0) ? 1.0 : -1.0) * row.EmfSaturation;
    double const emf = row.EmfGain * m * n * (I / (I + q) - row.EmfOffset);
    return std::abs(U - (Rm * I + emf)) / (std::abs(U) + std::abs(Rm * I) + std::abs(emf));
}

TEST(series_motor_current, satisfies_the_circuit_equation)
{
    random_state const quiet(true, 1); // no random faults at the speeds beyond the motors' limit
    auto loco = make_locomotive();
    loco.MotorParamTable[2].EmfOffset = 0.05;
    for (int step : {1, 2, 3, 4, 6})
    {
        for (int field : {0, 1, 2})
        {
            for (double n : {0.0, 2.5, 12.0, 40.0, -12.0})
            {
                for (double U : {3000.0, 1500.0, 400.0, -3000.0})
                {
                    SCOPED_TRACE("step " + std::to_string(step) + ", field " + std::to_string(field) + ", n " +
                                 std::to_string(n) + ", U " + std::to_string(U));
                    loco.Mains = true;
                    close_circuit(loco, step, field);
                    double const I = loco.ComputeSeriesMotorCurrent(n, U);
                    EXPECT_EQ(I, loco.MotorCurrent);
                    ASSERT_NE(I, 0.0);
                    EXPECT_LT(relative_residual(loco, n, U, I), 1e-6);
                }
            }
        }
    }
}

TEST(series_motor_current, at_no_voltage_a_rolling_motor_regenerates_only_on_a_closed_live_circuit)
{
    struct case_
    {
        bool contactors;
        bool mains;
        int field;
        bool regenerates;
    };
    for (auto const& c : std::vector<case_>{
             {true, true, 0, true}, {false, true, 0, false}, {true, false, 0, false}, {true, true, 255, false}})
    {
        SCOPED_TRACE(std::to_string(c.contactors) + std::to_string(c.mains) + " field " + std::to_string(c.field));
        auto loco = make_locomotive();
        loco.Mains = c.mains;
        close_circuit(loco, 3, c.field);
        loco.LineContactors = c.contactors;
        double const I = loco.ComputeSeriesMotorCurrent(12.0, 0.0);
        if (c.regenerates)
        {
            EXPECT_LT(I, 0.0);
            EXPECT_LT(relative_residual(loco, 12.0, 0.0, I), 1e-6);
        }
        else
        {
            EXPECT_EQ(I, 0.0);
        }
    }

    // with the field step out of the table the full line voltage drives nothing either
    auto loco = make_locomotive();
    close_circuit(loco, 3, 255);
    EXPECT_EQ(loco.ComputeSeriesMotorCurrent(0.0, 3000.0), 0.0);

    // standing, the motor has no back-EMF: the circuit is a plain resistance,
    // and without voltage nothing flows (not the −EmfSaturation that the
    // multiplied equation also solves)
    auto standing = make_locomotive();
    close_circuit(standing, 1);
    double const Rm = standing.WindingRes * 4 + standing.CircuitRes + 12.0; // four motors in series
    EXPECT_NEAR(standing.ComputeSeriesMotorCurrent(0.0, 1300.0), 1300.0 / Rm, 1e-9);
    EXPECT_NEAR(standing.ComputeSeriesMotorCurrent(0.0, -1300.0), -1300.0 / Rm, 1e-9);
    EXPECT_EQ(standing.ComputeSeriesMotorCurrent(0.0, 0.0), 0.0);
    standing.MotorVoltage = 0.0;
    EXPECT_EQ(standing.ComputeTractionForce(dt), 0.0);
}

TEST(series_motor_current, a_circuit_without_resistance_or_a_real_root_carries_no_current)
{
    // no resistance anywhere: the equation has no finite root to divide out
    auto loco = make_locomotive();
    loco.WindingRes = 0.0;
    loco.CircuitRes = 0.0;
    close_circuit(loco, 3);
    EXPECT_EQ(loco.ComputeSeriesMotorCurrent(5.0, 3000.0), 0.0);

    // a negative saturation with c = 0 makes the discriminant 4·a·q·Rm negative
    auto other = make_locomotive();
    other.MotorParamTable[0] = MotorCharacteristic{12.0, -500.0, 0.0, 80.0, -500.0, 0.0, false};
    close_circuit(other, 3);
    double const Rm = other.WindingRes * 4 + other.CircuitRes;
    double const n = (1000.0 + 500.0 * Rm) / (80.0 * 4); // so that c = q·Rm + EmfGain·m·n − a = 0
    EXPECT_EQ(other.ComputeSeriesMotorCurrent(n, 1000.0), 0.0);

    // and the force of no current through an empty table row is 0, not a 0 / 0
    auto empty = make_locomotive();
    empty.MotorParamTable[0] = MotorCharacteristic{};
    close_circuit(empty, 3);
    empty.LineContactors = false;
    EXPECT_EQ(empty.ComputeTractionForce(dt), 0.0);
    EXPECT_EQ(empty.MotorTorque, 0.0);
}

TEST(series_motor_current, the_electric_brake_takes_its_share_from_the_train_brake)
{
    auto loco = make_locomotive();
    auto probe = std::make_shared<brake_probe>();
    loco.Brake = probe;
    close_circuit(loco, 3);
    loco.MotorCurrent = 700.0;
    loco.ComputeSeriesMotorCurrent(10.0, 3000.0);
    EXPECT_EQ(probe->suppression, 0.0); // motoring

    loco.DynamicBrake = 2;
    loco.DynamicBrakeFlag = true;
    loco.MotorCurrent = -700.0;
    loco.ComputeSeriesMotorCurrent(10.0, 3000.0);
    EXPECT_DOUBLE_EQ(probe->suppression, 2.0);
}

// --- the frame and the simple kinds ---------------------------------------------------------

TEST(traction_frame, the_reverser_at_zero_gives_no_force_for_any_kind)
{
    for (int kind = enginekind_none; kind <= enginekind_main; ++kind)
    {
        SCOPED_TRACE(kind);
        auto loco = make_locomotive();
        loco.EngineType = kind;
        loco.EnginePowerSource.SourceType =
            (kind == enginekind_wheels_driven) ? powersupply_internal : powersupply_current_collector;
        loco.EnginePowerSource.PowerType = powerkind_bio;
        loco.Ftmax = 100000.0;
        loco.PedalForce = 300.0;
        loco.MainCtrlPos = 3;
        loco.ScndCtrlPos = 1;
        loco.ActiveDir = 0;
        loco.CabDir = 0;
        loco.WheelRotation = 3.0;
        close_circuit(loco, 3);
        loco.MotorCurrent = 123.0;
        EXPECT_EQ(loco.ComputeTractionForce(dt), 0.0);
        EXPECT_EQ(loco.TractionForce, 0.0);
        // no current was computed
        EXPECT_EQ(loco.MotorCurrent, 123.0);
    }
}

TEST(traction_frame, a_dumb_engine_pulls_with_its_greatest_force_or_power_by_the_controllers)
{
    struct case_
    {
        double velocity; // m/s
        int cab;
        int dir;
        bool mains;
        double force;
    };
    // f = (2 + 4) / (2 + 6 + 0.01)
    double const f = 6.0 / 8.01;
    for (auto const& c : std::vector<case_>{{0.0, 1, 1, true, 200000.0 * f},
                                            {0.1 / 3.6, 1, 1, true, 200000.0 * f}, // 0.1 km/h still counts as standing
                                            {10.0, 1, 1, true, 150000.0 * f},      // 1500 kW at 10 m/s
                                            {-20.0, -1, 1, true, -75000.0 * f},    // the rear cab, backwards
                                            {1.0, 1, -1, true, -200000.0 * f},     // the force limit below 7.5 m/s
                                            {0.0, 1, 1, false, 0.0},
                                            {0.0, 0, 1, true, 0.0}})
    {
        SCOPED_TRACE(std::to_string(c.velocity) + " m/s, cab " + std::to_string(c.cab));
        auto loco = make_locomotive();
        loco.EngineType = enginekind_dumb;
        loco.PWR = 1500.0;
        loco.Ftmax = 200000.0;
        loco.MainCtrlPos = 4;
        loco.ScndCtrlPos = 2;
        loco.Mains = c.mains;
        loco.ActiveCab = c.cab;
        loco.ActiveDir = c.dir;
        loco.CabDir = c.cab * c.dir;
        loco.Velocity = c.velocity;
        loco.Speed = std::abs(c.velocity) * 3.6;
        EXPECT_NEAR(loco.ComputeTractionForce(dt), c.force, 1e-6);
        EXPECT_DOUBLE_EQ(loco.EnginePower, f * 1500.0);
    }
}

TEST(traction_frame, a_pedal_push_lasts_until_its_timer_passes_the_delay)
{
    auto loco = make_locomotive();
    loco.EngineType = enginekind_wheels_driven;
    loco.EnginePowerSource.SourceType = powersupply_internal;
    loco.EnginePowerSource.PowerType = powerkind_bio;
    loco.TransRatio = 2.0;
    loco.SCDelay = 0.35;
    loco.PedalForce = 250.0;
    loco.PedalStrokes = 3;
    loco.EngineAngle = 1.0; // the first half turn pushes

    double const step = 0.1;
    EXPECT_DOUBLE_EQ(loco.ComputeTractionForce(step), 500.0);
    EXPECT_DOUBLE_EQ(loco.EnginePower, 500.0); // (0 km/h + 1) × force
    EXPECT_DOUBLE_EQ(loco.ComputeTractionForce(step), 500.0);
    loco.EngineAngle = 4.0; // the second half pulls back
    EXPECT_DOUBLE_EQ(loco.ComputeTractionForce(step), -500.0);
    // 0.4 s: the push has ended
    EXPECT_DOUBLE_EQ(loco.ComputeTractionForce(step), -500.0);
    EXPECT_EQ(loco.PedalForce, 0.0);
    EXPECT_EQ(loco.PedalStrokes, 2);
    EXPECT_EQ(loco.ComputeTractionForce(step), 0.0);

    // nothing but a person's own power drives pedals
    loco.PedalForce = 250.0;
    loco.EnginePowerSource.PowerType = powerkind_mech;
    EXPECT_EQ(loco.ComputeTractionForce(step), 0.0);
}

TEST(traction_frame, the_shaft_angle_stays_within_a_turn_at_any_speed)
{
    for (double speed : {100.0, -100.0, 0.37, -0.37})
    {
        SCOPED_TRACE(speed);
        auto loco = make_locomotive();
        loco.EngineType = enginekind_none;
        loco.WheelRotation = speed / loco.TransRatio;
        double lowest = two_pi;
        double highest = 0.0;
        for (int step = 0; step < 60000; ++step) // ten minutes
        {
            loco.ComputeTractionForce(dt);
            lowest = std::min(lowest, loco.EngineAngle);
            highest = std::max(highest, loco.EngineAngle);
        }
        EXPECT_NEAR(loco.EngineSpeed, speed, 1e-9);
        EXPECT_GE(lowest, 0.0);
        EXPECT_LE(highest, two_pi);
        EXPECT_GT(highest - lowest, 6.0); // it went round
    }
}

// --- force, protection and damage -----------------------------------------------------------

TEST(series_motor_force, follows_the_torque_law_through_the_gears_to_the_axles)
{
    random_state const quiet(true, 1);
    auto loco = make_locomotive();
    close_circuit(loco, 2);
    loco.WheelRotation = 1.0;
    double const force = loco.ComputeTractionForce(dt);
    double const I = loco.MotorCurrent;
    ASSERT_GT(I, 0.0);
    double const torque = (I / (I + 300.0)) * I * 12.0;
    EXPECT_NEAR(loco.MotorTorque, torque, 1e-9);
    EXPECT_NEAR(force, 4 * 2.0 * torque * loco.TransRatio * loco.TransEff / 1.25, 1e-6);
    EXPECT_DOUBLE_EQ(loco.LineCurrent, I); // one branch
    EXPECT_NEAR(loco.EngineSpeed, loco.TransRatio, 1e-12);

    // backwards the current and the force turn round
    auto back = make_locomotive();
    close_circuit(back, 2);
    back.WheelRotation = -1.0;
    back.MotorVoltage = -3000.0;
    EXPECT_NEAR(back.ComputeTractionForce(dt), -force, 1e-6);
}

TEST(series_motor_force, a_lasting_overload_trips_the_relay_once)
{
    random_state const quiet(true, 1);
    auto loco = make_locomotive();
    close_circuit(loco, 3); // a running step at standstill: far above ImaxActive
    int tripped_at = 0;
    for (int step = 1; step <= 100 && tripped_at == 0; ++step)
    {
        loco.ComputeTractionForce(dt);
        ASSERT_GT(loco.MotorCurrent, loco.ImaxActive);
        if (loco.MotorOverloadRelay)
        {
            tripped_at = step;
        }
    }
    // more than 0.5 × SCDelay = 0.1525 s of overload
    EXPECT_EQ(tripped_at, 16);
    EXPECT_TRUE(loco.IncidentFlag);
    EXPECT_EQ(loco.SoundFlags & 9, 9);

    loco.IncidentFlag = false;
    loco.SoundFlags = 0;
    for (int step = 0; step < 50; ++step)
    {
        loco.ComputeTractionForce(dt);
    }
    EXPECT_FALSE(loco.IncidentFlag);
    EXPECT_EQ(loco.SoundFlags, 0);

    // a current that drops below the limit starts the count again
    auto other = make_locomotive();
    close_circuit(other, 3);
    for (int step = 0; step < 14; ++step)
    {
        other.ComputeTractionForce(dt);
    }
    other.ResistorStepIndex = 1; // 3000 V over 13 ohm
    other.ComputeTractionForce(dt);
    EXPECT_EQ(other.OverloadTimer, 0.0);
    other.ResistorStepIndex = 3;
    for (int step = 0; step < 15; ++step)
    {
        other.ComputeTractionForce(dt);
    }
    EXPECT_FALSE(other.MotorOverloadRelay);
}

TEST(series_motor_force, an_et42_braking_electrically_above_300_A_trips_its_relay)
{
    random_state const quiet(true, 1);
    for (double n : {1.0, 20.0})
    {
        SCOPED_TRACE(n);
        auto loco = make_locomotive();
        loco.TrainType = trainkind_et42;
        loco.DynamicBrake = 2;
        loco.DynamicBrakeFlag = true;
        close_circuit(loco, 3);
        loco.WheelRotation = n / loco.TransRatio;
        loco.ComputeTractionForce(dt);
        // the motors short-circuited: −EmfGain·n / (WindingRes + CircuitRes)
        EXPECT_NEAR(loco.MotorCurrent, -80.0 * n / 0.3, 1e-9);
        EXPECT_DOUBLE_EQ(loco.LineCurrent, 2.0 * loco.MotorCurrent);
        EXPECT_EQ(loco.MotorOverloadRelay, n * 80.0 / 0.3 > 300.0);
    }
}

TEST(series_motor_damage, overloaded_motors_are_damaged_now_and_then_except_in_debug_mode)
{
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        random_state const seeded(debug, 45);
        auto loco = make_locomotive();
        close_circuit(loco, 3);
        int damaged_at = 0;
        for (int call = 1; call <= 5000 && damaged_at == 0; ++call)
        {
            loco.ComputeSeriesMotorCurrent(0.0, 3000.0); // over 3000 A, above 2 × ImaxActive
            if (loco.DamageFlags & damage_engine)
            {
                damaged_at = call;
            }
        }
        EXPECT_EQ(damaged_at != 0, !debug);
        EXPECT_EQ(loco.IncidentFlag, !debug);
        EXPECT_EQ(loco.DamageFlags & ~damage_engine, 0);
    }
}

// --- the excited electrodynamic brake ---------------------------------------------------------

// The locomotive with the automatic ED brake, rolling with its motors at 20
// rev/s while the train brake asks for full braking and the cylinders fill.
TVehicleParameters make_braking_locomotive(std::shared_ptr<brake_probe> const& Probe)
{
    auto loco = make_locomotive();
    loco.Brake = Probe;
    Probe->demand = 1.0;
    loco.BrakePress = 1.0;
    loco.DynamicBrake = 8;
    loco.WheelRotation = 20.0 / loco.TransRatio;
    loco.Speed = 60.0;
    return loco;
}

TEST(excited_brake, the_excitation_rises_at_70_and_falls_at_500_amperes_a_second)
{
    random_state const quiet(true, 1);
    auto probe = std::make_shared<brake_probe>();
    auto loco = make_braking_locomotive(probe);

    double const step = 0.1;
    std::vector<double> excitation;
    for (int call = 0; call < 60; ++call)
    {
        loco.ComputeTractionForce(step);
        excitation.push_back(loco.BrakeExcitationCurrent);
        ASSERT_TRUE(loco.DynamicBrakeFlag);
        EXPECT_TRUE(loco.ResistorsInCircuit);
        if (call > 0) // the first current comes of no excitation yet
        {
            EXPECT_LT(loco.MotorCurrent, 0.0);
            EXPECT_LT(loco.TractionForce, 0.0);
        }
    }
    // from nothing straight to the least excitation, then 7 A in each 0.1 s up to the greatest
    EXPECT_DOUBLE_EQ(excitation[0], loco.TUHEX_MinIw);
    for (std::size_t i = 1; i < excitation.size(); ++i)
    {
        EXPECT_NEAR(excitation[i], std::min(excitation[i - 1] + 7.0, loco.TUHEX_MaxIw), 1e-9);
    }
    EXPECT_DOUBLE_EQ(excitation.back(), loco.TUHEX_MaxIw);
    // the brake's share of the last but one current
    double const current = loco.MotorCurrent;
    loco.ComputeTractionForce(step);
    EXPECT_DOUBLE_EQ(probe->suppression, std::abs(current) / 350.0);

    // the train brake lets go: down 50 A in each 0.1 s, and off below the least
    probe->demand = 0.1;
    double last = loco.BrakeExcitationCurrent;
    int calls = 0;
    while (loco.DynamicBrakeFlag && calls < 20)
    {
        loco.ComputeTractionForce(step);
        ++calls;
        if (loco.DynamicBrakeFlag)
        {
            EXPECT_NEAR(loco.BrakeExcitationCurrent, last - 50.0, 1e-9);
            last = loco.BrakeExcitationCurrent;
        }
    }
    EXPECT_EQ(calls, 7); // 400, 350, ..., 100, 50 < 60
    EXPECT_FALSE(loco.DynamicBrakeFlag);
    EXPECT_EQ(loco.BrakeExcitationCurrent, 0.0);
}

TEST(excited_brake, its_stages_pick_the_current_sum_and_the_resistor)
{
    auto probe = std::make_shared<brake_probe>();
    auto loco = make_braking_locomotive(probe);
    loco.TUHEX_Stages = 3;
    loco.TUHEX_Sum1 = 500.0;
    loco.TUHEX_Sum2 = 600.0;
    loco.TUHEX_Sum3 = 700.0;
    loco.DynBrakeRes1 = 4.0;
    loco.DynBrakeRes2 = 2.0;
    struct case_
    {
        int stage;
        double speed;
        double sum;
    };
    for (auto const& c : std::vector<case_>{{1, 50.0, 500.0}, {2, 50.0, 600.0}, {2, 110.0, 500.0}, {0, 50.0, 0.0}})
    {
        SCOPED_TRACE(c.stage);
        loco.DynamicBrakeFlag = true;
        loco.BrakeExcitationCurrent = 100.0;
        loco.BrakeStage = c.stage;
        loco.Speed = c.speed;
        loco.ComputeTractionForce(dt);
        EXPECT_DOUBLE_EQ(loco.TUHEX_Sum, c.sum);
        EXPECT_DOUBLE_EQ(loco.DynBrakeRes, 4.0);
    }

    // stage 3 changes to the second resistor once a full excitation has fallen to half
    loco.BrakeStage = 3;
    loco.Speed = 50.0;
    loco.DynamicBrakeFlag = true;
    loco.BrakeExcitationCurrent = 399.0;
    loco.ComputeTractionForce(dt);
    EXPECT_TRUE(loco.BrakeStageChange);
    EXPECT_DOUBLE_EQ(loco.DynBrakeRes, 4.0);
    while (loco.BrakeStageChange && loco.DynamicBrakeFlag)
    {
        loco.ComputeTractionForce(dt);
    }
    EXPECT_DOUBLE_EQ(loco.DynBrakeRes, 2.0);
    EXPECT_TRUE(loco.DynamicBrakeFlag);
    EXPECT_LT(loco.BrakeExcitationCurrent, 200.0);
}

// --- the automatic relay --------------------------------------------------------------------

// Steps of dt with the relay timer advanced as the force step advances it; the
// times (since the start) at which the relay changed a step.
std::vector<double> relay_steps(TVehicleParameters& Loco, double Seconds)
{
    std::vector<double> times;
    int const steps = static_cast<int>(std::lround(Seconds / dt));
    for (int step = 1; step <= steps; ++step)
    {
        Loco.RelayTimer += dt;
        if (Loco.AutoRelayStep())
        {
            times.push_back(step * dt);
        }
    }
    return times;
}

TEST(auto_relay, the_contactors_close_once_the_first_notch_delay_has_passed)
{
    auto loco = make_locomotive();
    loco.MainCtrlPos = 1;
    loco.RelayTimer = 0.2;
    EXPECT_FALSE(loco.AutoRelayStep());
    EXPECT_TRUE(loco.BranchChangePending);
    EXPECT_FALSE(loco.LineContactors);

    loco.RelayTimer = 0.5;
    EXPECT_TRUE(loco.AutoRelayStep());
    EXPECT_TRUE(loco.LineContactors);
    EXPECT_EQ(loco.ResistorStepIndex, 1);
    EXPECT_FALSE(loco.BranchChangePending);
    EXPECT_EQ(loco.SoundFlags, 9);
    EXPECT_EQ(loco.RelayTimer, 0.0);

    // only from the first notch
    auto late = make_locomotive();
    late.MainCtrlPos = 2;
    late.RelayTimer = 1.0;
    EXPECT_FALSE(late.AutoRelayStep());
    EXPECT_FALSE(late.LineContactors);
    EXPECT_FALSE(late.BranchChangePending);
}

TEST(auto_relay, the_circuit_opens_without_traction_permission)
{
    struct case_
    {
        char const* name;
        void (*change)(TVehicleParameters&);
    };
    for (auto const& c :
         std::vector<case_>{{"main switch", [](TVehicleParameters& l) { l.Mains = false; }},
                            {"overload relay", [](TVehicleParameters& l) { l.MotorOverloadRelay = true; }},
                            {"reverser", [](TVehicleParameters& l) { l.ActiveDir = 0; }},
                            {"controller", [](TVehicleParameters& l) { l.MainCtrlPos = 0; }},
                            {"brake cylinders", [](TVehicleParameters& l) { l.BrakePress = 2.5; }},
                            {"brake pipe", [](TVehicleParameters& l) { l.PipePress = 3.0; }}})
    {
        SCOPED_TRACE(c.name);
        auto loco = make_locomotive();
        loco.MainCtrlPos = 4;
        close_circuit(loco, 4, 1);
        loco.MotorCurrent = 500.0;
        loco.LineCurrent = 1000.0;
        c.change(loco);
        EXPECT_TRUE(loco.AutoRelayStep());
        EXPECT_FALSE(loco.LineContactors);
        EXPECT_EQ(loco.ResistorStepIndex, 0);
        EXPECT_EQ(loco.FieldStepIndex, 0);
        EXPECT_EQ(loco.MotorCurrent, 0.0);
        EXPECT_EQ(loco.LineCurrent, 0.0);
        bool const pressure = loco.BrakePress > 2.0 || loco.PipePress < 3.6;
        EXPECT_EQ(loco.PressureSwitchTripped, pressure);
    }
}

TEST(auto_relay, without_the_automatic_switch_the_steps_follow_the_controller_every_delay)
{
    auto loco = make_locomotive();
    close_circuit(loco, 1);
    loco.MainCtrlPos = 6;
    loco.MotorCurrent = 900.0; // the current does not matter
    auto const up = relay_steps(loco, 3.0);
    EXPECT_EQ(loco.ResistorStepIndex, 6);
    ASSERT_EQ(up.size(), 5u);
    for (std::size_t i = 0; i < up.size(); ++i)
    {
        EXPECT_NEAR(up[i], 0.31 * static_cast<double>(i + 1), 1e-9);
    }
    // 2 → 3 and 5 → 6 reach running steps, 3 → 4 leaves one; the last is the controller's end
    EXPECT_EQ(loco.SoundFlags, 16 | 17);

    // and back down after the shorter delay, at the controller's running step
    loco.SoundFlags = 0;
    loco.MainCtrlPos = 3;
    loco.RelayTimer = 0.0; // as the controller's move sets it
    auto const down = relay_steps(loco, 2.0);
    EXPECT_EQ(loco.ResistorStepIndex, 3);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_NEAR(down[0], 0.21, 1e-9);
    EXPECT_NEAR(down[2], 0.63, 1e-9);
    EXPECT_EQ(loco.SoundFlags, 16); // 4 → 3 falls onto a running step
}

TEST(auto_relay, with_the_automatic_switch_an_advancing_step_waits_for_the_current_to_fall)
{
    auto loco = make_locomotive();
    loco.AutoRelaySwitch = true;
    loco.RList[2].AutoAdvance = true;
    close_circuit(loco, 2);
    loco.MainCtrlPos = 6;
    loco.MotorCurrent = 350.0; // above IminActive 300
    EXPECT_TRUE(relay_steps(loco, 2.0).empty());
    EXPECT_EQ(loco.ResistorStepIndex, 2);
    loco.MotorCurrent = 250.0;
    EXPECT_EQ(relay_steps(loco, 0.01).size(), 1u); // the timer has long run out
    EXPECT_EQ(loco.ResistorStepIndex, 3);

    // a step that does not advance by itself follows the controller whatever the current
    loco.MotorCurrent = 900.0;
    EXPECT_EQ(relay_steps(loco, 0.31).size(), 1u);
    EXPECT_EQ(loco.ResistorStepIndex, 4);

    // the field steps up only where its row advances by itself, and below the current
    auto field = make_locomotive();
    field.AutoRelaySwitch = true;
    close_circuit(field, 6);
    field.MainCtrlPos = 6;
    field.ScndCtrlPos = 2;
    field.MotorCurrent = 250.0;
    EXPECT_TRUE(relay_steps(field, 1.0).empty()); // row 0 of the field table does not advance
    field.FieldStepIndex = 1;
    EXPECT_EQ(relay_steps(field, 0.31).size(), 1u);
    EXPECT_EQ(field.FieldStepIndex, 2);
    EXPECT_EQ(field.SoundFlags, 32);
}

TEST(auto_relay, fast_progression_advances_at_once)
{
    auto loco = make_locomotive();
    loco.FSCircuit = 1;
    close_circuit(loco, 1);
    loco.MainCtrlPos = 3;
    loco.RelayTimer = 0.0;
    // 1 → 2 does not count as a change, 2 → 3 reaches the controller
    EXPECT_FALSE(loco.AutoRelayStep());
    EXPECT_EQ(loco.ResistorStepIndex, 2);
    EXPECT_TRUE(loco.AutoRelayStep());
    EXPECT_EQ(loco.ResistorStepIndex, 3);
    EXPECT_EQ(loco.SoundFlags, 17);

    // and falls at once to a lower running position
    loco.ResistorStepIndex = 5;
    EXPECT_TRUE(loco.AutoRelayStep());
    EXPECT_EQ(loco.ResistorStepIndex, 4);
    EXPECT_TRUE(loco.AutoRelayStep());
    EXPECT_EQ(loco.ResistorStepIndex, 3);
}

TEST(auto_relay, backwards_no_step_connects_more_parallel_branches_than_allowed)
{
    struct case_
    {
        int allowed;
        int type;
        int reached;
    };
    for (auto const& c : std::vector<case_>{{1, 0, 3}, {2, 0, 6}, {1, trainkind_pseudodiesel, 6}})
    {
        SCOPED_TRACE(c.allowed);
        auto loco = make_locomotive();
        loco.ActiveDir = -1;
        loco.CabDir = -1;
        loco.BackwardsBranchesAllowed = c.allowed;
        loco.TrainType = c.type;
        close_circuit(loco, 1);
        loco.MainCtrlPos = 6;
        relay_steps(loco, 4.0);
        EXPECT_EQ(loco.ResistorStepIndex, c.reached);
    }
}

TEST(auto_relay, a_unit_never_steps_its_field_or_its_resistors_down_on_a_closed_circuit)
{
    for (int type : {0, static_cast<int>(trainkind_ezt)})
    {
        SCOPED_TRACE(type);
        auto loco = make_locomotive();
        loco.TrainType = type;
        close_circuit(loco, 6, 2);
        loco.MainCtrlPos = 6;
        loco.ScndCtrlPos = 0;
        relay_steps(loco, 2.0);
        EXPECT_EQ(loco.FieldStepIndex, (type == trainkind_ezt) ? 2 : 0);

        loco.MainCtrlPos = 4;
        relay_steps(loco, 2.0);
        EXPECT_EQ(loco.ResistorStepIndex, (type == trainkind_ezt) ? 6 : 4);
        EXPECT_TRUE(loco.LineContactors);
    }
}

TEST(auto_relay, open_contactors_take_the_steps_back_to_zero)
{
    // at once, or the camshaft one step each delay
    auto plain = make_locomotive();
    close_circuit(plain, 4, 1);
    plain.MainCtrlPos = 0;
    EXPECT_TRUE(plain.AutoRelayStep());
    EXPECT_EQ(plain.ResistorStepIndex, 0);
    EXPECT_EQ(plain.FieldStepIndex, 0);

    auto camshaft = make_locomotive();
    camshaft.Camshaft = true;
    close_circuit(camshaft, 4);
    camshaft.Mains = false;
    EXPECT_EQ(relay_steps(camshaft, 1.0).size(), 4u);
    EXPECT_EQ(camshaft.ResistorStepIndex, 0);

    // a unit's camshaft completes its turn through the rest of its steps
    auto unit = make_locomotive();
    unit.TrainType = trainkind_ezt;
    unit.CoupledCtrl = true;
    close_circuit(unit, 4);
    unit.MainCtrlPos = 0;
    relay_steps(unit, 0.21);
    EXPECT_EQ(unit.ResistorStepIndex, 5);
    relay_steps(unit, 0.42);
    EXPECT_EQ(unit.ResistorStepIndex, 6);
    EXPECT_EQ(unit.FieldStepIndex, 1);
    relay_steps(unit, 0.42);
    EXPECT_EQ(unit.ResistorStepIndex, 0);
    EXPECT_EQ(unit.FieldStepIndex, 0);
    EXPECT_FALSE(unit.LineContactors);
}

// --- supply, relays and fan -----------------------------------------------------------------

TEST(traction_supply, the_neighbours_offer_voltage_only_over_couplings_that_carry_it)
{
    auto loco = make_locomotive();
    TVehicleParameters front(0.0, "wagon", "w1", 0);
    TVehicleParameters rear(0.0, "wagon", "w2", 0);
    couple_vehicles(front, 1, loco, 0, coupling_coupler);
    couple_vehicles(loco, 1, rear, 0, coupling_coupler);
    front.Couplers[1].PowerHV = TPowerTransfer{0.0, 2900.0, true, true};
    rear.Couplers[0].PowerHV = TPowerTransfer{0.0, 3100.0, true, false}; // offers nothing
    rear.Couplers[0].Power24V = TPowerTransfer{0.0, 26.0, true, true};

    EXPECT_EQ(loco.CoupledVoltage(coupling_highvoltage), 0.0); // no high-voltage coupling yet
    loco.Couplers[0].CouplingFlags = coupling_coupler | coupling_highvoltage;
    loco.Couplers[1].CouplingFlags = coupling_coupler | coupling_highvoltage;
    EXPECT_EQ(loco.CoupledVoltage(coupling_highvoltage), 2900.0);
    EXPECT_EQ(loco.CoupledVoltage(coupling_heating), 0.0);
    rear.Couplers[0].PowerHV.Live = true;
    EXPECT_EQ(loco.CoupledVoltage(coupling_highvoltage), 3100.0);

    // the low-voltage networks pass a permanent coupling by the ends' power flags
    EXPECT_EQ(loco.CoupledVoltage(coupling_power24v), 0.0);
    loco.Couplers[1].CouplingFlags |= coupling_permanent;
    EXPECT_EQ(loco.CoupledVoltage(coupling_power24v), 26.0);
    loco.Couplers[1].PowerFlag = coupling_power110v;
    EXPECT_EQ(loco.CoupledVoltage(coupling_power24v), 0.0);

    // the collectors' supply is the highest of pantographs, couplings and, with heating, the heating coupling
    front.Couplers[1].PowerHV.Voltage = 3300.0;
    loco.Couplers[0].CouplingFlags = coupling_coupler | coupling_heating;
    EXPECT_EQ(loco.TractionSupplyVoltage(), 3100.0);
    loco.HeatingSwitch = true;
    EXPECT_EQ(loco.TractionSupplyVoltage(), 3300.0);
    loco.PantographVoltage = 3500.0;
    EXPECT_EQ(loco.TractionSupplyVoltage(), 3500.0);

    loco.EnginePowerSource.SourceType = powersupply_accumulator;
    loco.Voltage24 = 24.5;
    EXPECT_EQ(loco.TractionSupplyVoltage(), 24.5);
    loco.EnginePowerSource.SourceType = powersupply_generator;
    EXPECT_EQ(loco.TractionSupplyVoltage(), 0.0);
}

TEST(traction_supply, the_voltage_relays_open_the_main_switch_outside_the_collectors_range)
{
    struct case_
    {
        double voltage;
        bool protection;
        bool no_voltage;
        bool over_voltage;
    };
    for (auto const& c : std::vector<case_>{{3000.0, true, true, true},
                                            {2100.0, true, false, true},
                                            {4100.0, true, true, false},
                                            {4100.0, false, true, true}})
    {
        SCOPED_TRACE(c.voltage);
        auto loco = make_locomotive();
        loco.EnginePowerSource.CollectorParameters.OverVoltProt = c.protection;
        loco.PantographVoltage = c.voltage;
        loco.ActiveDir = 0;
        loco.ComputeTractionForce(dt);
        EXPECT_EQ(loco.NoVoltageRelay, c.no_voltage);
        EXPECT_EQ(loco.OverVoltageRelay, c.over_voltage);
        bool const holds = c.no_voltage && c.over_voltage;
        EXPECT_EQ(loco.Mains, holds);
        EXPECT_EQ(loco.IncidentFlag, !holds);
    }

    // a vehicle on other power has nothing to measure
    auto battery = make_locomotive();
    battery.EnginePowerSource.SourceType = powersupply_accumulator;
    battery.PantographVoltage = 0.0;
    battery.ComputeTractionForce(dt);
    EXPECT_TRUE(battery.NoVoltageRelay && battery.OverVoltageRelay && battery.Mains);
}

TEST(resistor_fan, runs_up_with_the_current_through_the_resistors_and_down_without)
{
    random_state const quiet(true, 1);
    auto loco = make_locomotive();
    close_circuit(loco, 1);
    for (int step = 0; step < 2000; ++step)
    {
        loco.ComputeTractionForce(dt);
    }
    // about 230 A in one branch: min(230 / 4 / 100, 1) × 20 rev/s × 230 / 600
    double const I = loco.MotorCurrent;
    EXPECT_NEAR(loco.ResistorFanSpeed, std::min(I / 4.0 / 100.0, 1.0) * 20.0 * I / 600.0, 0.01);

    loco.Mains = false;
    double const before = loco.ResistorFanSpeed;
    loco.ComputeTractionForce(dt);
    EXPECT_DOUBLE_EQ(loco.ResistorFanSpeed, before * (1.0 - 0.5 * dt));
}

TEST(motor_flux_force, is_the_torque_law_of_a_row_and_nothing_outside_the_table)
{
    auto loco = make_locomotive();
    loco.MotorParamTable[1].TorqueOffset = 0.1;
    EXPECT_DOUBLE_EQ(loco.MotorFluxForce(2.0, -200.0, 1), (200.0 / 400.0 - 0.1) * 2.0 * 12.0);
    EXPECT_EQ(loco.MotorFluxForce(2.0, 10.0, 1), 0.0); // below the offset
    EXPECT_EQ(loco.MotorFluxForce(2.0, 200.0, 11), 0.0);
    EXPECT_EQ(loco.MotorFluxForce(2.0, 200.0, -1), 0.0);
}

} // namespace
