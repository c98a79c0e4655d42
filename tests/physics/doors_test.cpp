#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/log_lines.h"
#include "tests/support/step_loop.h"

namespace
{

constexpr double dt = 0.01;

// A coach with working doors of 1 unit travel, opening and closing at 1 unit
// a second, on the given "Doors:" keys.
TVehicleParameters make_coach(std::string const& Keys, int TrainType = 0)
{
    TVehicleParameters v(0.0, "coach", "c", 0);
    v.TrainType = TrainType;
    v.ReadDoorsSection("Doors: DoorMaxShiftL=1 DoorMaxShiftR=1 " + Keys);
    v.Power24vIsAvailable = v.Power110vIsAvailable = true;
    return v;
}

void run_doors(TVehicleParameters& V, double Seconds)
{
    run_steps(dt, Seconds, [&] { V.UpdateDoors(dt); });
}

// The seconds until the side is fully open, NaN when it never is.
double open_time(TVehicleParameters& V, int Side, double Within = 10.0)
{
    return run_steps_until(
        dt, Within, [&] { V.UpdateDoors(dt); }, [&] { return V.Doors[Side].IsOpen; });
}

double closing_time(TVehicleParameters& V, int Side, double Within)
{
    return run_steps_until(
        dt, Within, [&] { V.UpdateDoors(dt); }, [&] { return V.Doors[Side].IsClosing; });
}

} // namespace

TEST(DoorsSection, KeysAndTheirDefaults)
{
    TVehicleParameters v(0.0, "coach", "c", 0);
    v.ReadDoorsSection("Doors: OpenCtrl=DriverCtrl CloseCtrl=Mixed DoorMaxShiftL=1.2 DoorMaxShiftR=0.9 "
                       "DoorOpenMethod=Plug PlatformOpenMethod=Shift DoorStayOpen=5 DoorNeedPermit=Yes");
    EXPECT_FLOAT_EQ(v.DoorMaxShift, 0.9f); // the second key counts, for both sides
    EXPECT_EQ(v.OpenCtrl, doorcontrol_driver);
    EXPECT_EQ(v.CloseCtrl, doorcontrol_mixed);
    EXPECT_EQ(v.DoorOpenMethod, 4);
    EXPECT_EQ(v.PlatformOpenMethod, 1);
    EXPECT_FLOAT_EQ(v.DoorStayOpen, 5.f);
    EXPECT_TRUE(v.DoorNeedPermit);
    EXPECT_FLOAT_EQ(v.DoorVoltage, 24.f); // doors worked from the cab need the low-voltage supply
    EXPECT_TRUE(v.DoorPermitList.empty());
    EXPECT_EQ(v.DoorPermitListDefault, -1);

    TVehicleParameters w(0.0, "coach", "c", 0);
    w.ReadDoorsSection("Doors: OpenCtrl=Somebody DoorOpenMethod=Slide");
    EXPECT_EQ(w.OpenCtrl, doorcontrol_passenger);
    EXPECT_EQ(w.DoorOpenMethod, 2);
    EXPECT_FLOAT_EQ(w.DoorVoltage, 0.f);
    EXPECT_FLOAT_EQ(w.DoorMaxShift, 0.f);
    EXPECT_FLOAT_EQ(w.OpenSpeed, 1.f);
    EXPECT_DOUBLE_EQ(w.DoorLockSpeed, 10.0);
    EXPECT_TRUE(w.DoorLock && w.DoorStep && !w.DoorMode);
}

TEST(DoorsSection, PermitListAndItsDefault)
{
    struct
    {
        char const* keys;
        std::vector<int> list;
        int preset;
        std::size_t bad;
    } const cases[] = {
        {"DoorPermitList=1|2|3 DoorPermitListDefault=5", {1, 2, 3}, 2, 0},
        {"DoorPermitList=1|2|3", {1, 2, 3}, 0, 0},
        {"DoorPermitList=3|2 DoorPermitListDefault=2", {3, 2}, 1, 0},
        {"DoorPermitList=1||x|3 DoorPermitListDefault=2", {1, 3}, 1, 2},
        {"DoorPermitList=2y", {}, -1, 1},
        {"DoorPermitList=1 DoorPermitListDefault=-2147483648", {1}, -2147483647 - 1, 0},
    };
    for (auto const& test : cases)
    {
        log_lines log;
        TVehicleParameters v(0.0, "coach", "c", 0);
        v.ReadDoorsSection(std::string("Doors: ") + test.keys);
        EXPECT_EQ(v.DoorPermitList, test.list) << test.keys;
        EXPECT_EQ(v.DoorPermitListDefault, test.preset) << test.keys;
        EXPECT_EQ(log.count_starting_with("Bad vehicle: coach: \"DoorPermitList\" piece"), test.bad) << test.keys;
    }
}

// Without travel there are no working doors: nothing a request asks changes them.
TEST(Doors, WithoutTravelNothingChanges)
{
    TVehicleParameters v(0.0, "coach", "c", 0);
    v.Power24vIsAvailable = true;
    EXPECT_TRUE(v.OperateDoors(0, true, 0));
    EXPECT_TRUE(v.OperateDoors(1, true, 1));
    auto const before = v.Doors;
    run_doors(v, 5.0);
    for (int side = 0; side < 2; ++side)
    {
        auto const& door = v.Doors[side];
        EXPECT_EQ(door.Position, before[side].Position);
        EXPECT_EQ(door.LocalOpen, before[side].LocalOpen);
        EXPECT_EQ(door.RemoteOpen, before[side].RemoteOpen);
        EXPECT_FALSE(door.IsOpening || door.IsOpen);
        EXPECT_TRUE(door.IsClosed);
    }
}

TEST(Doors, LocalButtonOpensAndClosesAPassengerDoor)
{
    auto v = make_coach("OpenCtrl=Passenger CloseCtrl=Passenger");
    v.OperateDoors(0, true, 0);
    EXPECT_NEAR(open_time(v, 0), 1.0, 0.03);
    EXPECT_FALSE(v.Doors[1].IsOpening || v.Doors[1].Position > 0.f);
    v.OperateDoors(0, false, 0);
    run_doors(v, 1.1);
    EXPECT_TRUE(v.Doors[0].IsClosed);
    EXPECT_FLOAT_EQ(v.Doors[0].Position, 0.f);
}

// With DoorNeedPermit a side opens only with its permit, and an open door
// whose permit goes closes by itself.
TEST(Doors, WithoutPermitNothingOpensAndAnOpenDoorCloses)
{
    auto v = make_coach("OpenCtrl=Mixed CloseCtrl=Mixed DoorNeedPermit=Yes");
    v.OperateDoors(0, true, 0);
    v.OperateDoors(1, true, 1);
    run_doors(v, 2.0);
    for (auto const& door : v.Doors)
    {
        EXPECT_FLOAT_EQ(door.Position, 0.f);
        EXPECT_FALSE(door.LocalOpen || door.RemoteOpen); // the requests are dropped
    }

    EXPECT_TRUE(v.SetDoorPermit(0, true, 0));
    v.OperateDoors(0, true, 0);
    EXPECT_FALSE(std::isnan(open_time(v, 0)));
    EXPECT_TRUE(v.SetDoorPermit(0, false, 0));
    EXPECT_NEAR(closing_time(v, 0, 1.0), dt, 1e-9);
    run_doors(v, 1.1);
    EXPECT_TRUE(v.Doors[0].IsClosed);
}

// DoorStayOpen closes a door opened by its own button once it has stood open
// that long; one opened from the cab only with DoorAutoCloseRemote; loading
// keeps restarting the countdown.
TEST(Doors, StayOpenClosesLocalOpeningsAndRemoteOnesWhenAsked)
{
    {
        auto v = make_coach("OpenCtrl=Mixed CloseCtrl=Mixed DoorStayOpen=5");
        v.OperateDoors(0, true, 0);
        open_time(v, 0);
        EXPECT_NEAR(closing_time(v, 0, 10.0), 5.0, 0.03);
    }
    for (bool auto_close_remote : {false, true})
    {
        auto v = make_coach(std::string("OpenCtrl=Mixed CloseCtrl=Mixed DoorStayOpen=5 DoorAutoCloseRemote=") +
                            (auto_close_remote ? "Yes" : "No"));
        EXPECT_TRUE(v.OperateDoors(1, true, 1));
        EXPECT_FALSE(std::isnan(open_time(v, 1)));
        double const closing = closing_time(v, 1, 20.0);
        if (auto_close_remote)
        {
            EXPECT_NEAR(closing, 5.0, 0.03);
        }
        else
        {
            EXPECT_TRUE(std::isnan(closing));
            EXPECT_TRUE(v.Doors[1].IsOpen);
        }
    }
    {
        auto v = make_coach("OpenCtrl=Passenger CloseCtrl=Passenger DoorStayOpen=5");
        v.OperateDoors(0, true, 0);
        open_time(v, 0);
        v.LoadChangeState = 1;
        EXPECT_TRUE(std::isnan(closing_time(v, 0, 20.0)));
        v.LoadChangeState = 4;
        EXPECT_NEAR(closing_time(v, 0, 10.0), 5.0, 0.03);
    }
}

// With DoorBlocked the lock holds the doors from DoorLockSpeed on, and
// without a preset list the permits go.
TEST(Doors, SpeedLockStopsOpeningAndWithdrawsPermitsWithoutAList)
{
    for (bool with_list : {false, true})
    {
        auto v = make_coach(std::string("OpenCtrl=DriverCtrl CloseCtrl=DriverCtrl DoorBlocked=Yes "
                                        "DoorLockSpeed=10") +
                            (with_list ? " DoorPermitList=3" : ""));
        v.SetDoorPermit(0, true, 0);
        v.SetDoorPermit(1, true, 0);
        v.Speed = 10.0;
        v.OperateDoors(0, true, 1);
        run_doors(v, 2.0);
        EXPECT_TRUE(v.DoorLockActive);
        EXPECT_FLOAT_EQ(v.Doors[0].Position, 0.f);
        EXPECT_FALSE(v.Doors[0].IsOpening);
        EXPECT_EQ(v.Doors[0].Permit, with_list);
        EXPECT_EQ(v.Doors[1].Permit, with_list);

        // unlocked, the request still standing opens the door
        v.SetDoorLock(false, 0);
        EXPECT_FALSE(std::isnan(open_time(v, 0)));
        EXPECT_FALSE(v.DoorLockActive);
    }
}

// A door drive on the 110 V supply does not move on 24 V alone.
TEST(Doors, DrivesNeedTheirSupply)
{
    struct
    {
        float voltage;
        bool power24;
        bool power110;
        bool moves;
    } const cases[] = {
        {110.f, true, false, false}, {110.f, true, true, true}, {24.f, true, false, true},
        {24.f, false, false, false}, {0.f, false, false, true}, {48.f, true, true, false},
    };
    for (auto const& test : cases)
    {
        auto v = make_coach("OpenCtrl=Passenger CloseCtrl=Passenger DoorVoltage=" + std::to_string(test.voltage));
        v.Power24vIsAvailable = test.power24;
        v.Power110vIsAvailable = test.power110;
        v.OperateDoors(0, true, 0);
        run_doors(v, 0.5);
        EXPECT_EQ(v.Doors[0].Position > 0.f, test.moves) << test.voltage << test.power24 << test.power110;
    }
    // a request from the cab is refused without supply
    auto v = make_coach("OpenCtrl=DriverCtrl CloseCtrl=DriverCtrl");
    v.Power24vIsAvailable = v.Power110vIsAvailable = false;
    EXPECT_FALSE(v.OperateDoors(0, true, 1));
    EXPECT_FALSE(v.Doors[0].RemoteOpen);
}

// The step unfolds with the leaf; a unit folds it only once the leaf is home,
// other vehicles as soon as the close delay has passed.
TEST(Doors, UnitFoldsItsStepAfterTheLeafIsClosed)
{
    for (int type : {int(trainkind_ezt), 0})
    {
        auto v = make_coach("OpenCtrl=Passenger CloseCtrl=Passenger PlatformMaxShift=0.3 PlatformSpeed=2 "
                            "DoorCloseDelay=0.2",
                            type);
        v.OperateDoors(0, true, 0);
        run_doors(v, 2.0);
        ASSERT_TRUE(v.Doors[0].IsOpen);
        EXPECT_FLOAT_EQ(v.Doors[0].StepPosition, 1.f);

        v.OperateDoors(0, false, 0);
        run_doors(v, 0.5);
        auto const& door = v.Doors[0];
        EXPECT_GT(door.Position, 0.f);
        if (type == trainkind_ezt)
        {
            EXPECT_FLOAT_EQ(door.StepPosition, 1.f);
        }
        else
        {
            EXPECT_LT(door.StepPosition, 1.f);
        }
        run_doors(v, 2.0);
        EXPECT_TRUE(door.IsClosed) << type;
        EXPECT_FLOAT_EQ(door.StepPosition, 0.f);
    }
}

TEST(Doors, PermitPresetsGiveBothSidesTheirPermits)
{
    auto v = make_coach("OpenCtrl=DriverCtrl CloseCtrl=DriverCtrl DoorPermitList=0|1|2|3");
    v.ActiveCab = 1; // side 1 is the cab's side
    EXPECT_TRUE(v.SelectDoorPermitPreset(1, 0));
    EXPECT_TRUE(v.Doors[1].Permit);
    EXPECT_FALSE(v.Doors[0].Permit);
    EXPECT_TRUE(v.SelectDoorPermitPreset(10, 0));
    EXPECT_EQ(v.DoorPermitPreset, 3);
    EXPECT_TRUE(v.Doors[0].Permit && v.Doors[1].Permit);
    EXPECT_FALSE(v.SelectDoorPermitPreset(1, 0));
    EXPECT_TRUE(v.SelectDoorPermitPreset(-100, 0));
    EXPECT_EQ(v.DoorPermitPreset, 0);
    EXPECT_FALSE(v.Doors[0].Permit || v.Doors[1].Permit);

    TVehicleParameters no_list(0.0, "coach", "c", 0);
    EXPECT_FALSE(no_list.SelectDoorPermitPreset(1, 0));
}

// The cab's door operations reach the coupled vehicles, which name the same
// physical side whichever way round they stand.
TEST(Doors, CabOperationsTravelAlongTheTrain)
{
    vehicle_in_train t(coupling_coupler | coupling_control);
    t.each(
        [](TVehicleParameters& V)
        {
            V.ReadDoorsSection("Doors: OpenCtrl=DriverCtrl CloseCtrl=DriverCtrl DoorMaxShiftL=1 DoorMaxShiftR=1");
            V.Power24vIsAvailable = true;
        });
    // the rear vehicle stands the other way round
    couple_vehicles(t.v, 1, t.rear, 1, coupling_coupler | coupling_control);
    t.rear.Couplers[0] = TCoupler{};
    t.front.ActiveCab = 1;

    EXPECT_TRUE(t.front.OperateDoors(1, true, 2));
    EXPECT_TRUE(t.v.Doors[1].RemoteOpen);
    EXPECT_FALSE(t.v.Doors[0].RemoteOpen);
    EXPECT_TRUE(t.rear.Doors[0].RemoteOpen);
    EXPECT_FALSE(t.rear.Doors[1].RemoteOpen);

    EXPECT_TRUE(t.front.OperateDoors(1, false, 2));
    EXPECT_TRUE(t.v.Doors[1].RemoteClose && !t.v.Doors[1].RemoteOpen);
    EXPECT_TRUE(t.rear.Doors[0].RemoteClose);

    EXPECT_TRUE(t.front.SetDoorPermit(0, true, 2));
    EXPECT_TRUE(t.v.Doors[0].Permit);
    EXPECT_TRUE(t.rear.Doors[1].Permit);

    EXPECT_TRUE(t.front.SetDoorLock(false, 2));
    EXPECT_FALSE(t.v.DoorLock || t.rear.DoorLock);
    EXPECT_TRUE(t.front.SetDoorStep(false, 2));
    EXPECT_FALSE(t.rear.DoorStep);

    // door mode opens both sides everywhere
    EXPECT_TRUE(t.front.SetDoorMode(true, 2));
    EXPECT_TRUE(t.rear.DoorMode);
    for (auto* vehicle : {&t.front, &t.v, &t.rear})
    {
        EXPECT_TRUE(vehicle->Doors[0].RemoteOpen && vehicle->Doors[1].RemoteOpen);
    }
}
