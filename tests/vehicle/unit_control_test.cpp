/*
 * Runs a three-car unit through its brake blending, cruise control and brake log in steps of 0.01
 * s. The emu struct stands in for the train's motion: each step computes the motor forces, lets
 * the lead car's UpdateUnitControl share out the demands, adds up the forces and, if asked,
 * changes the common speed. The tests set the lead car's controls and read EdBrakeValues, the
 * forces or the log file. Speeds are in km/h and forces in N, so conversions sit where the two
 * meet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "brakes/valve_ested.h"
#include "core/coupling_flags.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/traction_rigs.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr double dt = 0.01;
constexpr int unit_coupling = coupling_coupler | coupling_brakehose | coupling_control | coupling_permanent;

// A car of 40 t on four axles with an EStED valve and disc brakes of a steady
// friction coefficient, 20 m long.
std::unique_ptr<TDynamicObject> make_car(std::string const& Name, bool Powered)
{
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = Name;
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "emu", Name, 0);
    auto& car = *vehicle->Physics;
    car.L = 20.0;
    car.M = 40000.0;
    car.TotalMass = 40000.0;
    car.NAxles = 4;
    car.MaxBPMass = 1.0;
    car.BrakeCylMult = 1.0;
    car.MaxLBP = 3.8;
    car.BCM = 20.0;
    car.BCN = 4;
    car.BRE = 0.9;
    car.NBpA = 2;
    car.MED_amax = 1.2;
    car.MED_Vref = 50.0;
    car.edep = 1.5;
    car.PipePress = 5.0;
    car.Brake = std::make_shared<TEStED>(3.8, 0.2, 0.1, 100.0, 4, brake_delay::passenger, 10, 4, 2);
    if (Powered)
    {
        // Only powered cars are turned into motor cars; the trailer is left with the air brake
        // alone, and step() tells them apart by EngineType.
        car.PWR = 1000.0;
        make_induction_motor_car(car, 10.0, 30.0);
    }
    return vehicle;
}

// Two powered cars with a trailer between them, the front cab of the first
// occupied; the cars run on a level line against a resistance of their own.
struct emu
{
    std::vector<std::unique_ptr<TDynamicObject>> cars;
    double speed = 0.0; // km/h

    explicit emu(std::string const& LeadName = "m1")
    {
        cars.push_back(make_car(LeadName, true));
        cars.push_back(make_car("t1", false));
        cars.push_back(make_car("m2", true));
        // End 1 meets end 0 at both joints, so end 0 of the first car stays free and is the front
        // of the unit.
        couple_vehicles(*cars[0]->Physics, 1, *cars[1]->Physics, 0, unit_coupling);
        couple_vehicles(*cars[1]->Physics, 1, *cars[2]->Physics, 0, unit_coupling);
        auto& lead = *cars[0]->Physics;
        lead.CabOccupied = 1;
        lead.ActiveCab = 1;
        for (auto const& car : cars)
        {
            // Puts each inverter in the same state and keeps their number; a car with no inverters
            // keeps an empty list.
            car->Physics->Inverters.assign(car->Physics->Inverters.size(), InverterState{0.0, true});
        }
    }

    TVehicleParameters& lead() { return *cars[0]->Physics; }
    TDynamicObject& lead_vehicle() { return *cars[0]; }
    double mass() const { return 3 * 40000.0; }

    void set_speed(double Speed)
    {
        speed = Speed;
        for (auto const& car : cars)
        {
            // The three values are set together on every car, so motors and brake control see one
            // and the same motion.
            auto& c = *car->Physics;
            c.Speed = Speed;
            c.Velocity = Speed / 3.6;
            c.WheelRotation = c.Velocity / (std::numbers::pi * c.D);
        }
    }

    // N the air brakes give when they follow their cylinder demands at once.
    double pneumatic_force()
    {
        double force = 0.0;
        for (auto const& car : cars)
        {
            auto& c = *car->Physics;
            double const full = ((c.BrakeCylMult * c.MaxLBP - c.BCS) * c.BCM - c.BSA) * c.BCN * c.BRE;
            // Friction is taken at MED_Vref and not at the present speed, with the full force
            // shared by NBpA * NAxles = 2 * 4 = 8. The result therefore depends on the demand
            // alone, and the factor 1000 below turns kN into N.
            double const mu = c.Brake->FrictionCoefficient(c.MED_Vref, full / (c.NBpA * c.NAxles));
            force += c.LocalBrakeDemand * mu * full * 1000.0;
        }
        return force;
    }

    double electric_force()
    {
        double force = 0.0;
        for (auto const& car : cars)
        {
            // A braking motor has a negative TractionForce. Cars that pull count as 0 here, so
            // they do not hide the braking of others.
            force += std::max(0.0, -car->Physics->TractionForce);
        }
        return force;
    }

    double traction_force()
    {
        double force = 0.0;
        for (auto const& car : cars)
        {
            force += car->Physics->TractionForce;
        }
        return force;
    }

    // One step: the motors, the unit's control, and the motion; the
    // deceleration of the step, m/s².
    double step(bool Move, double Resistance = 0.0)
    {
        for (auto const& car : cars)
        {
            if (car->Physics->EngineType == enginekind_induction_motor)
            {
                // Motors come before the unit's control, so the control works with the forces of
                // this step, and what it asks of the motors takes effect in the next one.
                car->Physics->ComputeTractionForce(dt);
            }
        }
        lead_vehicle().UpdateUnitControl(dt);
        double const braking = electric_force() + pneumatic_force();
        // The signed sum is cut at 0, as braking is already counted: two cars at -20 kN give 40 kN
        // of electric braking and no acceleration.
        double const accelerating = std::max(0.0, traction_force());
        double const a = (accelerating - braking - Resistance) / mass();
        if (Move)
        {
            // Without Move the speed stays put, so a test can look at a steady state. At 1.2 m/s²
            // one step takes off 0.043 km/h, and the cut at 0 keeps the train from rolling
            // backwards.
            set_speed(std::max(0.0, speed + a * 3.6 * dt));
        }
        return -a;
    }
};

TEST(ed_brake_blending, stays_within_the_deceleration_limit_and_hands_over_to_the_air_brakes)
{
    emu train;
    train.set_speed(100.0);
    train.lead().LocalBrakePosA = 1.0; // full brake demand
    double highest = 0.0;
    double last_electric = 1e12;
    bool faded = false;
    int steps = 0;
    // From 100 km/h at 1.2 m/s² the stop takes about 23 s, or 2,300 steps; the cap only ends a run
    // that never stops.
    while (train.speed > 0.0 && steps < 100000)
    {
        double const deceleration = train.step(true);
        ++steps;
        highest = std::max(highest, deceleration);
        ASSERT_LE(deceleration, train.lead().MED_amax * (1.0 + 1e-6)) << "at " << train.speed << " km/h";
        auto const& values = train.lead_vehicle().EdBrakeValues;
        double const electric = train.electric_force();
        double const pneumatic = train.pneumatic_force();
        if (train.speed < 28.0 && train.speed > 12.0)
        {
            // the electric brake fades and the air brakes take what it leaves
            EXPECT_LE(electric, last_electric + 1.0) << train.speed;
            EXPECT_NEAR(electric + pneumatic, values.Total, 0.02 * values.Total) << train.speed;
            // Stays true once set: somewhere in the fade the air brakes must carry more than half,
            // or the hand-over has not been seen.
            faded = faded || (pneumatic > 0.5 * values.Total);
        }
        if (train.speed < 9.0 && train.speed > 0.5)
        {
            EXPECT_LT(electric, 1e-6 * values.Total) << train.speed;
            EXPECT_NEAR(pneumatic, values.Total, 1e-6 * values.Total) << train.speed;
        }
        // Updated at every speed, so the first comparison inside the fading range is with the step
        // just before it.
        last_electric = electric;
    }
    // Equality is right here, because step() cuts the speed at exactly 0.
    EXPECT_EQ(train.speed, 0.0);
    EXPECT_TRUE(faded);
    // the limit is what the unit brakes with, not far below it
    EXPECT_GT(highest, 0.95 * train.lead().MED_amax);
}

TEST(ed_brake_blending, air_brake_share_is_capped_by_the_cars_adhesion)
{
    emu train;
    for (auto const& car : train.cars)
    {
        // 0.4 m/s² on 40 t is 16 kN. The full limit of 1.2 m/s² would ask 48 kN of each car, so
        // all three are capped.
        car->Physics->edep = 0.4; // 16 kN a car
        car->Physics->Mains = false;
    }
    train.set_speed(60.0);
    train.lead().LocalBrakePosA = 1.0;
    train.step(false);
    auto const& values = train.lead_vehicle().EdBrakeValues;
    EXPECT_EQ(values.ED, 0.0);
    EXPECT_EQ(values.Capped, 3);
    // The demand is kept as asked, before the caps, and so exceeds the 48 kN the three cars may
    // give.
    EXPECT_GT(values.PneumaticDemand, 3 * 16000.0);
}

TEST(ed_brake_blending, mean_pipe_pressure_is_weighted_by_length_beyond_the_front)
{
    emu train;
    train.cars[0]->Physics->PipePress = 5.5;
    train.cars[0]->Physics->L = 60.0;
    train.cars[1]->Physics->PipePress = 4.0;
    train.cars[2]->Physics->PipePress = 4.5;
    // Only cars beyond the front count, each by its length: (80 + 330) / 80 = 5.125. The car's own
    // 4.5 is left out.
    EXPECT_DOUBLE_EQ(train.cars[2]->MeanBrakePipePressure(), (20.0 * 4.0 + 60.0 * 5.5) / 80.0);
    EXPECT_DOUBLE_EQ(train.cars[1]->MeanBrakePipePressure(), 5.5);
    // nothing beyond the front: the vehicle's own pipe
    EXPECT_DOUBLE_EQ(train.cars[0]->MeanBrakePipePressure(), 5.5);
    train.lead_vehicle().UpdateUnitControl(dt);
    EXPECT_DOUBLE_EQ(train.lead().MeanPipePress, 5.5);

    // a ring is walked once
    couple_vehicles(*train.cars[2]->Physics, 1, *train.cars[0]->Physics, 0, unit_coupling);
    // The first car now has the third and then the second beyond its front, which gives 4.25. The
    // walk stops when it comes back to the first car, whose 5.5 does not enter.
    EXPECT_DOUBLE_EQ(train.cars[0]->MeanBrakePipePressure(), (20.0 * 4.5 + 20.0 * 4.0) / 40.0);
    train.lead().LocalBrakePosA = 1.0;
    train.set_speed(50.0);
    train.step(false);
    // Three cars of 40 t, each counted once even though the couplings form a ring.
    EXPECT_NEAR(train.lead_vehicle().EdBrakeValues.Mass, 120000.0, 1e-9);
}

TEST(ed_brake_blending, cruise_control_holds_80_kmh)
{
    emu train;
    auto& lead = train.lead();
    lead.SpeedCtrl = true;
    lead.SpeedCtrlUnit.IsActive = true;
    lead.SpeedCtrlTargetVel = 80.0;
    lead.MainCtrlPos = lead.MCPN;
    train.set_speed(60.0);
    double lowest = 1e9;
    double highest = 0.0;
    for (int i = 0; i < static_cast<int>(180.0 / dt); ++i)
    {
        // Grows with the square of the speed: 7,320 N at 60 km/h and 10,680 N at 80 km/h, so the
        // control has to keep pulling to hold its target.
        double const resistance = 3000.0 + 1.2 * train.speed * train.speed;
        train.step(true, resistance);
        // The first 120 s are left for speeding up and settling; only the last minute is judged.
        if (i > static_cast<int>(120.0 / dt))
        {
            lowest = std::min(lowest, train.speed);
            highest = std::max(highest, train.speed);
        }
    }
    EXPECT_GE(lowest, 79.0);
    EXPECT_LE(highest, 81.0);
}

std::vector<std::vector<std::string>> read_tab_file(std::filesystem::path const& File)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(File);
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> row;
        std::stringstream fields(line);
        std::string field;
        // Two tabs in a row give an empty field, but a tab at the very end of a line adds none. A
        // file that cannot be opened gives no rows.
        while (std::getline(fields, field, '\t'))
        {
            row.push_back(field);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ed_brake_log, written_only_while_braking_inside_its_folder)
{
    temp_folder scratch("kq29_medlogs_");
    // Relative paths now lead into the scratch folder. Declared after it, so this object is
    // destroyed before the folder's own.
    working_folder inside(scratch.path());

    // The lead car's name goes into the log's file name, here with a path that points out of the
    // folder.
    emu train("../x");
    train.set_speed(50.0);
    // One second of running without a brake demand: neither the log nor its folder may appear.
    for (int i = 0; i < 100; ++i)
    {
        train.step(false);
    }
    ASSERT_LE(train.lead_vehicle().EdBrakeValues.Total, 1.0);
    EXPECT_FALSE(train.lead_vehicle().EdBrakeLog.is_open());
    EXPECT_FALSE(std::filesystem::exists("MEDLOGS"));

    train.lead().LocalBrakePosA = 1.0;
    for (int i = 0; i < 300; ++i)
    {
        train.step(true);
    }
    EXPECT_TRUE(train.lead_vehicle().EdBrakeLog.is_open());
    // The log is still open, so its rows have to be flushed before the test reads the file.
    train.lead_vehicle().EdBrakeLog.flush();
    auto const file = std::filesystem::path("MEDLOGS") / "x_0.csv";
    ASSERT_TRUE(std::filesystem::exists(file));
    // the name's folder part is dropped: nothing is written beside the log folder
    int entries = 0;
    for (auto const& entry : std::filesystem::directory_iterator(scratch.path()))
    {
        EXPECT_EQ(entry.path().filename(), "MEDLOGS");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path().parent_path() / "x_0.csv"));

    auto const rows = read_tab_file(file);
    // Stops the test before rows[0] is used if the file came out empty. The 300 braking steps
    // above are expected to leave well over 100 rows.
    ASSERT_GT(rows.size(), 100u);
    // Eleven fixed columns, then BP1 to BP3, as many as the unit has cars.
    std::vector<std::string> const header{"t",   "Vel",  "Masa",   "Osie", "FmaxPN", "FmaxED", "FfulED",
                                          "FrED", "Fzad", "FzadED", "FzadPN", "BP1",    "BP2",    "BP3"};
    EXPECT_EQ(rows[0], header);
    for (auto const& row : rows)
    {
        ASSERT_EQ(row.size(), header.size());
    }

    // standing for five seconds closes it; the next braking opens the next file
    train.set_speed(0.0);
    // 5.5 s, about 550 steps, goes half a second beyond the five seconds of standing.
    for (int i = 0; i < static_cast<int>(5.5 / dt); ++i)
    {
        train.step(false);
    }
    EXPECT_FALSE(train.lead_vehicle().EdBrakeLog.is_open());
    train.set_speed(40.0);
    // LocalBrakePosA is still 1.0, so a single step at speed counts as braking and opens a log
    // with the next number.
    train.step(false);
    EXPECT_TRUE(train.lead_vehicle().EdBrakeLog.is_open());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("MEDLOGS") / "x_1.csv"));
    train.lead_vehicle().EdBrakeLog.close();
}

} // namespace
