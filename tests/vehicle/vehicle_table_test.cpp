#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "tests/support/log_lines.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "track/traction.h"
#include "vehicle/door_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// What the passes did to each vehicle.
struct step_counts
{
    int forces{0};
    int fast{0};
    int full{0};
};

std::map<TDynamicObject const*, step_counts>& counts()
{
    static std::map<TDynamicObject const*, step_counts> made;
    return made;
}

// The table's passes with physics that only counts.
simulation::vehicle_table::step_operations const counting_steps{
    [](TDynamicObject& Vehicle, double) { ++counts()[&Vehicle].forces; },
    [](TDynamicObject& Vehicle, double)
    {
        ++counts()[&Vehicle].fast;
        return 0.0;
    },
    [](TDynamicObject& Vehicle, double, double) { ++counts()[&Vehicle].full; },
};

// A vehicle of 20 m with its axles 14 m apart, its physics where its body is.
std::unique_ptr<TDynamicObject> placed_vehicle(std::string const& Name, TTrack& Track, double Offset,
                                               bool Reversed = false)
{
    auto vehicle = make_vehicle(Name);
    vehicle->AxleCount = 2;
    vehicle->AxleDistance = 14.f;
    // placing measures to the rear end: the centre stands at the offset
    vehicle->PlaceOnTrack(&Track, Offset + 10.0, Reversed);
    vehicle->Physics->Location = {-vehicle->Position.x, vehicle->Position.z, vehicle->Position.y};
    return vehicle;
}

class VehicleTable : public ::testing::Test
{
protected:
    VehicleTable()
    {
        counts().clear();
        simulation::Vehicles.clear();
        simulation::Vehicles.steps = counting_steps;
    }
    ~VehicleTable() override
    {
        simulation::Vehicles.clear();
        simulation::Vehicles.steps = {};
        simulation::vehicles_disabled = false;
        vehicle_door_hooks::installed() = vehicle_door_hooks::physics_doors();
    }

    TDynamicObject& add(std::unique_ptr<TDynamicObject> Vehicle)
    {
        auto& added = *Vehicle;
        simulation::Vehicles.insert(std::move(Vehicle));
        return added;
    }

    test_network network;
};

TEST_F(VehicleTable, InnerPassesComputeForcesAndMoveOnlyActiveVehicles)
{
    auto& active = add(make_vehicle("active"));
    auto& inactive = add(make_vehicle("inactive"));
    active.Physics->PhysicsActive = true;
    auto const expect_counts = [](TDynamicObject const& Vehicle, step_counts Expected)
    {
        SCOPED_TRACE(Vehicle.Name);
        EXPECT_EQ(counts()[&Vehicle].forces, Expected.forces);
        EXPECT_EQ(counts()[&Vehicle].fast, Expected.fast);
        EXPECT_EQ(counts()[&Vehicle].full, Expected.full);
    };

    simulation::Vehicles.update(0.01, 1);
    expect_counts(active, {1, 0, 1});
    expect_counts(inactive, {1, 0, 1});

    counts().clear();
    simulation::Vehicles.update(0.01, 5);
    expect_counts(active, {5, 4, 1});
    expect_counts(inactive, {5, 0, 1});

    // a disabled vehicle only gets its full update, though its physics is awake and the others move
    counts().clear();
    inactive.Enabled = false;
    inactive.Physics->PhysicsActive = true;
    simulation::Vehicles.update(0.01, 3);
    expect_counts(active, {3, 2, 1});
    expect_counts(inactive, {0, 0, 1});

    // a step of no time computes no forces
    counts().clear();
    simulation::Vehicles.update(0.0, 3);
    expect_counts(active, {0, 0, 1});
    expect_counts(inactive, {0, 0, 1});
}

// Large tables take the passes' other way through memory (asking for each vehicle's lines ahead), as single
// vehicles and as one group of them all: every vehicle, the first and the last included and those without brake
// parts, still gets each pass exactly as often.
TEST_F(VehicleTable, ALargeTableStepsEveryVehicleAsOftenAsASmallOne)
{
    std::vector<TDynamicObject*> vehicles;
    for (int i = 0; i < 1200; ++i)
    {
        vehicles.push_back(&add(make_vehicle("v" + std::to_string(i))));
        vehicles.back()->Physics->PhysicsActive = i % 2 == 0;
    }
    for (bool const coupled : {false, true})
    {
        SCOPED_TRACE(coupled ? "one group" : "single vehicles");
        counts().clear();
        for (std::size_t i = 0; coupled && i + 1 < vehicles.size(); ++i)
        {
            vehicles[i]->Physics->Couplers[1].Connected = vehicles[i + 1]->Physics.get();
        }
        simulation::Vehicles.update(0.01, 3);
        for (std::size_t i = 0; i < vehicles.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(counts()[vehicles[i]].forces, 3);
            EXPECT_EQ(counts()[vehicles[i]].fast, i % 2 == 0 ? 2 : 0);
            EXPECT_EQ(counts()[vehicles[i]].full, 1);
        }
    }
}

// The passes' calls in the order they came, as "<pass> <vehicle>" with F the forces, M the movement step and U the
// full update.
std::vector<std::string>& calls()
{
    static std::vector<std::string> made;
    return made;
}

simulation::vehicle_table::step_operations const recording_steps{
    [](TDynamicObject& Vehicle, double) { calls().push_back("F " + Vehicle.Name); },
    [](TDynamicObject& Vehicle, double)
    {
        calls().push_back("M " + Vehicle.Name);
        return 0.0;
    },
    [](TDynamicObject& Vehicle, double, double) { calls().push_back("U " + Vehicle.Name); },
};

// The calls of one step of two sub-steps for the vehicles stepped together, in their order.
std::vector<std::string> group_step(std::vector<std::string> const& Names)
{
    std::vector<std::string> expected;
    for (char const* pass : {"F ", "M ", "F ", "U "})
    {
        for (auto const& name : Names)
        {
            expected.push_back(pass + name);
        }
    }
    return expected;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> const& Parts)
{
    std::vector<std::string> all;
    for (auto const& part : Parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Vehicles within each other's reach (a neighbour found ahead, or coupled) take their sub-steps together, one pass
// over all of them at a time; vehicles out of reach of each other are stepped whole, full update included, one
// group after the other. A group is a run of the table, so the full updates still come in the table's order, those
// of vehicles that take no part among them.
TEST_F(VehicleTable, VehiclesWithinReachAreSteppedTogetherAndTheRestOneGroupAfterTheOther)
{
    // a line of two tracks, and tracks of their own for a disabled vehicle and for the partner of a coupled one (the
    // search along a track finds the nearest vehicle on it however far)
    auto& near_track = network.straight("near", {0.0, 0.0, 0.0}, {0.0, 0.0, 150.0});
    auto& far_track = network.straight("far", {0.0, 0.0, 150.0}, {0.0, 0.0, 500.0});
    test_network::join(near_track, 1, far_track, 0);
    auto& siding = network.straight("siding", {50.0, 0.0, 0.0}, {50.0, 0.0, 500.0});
    auto& yard = network.straight("yard", {100.0, 0.0, 0.0}, {100.0, 0.0, 500.0});
    auto& spur = network.straight("spur", {150.0, 0.0, 0.0}, {150.0, 0.0, 500.0});
    simulation::Vehicles.steps = recording_steps;
    auto const step = [](std::vector<std::string> const& Expected)
    {
        calls().clear();
        simulation::Vehicles.update(0.01, 2);
        EXPECT_EQ(calls(), Expected);
    };

    // 30 m apart; then one 190 m on, out of reach; then one coupled to a vehicle on a track of its own
    auto& first = add(placed_vehicle("first", near_track, 40.0));
    auto& second = add(placed_vehicle("second", near_track, 90.0));
    auto& alone = add(placed_vehicle("alone", far_track, 150.0));
    auto& coupled = add(placed_vehicle("coupled", siding, 100.0));
    auto& parked = add(placed_vehicle("parked", yard, 100.0));
    auto& partner = add(placed_vehicle("partner", spur, 100.0));
    for (auto* vehicle : {&first, &second, &alone, &coupled, &parked, &partner})
    {
        vehicle->Physics->PhysicsActive = true;
    }
    coupled.Physics->Couplers[0].Connected = partner.Physics.get();
    coupled.Physics->Couplers[0].CouplingFlags = 3;
    parked.Enabled = false;
    // the coupled pair holds the disabled vehicle between them in the table: it is in their run, for its full update
    std::vector<std::string> const coupled_pair{"F coupled", "F partner", "M coupled", "M partner", "F coupled",
                                                "F partner", "U coupled", "U parked",  "U partner"};
    step(joined({group_step({"first", "second"}), group_step({"alone"}), coupled_pair}));

    // the alone one within reach of the second (30 m from its end): the first three are one group
    alone.Move(-140.0);
    step(joined({group_step({"first", "second", "alone"}), coupled_pair}));

    // apart again, and the coupling released: every vehicle in service a group of its own
    alone.Move(140.0);
    coupled.Physics->Couplers[0].Connected = nullptr;
    coupled.Physics->Couplers[0].CouplingFlags = 0;
    step(joined({group_step({"first", "second"}),
                 group_step({"alone"}),
                 group_step({"coupled"}),
                 {"U parked"},
                 group_step({"partner"})}));
}

// A reach seen from one end only joins the group as well: the head of a coupled pair stands near the end of its track
// and finds a vehicle far along the next one, which, more than its search's reach from its track's start, does not
// find the pair.
TEST_F(VehicleTable, AVehicleReachedFromOneSideOnlyIsSteppedWithTheTrainThatReachesIt)
{
    auto& near_track = network.straight("near", {0.0, 0.0, 0.0}, {0.0, 0.0, 150.0});
    auto& far_track = network.straight("far", {0.0, 0.0, 150.0}, {0.0, 0.0, 500.0});
    test_network::join(near_track, 1, far_track, 0);
    simulation::Vehicles.steps = recording_steps;
    // in the table: the head, the coach coupled behind it, then the vehicle the head reaches
    auto& head = add(placed_vehicle("head", near_track, 120.0));
    auto& coach = add(placed_vehicle("coach", near_track, 99.0));
    auto& farther = add(placed_vehicle("farther", far_track, 100.0));
    for (auto* vehicle : {&head, &coach, &farther})
    {
        vehicle->Physics->PhysicsActive = true;
    }
    head.Physics->Couplers[1].Connected = coach.Physics.get();
    head.Physics->Couplers[1].CouplingFlags = 3;
    coach.Physics->Couplers[0].Connected = head.Physics.get();
    coach.Physics->Couplers[0].CouplingFlags = 3;

    calls().clear();
    simulation::Vehicles.update(0.01, 2);
    ASSERT_EQ(head.Physics->Neighbours[0].vehicle, &farther);
    ASSERT_EQ(farther.Physics->Neighbours[1].vehicle, nullptr);
    EXPECT_EQ(calls(), group_step({"head", "coach", "farther"}));
}

TEST_F(VehicleTable, TheFastPassesAddTheWayMovedToThePendingDistance)
{
    auto& vehicle = add(make_vehicle("v"));
    vehicle.Physics->PhysicsActive = true;
    simulation::Vehicles.steps.step_fast = [](TDynamicObject&, double) { return 0.25; };
    simulation::Vehicles.update(0.01, 5);
    EXPECT_DOUBLE_EQ(vehicle.Physics->PendingDistance, 1.0);
}

TEST_F(VehicleTable, TheFastPassesRefreshTheLoadModelWhileTheLoadChanges)
{
    auto& active = add(make_vehicle("active"));
    auto& inactive = add(make_vehicle("inactive"));
    active.Physics->PhysicsActive = true;
    // a finished exchange: the refresh takes the finished mark off
    active.Physics->LoadChangeState = 4;
    inactive.Physics->LoadChangeState = 4;
    simulation::Vehicles.update(0.01, 2);
    EXPECT_EQ(active.Physics->LoadChangeState, 0);
    EXPECT_EQ(inactive.Physics->LoadChangeState, 4);
}

TEST_F(VehicleTable, NeighboursAreFoundAheadOfEachEndWithTheGapBetweenTheBodies)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    auto& siding = network.straight("siding", {50.0, 0.0, 0.0}, {50.0, 0.0, 400.0});
    auto& lone = add(placed_vehicle("lone", siding, 200.0));
    auto& first = add(placed_vehicle("first", track, 40.0));
    auto& second = add(placed_vehicle("second", track, 90.0)); // 30 m beyond the end of the first
    simulation::Vehicles.update(0.01, 1);

    for (auto const& record : lone.Physics->Neighbours)
    {
        EXPECT_EQ(record.vehicle, nullptr);
        EXPECT_EQ(record.vehicle_end, -1);
        EXPECT_FLOAT_EQ(record.distance, 10000.f);
    }
    EXPECT_EQ(first.Physics->Neighbours[0].vehicle, &second);
    EXPECT_EQ(first.Physics->Neighbours[0].vehicle_end, 1);
    EXPECT_NEAR(first.Physics->Neighbours[0].distance, 30.f, 1e-3);
    EXPECT_EQ(first.Physics->Neighbours[1].vehicle, nullptr);
    EXPECT_EQ(second.Physics->Neighbours[1].vehicle, &first);
    EXPECT_EQ(second.Physics->Neighbours[1].vehicle_end, 0);
    EXPECT_NEAR(second.Physics->Neighbours[1].distance, 30.f, 1e-3);
    EXPECT_EQ(second.Physics->Neighbours[0].vehicle, nullptr);

    // adapters at the two ends take their lengths off the gap; a coupled end keeps its neighbour
    first.Physics->Couplers[0].AdapterLength = 0.5;
    second.Physics->Couplers[1].AdapterLength = 0.25;
    first.Physics->Couplers[0].Connected = second.Physics.get();
    simulation::Vehicles.update(0.01, 1);
    EXPECT_EQ(first.Physics->Neighbours[0].vehicle, &second);
    EXPECT_NEAR(first.Physics->Neighbours[0].distance, 29.25f, 1e-3);
    EXPECT_NEAR(second.Physics->Neighbours[1].distance, 29.25f, 1e-3);
}

TEST_F(VehicleTable, TheSearchAheadGoesOnOverJointsThatTurnTheWayRound)
{
    // a, then b joined end to end (b runs back towards a), then c after b's start
    auto& a = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 100.0});
    auto& b = network.straight("b", {0.0, 0.0, 200.0}, {0.0, 0.0, 100.0});
    auto& c = network.straight("c", {0.0, 0.0, 200.0}, {0.0, 0.0, 300.0});
    test_network::join(a, 1, b, 1);
    test_network::join(b, 0, c, 0);
    auto searcher = placed_vehicle("searcher", a, 60.0);
    auto on_b = placed_vehicle("on_b", b, 50.0, true); // its centre 140 m from a's start
    auto on_c = placed_vehicle("on_c", c, 20.0);

    // from the searcher's axle 0 at 67 m: 33 m to a's end, then back along b as far as on_b's axle 0
    ASSERT_NEAR(searcher->Axle[0].Distance, 67.0, 1e-3);
    double const to_end = 100.0 - searcher->Axle[0].Distance;
    auto const ahead = searcher->FindObstacleAhead(0, 200.0);
    ASSERT_TRUE(ahead.found);
    EXPECT_EQ(ahead.vehicle, on_b.get());
    EXPECT_NEAR(ahead.distance, to_end + (100.0 - on_b->Axle[0].Distance), 1e-6);
    EXPECT_EQ(ahead.end, 1); // standing reversed on b, it runs the searcher's way: its end 1 faces it

    // not within the range; nothing behind the start of a
    EXPECT_FALSE(searcher->FindObstacleAhead(0, 20.0).found);
    EXPECT_FALSE(searcher->FindObstacleAhead(1, 500.0).found);

    // with b empty the search reaches c
    b.RemoveOccupant(on_b.get());
    auto const further = searcher->FindObstacleAhead(0, 500.0);
    ASSERT_TRUE(further.found);
    EXPECT_EQ(further.vehicle, on_c.get());
    EXPECT_NEAR(further.distance, to_end + 100.0 + on_c->Axle[0].Distance, 1e-6);
    EXPECT_EQ(further.end, 1);

    int end = -1;
    EXPECT_EQ(searcher->FindVehicleAlongTrack(&a, 1, 1500.0, end), on_c.get());
    EXPECT_EQ(end, 1);
    EXPECT_EQ(searcher->FindVehicleAlongTrack(&a, 0, 1500.0, end), nullptr);
}

TEST_F(VehicleTable, AVehicleNearAPointIsTheFirstInOccupantOrder)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    auto first = placed_vehicle("first", track, 100.0);
    auto second = placed_vehicle("second", track, 96.0);
    glm::dvec3 const point{0.0, 0.0, 98.0}; // 2 m from either centre
    int mode = -2;
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint(point, &track, mode), first.get());
    track.RemoveOccupant(first.get());
    track.AddOccupant(first.get());
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint(point, &track, mode), second.get());

    // by the ends, within 5 m: the second's ends stand at 106 m and 86 m
    mode = 0;
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint({0.0, 0.0, 109.0}, &track, mode), second.get());
    EXPECT_EQ(mode, 0);
    mode = 0;
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint({0.0, 0.0, 87.0}, &track, mode), second.get());
    EXPECT_EQ(mode, 1);
    mode = 0;
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint({0.0, 0.0, 300.0}, &track, mode), nullptr);
    mode = -2;
    EXPECT_EQ(TDynamicObject::FindVehicleNearPoint(point, nullptr, mode), nullptr);
}

TEST_F(VehicleTable, DisablingOneVehicleOfACoupledRingReleasesThemAll)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    std::vector<TDynamicObject*> ring;
    for (int i = 0; i < 3; ++i)
    {
        ring.push_back(&add(placed_vehicle("car" + std::to_string(i), track, 50.0 + 30.0 * i)));
    }
    auto& spare = add(placed_vehicle("spare", track, 300.0));
    for (int i = 0; i < 3; ++i)
    {
        auto& coupler = ring[i]->Physics->Couplers[0];
        coupler.Connected = ring[(i + 1) % 3]->Physics.get();
        coupler.CouplingFlags = 3;
        auto& back = ring[(i + 1) % 3]->Physics->Couplers[1];
        back.Connected = ring[i]->Physics.get();
        back.CouplingFlags = 3;
    }
    static int released = 0;
    released = 0;
    vehicle_cab_hooks::installed().release_cab = [](TDynamicObject&) { ++released; };
    ring[1]->Enabled = false;

    // nothing happens until a vehicle update says a vehicle was taken out
    simulation::Vehicles.update(0.01, 1);
    EXPECT_EQ(track.occupants.size(), 4u);
    EXPECT_TRUE(ring[0]->Enabled);

    simulation::vehicles_disabled = true;
    simulation::Vehicles.update(0.01, 1);
    for (auto* car : ring)
    {
        EXPECT_FALSE(car->Enabled) << car->Name;
        EXPECT_EQ(car->CurrentTrack, nullptr);
        EXPECT_FALSE(track.HasOccupant(car));
    }
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(spare.Enabled);
    EXPECT_TRUE(track.HasOccupant(&spare));
    EXPECT_FALSE(simulation::vehicles_disabled);
    EXPECT_EQ(simulation::Vehicles.size(), 4u); // released, not deleted
    vehicle_cab_hooks::installed().release_cab = nullptr;
}

// The doors of the load exchange tests: the buttons pressed, and who closes the doors.
struct door_state
{
    std::vector<std::pair<int, bool>> pressed;
    int mode{-1};
};
door_state doors;

class LoadExchange : public VehicleTable
{
protected:
    LoadExchange()
    {
        doors = {};
        auto& hooks = vehicle_door_hooks::installed();
        hooks.open_or_opening = [](TDynamicObject const&, int) { return false; };
        hooks.operate = [](TDynamicObject&, int Side, bool Open) { doors.pressed.push_back({Side, Open}); };
        hooks.control_mode = [](TDynamicObject const&) { return doors.mode; };
        vehicle = make_vehicle("wagon");
        auto& physics = *vehicle->Physics;
        physics.LoadAccepted.push_back({"coal", 0.f});
        physics.MaxLoad = 40.f;
        physics.UnLoadSpeed = 2.f;
        physics.LoadSpeed = 3.f;
        physics.SetLoad("coal", 10.f);
    }

    // The physics object's door side stands open.
    void open_side(int Side) { vehicle->Physics->Doors[Side].IsOpen = true; }

    std::unique_ptr<TDynamicObject> vehicle;
};

TEST_F(LoadExchange, UnloadsThenLoadsByOpenSidesTimesSpeedPerWholeSecond)
{
    auto& physics = *vehicle->Physics;
    open_side(0);
    open_side(1);
    vehicle->QueueLoadExchange(6, 20, 3);

    vehicle->UpdateLoadExchange(0.5);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 10.f); // not a whole second yet
    EXPECT_EQ(physics.LoadChangeState, 0);
    vehicle->UpdateLoadExchange(0.5);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 6.f); // 2 sides x 2 per second
    EXPECT_EQ(physics.LoadChangeState, 2);
    EXPECT_DOUBLE_EQ(physics.TotalMass, physics.ComputeTotalMass());
    vehicle->UpdateLoadExchange(1.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 4.f); // the rest of the unloading
    vehicle->UpdateLoadExchange(1.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 10.f); // 2 sides x 3 per second
    EXPECT_EQ(physics.LoadChangeState, 1);
    vehicle->UpdateLoadExchange(2.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 22.f);
    vehicle->UpdateLoadExchange(5.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 24.f); // 20 loaded in all
    EXPECT_EQ(physics.LoadChangeState, 4);
    EXPECT_TRUE(doors.pressed.empty()); // the doors stood open already
}

TEST_F(LoadExchange, ClosedDoorsOpenFirstAndLoadingStopsAtTheCapacity)
{
    auto& physics = *vehicle->Physics;
    vehicle->DirectionFlag = 0; // reversed: the train's side 1 is the vehicle's side 2
    vehicle->QueueLoadExchange(0, 50, 1);
    vehicle->UpdateLoadExchange(1.0);
    EXPECT_EQ(doors.pressed, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_FLOAT_EQ(physics.LoadAmount, 10.f);

    open_side(0);
    vehicle->UpdateLoadExchange(20.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 40.f); // the capacity, not 60
    EXPECT_EQ(physics.LoadChangeState, 4);
}

TEST_F(LoadExchange, IsCancelledAboveWalkingPaceAndClosesTheDoors)
{
    auto& physics = *vehicle->Physics;
    open_side(1);
    doors.mode = 0;
    vehicle->QueueLoadExchange(10, 0, 1);
    physics.Speed = 5.0;
    vehicle->UpdateLoadExchange(10.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 10.f);
    EXPECT_EQ(vehicle->LoadExchangeUnload, 0.f);
    EXPECT_EQ(physics.LoadChangeState, 4);
    EXPECT_EQ(doors.pressed, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));

    // all unloaded: the load goes with it
    physics.Speed = 0.0;
    vehicle->QueueLoadExchange(10, 0, 1);
    vehicle->UpdateLoadExchange(10.0);
    EXPECT_FLOAT_EQ(physics.LoadAmount, 0.f);
    EXPECT_TRUE(physics.LoadType.empty());
}

TEST_F(LoadExchange, TheLoadFillsItsShareOfTheSlotsAndLowersTheLoadModel)
{
    // five slots over two compartments
    TModel3d interior;
    TModel3d load;
    interior.root = interior.NewSubModel();
    interior.root->name = "interior";
    load.root = load.NewSubModel();
    load.root->name = "load";
    for (auto const& [name, parts] : std::vector<std::pair<std::string, int>>{{"corridor0", 2}, {"compartment1", 3}})
    {
        auto* compartment = interior.NewSubModel();
        compartment->name = name;
        interior.root->AddChild(compartment);
        auto* part = load.NewSubModel();
        part->name = name;
        load.root->AddChild(part);
        for (int i = 0; i < parts; ++i)
        {
            part->AddChild(load.NewSubModel());
        }
    }
    EXPECT_EQ(vehicle->AddCompartments(&interior, "corridor", false), 1);
    EXPECT_EQ(vehicle->AddCompartments(&interior, "compartment", true), 1);
    EXPECT_EQ(interior.FindSubModel("compartment1")->selfIllumination, 2.f);
    vehicle->LoadModel = &load;
    vehicle->RebuildLoadSections();
    ASSERT_EQ(vehicle->LoadSlots.size(), 5u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vehicle->LoadSlots[i]->compartment->name, "compartment1"); // compartments first
    }

    auto& physics = *vehicle->Physics;
    struct
    {
        float amount;
        int marked;
    } const cases[] = {{0.f, 0}, {8.f, 1}, {8.1f, 2}, {10.f, 2}, {40.f, 5}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.amount);
        physics.LoadAmount = c.amount;
        vehicle->UpdateLoadVisibility();
        int marked = 0;
        for (auto const& section : vehicle->Sections)
        {
            marked += section.load_count;
        }
        EXPECT_EQ(marked, c.marked);
    }

    physics.LoadMinOffset = 0.5f;
    physics.LoadAmount = 10.f;
    vehicle->UpdateLoadExchange(0.1);
    EXPECT_FLOAT_EQ(vehicle->LoadLevelOffset, 0.375f);
}

TEST_F(LoadExchange, CompartmentsAreNumberedFromZeroOrOneWithOrWithoutALeadingZero)
{
    TModel3d model;
    model.root = model.NewSubModel();
    model.root->name = "interior";
    for (auto const* name : {"przedzial01", "przedzial2", "przedzial03", "przedzial5", "korytarz0"})
    {
        auto* node = model.NewSubModel();
        node->name = name;
        model.root->AddChild(node);
    }
    EXPECT_EQ(vehicle->AddCompartments(&model, "przedzial", false), 3); // 4 is missing: 5 is not reached
    EXPECT_EQ(vehicle->AddCompartments(&model, "korytarz", false), 1);
    EXPECT_EQ(vehicle->AddCompartments(&model, "corridor", false), 0);
    EXPECT_EQ(vehicle->AddCompartments(nullptr, "corridor", false), 0);
    EXPECT_EQ(vehicle->Sections.size(), 4u);
}

} // namespace

namespace
{

// Pieces of one overhead wire 5 m up, 1 m each along z from z = 0, joined end to end and placed in a region of their
// own while they live. The region's searches for a pantograph's wire are counted as they look the pantograph up.
class wire_line
{
public:
    explicit wire_line(int Count) : m_pieces(Count), m_region(std::move(simulation::Region))
    {
        simulation::Region = std::make_unique<scene::region>();
        for (int i = 0; i < Count; ++i)
        {
            auto& piece = m_pieces[i];
            piece.point_1 = {0.0, 5.0, static_cast<double>(i)};
            piece.point_2 = {0.0, 5.0, i + 1.0};
            piece.direction = piece.point_2 - piece.point_1;
            piece.neighbours = {i > 0 ? &m_pieces[i - 1] : nullptr, i + 1 < Count ? &m_pieces[i + 1] : nullptr};
            piece.neighbour_ends = {1, 0};
            piece.area.center = (piece.point_1 + piece.point_2) * 0.5;
            place_in_region(piece, *simulation::Region);
        }
        searches = 0;
        vehicles_pantograph = scene::kind_hooks::installed().pantograph;
        scene::kind_hooks::installed().pantograph = [](TDynamicObject& Vehicle, int Number)
        {
            ++searches;
            return vehicles_pantograph(Vehicle, Number);
        };
    }
    ~wire_line()
    {
        scene::kind_hooks::installed().pantograph = vehicles_pantograph;
        simulation::Region = std::move(m_region);
    }
    wire_line(wire_line const&) = delete;
    wire_line& operator=(wire_line const&) = delete;

    TTraction& operator[](int Index) { return m_pieces[Index]; }

    static inline int searches{0};

private:
    static inline decltype(scene::kind_hooks::pantograph) vehicles_pantograph{nullptr};
    std::vector<TTraction> m_pieces;
    std::unique_ptr<scene::region> m_region;
};

} // namespace

TEST_F(VehicleTable, APantographFollowsItsWireOverAtMostThirtyPieces)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    wire_line wire(50);
    bool const live = Global.livetraction;
    Global.livetraction = false;

    struct
    {
        double centre;   // z of the vehicle's centre, where its head is
        double sideways; // of the head from the wire
        int expected;    // the piece in contact, -1 for none
        int searches;    // by the region
        double height;   // of the wire in contact
    } const cases[] = {
        // pieces 0 to 29 are tried, the one in contact first
        {20.5, 0.0, 20, 0, 5.0},
        {29.5, 0.3, 29, 0, 5.0},
        // beyond them the contact is lost, and the region finds the piece above the head
        {30.5, 0.0, 30, 1, 5.0},
        {45.5, 0.0, 45, 1, 5.0},
        // beside the head: lost, but within the reach of its horns the region takes it as if it hung higher
        {10.5, 0.6, 10, 1, 5.0 + 0.1 * 0.15 / 0.4},
        // beyond their reach nothing is found; without the line simulated the head counts as 1.4 m below a wire
        {10.5, 1.0, -1, 1, 1.4},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.centre << " " << c.sideways);
        auto vehicle = placed_vehicle("v", track, c.centre);
        vehicle->Pantographs.resize(1);
        auto& pantograph = vehicle->Pantographs[0];
        pantograph.half_width = 0.5;
        pantograph.side_reach = 0.4;
        pantograph.position = {0.0, 0.0, c.sideways};
        pantograph.wire = &wire[0];
        pantograph.wire_height = 0.0;
        vehicle->Physics->Pantographs[0].IsUp = true;
        wire_line::searches = 0;
        vehicle->UpdatePantographContact();
        EXPECT_EQ(pantograph.wire, c.expected >= 0 ? &wire[c.expected] : nullptr);
        EXPECT_NEAR(pantograph.wire_height, c.height, 1e-6);
        EXPECT_EQ(wire_line::searches, c.searches);
        track.RemoveOccupant(vehicle.get());
    }
    Global.livetraction = live;
}

TEST_F(VehicleTable, APantographWithoutItsWireHasTheRegionLookForOne)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    wire_line wire(50);
    bool const live = Global.livetraction;
    Global.livetraction = true;
    auto vehicle = placed_vehicle("v", track, 12.5);
    vehicle->Pantographs.resize(2);
    for (auto& pantograph : vehicle->Pantographs)
    {
        pantograph.half_width = 0.5;
    }
    vehicle->Pantographs[1].wire = &wire[12];
    vehicle->Pantographs[1].wire_height = 3.0;

    // the front one is raised without a wire: the region finds the piece above it; the rear one is down and forgets
    // its own
    vehicle->Physics->Pantographs[0].IsUp = true;
    vehicle->UpdatePantographContact();
    EXPECT_EQ(wire_line::searches, 1);
    EXPECT_EQ(vehicle->Pantographs[0].wire, &wire[12]);
    EXPECT_NEAR(vehicle->Pantographs[0].wire_height, 5.0, 1e-6);
    EXPECT_EQ(vehicle->Pantographs[1].wire, nullptr);

    // next step it follows the wire itself; a piece that may not be touched ends the contact: the region looks again
    vehicle->UpdatePantographContact();
    EXPECT_EQ(wire_line::searches, 1);
    wire[12].unusable = true;
    vehicle->UpdatePantographContact();
    EXPECT_EQ(wire_line::searches, 2);
    wire[12].unusable = false;

    // away from the wire the region finds none; with the line simulated nothing stands in for its height
    auto away = placed_vehicle("w", track, 200.0);
    away->Pantographs.resize(1);
    away->Physics->Pantographs[0].IsUp = true;
    away->UpdatePantographContact();
    EXPECT_EQ(wire_line::searches, 3);
    EXPECT_EQ(away->Pantographs[0].wire, nullptr);
    EXPECT_EQ(away->Pantographs[0].wire_height, std::numeric_limits<double>::max());
    track.RemoveOccupant(away.get());

    // the table looks after the pantographs of vehicles under the wire only
    auto& listed = add(std::move(vehicle));
    listed.Pantographs[0].wire = nullptr;
    simulation::Vehicles.update(0.01, 1);
    EXPECT_EQ(wire_line::searches, 3);
    listed.Physics->EnginePowerSource.SourceType = powersupply_current_collector;
    simulation::Vehicles.update(0.01, 1);
    EXPECT_EQ(wire_line::searches, 4);
    EXPECT_EQ(listed.Pantographs[0].wire, &wire[12]);
    Global.livetraction = live;
    track.RemoveOccupant(&listed);
}

TEST_F(VehicleTable, AWireTooLowForTheRaisedHeadBreaksThePantographOnce)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    wire_line wire(50);
    bool const enabled = Global.enabletraction;
    auto vehicle = placed_vehicle("v", track, 12.5);
    auto& physics = *vehicle->Physics;
    physics.EnginePowerSource.CollectorParameters.CollectorsNo = 2;
    physics.Pantographs[0].IsUp = true;
    vehicle->Pantographs.resize(1);
    auto& pantograph = vehicle->Pantographs[0];
    pantograph.half_width = 0.5;
    auto const search = [&](double Working_height)
    {
        pantograph.wire = nullptr;
        pantograph.working_height = Working_height;
        vehicle->UpdatePantographContact();
    };

    // a head less than 0.15 m above the wire takes it; without the wire checks any head does
    Global.enabletraction = true;
    search(5.1);
    EXPECT_EQ(pantograph.wire, &wire[12]);
    Global.enabletraction = false;
    search(6.0);
    EXPECT_EQ(pantograph.wire, &wire[12]);
    EXPECT_EQ(physics.DamageFlags, 0);

    // with them a head higher still breaks on it: the damage is marked, the vehicle has one collector less and the
    // break is reported
    Global.enabletraction = true;
    log_lines log;
    search(6.0);
    EXPECT_EQ(pantograph.wire, nullptr);
    EXPECT_EQ(pantograph.working_height, -1.0);
    EXPECT_EQ(physics.DamageFlags, damage_pantograph);
    EXPECT_EQ(physics.EnginePowerSource.CollectorParameters.CollectorsNo, 1);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Bad traction: v broke pantograph at 0.00, 0.00, 12.50"});

    // broken, it breaks no more under the same wire
    vehicle->UpdatePantographContact();
    EXPECT_EQ(physics.EnginePowerSource.CollectorParameters.CollectorsNo, 1);
    EXPECT_EQ(log.count_starting_with("Bad traction: "), 1u);
    Global.enabletraction = enabled;
    track.RemoveOccupant(vehicle.get());
}

TEST_F(VehicleTable, TheRegionFindsTheVehiclesOnItsTracksByTheirEndsAndDrivers)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 400.0});
    wire_line wire(1); // for its region
    track.area.center = {0.0, 0.0, 200.0};
    place_in_region(track, *simulation::Region);
    fake_driver_hooks drivers;
    auto lone = placed_vehicle("lone", track, 100.0);     // its ends at 90 and 110 m
    auto driven = placed_vehicle("driven", track, 140.0); // at 130 and 150 m
    driven->OwnDriver.reset(new TAIDriver{});

    struct
    {
        double z;
        float radius;
        bool own_driver_only;
        bool to_ends;
        TDynamicObject const* expected;
    } const cases[] = {
        {118.0, 50.f, false, false, lone.get()},
        {118.0, 50.f, true, false, driven.get()},
        // 18 m from the lone one's centre, 8 m from its end; 12 m from the driven one's end
        {118.0, 13.f, false, false, nullptr},
        {118.0, 13.f, false, true, lone.get()},
        {118.0, 13.f, true, true, driven.get()},
        {300.0, 50.f, false, true, nullptr},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.radius << " " << c.own_driver_only << " " << c.to_ends);
        auto const hit = simulation::Region->find_vehicle({0.0, 0.0, c.z}, c.radius, c.own_driver_only, c.to_ends);
        EXPECT_EQ(hit.vehicle, c.expected);
    }
    track.RemoveOccupant(lone.get());
    track.RemoveOccupant(driven.get());
}
