/*
 * Exercises the per-step update of a TDynamicObject: supply voltage, track data, derailment
 * reports, rail joints, wheels, lights and the way along the track. Most tests build a wagon on
 * the fixture's 3000 m line, write its physics fields directly, call UpdateStep or one of the
 * narrower Update methods, and read the outcome from the vehicle, its physics, its driver or the
 * log. The tests of rolling and of leaving the network go through simulation::Vehicles.update
 * instead, since they need the table's own step. Friction, the vehicle table, the release flag and
 * the cab hook are global, so the fixture resets or restores them around each test.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "tests/support/fake_audio.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace fs = std::filesystem;

namespace
{

// A 40 t four-axle wagon, 20 m long with its axles 14 m apart, its centre at the offset along the track.
std::unique_ptr<TDynamicObject> wagon(std::string const& Name, TTrack& Track, double Offset)
{
    auto vehicle = make_vehicle(Name);
    auto& physics = *vehicle->Physics;
    physics.ReadParamSection("Param. M=40000 Vmax=100 Category=train");
    physics.ReadDimensionsSection("Dimensions: L=20 H=4 W=3 Cx=0.3");
    physics.ReadWheelsSection("Wheels: D=0.9 Axle=2'2'");
    physics.ComputeTotalMass();
    physics.UpdateResistanceCoefficients();
    vehicle->AxleCount = 2;
    vehicle->AxleDistance = 14.f;
    // Half of the 20 m length is added, so an offset of 100 passes 110 here. A change to L in the
    // dimensions above needs the same change in this addend.
    vehicle->PlaceOnTrack(&Track, Offset + 10.0, false);
    // The physics keeps its place in another axis order: x is negated, and y and z change places.
    // A vehicle at (1, 2, 3) gets the location (-1, 3, 2).
    physics.Location = {-vehicle->Position.x, vehicle->Position.z, vehicle->Position.y};
    return vehicle;
}

// Sets the two speed fields together, because the tests write the state instead of letting the
// physics reach it. Velocity keeps its sign in m/s while Speed is unsigned in km/h: -10 gives -10
// and 36.
void roll(TDynamicObject& Vehicle, double Velocity)
{
    Vehicle.Physics->Velocity = Velocity;
    Vehicle.Physics->Speed = std::abs(Velocity) * 3.6;
}

class VehicleUpdate : public ::testing::Test
{
protected:
    // The global frictions are saved in the initialiser list, before a test can change them.
    VehicleUpdate() : m_friction(Global.friction), m_rail_friction(simulation::rail_friction_factor)
    {
        simulation::Vehicles.clear();
        simulation::vehicles_disabled = false;
    }
    // Runs even when an ASSERT ended the test early, so no global setting reaches the next test.
    // The body comes before the members are destroyed, so vehicles in the table go while the
    // network and its tracks still exist.
    ~VehicleUpdate() override
    {
        simulation::Vehicles.clear();
        simulation::vehicles_disabled = false;
        vehicle_cab_hooks::installed().advance_cab_distance = nullptr;
        Global.friction = m_friction;
        simulation::rail_friction_factor = m_rail_friction;
    }

    // A train's driver of its own, in the vehicle, driving the vehicle's way.
    static TAIDriver& give_driver(TDynamicObject& Vehicle)
    {
        // OwnDriver takes ownership of the new driver. The returned reference ends with the
        // vehicle or with the next reset of OwnDriver, whichever comes first.
        auto* driver = new TAIDriver;
        driver->train_driver = true;
        driver->direction = 1;
        driver->vehicle = &Vehicle;
        Vehicle.OwnDriver.reset(driver);
        return *driver;
    }

    fake_driver_hooks drivers;
    test_network network;
    // A reference to a track made by the network, so network has to stay declared above it:
    // members are initialised in the order of declaration.
    TTrack& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 3000.0});

private:
    float m_friction;
    float m_rail_friction;
};

TEST_F(VehicleUpdate, AParkedWagonWithoutACabRunsNothingAndADriverGetsTheWholeStep)
{
    auto vehicle = wagon("v1", line, 100.0);
    auto& driver = give_driver(*vehicle);
    driver.train_driver = false; // not in charge of a train: nothing keeps the parked wagon awake for it
    // These two values serve as marks. Finding them unchanged after the four calls shows that the
    // update did no work, since a running update clears the cause, as checked further down.
    vehicle->Physics->DerailCause = 2;
    vehicle->Physics->TrackData.Friction = 0.5;
    log_lines log;

    // resting physics and no cab bound; a zero step; off the track; out of service
    vehicle->UpdateStep(0.01, 0.1);
    // The cab stays bound from here on, so each of the next three calls is held back by its own
    // reason alone: the zero step, the missing track, or the vehicle being disabled.
    vehicle->HasCab = true;
    vehicle->UpdateStep(0.01, 0.0);
    vehicle->CurrentTrack = nullptr;
    vehicle->UpdateStep(0.01, 0.1);
    vehicle->CurrentTrack = &line;
    vehicle->Enabled = false;
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_TRUE(driver.updates.empty());
    EXPECT_EQ(vehicle->Physics->DerailCause, 2);
    EXPECT_EQ(vehicle->Physics->TrackData.Friction, 0.5);
    EXPECT_EQ(log.count_starting_with("Bad driving: "), 0u);

    // with the cab bound it runs: the driver works with the whole step, not the sub-step
    vehicle->Enabled = true;
    vehicle->UpdateStep(0.01, 0.1);
    ASSERT_EQ(driver.updates.size(), 1u);
    EXPECT_DOUBLE_EQ(driver.updates[0], 0.1);
    EXPECT_EQ(vehicle->Physics->DerailCause, 0);

    // resting physics of its own keeps it running too
    vehicle->HasCab = false;
    vehicle->Physics->PhysicsActive = true;
    vehicle->UpdateStep(0.01, 0.25);
    ASSERT_EQ(driver.updates.size(), 2u);
    EXPECT_DOUBLE_EQ(driver.updates[1], 0.25);

    // and a driver in charge of its train keeps it running parked, to prepare and start it
    vehicle->Physics->PhysicsActive = false;
    driver.train_driver = true;
    vehicle->UpdateStep(0.01, 0.1);
    ASSERT_EQ(driver.updates.size(), 3u);
}

TEST_F(VehicleUpdate, TheTrackShapeComesFromTheAxleHeadingsAndTheFrictionFromTrackSettingAndWeather)
{
    auto vehicle = wagon("v1", line, 100.0);
    // The expected radius is half of this distance over the sine of half the heading difference:
    // 7.5 / sin(0.025) = 300.03. It is positive when the second axle has the larger heading, and 0
    // stands for straight track.
    vehicle->Physics->Bd = 15.0;
    auto const& shape = vehicle->Physics->TrackShape;

    struct case_row
    {
        double heading_0, heading_1, radius;
    };
    for (auto const& row : {
             // In the row across the half turn the plain difference is -6.28. Adding a full turn
             // leaves about 0.0032, so the radius comes to about 4709 m instead of a tight curve
             // the other way.
             case_row{0.3, 0.3, 0.0},
             case_row{0.05, 0.0, -300.03},
             case_row{0.0, 0.05, 300.03},
             // across the half turn the difference is taken the short way round
             case_row{3.14, -3.14, 7.5 / std::sin((2.0 * std::numbers::pi - 6.28) / 2.0)},
             // a heading that cannot be real counts as straight
             case_row{20000.0, 0.0, 0.0},
         })
    {
        // The first angle carries the cant and the third the heading. The axles get 0.02 and 0.04,
        // so the expected cant of 0.03 is their mean and would not match either axle taken alone.
        vehicle->Axle[0].Angles = {0.02, 0.0, row.heading_0};
        vehicle->Axle[1].Angles = {0.04, 0.0, row.heading_1};
        vehicle->UpdateTrackShape();
        EXPECT_NEAR(shape.Radius, row.radius, 0.01) << row.heading_0 << " " << row.heading_1;
        EXPECT_EQ(shape.Length, 1.0);
        EXPECT_NEAR(shape.Cant, 0.03, 1e-12);
    }

    // The front vector rises by 0.01 per unit of length and the gradient comes out as -0.01, so a
    // climb in the vehicle's direction is negative for the physics.
    vehicle->VectorFront = glm::normalize(glm::dvec3{0.0, 0.01, 1.0});
    vehicle->UpdateTrackShape();
    EXPECT_NEAR(shape.Gradient, -0.01, 1e-4);

    line.friction = 0.15f;
    line.quality = 12;
    line.damage_flags = 3;
    line.width = 1.52f;
    line.category = category_rail | category_automatic;
    line.velocity = 80.0;
    Global.friction = 0.8f;
    simulation::rail_friction_factor = 0.9f;
    vehicle->UpdateTrackData();
    auto const& data = vehicle->Physics->TrackData;
    // The three factors are multiplied: 0.15 of the track, 0.8 of the global setting and 0.9 of
    // the weather give 0.108.
    EXPECT_NEAR(data.Friction, 0.108, 1e-6);
    EXPECT_FLOAT_EQ(data.Width, 1.52f);
    // The track has two category bits set, but the physics gets the rail bit without the automatic
    // one.
    EXPECT_EQ(data.Category, category_rail);
    EXPECT_EQ(data.Quality, 12);
    EXPECT_EQ(data.Condition, 3);
    EXPECT_EQ(data.SpeedLimit, line.SpeedLimit());
}

TEST_F(VehicleUpdate, AnAutomaticCouplingHasTheDriverRecountItsConsist)
{
    auto vehicle = wagon("v1", line, 100.0);
    vehicle->HasCab = true;
    TAIDriver controlling;
    vehicle->ControllingDriver = &controlling;
    // Bit 256 asks for the recount and is taken out once it has been served. Bit 1 stands for an
    // unrelated flag that has to survive, so 257 becomes 1.
    vehicle->Physics->SoundFlags = 256 | 1;
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_EQ(controlling.consist_checks, 1);
    EXPECT_EQ(vehicle->Physics->SoundFlags, 1);

    // the own driver before the controlling one
    auto& own = give_driver(*vehicle);
    vehicle->Physics->SoundFlags = 256;
    vehicle->UpdateStep(0.01, 0.1);
    // The flag is already cleared by the update before, so this second one must not count the
    // consist again.
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_EQ(own.consist_checks, 1);
    EXPECT_EQ(controlling.consist_checks, 1);
}

TEST_F(VehicleUpdate, LostWireContactIsBridgedForAMomentThenReportedAtEveryUpdate)
{
    auto vehicle = wagon("v1", line, 100.0);
    auto& physics = *vehicle->Physics;
    vehicle->HasCab = true;
    physics.EnginePowerSource.SourceType = powersupply_current_collector;
    physics.Pantographs[0].IsUp = true;
    physics.Mains = true;
    roll(*vehicle, 10.0);
    // each update finds the main switch closed and the pantograph up, whatever the device step made of the lost
    // supply and the air
    auto const update = [&](double StepTime)
    {
        physics.Mains = true;
        physics.Pantographs[0].IsUp = true;
        physics.Power110vIsAvailable = true;
        vehicle->UpdateStep(0.01, StepTime);
    };

    // The voltage is taken without its sign: readings of 0 and -3000 give 3000.
    vehicle->PantographVoltages = {0.0, -3000.0};
    update(0.05);
    EXPECT_EQ(vehicle->WireVoltage, 3000.0);
    EXPECT_EQ(physics.PantographVoltage, 3000.0);

    // a contact lost for 0.15 s keeps the voltage
    log_lines log;
    vehicle->PantographVoltages = {0.0, 0.0};
    for (int step = 0; step < 3; ++step)
    {
        update(0.05);
    }
    EXPECT_NEAR(vehicle->PowerLossTime, 0.15, 1e-12);
    EXPECT_EQ(vehicle->WireVoltage, 3000.0);
    EXPECT_EQ(log.count_starting_with("Bad traction: "), 0u);
    // contact again
    vehicle->PantographVoltages = {2900.0, 0.0};
    update(0.05);
    // Contact sets the loss time back to zero, so short gaps do not add up to a report. Without
    // this the 0.15 s from before would count towards the next loss.
    EXPECT_EQ(vehicle->PowerLossTime, 0.0);
    EXPECT_EQ(vehicle->WireVoltage, 2900.0);

    // with steps of 0.1 s the third update without contact reports it, and every update after it
    vehicle->PantographVoltages = {0.0, 0.0};
    update(0.1);
    update(0.1);
    // Two updates of 0.1 s make a loss of 0.2 s, which is still bridged with the last voltage
    // seen, 2900. The next one brings it to 0.3 s and ends the bridging.
    EXPECT_EQ(vehicle->WireVoltage, 2900.0);
    EXPECT_EQ(log.count_starting_with("Bad traction: "), 0u);
    std::vector<std::string> expected;
    for (auto const* time : {"0.30", "0.40"})
    {
        // The text is built before the update runs, so the place expected in the report is the one
        // the vehicle has as the update begins.
        expected.push_back("Bad traction: v1 lost power for " + std::string(time) + " sec. at " +
                           location_to_string(vehicle->Position));
        update(0.1);
        EXPECT_EQ(vehicle->WireVoltage, 0.0);
        EXPECT_EQ(physics.PantographVoltage, 0.0);
    }
    std::vector<std::string> reported;
    for (auto const& line : log.take())
    {
        if (line.starts_with("Bad traction: "))
        {
            reported.push_back(line);
        }
    }
    EXPECT_EQ(reported, expected);
    // where: "x, y, z" with two decimals
    EXPECT_EQ(location_to_string({1.0, -2.345, 100.7}), "1.00, -2.35, 100.70");

    // nothing is reported standing, with the pantographs down, the main switch open or power over the couplings
    struct case_row
    {
        char const* what;
        double velocity;
        bool up, mains;
    };
    // The pantograph voltages are still 0 and the loss has already lasted 0.4 s when the first row
    // starts, so it is the row's own condition that keeps the report back.
    for (auto const& row : {case_row{"standing", 0.1, true, true}, case_row{"lowered", 10.0, false, true},
                            case_row{"main switch open", 10.0, true, false}})
    {
        log_lines quiet;
        roll(*vehicle, row.velocity);
        physics.Pantographs[0].IsUp = row.up;
        physics.Power110vIsAvailable = true;
        physics.Mains = row.mains;
        vehicle->UpdateStep(0.01, 0.1);
        EXPECT_EQ(quiet.count_starting_with("Bad traction: "), 0u) << row.what;
    }
}

TEST_F(VehicleUpdate, TheSupplyReadsWhatThePantographsSawAndTheMirrorsFollowTheMovement)
{
    // Put back in the last line of the test. The checks in between are EXPECTs, which carry on
    // after a failure; an ASSERT among them would return early and leave the setting changed for
    // later tests.
    bool const livetraction = Global.livetraction;
    Global.livetraction = false;
    auto vehicle = wagon("v1", line, 100.0);
    auto& physics = *vehicle->Physics;
    vehicle->HasCab = true;
    physics.EnginePowerSource.SourceType = powersupply_current_collector;
    physics.EnginePowerSource.MaxVoltage = 3000.0;
    physics.ActiveCab = 1;
    vehicle->AnimationCounts[anim_kind::pantograph] = 1;
    vehicle->Animations.resize(1);
    vehicle->Animations[0].TypeSet(anim_kind::pantograph, physics);
    // Points into the vector's storage, so the vector needs its final size before this line. A
    // later resize could leave the pointer dangling.
    vehicle->PantographAnims = vehicle->Animations.data();
    // a head high up under no wire: the line is taken to be there
    vehicle->Animations[0].Pantograph->WorkingHeight = 1.5;
    vehicle->UpdateStep(0.01, 0.1);
    // The supply is read before the pantographs are updated, so a voltage found in one update
    // reaches the wire voltage in the next. The first update still sees 0 while the pantograph
    // already holds 0.95 × 3000 = 2850.
    EXPECT_EQ(vehicle->WireVoltage, 0.0);
    EXPECT_DOUBLE_EQ(vehicle->PantographVoltages[0], 2850.0);
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_DOUBLE_EQ(vehicle->WireVoltage, 2850.0);
    EXPECT_DOUBLE_EQ(physics.PantographVoltage, 2850.0);
    // standing with the cab active and no door permitted the mirrors stay folded; moving fast they fold again
    EXPECT_EQ(vehicle->MirrorPosition, (std::array<double, 2>{0.0, 0.0}));
    vehicle->MirrorPosition = {1.0, 1.0};
    roll(*vehicle, 10.0);
    vehicle->UpdateStep(0.01, 0.1);
    // One step of 0.1 s folds the mirror by 0.1, from 1.0 to 0.9, so the movement is gradual and
    // not a jump to 0.
    EXPECT_NEAR(vehicle->MirrorPosition[0], 0.9, 1e-12);
    Global.livetraction = livetraction;
}

TEST_F(VehicleUpdate, OtherPowerSourcesGiveMostOfTheirVoltage)
{
    auto vehicle = wagon("v1", line, 100.0);
    vehicle->HasCab = true;
    vehicle->Physics->EnginePowerSource.SourceType = powersupply_accumulator;
    vehicle->Physics->EnginePowerSource.MaxVoltage = 110.0;
    // Present to show that they are ignored: with an accumulator the voltage is 0.95 × 110 =
    // 104.5, whatever the pantographs hold.
    vehicle->PantographVoltages = {3000.0, 3000.0};
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_DOUBLE_EQ(vehicle->WireVoltage, 104.5);
    EXPECT_DOUBLE_EQ(vehicle->Physics->PantographVoltage, 104.5);
}

TEST_F(VehicleUpdate, WithoutAnySupplyTheMainSwitchDropsOutUnlessTheEngineNeedsNone)
{
    struct case_row
    {
        int engine;
        bool power, opens;
    };
    // The first two rows differ in the 24 V supply alone, and the first and the third in the
    // engine alone, so each of the two conditions is tested by itself.
    for (auto const& row :
         {case_row{enginekind_series_motor, false, true}, case_row{enginekind_series_motor, true, false},
          case_row{enginekind_wheels_driven, false, false}})
    {
        auto vehicle = wagon("v1", line, 100.0);
        auto& physics = *vehicle->Physics;
        vehicle->HasCab = true;
        physics.EngineType = row.engine;
        physics.MCPN = 1; // it has a main switch
        physics.Power24vIsAvailable = row.power;
        physics.Mains = true;
        physics.IncidentFlag = false;
        vehicle->UpdateStep(0.01, 0.1);
        EXPECT_EQ(physics.Mains, !row.opens) << row.engine << " " << row.power;
        EXPECT_EQ(physics.IncidentFlag, row.opens) << row.engine << " " << row.power;
        // The line outlives the wagon of each row, so the wagon is taken off it before being
        // destroyed and before the next one is put in the same place.
        line.RemoveOccupant(vehicle.get());
    }
}

TEST_F(VehicleUpdate, EachDerailmentIsReportedOnceAndCleared)
{
    auto vehicle = wagon("v1", line, 100.0);
    vehicle->HasCab = true;
    log_lines log;
    // Five causes go in but four lines are expected. All five are cleared, while one of them
    // leaves no line with either prefix.
    for (int cause = 1; cause <= 5; ++cause)
    {
        vehicle->Physics->DerailCause = cause;
        vehicle->UpdateStep(0.01, 0.1);
        EXPECT_EQ(vehicle->Physics->DerailCause, 0) << cause;
        // Runs with the cause already cleared. A second report of the same derailment would show
        // up as an extra line in the comparison below.
        vehicle->UpdateStep(0.01, 0.1);
    }
    std::vector<std::string> reported;
    for (auto const& line : log.take())
    {
        if (line.starts_with("Bad driving: ") || line.starts_with("Bad dynamic: "))
        {
            reported.push_back(line);
        }
    }
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "Bad driving: v1 derailed due to end of track",
                            "Bad driving: v1 derailed due to too high speed",
                            "Bad dynamic: v1 derailed due to track width",
                            "Bad dynamic: v1 derailed due to wrong track type",
                        }));
}

TEST_F(VehicleUpdate, RollingTheAxlesFollowTheWayThePhysicsMadeAndTheDriversCountIt)
{
    test_clock clock;
    timer_reset();
    // The reference is taken before the move, because made is null afterwards. The table then owns
    // the vehicle, and the lambda hands back a reference to the object rather than a copy.
    auto& vehicle = [&]() -> TDynamicObject&
    {
        auto made = wagon("v1", line, 100.0);
        auto& added = *made;
        simulation::Vehicles.insert(std::move(made));
        return added;
    }();
    auto& driver = give_driver(vehicle);
    // Driving against the vehicle's own direction makes the driver count the same way with the
    // opposite sign, which is why -moved is expected below.
    driver.direction = -1;
    // Static so that the hook's lambda can reach it without a capture. A static keeps its value
    // when the test is repeated in one process, hence the separate reset to 0.
    static double cab_distance = 0.0;
    cab_distance = 0.0;
    vehicle_cab_hooks::installed().advance_cab_distance = [](TDynamicObject&, double Distance)
    { cab_distance += Distance; };
    vehicle.HasCab = true;
    roll(vehicle, 15.0);

    double const start_axle = vehicle.Axle[0].Distance;
    double const start_rear = vehicle.Axle[1].Distance;
    double const start_odometer = vehicle.Physics->Odometer;
    // 10 s of simulation steps of ten sub-steps, each frame of real time as long
    for (int step = 0; step < 100; ++step)
    {
        // The clock moves first and the timer reads it next, so the vehicles are updated with the
        // duration of the current frame and not of the one before.
        test_clock::advance(0.1);
        timer_update(false);
        simulation::Vehicles.update(0.01, 10);
    }
    ASSERT_TRUE(vehicle.Enabled);
    double const moved = vehicle.Axle[0].Distance - start_axle;
    // The odometer counts kilometres while the axle distances are in metres.
    double const counted = (vehicle.Physics->Odometer - start_odometer) * 1000.0;
    // A constant 15 m/s would make 150 m in the 10 s. The lower bound leaves room for the running
    // resistance to slow the wagon.
    EXPECT_GT(moved, 100.0);
    EXPECT_NEAR(moved, counted, 1e-3);
    EXPECT_NEAR(vehicle.Axle[1].Distance - start_rear, moved, 1e-3);
    // Zero means that the axles have used up the whole way the physics made, with nothing carried
    // over to the next step.
    EXPECT_EQ(vehicle.Physics->PendingDistance, 0.0);
    EXPECT_NEAR(driver.distance, -moved, 1e-3);
    EXPECT_NEAR(cab_distance, moved, 1e-3);

    // the frame's movement is the step's displacement per step time, times the frame's real duration
    double const velocity = vehicle.Physics->Velocity;
    for (double const frame : {0.1, 0.05, 0.2})
    {
        glm::dvec3 const before = vehicle.Position;
        test_clock::advance(frame);
        timer_update(false);
        simulation::Vehicles.update(0.01, 10);
        // The simulation step stays 0.1 s whatever the frame lasts. If the position moves by 1.4 m
        // in a step, a frame of 0.05 s gets a movement of 0.7 m and one of 0.2 s gets 2.8 m.
        EXPECT_NEAR(glm::length(vehicle.FrameMovement), glm::length(vehicle.Position - before) / 0.1 * frame, 1e-9);
        // The velocity was read once before the loop and the wagon goes on slowing down, so one
        // percent of difference is allowed.
        EXPECT_NEAR(glm::length(vehicle.FrameMovement), velocity * frame, 0.01 * velocity * frame) << frame;
    }
    timer_reset();
}

TEST_F(VehicleUpdate, AVehicleThatLeavesTheNetworkIsReleasedAtTheEndOfTheTableStep)
{
    auto& end = network.straight("end", {0.0, 0.0, 3000.0}, {0.0, 0.0, 3010.0});
    end.category |= category_buffer_end;
    test_network::join(line, 1, end, 0);
    auto& vehicle = [&]() -> TDynamicObject&
    {
        auto made = wagon("v1", line, 2980.0);
        auto& added = *made;
        simulation::Vehicles.insert(std::move(made));
        return added;
    }();
    vehicle.HasCab = true;
    // The axle nearer the join stands at 2980 + 7 = 2987 m, so 15 m of way is enough to take it
    // past 3000 onto the buffer end. Setting the distance directly needs no speed and a single
    // sub-step.
    vehicle.Physics->PendingDistance = 15.0;

    // the update raises the release flag; the table takes the vehicle off its track at the end of its step
    static bool raised = false;
    static double pending = 0.0;
    raised = false;
    // Wraps the regular update to sample the flag and the remaining way right after it. Once the
    // table's step has returned it is too late, because the flag is down again by then.
    simulation::Vehicles.steps.full_update = [](TDynamicObject& Vehicle, double dt, double StepTime)
    {
        simulation::update_vehicle(Vehicle, dt, StepTime);
        raised = simulation::vehicles_disabled;
        pending = Vehicle.Physics->PendingDistance;
    };
    simulation::Vehicles.update(0.01, 1);
    // The fixture does not restore the table's steps, so the replacement has to be removed here or
    // it would run in later tests as well.
    simulation::Vehicles.steps = {};
    EXPECT_TRUE(raised);
    EXPECT_GT(pending, 0.0); // the update ended where the vehicle left
    EXPECT_FALSE(vehicle.Enabled);
    EXPECT_EQ(vehicle.CurrentTrack, nullptr);
    EXPECT_FALSE(simulation::vehicles_disabled);
}

// Clatter points with a sound each, played through the recording renderer.
class RailJoints : public VehicleUpdate
{
protected:
    // The base class and all members are built before this body runs, so the line, the scratch
    // folder and the renderer exist when the file is copied and the sounds are loaded. The old
    // sound setting is saved before it is switched on.
    RailJoints() : m_sound(Global.soundenabled)
    {
        fs::create_directories("sounds");
        fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav", "sounds/clatter.wav");
        Global.soundenabled = true;
        line.sound_distance = 25.f;
        vehicle = wagon("v1", line, 100.0);
        vehicle->HasCab = true;
        vehicle->Physics->Vmax = 100.0;
        for (double const offset : {-7.0, 7.0})
        {
            auto& point = vehicle->ClatterPoints.emplace_back();
            point.offset = offset;
            // The points start at 5.3 and 19.3 m, the numbers the tests below count from.
            point.distance = 12.3 + offset;
            point.sound.deserialize_string("clatter.wav", 0);
            point.sound.range(-1.f);
        }
    }
    ~RailJoints() override { Global.soundenabled = m_sound; }

    // Counts the emitters that carry the address of this point's sound. The vector of points must
    // therefore not grow once a sound has been played, as its elements could move to other
    // addresses.
    int plays(wheel_clatter_point const& Point) const
    {
        int count = 0;
        for (auto const& emitter : renderer.emitters)
        {
            count += emitter.sound == &Point.sound ? 1 : 0;
        }
        return count;
    }

    scratch_folder scratch;
    fake_audio_renderer renderer;
    // Declared after the renderer and the scratch folder, so it is destroyed before them and its
    // sounds go while the renderer still exists.
    std::unique_ptr<TDynamicObject> vehicle;

private:
    bool m_sound;
};

TEST_F(RailJoints, StandingNothingClattersOrShakes)
{
    line.damage_flags = 4;
    vehicle->Physics->PendingDistance = 30.0; // moved, but the physics stands
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_EQ(vehicle->JointSpacing, 25.0);
    EXPECT_EQ(plays(vehicle->ClatterPoints[0]) + plays(vehicle->ClatterPoints[1]), 0);
    EXPECT_EQ(vehicle->Physics->VerticalAcceleration, 0.0);
    // The 30 m are longer than the 25 m joint spacing, so counting by distance alone would have
    // passed a joint. The point has not moved from its start because the velocity is 0.
    EXPECT_DOUBLE_EQ(vehicle->ClatterPoints[0].distance, 5.3);
}

TEST_F(RailJoints, AtSpeedEachPointClattersOncePerJointLouderOnGoodTrackAndOnBridges)
{
    line.quality = 20;
    roll(*vehicle, 20.0);
    int joints = 0;
    double travelled = 0.0;
    for (int step = 0; step < 60; ++step)
    {
        double const before = vehicle->Axle[0].Distance;
        vehicle->UpdateStep(0.1, 0.1);
        travelled += vehicle->Axle[0].Distance - before;
        for (auto const& point : vehicle->ClatterPoints)
        {
            EXPECT_GE(point.distance, 0.0);
            EXPECT_LE(point.distance, 25.0);
        }
        for (double const angle : vehicle->WheelAngle)
        {
            EXPECT_GE(angle, 0.0);
            EXPECT_LE(angle, 360.0);
        }
    }
    // each point has passed a joint every 25 m
    joints = static_cast<int>(std::floor((5.3 + travelled) / 25.0));
    EXPECT_EQ(plays(vehicle->ClatterPoints[0]), joints);
    EXPECT_EQ(plays(vehicle->ClatterPoints[1]), static_cast<int>(std::floor((19.3 + travelled) / 25.0)));
    EXPECT_FLOAT_EQ(vehicle->ClatterPoints[0].sound.get_gain(), 1.4f);
    EXPECT_NE(vehicle->WheelAngle[0], 0.0);

    line.quality = 10;
    line.environment = environment_bridge;
    // Twenty updates of nearly 2 m make almost 40 m, more than one spacing, so each point passes a
    // joint under the new track settings before the gain is read.
    for (int step = 0; step < 20; ++step)
    {
        vehicle->UpdateStep(0.1, 0.1);
    }
    EXPECT_FLOAT_EQ(vehicle->ClatterPoints[0].sound.get_gain(), 1.8f);
}

TEST_F(RailJoints, AJointShakesTheVehicleByTheTrackConditionAndTheSwitchesSideways)
{
    line.damage_flags = 4;
    roll(*vehicle, 10.0);
    // Half a metre takes this point past the joint at 25 m, while the other one only gets to 3.5
    // m, so a single shake is expected.
    vehicle->ClatterPoints[0].distance = 24.9;
    vehicle->ClatterPoints[1].distance = 3.0;
    // k = 4 × 0.25 × min(100, 68 − 36) × 0.05
    double const k = 4 * 0.25 * (68.0 - 36.0) * 0.05;
    auto& physics = *vehicle->Physics;
    physics.VerticalAcceleration = 0.0;
    vehicle->UpdateRailJoints(0.5);
    // The speed is 36 km/h after roll, so k = 4 × 0.25 × 32 × 0.05 = 1.6 and the limit of 4 is not
    // reached.
    EXPECT_DOUBLE_EQ(physics.VerticalAcceleration, std::min(4.0, k));

    // on a switch the two points passing a joint push opposite ways along and across
    line.type = track_switch;
    vehicle->ClatterPoints[0].distance = 24.9;
    vehicle->ClatterPoints[1].distance = 24.8;
    physics.VerticalAcceleration = 0.0;
    // A value other than 0 shows that the pushes are added to what is there: the two opposite ones
    // cancel and 0.5 remains, where an overwrite would lose it.
    physics.Acceleration = 0.5;
    physics.LateralAcceleration = 0.0;
    vehicle->UpdateRailJoints(0.5);
    line.type = track_normal;
    // Both points pass a joint and their vertical parts add up. On a switch each is limited to 2,
    // so the sum is 2 × 1.6 = 3.2.
    EXPECT_DOUBLE_EQ(physics.VerticalAcceleration, 2.0 * std::min(2.0, k));
    EXPECT_DOUBLE_EQ(physics.Acceleration, 0.5);
    EXPECT_DOUBLE_EQ(physics.LateralAcceleration, 0.0);

    // a new spacing puts the points back to their offsets
    vehicle->ClatterPoints[0].distance = 3.0;
    line.sound_distance = 10.f;
    roll(*vehicle, 0.0);
    vehicle->UpdateRailJoints(0.0);
    EXPECT_EQ(vehicle->JointSpacing, 10.0);
    // The plain offset is put in without wrapping, so a negative distance is valid right after the
    // spacing has changed.
    EXPECT_EQ(vehicle->ClatterPoints[0].distance, -7.0);
}

TEST_F(VehicleUpdate, TheCompartmentLightsFollowTheSwitchWithADriverAndGoOutWithout)
{
    auto vehicle = wagon("v1", line, 100.0);
    vehicle->HasCab = true;
    TModel3d interior;
    auto& root = add_model_node(interior, nullptr, "interior");
    auto& cab = add_model_node(interior, &root, "cab1");
    auto& corridor = add_model_node(interior, &root, "corridor1");
    // The last value is the section's light level. The cab starts at 0.5 and the corridor at 0, so
    // a switch that touched the cab as well would be noticed.
    vehicle->Sections = {{&cab, nullptr, 0, 0.5f}, {&corridor, nullptr, 0, 0.f}};
    auto& physics = *vehicle->Physics;

    // the battery's supply lights them by itself, the switch-off button darkens them
    give_driver(*vehicle);
    physics.BatterySwitch = true;
    physics.BatteryNominalVoltage = 24.0;
    physics.BatteryVoltage = 24.0;
    physics.Power24vIsAvailable = true;
    vehicle->UpdateStep(0.01, 0.1);
    // Checks what the physics decided before looking at the vehicle. If this fails, the supply set
    // up above is at fault and not the section lights.
    ASSERT_TRUE(physics.CompartmentLightsOn);
    EXPECT_TRUE(vehicle->SectionLightsOn);
    EXPECT_FLOAT_EQ(vehicle->Sections[1].level, 0.75f);
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_TRUE(vehicle->SectionLightsOn) << "switched once";
    physics.CompartmentLightsSwitchOff = true;
    vehicle->UpdateStep(0.01, 0.1);
    ASSERT_FALSE(physics.CompartmentLightsOn);
    EXPECT_FALSE(vehicle->SectionLightsOn);
    EXPECT_FLOAT_EQ(vehicle->Sections[1].level, 0.f);
    EXPECT_FLOAT_EQ(vehicle->Sections[0].level, 0.5f) << "the cab keeps its own light";

    // without a driver they go out whatever the switch says
    physics.CompartmentLightsSwitchOff = false;
    vehicle->UpdateStep(0.01, 0.1);
    // The lights have to be on again first, or their being out after the driver is gone would
    // prove nothing.
    ASSERT_TRUE(vehicle->SectionLightsOn);
    vehicle->OwnDriver.reset();
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_FALSE(vehicle->SectionLightsOn);
    // The supply has not been touched, so this second update checks that it does not light the
    // sections again without a driver.
    vehicle->UpdateStep(0.01, 0.1);
    EXPECT_FALSE(vehicle->SectionLightsOn);
}

TEST_F(VehicleUpdate, TheWheelsTurnWithTheVelocity)
{
    auto vehicle = wagon("v1", line, 100.0);
    auto& physics = *vehicle->Physics;
    physics.Dl = 1.0f;
    physics.Dt = 0.8f;
    physics.WheelRotation = 2.5;
    // In 0.1 s the wagon makes 0.1π m. That is a tenth of a turn for the 1.0 m wheel, 36°, and an
    // eighth for the 0.8 m wheel, 45°. The middle angle follows WheelRotation instead: 2.5 turns
    // per second give a quarter turn, 90°.
    roll(*vehicle, std::numbers::pi);
    vehicle->UpdateWheelAngles(0.1);
    EXPECT_NEAR(vehicle->WheelAngle[0], 36.0, 1e-9);
    EXPECT_NEAR(vehicle->WheelAngle[1], 90.0, 1e-9);
    EXPECT_NEAR(vehicle->WheelAngle[2], 45.0, 1e-5);
    // backwards they wrap below 0 into the turn
    roll(*vehicle, -std::numbers::pi);
    physics.WheelRotation = -2.5;
    for (int step = 0; step < 3; ++step)
    {
        vehicle->UpdateWheelAngles(0.1);
    }
    // Three steps back from 36° lead to 36 - 108 = -72, which wraps to 288. The driven angle goes
    // from 90 to 90 - 270 = -180 and so to 180.
    EXPECT_NEAR(vehicle->WheelAngle[0], 288.0, 1e-9);
    EXPECT_NEAR(vehicle->WheelAngle[1], 180.0, 1e-9);
}

TEST_F(VehicleUpdate, WheelsOfNoDiameterStandStill)
{
    auto vehicle = wagon("v1", line, 100.0);
    // The turn per metre is found by dividing by the diameter, and the wagon is rolling, so a zero
    // has to be caught before the division or the angle would no longer be a finite number.
    vehicle->Physics->Dl = 0.0f;
    vehicle->Physics->Dt = 0.0f;
    roll(*vehicle, std::numbers::pi);
    vehicle->UpdateWheelAngles(0.1);
    EXPECT_EQ(vehicle->WheelAngle[0], 0.0);
    EXPECT_EQ(vehicle->WheelAngle[2], 0.0);
}

} // namespace
