/*
 * Checks how a driver is created, owned, moved between vehicles and asked for its state, and how
 * it walks over coupled vehicles. Most tests read vehicles onto a straight track, which gives them
 * their drivers, then set fields directly and compare the results. A vehicle owns its driver
 * through OwnDriver while the driver points back through Vehicle, and the transfer test checks
 * that both sides change together. The hook tables are the way in for code that knows the driver
 * only through function pointers, so several tests call through them.
 */
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "cab/driver_hooks.h"
#include "core/coupling_flags.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/files.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"

namespace
{

namespace fs = std::filesystem;

using AiDriver = AiScenery;

// Splits at runs of whitespace, so an empty column would vanish and shift those after it. The log
// test's column indices rely on each column holding exactly one word.
std::vector<std::string> split_words(std::string const& Line)
{
    std::istringstream input(Line);
    std::vector<std::string> words;
    for (std::string word; input >> word;)
    {
        words.push_back(word);
    }
    return words;
}

// Each row is one vehicle type and driver entry with the constants expected from them. The rail
// vehicles share all but the braking deceleration, while the road vehicle "car" differs in nearly
// everything. 0x1A2 is 0x182 plus 0x20, the bit of a driver in charge, which the "p" rows lack.
TEST_F(AiDriver, StartsWithTheConstantsOfItsVehicleKind)
{
    struct
    {
        std::string type, driver;
        int flags;
        double wait, vel_plus, vel_minus, braking, scan, acceleration, deceleration;
    } const cases[] = {
        {"series", "1", 0x1A2, 65.0, 5.0, 5.0, 0.06, 50.0, 0.85, -0.2},
        {"series", "p", 0x182, 65.0, 5.0, 5.0, 0.06, 50.0, 0.85, -0.2},
        {"emu", "2", 0x1A2, 65.0, 5.0, 5.0, 0.06, 50.0, 0.85, -0.55},
        {"dh", "p", 0x182, 65.0, 5.0, 5.0, 0.06, 50.0, 0.85, -0.45},
        {"car", "1", 0x1A2, 3.0, 10.0, 2.0, 0.03, 5.0, 2.0, -0.2},
    };
    std::string vehicles;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // Places v0 at -50, v1 at -110 and so on to v4 at -290. Sixty metres between them keeps
        // the vehicles apart, so each driver finds a consist of its own vehicle alone, as the
        // first and last vehicle checks below expect.
        vehicles += vehicle("v" + std::to_string(i), cases[i].type, cases[i].driver, -50.0 - 60.0 * i);
    }
    read(vehicles);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        auto const& c = cases[i];
        SCOPED_TRACE(c.type + " " + c.driver);
        auto& v = find("v" + std::to_string(i));
        ASSERT_NE(v.OwnDriver, nullptr);
        auto const& driver = *v.OwnDriver;
        // a train's driver outside a named train has taken its (empty) timetable: the consist check found the one
        // vehicle joined to itself, which can be driven from either end
        bool const assigned = c.driver != "p";
        // For the first row this gives 0x1A2 | 0x40000 = 0x401A2; a "p" row stays at 0x182.
        EXPECT_EQ(driver.DriveFlags, c.flags | (assigned ? 0x40000 : 0));
        EXPECT_EQ(event_hooks::installed().primary_driver(driver), c.driver != "p");
        EXPECT_DOUBLE_EQ(driver.WaitTime, c.wait);
        EXPECT_DOUBLE_EQ(driver.VelPlus, c.vel_plus);
        EXPECT_DOUBLE_EQ(driver.VelMinus, c.vel_minus);
        EXPECT_DOUBLE_EQ(driver.BrakingCoefficient, c.braking);
        EXPECT_DOUBLE_EQ(driver.StandingScanBase, c.scan);
        EXPECT_DOUBLE_EQ(driver.AccelerationMax, c.acceleration);
        EXPECT_DOUBLE_EQ(driver.BrakeDeceleration, c.deceleration);
        EXPECT_EQ(driver.Vehicle, &v);
        EXPECT_EQ(driver.OccupiedPhysics, v.Physics.get());
        EXPECT_EQ(driver.ControlledPhysics, v.Physics.get());
        EXPECT_EQ(driver.VehicleName, v.Name);
        EXPECT_EQ(driver.OwnerVehicleName(), c.type);
        EXPECT_EQ(driver.FirstVehicle, &v);
        EXPECT_EQ(driver.LastVehicle, &v);
        EXPECT_EQ(driver.StopReason, stop_off);
        EXPECT_DOUBLE_EQ(driver.ReactionTimer, -5.0);
        // An empty name means that a timetable without a train was taken, "none" that none was
        // taken at all, so the two must not be treated alike.
        EXPECT_EQ(driver.Timetable.train_number, assigned ? "" : "none");
        EXPECT_EQ(driver.DirectionOrder, v.Physics->CabOccupied);
    }
    // The labels are indexed by the stop reason itself, so the array has to keep the order of the
    // enumeration.
    EXPECT_STREQ(stop_reason_labels[stop_off], "Off");
    EXPECT_STREQ(stop_reason_labels[stop_none], "");
    EXPECT_STREQ(stop_reason_labels[stop_error], "Error");
}

// A driver can exist without a vehicle. Its pointers stay null, and SignedSpeed must give 0 rather
// than read physics that are not there.
TEST_F(AiDriver, WithoutAVehicleItKeepsItsDefaults)
{
    TAIDriver driver(true, nullptr, false);
    EXPECT_EQ(driver.OwnerVehicleName(), "none");
    EXPECT_EQ(driver.OccupiedPhysics, nullptr);
    EXPECT_EQ(driver.ControlledPhysics, nullptr);
    EXPECT_EQ(driver.FirstVehicle, nullptr);
    EXPECT_DOUBLE_EQ(driver.WaitTime, 65.0);
    EXPECT_DOUBLE_EQ(driver.SignedSpeed(), 0.0);
    EXPECT_TRUE(driver.AIControl);
    EXPECT_EQ(driver.DriveFlags, 0x182);
    driver.WritePhysicsLogRow(); // nothing open, nothing to write
}

// Here -1 stands for no limit, so a plain minimum would be wrong: (80, -1) has to give 80. Zero is
// a real limit, and (0, -1) gives 0. Only when both are -1 is the result -1.
TEST(AiDriverLimits, LowerLimitTakesMinusOneForNone)
{
    struct
    {
        double a, b, expected;
    } const cases[] = {{-1, 80, 80}, {80, -1, 80}, {60, 80, 60}, {80, 60, 60}, {-1, -1, -1}, {40, 40, 40}, {0, -1, 0}};
    for (auto const& c : cases)
    {
        EXPECT_DOUBLE_EQ(TAIDriver::LowerLimit(c.a, c.b), c.expected) << c.a << " " << c.b;
    }
}

TEST_F(AiDriver, TheVehiclesAskTheirDriverThroughTheHooks)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    // These values are set by hand to differ from those of a new driver, so that a hook returning
    // a constant or the wrong field is noticed.
    driver.Direction = -1;
    driver.EngineState = 4;
    driver.Timetable.train_number = "12345";
    driver.StopReason = stop_time;
    auto const& hooks = vehicle_driver_hooks::installed();
    EXPECT_EQ(hooks.vehicle(driver), &v);
    EXPECT_EQ(hooks.travel_direction(driver), -1);
    EXPECT_EQ(hooks.activity(driver), 4);
    EXPECT_EQ(hooks.train_name(driver), "12345");
    EXPECT_EQ(track_hooks::installed().train_name(driver), "12345");
    EXPECT_EQ(hooks.timetable(driver), &driver.Timetable);
    // Distances add up with their sign: 12.5 forward and 2.5 back leave 10.
    driver::advance_distance(driver, 12.5);
    driver::advance_distance(driver, -2.5);
    EXPECT_DOUBLE_EQ(driver.TableMoved, 10.0);
    // moving against the driving direction counts negative
    v.Physics->Velocity = 10.0;
    // Velocity is in m/s and Speed in km/h, two separate fields, so both are set to agree: 10 m/s
    // is 36 km/h. With Direction at -1 the result is -36, and turning only Direction to 1 makes it
    // 36.
    v.Physics->Speed = 36.0;
    EXPECT_DOUBLE_EQ(driver.SignedSpeed(), -36.0);
    driver.Direction = 1;
    EXPECT_DOUBLE_EQ(driver.SignedSpeed(), 36.0);
}

TEST_F(AiDriver, RemovingTheVehicleDeletesItsDriver)
{
    read(vehicle("v", "series", "1", -50.0) + vehicle("p", "series", "p", -100.0) +
         vehicle("n", "series", "nobody", -150.0));
    EXPECT_NE(find("v").OwnDriver, nullptr);
    EXPECT_NE(find("p").OwnDriver, nullptr);
    EXPECT_EQ(find("n").OwnDriver, nullptr);
    // a standalone vehicle takes its driver with it; the table's are deleted with the table (the leak check sees a
    // driver left behind)
    TDynamicObject alone;
    // The hook returns a plain pointer and leaves ownership to the caller, so it goes straight
    // into OwnDriver. The driver is then deleted when the vehicle goes out of scope at the end of
    // the test.
    alone.OwnDriver.reset(vehicle_driver_hooks::installed().create(alone, true, true));
    ASSERT_NE(alone.OwnDriver, nullptr);
    EXPECT_EQ(alone.OwnDriver->Vehicle, &alone);
}

TEST_F(AiDriver, APhysicsLogIsWrittenOnlyWhenAsked)
{
    // Has to be set before the vehicles are read, because reading creates their drivers. The
    // fixture puts the global back afterwards.
    physicslog = false;
    read(vehicle("quiet", "series", "1", -50.0));
    EXPECT_FALSE(fs::exists("physicslog"));

    physicslog = true;
    TDynamicObject& v = find("quiet");
    // The name becomes part of the log's file name. Its slash has to turn into an underscore,
    // giving "physicslog/.._x.dat"; taken as a path it would lead out of the folder to "x.dat".
    v.Name = "../x";
    // The space is deliberate: written as it is, the command would take two columns and shift the
    // rest of the row.
    v.Physics->CommandIn.Command = "Set Velocity";
    v.Physics->CommandIn.Value1 = 1.5;
    {
        // The inner block ends this driver before the file is read back, so the test does not
        // depend on when rows are flushed.
        TAIDriver driver(true, &v, true);
        driver.LogTime = 0.05;
        driver.WritePhysicsLogRow();
        v.Physics->CommandIn.Command.clear();
        driver.WritePhysicsLogRow();
    }
    EXPECT_FALSE(fs::exists("x.dat"));
    auto const text = read_file("physicslog/.._x.dat");
    std::string const header = "Time[s] Velocity[m/s] Acceleration[m/ss] Coupler.Dist[m] Coupler.Force[N] "
                               "TractionForce[kN] FrictionForce[kN] BrakeForce[kN] BrakePress[MPa] PipePress[MPa] "
                               "MotorCurrent[A] MCP SCP BCP LBP Direction Command CVal1 CVal2 Security Wheelslip "
                               "EngineTemp[Deg] OilTemp[Deg] WaterTemp[Deg] WaterAuxTemp[Deg]\r\n";
    // Stops the test on a mismatch, since the substr that follows throws if the text is shorter
    // than the header.
    ASSERT_EQ(text.substr(0, header.size()), header);
    auto const rows = text.substr(header.size());
    auto const first_end = rows.find("\r\n");
    // Without this stop, adding 2 to npos would wrap round to 1 and the second row would be cut
    // from the wrong place.
    ASSERT_NE(first_end, std::string::npos);
    auto const first = split_words(rows.substr(0, first_end));
    auto const second = split_words(rows.substr(first_end + 2));
    // One word for each of the 25 header names. Counting from 0, column 11 is MCP, 16 is Command
    // and 17 is CVal1.
    ASSERT_EQ(first.size(), 25u);
    // This row ran with an empty command, which has to be written as "none" to keep the column. As
    // the text was taken up to the end of the file, a third row would also push the count past 25.
    ASSERT_EQ(second.size(), 25u);
    EXPECT_EQ(first[0], "0.0500");
    EXPECT_EQ(first[16], "Set_Velocity");
    EXPECT_EQ(first[17], "1.5000");
    EXPECT_EQ(second[16], "none");
    EXPECT_EQ(first[11], "0"); // the controller positions are integers
    EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
}

// The destination's driver decides the outcome. One under human control keeps its seat and the
// move does nothing, leaving both vehicles as they were; one under AI control is replaced.
TEST_F(AiDriver, MovingIntoAVehicleReplacesOnlyAnAIDriver)
{
    read(vehicle("from", "series", "p", -50.0) + vehicle("human", "series", "1", -100.0) +
         vehicle("ai", "emu", "1", -200.0));
    auto& from = find("from");
    auto& human = find("human");
    auto& ai = find("ai");
    TAIDriver* mover = from.OwnDriver.get();
    mover->AIControl = false;
    human.OwnDriver->AIControl = false;
    TAIDriver* human_driver = human.OwnDriver.get();

    cab_driver::transfer_to_vehicle(from, human); // as the cab moves it
    EXPECT_FALSE(cab_driver::ai_mode(*mover));
    EXPECT_EQ(cab_driver::radio_channel(*mover), 1);
    EXPECT_EQ(mover->Vehicle, &from);
    EXPECT_EQ(from.OwnDriver.get(), mover);
    EXPECT_EQ(human.OwnDriver.get(), human_driver);

    ai.OwnDriver->AIControl = true;
    // Points the vehicle at the driver about to be replaced. The move has to redirect this pointer
    // as well, or it would go on naming a driver the vehicle no longer has.
    ai.ControllingDriver = ai.OwnDriver.get();
    // The mover was read with "p" and so starts without charge. It gains the bit only by taking
    // the place of a driver that had it.
    EXPECT_EQ(mover->DriveFlags & drive_flag::in_charge, 0);
    mover->TransferToVehicle(&ai);
    EXPECT_EQ(ai.OwnDriver.get(), mover);
    EXPECT_EQ(from.OwnDriver, nullptr);
    EXPECT_EQ(mover->Vehicle, &ai);
    EXPECT_EQ(mover->OccupiedPhysics, ai.Physics.get());
    EXPECT_NE(mover->DriveFlags & drive_flag::in_charge, 0);
    EXPECT_EQ(ai.ControllingDriver, mover);
}

// Joins two vehicles' ends as coupling leaves them, for the walks over the consist.
void join(TDynamicObject& A, int EndA, TDynamicObject& B, int EndB, int Flags)
{
    // Both sides are written because a walk may cross the joint from either vehicle. Each
    // neighbour entry names the other vehicle and the end of it that is joined, which tells the
    // walk by which end it enters.
    A.Physics->Couplers[EndA].CouplingFlags = Flags;
    A.Physics->Neighbours[EndA] = {&B, EndB, 0.f};
    B.Physics->Couplers[EndB].CouplingFlags = Flags;
    B.Physics->Neighbours[EndB] = {&A, EndA, 0.f};
}

TEST_F(AiDriver, TheConsistWalkMeetsEachVehicleOnceAndGathersTheirFeatures)
{
    read(vehicle("a", "series", "1", -50.0) + vehicle("b", "diesel", "nobody", -80.0) +
         vehicle("c", "de", "nobody", -110.0) + vehicle("d", "series", "nobody", -140.0));
    auto& a = find("a");
    auto& b = find("b");
    auto& c = find("c");
    auto& d = find("d");
    // A walk passes a joint only if it has all the bits asked for, so this mask stops where
    // vehicles are joined by the coupler alone, as between b and c.
    int const full = coupling_coupler | coupling_brakehose | coupling_control;
    join(a, 1, b, 0, full);
    join(b, 1, c, 1, coupling_coupler); // c stands turned round
    join(c, 0, d, 0, full);
    // Coming into c by end 1, the walk must leave by end 0 to reach d. Always leaving by end 1
    // would send it back to b.
    EXPECT_EQ(TAIDriver::ConsistVehicles(&a, coupling_coupler), (std::vector<TDynamicObject*>{&a, &b, &c, &d}));
    EXPECT_EQ(TAIDriver::ConsistVehicles(&a, full), (std::vector<TDynamicObject*>{&a, &b}));
    // The start comes first, then everything beyond its end 1, then everything beyond its end 0:
    // from c that is b and a, then d.
    EXPECT_EQ(TAIDriver::ConsistVehicles(&c, coupling_coupler), (std::vector<TDynamicObject*>{&c, &b, &a, &d}));

    auto& driver = *a.OwnDriver;
    // The two relays report a fault with opposite values: the ground relay has tripped when false,
    // the overload relay when true.
    c.Physics->GroundRelay = false;
    d.Physics->MotorOverloadRelay = true;
    driver.GatherConsistFeatures(&a, full);
    EXPECT_FALSE(driver.ConsistFeatures[feature_ground_relay_tripped]); // c is only coupled by its coupler
    EXPECT_FALSE(driver.ConsistFeatures[feature_motor_overload]);
    // The wider walk now reaches c and d, so their faults appear. The converter overload, set on
    // no vehicle, has to stay false.
    driver.GatherConsistFeatures(&a, coupling_coupler);
    EXPECT_TRUE(driver.ConsistFeatures[feature_ground_relay_tripped]);
    EXPECT_TRUE(driver.ConsistFeatures[feature_motor_overload]);
    EXPECT_FALSE(driver.ConsistFeatures[feature_converter_overload]);

    // a ring ends where it began, and reaches c the other way round
    join(d, 1, a, 0, full);
    EXPECT_EQ(TAIDriver::ConsistVehicles(&a, coupling_coupler), (std::vector<TDynamicObject*>{&a, &b, &c, &d}));
    // End 1 leads only to b, as the joint to c lacks the hose and control cable. End 0 then leads
    // over the new joint to d and on to c, so all four are found in another order.
    EXPECT_EQ(TAIDriver::ConsistVehicles(&a, full), (std::vector<TDynamicObject*>{&a, &b, &d, &c}));
    EXPECT_EQ(TAIDriver::ConsistVehicles(&b, coupling_coupler).size(), 4u);
}

} // namespace
