#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "brakes/valve_ested.h"
#include "tests/physics/operations_rig.h"
#include "tests/support/log_lines.h"

namespace
{

constexpr double dt = 0.1;

// A locomotive driven through the induction-motor controller of the type,
// its main controller with Positions positions, a direction selected and its
// main switch closed.
struct demand_rig : operations_rig
{
    explicit demand_rig(int Type, int Positions = 7) : operations_rig(locomotive_definition())
    {
        auto& v = vehicle();
        v.EIMCtrlType = Type;
        v.MCPN = Positions;
        v.CabDir = 1;
    }

    // One demand step at the controller position.
    double step(int Position)
    {
        vehicle().MainCtrlPos = Position;
        vehicle().UpdateEimControllerValue(dt);
        return vehicle().EimcDemand;
    }
};

// --- the controller's demand --------------------------------------------------------------

TEST(eim_controller, type_1_moves_the_demand_at_its_rate_and_clamps_by_position)
{
    // rate 0.14 per second: 0.014 in a step
    struct type1_case
    {
        int pos;
        double from, to;
    } const cases[] = {
        {0, 0.0, -0.014},  {0, -0.995, -1.0}, {1, -0.5, -0.5},  {1, 0.5, 0.0},   {2, -0.5, -0.486},
        {2, 0.5, 0.0},     {3, 0.5, 0.0},     {3, -0.5, 0.0},   {3, 0.007, 0.0}, {4, 0.5, 0.486},
        {4, -0.5, 0.0},    {5, 0.5, 0.5},     {5, -0.5, 0.0},   {6, 0.5, 0.514}, {7, 0.995, 1.0},
        {8, 0.5, 0.5},
    };
    for (auto const& c : cases)
    {
        demand_rig rig(1, 8);
        auto& v = rig.vehicle();
        v.EimcDemand = c.from;
        EXPECT_DOUBLE_EQ(rig.step(c.pos), c.to) << c.pos << " from " << c.from;
    }
}

TEST(eim_controller, type_2_takes_a_small_step_then_waits_then_moves_at_its_rate)
{
    demand_rig rig(2, 4);
    auto& v = rig.vehicle();
    v.IniCDelay = 0.55;
    v.SCDelay = 0.2; // per second
    rig.step(3);
    ASSERT_DOUBLE_EQ(v.EimcDemand, 0.0);

    EXPECT_DOUBLE_EQ(rig.step(4), 0.01); // the position just taken
    double held = 0.0;
    while (held <= v.IniCDelay)
    {
        EXPECT_DOUBLE_EQ(rig.step(4), 0.01) << held;
        held += dt;
    }
    EXPECT_NEAR(rig.step(4), 0.01 + v.SCDelay * dt, 1e-12);
    int steps = 1;
    while (v.EimcDemand < 1.0 && steps < 1000)
    {
        rig.step(4);
        ++steps;
    }
    EXPECT_DOUBLE_EQ(v.EimcDemand, 1.0);
    EXPECT_NEAR(steps * dt, 0.99 / v.SCDelay, dt); // 0.99 at SCDelay per second
    EXPECT_DOUBLE_EQ(rig.step(4), 1.0);

    // braking positions take a positive demand away; 2 and 3 only ease toward 0
    EXPECT_DOUBLE_EQ(rig.step(0), 0.0);
    v.EimcDemand = -0.5;
    EXPECT_DOUBLE_EQ(rig.step(2), -0.5);
    EXPECT_DOUBLE_EQ(rig.step(3), -0.49);
}

TEST(eim_controller, type_0_maps_the_position_with_the_added_zeros)
{
    struct type0_case
    {
        char const* what;
        bool zeros, emergency;
        int pos;
        double brake, cab, demand;
    } const cases[] = {
        {"a share of the positions", false, false, 3, 0.0, 0.0, 0.6},
        {"the independent brake", false, false, 5, 0.5, 0.0, -0.5},
        {"the cab's own demand", false, false, 0, 0.0, 0.3, 0.3},
        {"the first position gives next to nothing", true, false, 1, 0.0, 0.0, 0.002},
        {"the positions above it", true, false, 3, 0.0, 0.0, 0.5},
        {"the last position", true, false, 5, 0.0, 0.0, 1.0},
        {"the cab's demand is mapped too", true, false, 0, 0.0, 0.3, 0.125},
        {"the brake with the zero", true, false, 0, 0.5, 0.0, -4.0 / 9.0},
        {"the first brake notch", true, false, 0, 0.1, 0.0, -0.002},
        {"the brake with the zero and the emergency", true, true, 0, 0.5, 0.0, -0.5},
        {"the emergency alone", false, true, 0, 0.5, 0.0, -5.0 / 9.0},
        {"neutral stays neutral", true, true, 0, 0.0, 0.0, 0.0},
    };
    for (auto const& c : cases)
    {
        demand_rig rig(0, 5);
        auto& v = rig.vehicle();
        v.EIMCtrlAddZeros = c.zeros;
        v.EIMCtrlEmergency = c.emergency;
        v.LocalBrakePosA = c.brake;
        v.EimcCabInput = c.cab;
        EXPECT_NEAR(rig.step(c.pos), c.demand, 1e-12) << c.what;
    }

    // an engaged speed-control unit takes at least its least power
    demand_rig rig(0, 5);
    auto& v = rig.vehicle();
    v.SpeedCtrlUnit.IsActive = true;
    v.MinPwr = 0.3;
    EXPECT_DOUBLE_EQ(rig.step(1), 0.3);
    EXPECT_DOUBLE_EQ(rig.step(4), 0.8);
    EXPECT_DOUBLE_EQ(rig.step(0), 0.0);
}

// Rows of the universal controller: 0 brakes (train brake notch 2), 1 is
// neutral (notch 0), 2 drives (notch 0).
void universal_rows(TVehicleParameters& V)
{
    V.UCList[0] = {2, -1.0, 0.0, -1.0, 0.5, 0.5};
    V.UCList[1] = {0, -1.0, 1.0, 0.0, 1.0, 1.0};
    V.UCList[2] = {0, 0.0, 1.0, 1.0, 0.2, 1.0};
    V.IniCDelay = 0.25;
}

TEST(eim_controller, type_3_follows_the_rates_of_the_universal_controller_rows)
{
    demand_rig rig(3, 2);
    auto& v = rig.vehicle();
    universal_rows(v);
    v.IntegratedBrake = true;
    rig.step(1);
    EXPECT_DOUBLE_EQ(rig.step(2), 0.01); // a changed position: a hundredth
    EXPECT_DOUBLE_EQ(rig.step(2), 0.01); // then nothing until IniCDelay
    EXPECT_DOUBLE_EQ(rig.step(2), 0.01);
    EXPECT_DOUBLE_EQ(rig.step(2), 0.01);
    EXPECT_NEAR(rig.step(2), 0.03, 1e-12); // then 0.2 per second
    EXPECT_NEAR(rig.step(2), 0.05, 1e-12);

    // back to neutral: down at once by a hundredth, then at 1 per second
    EXPECT_NEAR(rig.step(1), 0.04, 1e-12);
    for (int i = 0; i < 3; ++i)
    {
        rig.step(1);
    }
    EXPECT_DOUBLE_EQ(rig.step(1), 0.0);

    // braking: the row's rate down toward -1 within the row's bounds
    EXPECT_NEAR(rig.step(0), -0.01, 1e-12);
    for (int i = 0; i < 100; ++i)
    {
        rig.step(0);
    }
    EXPECT_DOUBLE_EQ(v.EimcDemand, -1.0);

    // without an integrated brake the independent brake is the demand
    v.IntegratedBrake = false;
    v.LocalBrakePosA = 0.4;
    EXPECT_DOUBLE_EQ(rig.step(0), -0.4);
}

TEST(eim_controller, type_3_with_the_integrated_brake_sets_the_notch_of_the_row)
{
    demand_rig rig(3, 2);
    auto& v = rig.vehicle();
    universal_rows(v);
    v.IntegratedBrakePN = true;
    v.SetTrainBrakePosition(0.0);
    rig.step(1);
    EXPECT_EQ(v.BrakeCtrlPosNo, 0);
    rig.step(0);
    EXPECT_EQ(v.BrakeCtrlPosNo, 2);
    rig.step(0); // a held position keeps the notch that is the row's
    EXPECT_EQ(v.BrakeCtrlPosNo, 2);
    rig.step(1);
    EXPECT_EQ(v.BrakeCtrlPosNo, 0);
    rig.step(2);
    EXPECT_EQ(v.BrakeCtrlPosNo, 0);

    // the brake handle moved alone stays within the rows' notches; in the
    // cab that was activated the controller follows it
    v.SetTrainBrakePosition(5.0);
    rig.step(2);
    EXPECT_EQ(v.BrakeCtrlPosNo, 2);
    EXPECT_EQ(v.MainCtrlPos, 2); // not this vehicle's activation
    v.CabMaster = true;
    v.SetTrainBrakePosition(5.0);
    rig.step(2);
    EXPECT_EQ(v.BrakeCtrlPosNo, 2);
    EXPECT_EQ(v.MainCtrlPos, 0);
}

TEST(eim_controller, no_power_without_a_direction_the_main_switch_or_with_doors_open)
{
    struct limit_case
    {
        char const* what;
        int direction;
        bool mains, door, spring, release_with_door;
        double brake, demand;
    } const cases[] = {
        {"all allowed", 1, true, false, false, false, 0.0, 1.0},
        {"no direction", 0, true, false, false, false, 0.0, 0.0},
        {"no direction, braking", 0, true, false, false, false, 0.5, -0.5},
        {"the main switch open", 1, false, false, false, false, 0.0, 0.0},
        {"a door open", 1, true, true, false, false, 0.0, 0.0},
        {"a door open, braking", 1, true, true, false, false, 0.5, -0.5},
        {"a door open with the spring brake releasing the parking", 1, true, true, true, true, 0.0, 0.001},
        {"the spring brake cuts off the drive", 1, true, false, true, false, 0.0, 0.0},
    };
    for (auto const& c : cases)
    {
        demand_rig rig(0, 4);
        auto& v = rig.vehicle();
        v.CabDir = c.direction;
        v.Mains = c.mains;
        v.Doors[1].IsOpen = c.door;
        v.SpringBrake.IsActive = c.spring;
        v.SpringBrakeCutsOffDrive = !c.release_with_door;
        v.ReleaseParkingBySpringBrakeWhenDoorIsOpen = c.release_with_door;
        v.LocalBrakePosA = c.brake;
        EXPECT_DOUBLE_EQ(rig.step(4), c.demand) << c.what;
    }
}

TEST(eim_controller, the_electric_brake_takes_over_the_independent_brake)
{
    demand_rig rig(0, 4);
    auto& v = rig.vehicle();
    v.LocalBrakeTraxx = true;
    v.MaxLBP = 4.0;
    v.LocalBrakePosA = 0.5;
    rig.step(0);
    EXPECT_NEAR(v.LocalBrakeEDShare, 0.017, 1e-12);
    v.BrakePress = 2.0;
    rig.step(0);
    EXPECT_DOUBLE_EQ(v.LocalBrakeEDShare, 0.5);

    // while it holds the share no power is given; it goes as the brake is let off
    v.LocalBrakePosA = 0.0;
    EXPECT_DOUBLE_EQ(rig.step(4), 0.0);
    EXPECT_NEAR(v.LocalBrakeEDShare, 0.483, 1e-12);
    v.LocalBrakeEDShare = 0.03;
    EXPECT_DOUBLE_EQ(rig.step(4), 1.0);
    EXPECT_DOUBLE_EQ(v.LocalBrakeEDShare, 0.013);
}

// --- the speed-control unit -------------------------------------------------------------

// A plant for the unit: the vehicle's speed changes in proportion to the
// unit's output (10 km/h per second at full output) and nothing else acts.
struct plant_rig : demand_rig
{
    plant_rig() : demand_rig(0, 4)
    {
        auto& v = vehicle();
        v.SpeedCtrl = true;
        v.SpeedCtrlUnit.IsActive = true;
        v.MainCtrlPos = 4;
    }

    void step()
    {
        auto& v = vehicle();
        v.UpdateEimControllerValue(dt);
        v.UpdateSpeedControl(dt);
        v.EimcValue = std::min(v.EimcDemand, v.SpeedCtrlOutput);
        v.Speed = std::max(0.0, v.Speed + 10.0 * v.SpeedCtrlOutput * dt);
    }
};

TEST(speed_control, the_output_holds_the_target_within_the_power_set_point)
{
    struct plant_case
    {
        int pos; // the controller's demand is the power set-point P
        double start, target;
    } const cases[] = {{4, 40.0, 80.0}, {2, 40.0, 80.0}, {4, 100.0, 60.0}, {3, 80.0, 80.0}};
    for (auto const& c : cases)
    {
        plant_rig rig;
        auto& v = rig.vehicle();
        v.kIpos = 0.2;
        v.kIneg = 0.2;
        v.MainCtrlPos = c.pos;
        v.Speed = c.start;
        v.SpeedCtrlTargetVel = c.target;
        double const power = c.pos / 4.0;
        for (int i = 0; i < 3000; ++i)
        {
            rig.step();
            ASSERT_LE(std::abs(v.SpeedCtrlOutput), power + 1e-12) << c.pos << " " << i;
        }
        EXPECT_DOUBLE_EQ(v.SpeedCtrlPowerSet, power);
        EXPECT_NEAR(v.Speed, c.target + v.Offset, 0.05) << c.start << " to " << c.target;
        EXPECT_NEAR(v.SpeedCtrlOutput, 0.0, 0.01);
        EXPECT_NEAR(v.SpeedCtrlIntegral, -v.kPneg * (v.Speed - c.target - v.Offset), 0.01);
    }
}

TEST(speed_control, the_output_is_rate_limited_and_held_low_at_the_start)
{
    plant_rig rig;
    auto& v = rig.vehicle();
    v.PowerUpSpeed = 0.5; // per second
    v.SpeedCtrlTargetVel = 100.0;
    v.SpeedCtrlOutput = 0.0;
    rig.step();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlOutput, 0.05);
    EXPECT_TRUE(v.SpeedCtrlUnit.ReleaseRequest);

    v.MaxPwrVel = 20.0;
    v.InitPwr = 0.3;
    for (int i = 0; i < 20; ++i)
    {
        rig.step();
    }
    EXPECT_DOUBLE_EQ(v.SpeedCtrlOutput, 0.3);

    // below StartVel nothing until the controller is at its top
    v.StartVel = 50.0;
    v.MainCtrlPos = 3;
    rig.step();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlOutput, 0.0);
    EXPECT_DOUBLE_EQ(v.EimcDemand, 0.0);
}

TEST(speed_control, far_above_the_target_the_unit_asks_for_the_brake)
{
    plant_rig rig;
    auto& v = rig.vehicle();
    v.Speed = 90.0;
    v.SpeedCtrlTargetVel = 80.0;
    v.SpeedCtrlOutput = -1.0;
    rig.step();
    EXPECT_TRUE(v.SpeedCtrlUnit.StrongBrakeRequest);
    EXPECT_FALSE(v.SpeedCtrlUnit.ReleaseRequest);
    // a diesel brakes only below BrakeIntMaxVel
    v.EngineType = enginekind_diesel;
    v.Speed = 90.0;
    v.SpeedCtrlOutput = -1.0;
    v.SpeedCtrlUnit.StrongBrakeRequest = false;
    rig.step();
    EXPECT_FALSE(v.SpeedCtrlUnit.StrongBrakeRequest);
}

TEST(speed_control, an_inactive_unit_gives_full_output_and_no_parking_every_step)
{
    plant_rig rig;
    auto& v = rig.vehicle();
    v.SpeedCtrlUnit.IsActive = false;
    v.SpeedCtrlUnit.Parking = true;
    rig.neighbour().SpeedCtrlUnit.Parking = true;
    v.SpeedCtrlIntegral = 0.4;
    for (int i = 0; i < 3; ++i)
    {
        v.SpeedCtrlOutput = -0.5;
        rig.step();
        EXPECT_DOUBLE_EQ(v.SpeedCtrlOutput, 1.0);
        EXPECT_DOUBLE_EQ(v.SpeedCtrlIntegral, 0.0);
        EXPECT_FALSE(v.SpeedCtrlUnit.Parking);
        EXPECT_FALSE(rig.neighbour().SpeedCtrlUnit.Parking) << i; // the word came
        rig.neighbour().SpeedCtrlUnit.Parking = true;
    }
}

TEST(speed_control, a_standing_train_is_held_and_a_brake_application_switches_the_unit_off)
{
    plant_rig rig;
    auto& v = rig.vehicle();
    v.MainCtrlPos = 0;
    v.SpeedCtrlTargetVel = 0.0;
    rig.step();
    EXPECT_TRUE(v.SpeedCtrlUnit.Parking);
    EXPECT_TRUE(rig.neighbour().SpeedCtrlUnit.Parking);
    // an induction-motor vehicle holds with its motors
    v.EngineType = enginekind_induction_motor;
    rig.step();
    EXPECT_FALSE(v.SpeedCtrlUnit.Parking);

    // the controller below its top blocks a type 2 unit
    demand_rig blocked(2, 4);
    auto& b = blocked.vehicle();
    b.SpeedCtrlUnit.IsActive = true;
    b.SpeedCtrlPowerSet = 0.6;
    b.BrakeIntervention = true;
    b.SpeedCtrlTargetVel = 80.0;
    b.MainCtrlPos = 1;
    b.UpdateSpeedControl(dt);
    EXPECT_TRUE(b.SpeedCtrlUnit.Blocked);
    EXPECT_DOUBLE_EQ(b.SpeedCtrlOutput, 0.0);
    b.MainCtrlPos = 3; // between: it stays blocked
    b.UpdateSpeedControl(dt);
    EXPECT_TRUE(b.SpeedCtrlUnit.Blocked);
    b.MainCtrlPos = 4;
    b.UpdateSpeedControl(dt);
    EXPECT_FALSE(b.SpeedCtrlUnit.Blocked);
    EXPECT_DOUBLE_EQ(b.SpeedCtrlOutput, 0.6);
}

// The train brake applied on the vehicle's own valve: its impulse chamber
// filled for the indirect brake pressure, through the valve's load ratio.
void apply_train_brake(TVehicleParameters& V, double Pressure)
{
    auto* valve = dynamic_cast<TEStED*>(V.Brake.get());
    ASSERT_NE(valve, nullptr);
    valve->UpdateLoadRatio(V.TotalMass);
    valve->ImpulseReservoir->SetPressure(1.0);
    double const ratio = V.Brake->IndirectBrakePressure();
    ASSERT_GT(ratio, 0.0);
    valve->ImpulseReservoir->SetPressure(Pressure / ratio);
    ASSERT_NEAR(V.Brake->IndirectBrakePressure(), Pressure, 1e-9);
}

TEST(speed_control, a_train_brake_application_blocks_or_switches_off_the_unit)
{
    // a type 3 unit without brake intervention is blocked by the brake, and
    // the electric brake gives way to it
    demand_rig rig(3, 2);
    auto& v = rig.vehicle();
    universal_rows(v);
    v.SpeedCtrlUnit.IsActive = true;
    v.SpeedCtrlTargetVel = 80.0;
    v.MainCtrlPos = 2;
    v.UpdateSpeedControl(dt);
    EXPECT_FALSE(v.SpeedCtrlUnit.Blocked);
    apply_train_brake(v, 0.5);
    v.UpdateSpeedControl(dt);
    EXPECT_TRUE(v.SpeedCtrlUnit.Blocked);
    EXPECT_DOUBLE_EQ(v.SpeedCtrlOutput, 0.0);
    v.EimcDemand = -0.5;
    EXPECT_DOUBLE_EQ(rig.step(0), 0.0);
    v.IntegratedLocBrake = true; // unless the electric brake is the independent brake too
    v.EimcDemand = -0.5;
    EXPECT_DOUBLE_EQ(rig.step(0), -0.5);

    // with option bit 2 the application switches the unit off and the
    // secondary controller back
    plant_rig off;
    auto& o = off.vehicle();
    o.SpeedCtrlATOF = 2;
    o.SCPN = 2;
    o.ScndCtrlPos = 2;
    o.SpeedCtrlTargetVel = 80.0;
    apply_train_brake(o, 0.2);
    off.step();
    EXPECT_TRUE(o.SpeedCtrlUnit.IsActive);
    apply_train_brake(o, 0.3);
    off.step();
    EXPECT_FALSE(o.SpeedCtrlUnit.IsActive);
    EXPECT_EQ(o.ScndCtrlPos, 0);
}

TEST(speed_control, the_buttons_step_the_target_and_the_power)
{
    plant_rig rig;
    auto& v = rig.vehicle();
    v.VelStep = 10.0;
    v.SpeedCtrlTargetVel = 55.0;
    v.SpeedControlIncrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 55.0); // the secondary controller at 0
    EXPECT_FALSE(v.SpeedControlPowerDecrease());

    v.ScndCtrlPos = 1;
    v.SpeedControlIncrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 60.0);
    v.SpeedCtrlTargetVel = 55.0;
    v.SpeedControlDecrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 50.0);
    v.SpeedControlDecrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 40.0);
    v.SpeedCtrlTargetVel = 115.0;
    v.SpeedControlIncrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 120.0); // MaxVel
    v.SpeedCtrlTargetVel = 5.0;
    v.SpeedControlDecrease();
    v.SpeedControlDecrease();
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 0.0); // MinVel
    v.SpeedControlPresetButton(3);
    EXPECT_DOUBLE_EQ(v.SpeedCtrlTargetVel, 60.0);

    // the power set-point within MinPwr and MaxPwr
    EXPECT_FALSE(v.SpeedControlPowerIncrease());
    EXPECT_TRUE(v.SpeedControlPowerDecrease());
    EXPECT_DOUBLE_EQ(v.SpeedCtrlPowerSet, 0.9);
    v.SpeedCtrlPowerSet = 0.05;
    EXPECT_TRUE(v.SpeedControlPowerDecrease());
    EXPECT_DOUBLE_EQ(v.SpeedCtrlPowerSet, 0.0);
    EXPECT_FALSE(v.SpeedControlPowerDecrease());
}

// --- "SpeedControl:" ---------------------------------------------------------------------

TEST(speed_control, the_section_reads_its_keys_and_keeps_a_button_that_is_not_a_number)
{
    operations_rig rig(locomotive_definition());
    auto& v = rig.vehicle();
    log_lines log;
    v.ReadSpeedControlSection("SpeedControl: SpeedCtrl=Yes SpeedCtrlType=Time SpeedCtrlATOF=2 "
                              "SpeedButtons=30|x|50 VelStep=10 kPpos=0.8 PowerUpSpeed=0.3");
    EXPECT_TRUE(v.SpeedCtrl);
    EXPECT_TRUE(v.SpeedCtrlTypeTime);
    EXPECT_EQ(v.SpeedCtrlATOF, 2);
    EXPECT_DOUBLE_EQ(v.SpeedButtons[0], 30.0);
    EXPECT_DOUBLE_EQ(v.SpeedButtons[1], 40.0);
    EXPECT_DOUBLE_EQ(v.SpeedButtons[2], 50.0);
    EXPECT_DOUBLE_EQ(v.SpeedButtons[3], 60.0);
    EXPECT_EQ(log.count_starting_with("Bad vehicle: t0: \"SpeedButtons\" piece \"x\""), 1u);
    EXPECT_DOUBLE_EQ(v.VelStep, 10.0);
    EXPECT_DOUBLE_EQ(v.kPpos, 0.8);
    EXPECT_DOUBLE_EQ(v.PowerUpSpeed, 0.3);
    EXPECT_DOUBLE_EQ(v.PowerDownSpeed, 1000.0); // absent: its default
    EXPECT_DOUBLE_EQ(v.Offset, -0.5);

    // more than ten speeds: the first ten
    v.ReadSpeedControlSection("SpeedControl: SpeedButtons=1|2|3|4|5|6|7|8|9|10|11");
    EXPECT_DOUBLE_EQ(v.SpeedButtons[9], 10.0);

    // an induction-motor vehicle with a secondary controller has the unit anyway
    operations_rig other(locomotive_definition());
    auto& o = other.vehicle();
    o.EngineType = enginekind_induction_motor;
    o.SCPN = 2;
    o.ReadSpeedControlSection("SpeedControl: SpeedCtrlType=Speed");
    EXPECT_TRUE(o.SpeedCtrl);
    EXPECT_FALSE(o.SpeedCtrlTypeTime);
}

} // namespace
