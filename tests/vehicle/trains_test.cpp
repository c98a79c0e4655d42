/*
 * Exercises vehicles as members of a train: walking along couplings, joining and releasing links,
 * fitting adapters, moving and turning, and reporting the vehicle table. The Trains fixture places
 * vehicles on one straight line; neighbours() then records who stands next to whom, and couple()
 * adds links on top of that. Walks and coupling calls read these records and the coupler flags, so
 * a test that moves or adds a vehicle has to record the pair itself. Both sides of a joint hold
 * their own copy of the flags, and many checks look at the far side for that reason.
 */
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/coupling_flags.h"
#include "tests/events/outside_reports.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// Vehicles of 20 m, axles 14 m apart, on a straight kilometre of track along +z.
class Trains : public ::testing::Test
{
protected:
    fake_driver_hooks drivers;
    test_network network;
    // Refers to a piece owned by network, so network has to be declared before it. The vehicles
    // come after both and are destroyed before them.
    TTrack& line = network.straight("line", {0.0, 0.0, 0.0}, {0.0, 0.0, 1000.0});
    std::vector<std::unique_ptr<TDynamicObject>> vehicles;

    ~Trains() override
    {
        for (auto& vehicle : vehicles)
        {
            // Takes the vehicle off the track while both still exist, since the track keeps only a
            // plain pointer to it.
            if (vehicle->CurrentTrack != nullptr)
            {
                vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
            }
        }
    }

    // A vehicle whose front end (end 0, which points towards the line's end point, or to its start when reversed)
    // stands at the offset along the line; screw couplers that allow every link.
    TDynamicObject& place(std::string const& Name, double Front, bool Reversed = false, int Kind = 4)
    {
        // The vector holds pointers, so the reference returned here stays valid when later calls
        // make the vector grow.
        vehicles.push_back(make_vehicle(Name, 20.0, 4.0, 3.0));
        auto& vehicle = *vehicles.back();
        vehicle.AxleCount = 2;
        vehicle.AxleDistance = 14.f;
        // Kept in step with the placement: 1 when end 0 looks along the line, 0 when the vehicle
        // is reversed.
        vehicle.DirectionFlag = Reversed ? 0 : 1;
        for (auto& coupler : vehicle.Physics->Couplers)
        {
            coupler.CType = Kind;
            // 127 sets the seven lowest bits, so neither end forbids a link unless a test narrows
            // it.
            coupler.AllowedFlag = 127;
        }
        vehicle.PlaceOnTrack(&line, Front, Reversed);
        // Location has its axes in another order than Position: x negated, then z, then y, so the
        // distance along the line is Location.y. It is filled in here because neighbours()
        // measures from it.
        vehicle.Physics->Location = {-vehicle.Position.x, vehicle.Position.z, vehicle.Position.y};
        return vehicle;
    }

    // Records the two as neighbours at those ends, at the gap their positions give, as the vehicle table would.
    static void neighbours(TDynamicObject& A, int EndA, TDynamicObject& B, int EndB)
    {
        auto const& a = *A.Physics;
        auto const& b = *B.Physics;
        // The free space between the two ends, less any adapter on either side. Offsets of 100 and
        // 79.9 put the centres 20.1 m apart, and two half lengths of 10 m leave 0.1 m.
        auto const gap = static_cast<float>(TVehicleParameters::PointGap(a.Location, b.Location, a.L, b.L) -
                                            a.Couplers[EndA].AdapterLength - b.Couplers[EndB].AdapterLength);
        // Written to both vehicles with the same gap, so that a walk finds the same pair from
        // either side.
        A.Physics->Neighbours[EndA] = {&B, EndB, gap};
        B.Physics->Neighbours[EndB] = {&A, EndA, gap};
    }

    // Neighbours joined with the links, as the trainset loader joins them.
    static void couple(TDynamicObject& A, int EndA, TDynamicObject& B, int EndB, int Flags)
    {
        neighbours(A, EndA, B, EndB);
        A.Physics->CoupleWith(EndA, EndB, B.Physics.get(), Flags, true, false);
    }
};

// Three vehicles coupled in a ring by hand, each end 1 to the next one's end 0.
struct ring_of_three
{
    std::array<std::unique_ptr<TDynamicObject>, 3> vehicles{make_vehicle("r1"), make_vehicle("r2"), make_vehicle("r3")};

    ring_of_three()
    {
        for (int i = 0; i < 3; ++i)
        {
            auto& a = *vehicles[i];
            // The remainder closes the ring: for i = 2 the third vehicle's end 1 meets the first
            // one's end 0.
            auto& b = *vehicles[(i + 1) % 3];
            a.Physics->CoupleWith(1, 0, b.Physics.get(), coupling_coupler | coupling_control, true, false);
            // The neighbour records are filled in by hand too, at a gap of 0, because these
            // vehicles stand on no track from which a gap could be measured.
            a.Physics->Neighbours[1] = {&b, 0, 0.f};
            b.Physics->Neighbours[0] = {&a, 1, 0.f};
        }
    }
};

TEST_F(Trains, ASingleVehicleIsItsOwnConsistEnd)
{
    auto& v = place("v", 100.0);
    EXPECT_EQ(v.ConsistEnd(0, coupling_coupler), &v);
    EXPECT_EQ(v.ConsistEnd(1, 0), &v);
    int end = 1;
    // The tracked walk takes the starting end by reference and leaves the last vehicle's outward
    // end in it; with nobody coupled that is the end it began with.
    EXPECT_EQ(v.ConsistEndTracked(end, 0), &v);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(v.NextInConsist(end), nullptr);
    EXPECT_EQ(v.CoupledAhead(-1), nullptr);
    // A vehicle counts as coupled with itself, whatever its couplers hold.
    EXPECT_TRUE(v.IsCoupledWith(&v, coupling_coupler));
    EXPECT_EQ(v.FindControlledEngine(), &v);
    EXPECT_EQ(v.FindMultipleUnitPartner(), nullptr);
}

TEST_F(Trains, WalksFollowTheLinksOfTheMask)
{
    // a forward, b the other way round, c forward: each leading end faces the next one's trailing end
    auto& a = place("a", 100.0);
    auto& b = place("b", 80.0, true);
    auto& c = place("c", 60.0);
    // b is turned round, so its end 1 meets a's end 1 and its end 0 meets c's end 0. The control
    // link stops at b, which lets the masks below tell the two joints apart.
    couple(a, 1, b, 1, coupling_coupler | coupling_brakehose | coupling_control);
    couple(b, 0, c, 0, coupling_coupler | coupling_brakehose);

    // Ahead means through end 1 for a vehicle with DirectionFlag 1 and through end 0 for one with
    // 0, so the walk a, b, c keeps one direction although b is reversed. The mask -1 accepts any
    // link.
    EXPECT_EQ(a.CoupledAhead(-1), &b);
    EXPECT_EQ(b.CoupledAhead(-1), &c);
    EXPECT_EQ(c.CoupledBehind(-1), &b);
    EXPECT_EQ(b.CoupledBehind(coupling_control), &a);
    EXPECT_EQ(b.CoupledAhead(coupling_control), nullptr);
    EXPECT_EQ(a.ConsistEnd(1, coupling_coupler), &c);
    // A mask of several links needs all of them: b and c share the coupler but not the control
    // link, so the walk stops at b.
    EXPECT_EQ(a.ConsistEnd(1, coupling_coupler | coupling_control), &b);
    EXPECT_EQ(c.ConsistEnd(0, coupling_coupler), &a);
    // with mask 0 the walk goes over any neighbour, coupled or not
    auto& d = place("d", 40.0);
    neighbours(c, 1, d, 0);
    EXPECT_EQ(a.ConsistEnd(1, 0), &d);
    EXPECT_EQ(a.ConsistEnd(1, coupling_coupler), &c);
    int end = 0;
    // From c's end 0 the walk enters b at end 0, leaves it at end 1 and enters a at end 1, so a's
    // outward end is 0.
    EXPECT_EQ(c.ConsistEndTracked(end, coupling_coupler), &a);
    EXPECT_EQ(end, 0) << "the outward end of the first vehicle";
    end = 1;
    // Each call replaces end with the far end of the vehicle it returns, so repeated calls with
    // the same variable step along the train.
    EXPECT_EQ(a.NextInConsist(end), &b);
    EXPECT_EQ(end, 0) << "the far end of the reversed vehicle";
    EXPECT_EQ(b.NextInConsist(end), &c);
    EXPECT_EQ(c.NextInConsist(end), nullptr) << "d is not coupled";
    EXPECT_TRUE(a.IsCoupledWith(&c, coupling_coupler));
    EXPECT_TRUE(c.IsCoupledWith(&a, coupling_brakehose));
    EXPECT_FALSE(a.IsCoupledWith(&c, coupling_control));
    EXPECT_FALSE(a.IsCoupledWith(&d, -1));

    // the power is in c, which a cab of a reaches only over control cables
    c.Physics->PWR = 1000.0;
    // With no powered vehicle within reach of the control link the search returns the vehicle it
    // started from.
    EXPECT_EQ(a.FindControlledEngine(), &a);
    // The joint already has the coupler and the brake hose, so two steps are needed before the
    // control link closes and the search reaches c.
    b.IncreaseCoupling(0); // the main hose
    b.IncreaseCoupling(0); // the control cable
    EXPECT_NE(c.Physics->Couplers[0].CouplingFlags & coupling_control, 0);
    EXPECT_EQ(a.FindControlledEngine(), &c);
    EXPECT_EQ(c.FindControlledEngine(), &c);
}

TEST(TrainRing, EveryWalkEndsOnARingOfCoupledVehicles)
{
    fake_driver_hooks drivers;
    ring_of_three ring;
    auto& first = *ring.vehicles[0];
    // A ring has no last vehicle, so the answer is null instead of whichever vehicle the walk
    // happens to stop at.
    EXPECT_EQ(first.ConsistEnd(1, coupling_coupler), nullptr);
    int end = 0;
    EXPECT_EQ(first.ConsistEndTracked(end, coupling_coupler), nullptr);
    // A vehicle outside the ring is the hard case: the search never meets it and must notice that
    // it has gone all the way round.
    TDynamicObject stranger;
    EXPECT_FALSE(first.IsCoupledWith(&stranger, -1));
    EXPECT_TRUE(first.IsCoupledWith(ring.vehicles[2].get(), -1));
    EXPECT_EQ(first.FindMultipleUnitPartner(), nullptr);
    EXPECT_EQ(first.FindControlledEngine(), &first);
    // Nothing is compared after this call; returning at all is the point.
    first.MoveConsist(1.0);
    TAIDriver driver;
    for (auto& vehicle : ring.vehicles)
    {
        vehicle->ControllingDriver = &driver;
    }
    // Opening one joint of the ring clears the driver of all three vehicles, including the one
    // that touches the joint on neither side.
    EXPECT_EQ(first.UncoupleForced(1), 0);
    for (auto& vehicle : ring.vehicles)
    {
        EXPECT_EQ(vehicle->ControllingDriver, nullptr);
    }
}

TEST_F(Trains, EachIncreaseAddsTheNextLinkInItsOrder)
{
    auto& a = place("a", 100.0);
    auto& b = place("b", 80.0);
    neighbours(a, 1, b, 0);
    // Reads the coupler anew at each call, so the same lambda serves after every change.
    auto const flags = [&] { return a.Physics->Couplers[1].CouplingFlags; };
    // The order is not that of the bit values: 32 comes before 4. The sum ends at 119, because bit
    // 8 is not added even though 127 allows it.
    std::vector<int> const order{1, 1 | 2, 1 | 2 | 32, 1 | 2 | 32 | 4, 1 | 2 | 32 | 4 | 16, 1 | 2 | 32 | 4 | 16 | 64};
    for (int expected : order)
    {
        a.IncreaseCoupling(1);
        EXPECT_EQ(flags(), expected);
        EXPECT_EQ(b.Physics->Couplers[0].CouplingFlags, expected);
    }
    a.IncreaseCoupling(1);
    EXPECT_EQ(flags(), order.back()) << "nothing more to join";

    // control systems that differ are never joined
    a.UncoupleForced(1);
    // Only one end changes, which is enough for the two to differ. The link with value 4 is then
    // left out and the later ones still follow: 119 - 4 = 115.
    b.Physics->Couplers[0].ControlType = "other";
    for (int i = 0; i < 6; ++i)
    {
        a.IncreaseCoupling(1);
    }
    EXPECT_EQ(flags(), 1 | 2 | 32 | 16 | 64);

    // a link one end does not allow is left out
    a.UncoupleForced(1);
    b.Physics->Couplers[0].ControlType.clear();
    // The other end still allows 127, so a link needs the consent of both. The control type is
    // cleared first, or link 4 would stay barred.
    b.Physics->Couplers[0].AllowedFlag = 1 | 4;
    for (int i = 0; i < 6; ++i)
    {
        a.IncreaseCoupling(1);
    }
    EXPECT_EQ(flags(), 1 | 4);
}

TEST_F(Trains, JoiningAHoseRefreshesTheHosesBothSidesShow)
{
    // both ends have the plain and the "r" brake hose
    auto& a = place("a", 100.0);
    auto& b = place("b", 80.0);
    TModel3d model_a;
    TModel3d model_b;
    auto& root_a = add_model_node(model_a, nullptr, "body");
    auto& root_b = add_model_node(model_b, nullptr, "body");
    for (auto const* name : {"cpneumatic2_on", "cpneumatic2r_on"})
    {
        add_model_node(model_a, &root_a, name);
    }
    for (auto const* name : {"cpneumatic1_on", "cpneumatic1r_on"})
    {
        add_model_node(model_b, &root_b, name);
    }
    // The search gets the name without "_on", while the nodes carry it. End 1 uses the names with
    // 2 and end 0 those with 1.
    a.BrakeHose[1].FindSubModels(&model_a, "cpneumatic2");
    a.BrakeHoseR[1].FindSubModels(&model_a, "cpneumatic2r");
    b.BrakeHose[0].FindSubModels(&model_b, "cpneumatic1");
    b.BrakeHoseR[0].FindSubModels(&model_b, "cpneumatic1r");
    neighbours(a, 1, b, 0);
    a.IncreaseCoupling(1); // the coupler: no hoses yet
    // Index 2 is the brake hose at end 1 and index 0 the one at end 0, so these two entries
    // describe the same joint from its two sides.
    EXPECT_EQ(a.HoseVariant[2], 0);
    EXPECT_EQ(b.HoseVariant[0], 0);
    a.IncreaseCoupling(1); // the brake hose: the side that coupled shows its plain hose, the other its "r" hose
    ASSERT_EQ(a.Physics->Couplers[1].CouplingFlags, coupling_coupler | coupling_brakehose);
    EXPECT_EQ(a.HoseVariant[2], 1);
    EXPECT_EQ(b.HoseVariant[0], 4);
}

TEST_F(Trains, ACouplerThatIsRefusedLogsTheFailure)
{
    auto& a = place("a", 100.0);
    // The offset leaves a gap of 0.02 m, which is already too much for the mechanical coupler.
    auto& b = place("b", 80.0 - 0.02);
    neighbours(a, 1, b, 0);
    log_lines log;
    a.IncreaseCoupling(1);
    EXPECT_EQ(a.Physics->Couplers[1].CouplingFlags, 0);
    EXPECT_EQ(log.count_starting_with("Mechanical coupling failed."), 1u);
}

TEST_F(Trains, UncouplingATightScrewCouplingKeepsIt)
{
    auto& a = place("a", 100.0);
    // A gap of 0.1 m leaves the screw coupling under tension.
    auto& b = place("b", 80.0 - 0.1);
    couple(a, 1, b, 0, coupling_coupler | coupling_brakehose);
    ASSERT_NEAR(a.Physics->Neighbours[1].distance, 0.1, 1e-3);
    TAIDriver driver;
    a.ControllingDriver = &driver;
    // Uncouple returns the links that remain. On a tight screw coupling it changes nothing, not
    // even the hose, so the driver is kept as well.
    EXPECT_EQ(a.Uncouple(1), coupling_coupler | coupling_brakehose);
    EXPECT_EQ(a.ControllingDriver, &driver) << "nothing was released";
    // Forced, the hose goes and only the tight coupler is left; that change is enough to drop the
    // driver.
    EXPECT_EQ(a.UncoupleForced(1), coupling_coupler);
    EXPECT_EQ(a.ControllingDriver, nullptr);
    EXPECT_EQ(b.Physics->Couplers[0].CouplingFlags, coupling_coupler);

    // a permanent coupling stays, a loose one goes
    a.Physics->Couplers[1].CType = 3;
    b.Physics->Couplers[0].CType = 3;
    couple(a, 1, b, 0, coupling_coupler | coupling_permanent);
    EXPECT_EQ(a.Uncouple(1), coupling_coupler | coupling_permanent);
    couple(a, 1, b, 0, coupling_coupler);
    EXPECT_EQ(a.Uncouple(1), 0);
    EXPECT_EQ(b.Physics->Couplers[0].Connected, nullptr);
    EXPECT_EQ(a.Uncouple(1), 0) << "nothing coupled";
}

TEST_F(Trains, AnAdapterNeedsRoomUnlessForced)
{
    struct room_case
    {
        double gap;
        bool fitted;
    };
    double front = 900.0;
    // The lower limit lies between 0.58 and 0.59 m and the upper one between 24 and 26 m. Force
    // lifts the lower limit only, so 0.5 m then succeeds and 26 m still fails.
    for (auto const& c : {room_case{0.5, false}, room_case{0.58, false}, room_case{0.59, true}, room_case{24.0, true},
                          room_case{26.0, false}})
    {
        auto& a = place("a", front);
        auto& b = place("b", front - 20.0 - c.gap, false, 5);
        front -= 60.0;
        neighbours(a, 1, b, 0);
        EXPECT_EQ(a.AttachCouplerAdapter(1, false), c.fitted) << c.gap;
        EXPECT_FALSE(b.AttachCouplerAdapter(0, true)) << "an automatic coupler needs none";
        // A coupler that already has an adapter refuses another, so the first one comes off before
        // the forced attempt. Where none was fitted this call has no effect.
        a.RemoveCouplerAdapter(1);
        EXPECT_EQ(a.AttachCouplerAdapter(1, true), c.gap <= 25.0) << c.gap;
    }
}

TEST_F(Trains, AnAdapterIsFittedAndTakenOffWithItsSounds)
{
    auto& wagon = place("wagon", 100.0);
    auto& unit = place("unit", 80.0 - 1.0, false, 5);
    neighbours(wagon, 1, unit, 0);
    ASSERT_TRUE(wagon.AttachCouplerAdapter(1, false));
    // A reference to the live coupler, so the checks further down see each later change.
    auto const& adapter = wagon.Physics->Couplers[1];
    EXPECT_EQ(adapter.AdapterKind, 5);
    // The coupler's own CType stays 4; the adapter makes it act as kind 5.
    EXPECT_EQ(adapter.EffectiveKind(), 5);
    EXPECT_DOUBLE_EQ(adapter.AdapterLength, 0.085);
    EXPECT_DOUBLE_EQ(wagon.CouplerAdapterOffset[1], 0.95);
    // Separate bits tell of the fitting and of the taking off, so each is tested with its own
    // mask.
    EXPECT_NE(adapter.SoundFlags & 0x4000, 0);
    EXPECT_FALSE(wagon.AttachCouplerAdapter(1, true)) << "one is enough";

    couple(wagon, 1, unit, 0, coupling_coupler | coupling_brakehose);
    TAIDriver driver;
    // The driver sits on the other vehicle, to show that taking the adapter off releases both
    // sides of the joint.
    unit.ControllingDriver = &driver;
    EXPECT_TRUE(wagon.RemoveCouplerAdapter(1));
    EXPECT_EQ(adapter.AdapterKind, 0);
    EXPECT_EQ(adapter.AdapterLength, 0.0);
    EXPECT_NE(adapter.SoundFlags & 0x8000, 0);
    EXPECT_EQ(adapter.CouplingFlags, 0) << "released with it";
    EXPECT_EQ(unit.ControllingDriver, nullptr);
    EXPECT_FALSE(wagon.RemoveCouplerAdapter(1));

    // a neighbour with an adapter of its own lends it
    unit.coupleradapter = {"own/adapter", 0.2f, 0.5f};
    ASSERT_TRUE(wagon.AttachCouplerAdapter(1, false));
    EXPECT_NEAR(adapter.AdapterLength, 0.2, 1e-6);
    EXPECT_NEAR(wagon.CouplerAdapterOffset[1], 0.5, 1e-6);
}

TEST_F(Trains, MovingAConsistMovesEveryVehicleTheSameWay)
{
    auto& a = place("a", 100.0);
    auto& b = place("b", 80.0, true);
    auto& c = place("c", 60.0);
    couple(a, 1, b, 1, coupling_coupler);
    couple(b, 0, c, 0, coupling_coupler);
    std::array<glm::dvec3, 3> const before{a.Position, b.Position, c.Position};
    // the distance counts along the train, whichever vehicle moves it
    for (auto* mover : {&b, &a})
    {
        // b is reversed and still moves the train towards +z for a positive distance. Two calls of
        // 5 m add up to 10 m for every vehicle.
        mover->MoveConsist(5.0);
    }
    EXPECT_NEAR(a.Position.z - before[0].z, 10.0, 1e-9);
    EXPECT_NEAR(b.Position.z - before[1].z, 10.0, 1e-9);
    EXPECT_NEAR(c.Position.z - before[2].z, 10.0, 1e-9);
    c.MoveConsist(-10.0);
    EXPECT_NEAR(a.Position.z, before[0].z, 1e-9);
    EXPECT_NEAR(b.Position.z, before[1].z, 1e-9);
    EXPECT_NEAR(c.Position.z, before[2].z, 1e-9);
}

TEST_F(Trains, TheTrainsetCouplingFitsAnAdapterAndMovesAnOverlappingVehicleApart)
{
    struct trainset_case
    {
        int unit_kind, wagon_kind;
        double gap; // as placed
        bool adapter;
    };
    double front = 900.0;
    // Kind 5 against kind 4 calls for an adapter on the side that is not 5; equal kinds need none.
    // The gap of -0.3 makes the two bodies overlap by 0.3 m.
    for (auto const& c : {trainset_case{5, 4, 0.0, true}, trainset_case{4, 5, 0.0, true},
                          trainset_case{4, 4, -0.3, false}, trainset_case{5, 5, 0.0, false}})
    {
        auto& unit = place("unit", front, false, c.unit_kind);
        auto& wagon = place("wagon", front - 20.0 - c.gap, false, c.wagon_kind);
        front -= 60.0;
        // Joins end 1 of this vehicle to end 0 of the other, with no neighbours recorded by the
        // test beforehand.
        unit.CoupleTo(&wagon, coupling_coupler | coupling_brakehose);
        auto const& rear = unit.Physics->Couplers[1];
        auto const& ahead = wagon.Physics->Couplers[0];
        EXPECT_EQ(rear.CouplingFlags, coupling_coupler | coupling_brakehose);
        EXPECT_EQ(ahead.Connected, unit.Physics.get());
        // the side without the automatic coupler gets the adapter
        EXPECT_EQ(rear.AdapterKind, c.adapter && c.unit_kind != 5 ? 5 : 0) << c.unit_kind << c.wagon_kind;
        EXPECT_EQ(ahead.AdapterKind, c.adapter && c.wagon_kind != 5 ? 5 : 0) << c.unit_kind << c.wagon_kind;
        // whatever came between them, they end up buffer to buffer
        EXPECT_NEAR(unit.Physics->Neighbours[1].distance, 0.0, 1e-3);
        // The centres end up 20 m apart, or 20.085 m with an adapter, so the wagon also has to
        // give way when both were placed at a gap of 0.
        EXPECT_NEAR(unit.Position.z - wagon.Position.z, 20.0 + (c.adapter ? 0.085 : 0.0), 1e-3);
        // The move has to update Location along with Position, since gaps are measured from
        // Location.
        EXPECT_NEAR(wagon.Physics->Location.y, wagon.Position.z, 1e-9);
    }
}

TEST_F(Trains, TurningAVehicleSwapsTheDoorSidesItWaitsFor)
{
    auto& a = place("a", 100.0);
    place("b", 80.0);
    // The sides are bits, 1 and 2, and 3 stands for both. Turning swaps 1 and 2, so 3 stays 3.
    a.LoadExchangeSide = 1;
    EXPECT_EQ(a.SetDirectionInConsist(1), 1) << "b faces the rear of a with its end 0";
    EXPECT_EQ(a.LoadExchangeSide, 1);
    a.SetDirectionInConsist(-1);
    EXPECT_EQ(a.DirectionFlag, 0);
    EXPECT_EQ(a.LoadExchangeSide, 2);
    a.SetDirectionInConsist(-1);
    EXPECT_EQ(a.LoadExchangeSide, 2) << "no change, no swap";
    a.LoadExchangeSide = 3;
    a.SetDirectionInConsist(1);
    EXPECT_EQ(a.LoadExchangeSide, 3);
}

TEST(VehicleReport, SendsEveryNameWithCode6ThenNone)
{
    fake_driver_hooks drivers;
    outside_reports reports;
    simulation::vehicle_table table;
    for (auto const* name : {"first", "second", "third"})
    {
        table.insert(make_vehicle(name));
    }
    // One vehicle with a driver of its own separates the two reports: true lists only such
    // vehicles, false lists them all.
    table.find("second")->OwnDriver.reset(new TAIDriver);

    using report = outside_reports::report;
    table.report_to_external(false);
    EXPECT_EQ(reports.take(), (std::vector<report>{{6, "first"}, {6, "second"}, {6, "third"}, {6, "none"}}));
    table.report_to_external(true);
    // take() also empties the record, so only the second report is seen here.
    EXPECT_EQ(reports.take(), (std::vector<report>{{6, "second"}, {6, "none"}}));
    table.clear();
    table.report_to_external(false);
    // An empty table still sends the closing "none", so a receiver can tell that the list is
    // complete.
    EXPECT_EQ(reports.take(), (std::vector<report>{{6, "none"}}));
}

} // namespace
