/*
 * Sends worded commands with two values to vehicles and checks what the receiver does, what
 * reaches its neighbours and what stays in the one-command slot CommandIn. The sign of Value2
 * picks the end a command leaves by, and a coupling lets it through only with the whole mask set.
 * A posted command waits in the slot until ExecutePostedCommand succeeds, which wipes it. The
 * interpreter tests mostly call ExecuteCommand on the middle car of a train and then read that car
 * and its rear neighbour. There a true answer often means only that the word was dealt with, not
 * that the car changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "brakes/brake.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/air_train.h"
#include "tests/support/couple_vehicles.h"

namespace
{

constexpr int control = coupling_control;
// Needs two bits at once, which lets the mask test tell "every bit" from "some bit".
constexpr int unit = coupling_control | coupling_permanent;

// Three cars, the middle one turned round: the rear of the first meets the
// rear of the second, the front of the second the front of the third.
struct three_cars
{
    TVehicleParameters a{0.0, "car", "a", 0};
    TVehicleParameters b{0.0, "car", "b", 0};
    TVehicleParameters c{0.0, "car", "c", 0};

    // End 0 is the front and end 1 the rear. The flags of the two couplings are separate, so a
    // test can let a command reach b and stop it before c.
    explicit three_cars(int FlagsAB = control, int FlagsBC = control)
    {
        couple_vehicles(a, 1, b, 1, FlagsAB);
        couple_vehicles(b, 0, c, 0, FlagsBC);
    }
};

TEST(CommandTravel, ReversedCarGetsTheNegatedValueAndPassesItOnThroughItsFront)
{
    three_cars train;
    // Value2 is 1, so the command leaves a through its rear. It turns to -1 on entering b rear to
    // rear, leaves b by the front, and is turned back to 1 on entering c front to front.
    EXPECT_TRUE(train.a.SendCommandToCoupled("CabActivisation", 1.0, 1.0, control));
    // the sender does not carry out its own command; the turned car sees the
    // cab at its rear, the third car again at its front
    EXPECT_EQ(train.a.ActiveCab, 0);
    EXPECT_EQ(train.b.ActiveCab, -1);
    EXPECT_EQ(train.c.ActiveCab, 1);
    // A car that has carried a command out leaves nothing pending, also when it received it from a
    // neighbour.
    EXPECT_TRUE(train.b.CommandIn.Command.empty());
    EXPECT_TRUE(train.c.CommandIn.Command.empty());
}

TEST(CommandTravel, ValueTwoZeroReachesEveryCarAwayFromTheSender)
{
    // By the sign alone the turned car would send a command of Value2 0 back
    // through its rear to the sender, which would carry it out itself, and
    // the third car would never get it.
    three_cars train;
    // A zero has no sign to turn, so the way on through b cannot be read from Value2; it has to
    // follow from the end the command came in by.
    EXPECT_TRUE(train.a.SendCommandToCoupled("HeatingSwitch", 1.0, 0.0, control));
    // Still false, which shows that the command did not come back to its sender.
    EXPECT_FALSE(train.a.HeatingSwitch);
    EXPECT_TRUE(train.b.HeatingSwitch);
    EXPECT_TRUE(train.c.HeatingSwitch);
}

// The last case is a coupling that joins the cars but lacks the control bit: it stops the command
// just as a missing permanent bit does. Bits beyond the mask do no harm, as with a unit coupling
// and the control mask.
TEST(CommandTravel, CouplingMustHoldEveryBitOfTheMask)
{
    struct case_t
    {
        int flags;
        int mask;
        bool reaches_third;
    };
    for (auto const& test : {case_t{control, unit, false}, case_t{unit, unit, true}, case_t{unit, control, true},
                             case_t{control, control, true}, case_t{coupling_coupler, control, false}})
    {
        // The first coupling holds both bits and passes either mask, so b gets the command in all
        // the cases and only the second coupling decides the result for c.
        three_cars train(unit, test.flags);
        train.a.SendCommandToCoupled("HeatingSwitch", 1.0, 1.0, test.mask);
        EXPECT_TRUE(train.b.HeatingSwitch);
        EXPECT_EQ(train.c.HeatingSwitch, test.reaches_third) << test.flags << " " << test.mask;
    }
}

TEST(CommandTravel, EndsWithoutNeighbourAndTakesTheEndBySign)
{
    // Having nobody to send to is no failure: the answer is true, so a train's last car does not
    // make the whole chain fail.
    TVehicleParameters lone(0.0, "car", "lone", 0);
    EXPECT_TRUE(lone.SendCommandToCoupled("HeatingSwitch", 1.0, 1.0, control));

    // Value2 below 0 leaves through the front
    three_cars train;
    // The value -1 leaves c by its front and reaches b's front as 1, which sends it on through b's
    // rear to a. There it is -1 again and points at a's free front, where the chain ends.
    EXPECT_TRUE(train.c.SendCommandToCoupled("HeatingSwitch", 1.0, -1.0, control));
    EXPECT_TRUE(train.b.HeatingSwitch);
    EXPECT_TRUE(train.a.HeatingSwitch);
    EXPECT_FALSE(train.c.HeatingSwitch);
}

// The command still held in the slot is what stops the round. If a car emptied its slot before
// passing the command on, the returning one would look new and circle without end.
TEST(CommandTravel, CommandThatComesBackToACarStillCarryingItOutEndsThere)
{
    // two cars joined at both ends: the command goes round and meets the
    // first car again, which still holds it
    TVehicleParameters a(0.0, "car", "a", 0);
    TVehicleParameters b(0.0, "car", "b", 0);
    couple_vehicles(a, 1, b, 0, control);
    couple_vehicles(b, 1, a, 0, control);
    // NaN is unequal even to itself, so a plain comparison of the values would take the returning
    // command for a new one. The second pass checks that this case ends as well.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (double value : {1.0, nan})
    {
        // Both switches go back to off, otherwise the second pass would find them on from the
        // first and prove nothing.
        a.HeatingSwitch = b.HeatingSwitch = false;
        a.PostCommand("HeatingSwitch", 1.0, value, glm::dvec3{0.0});
        EXPECT_TRUE(a.ExecutePostedCommand());
        EXPECT_TRUE(a.HeatingSwitch);
        EXPECT_TRUE(b.HeatingSwitch);
        EXPECT_TRUE(a.CommandIn.Command.empty());
        EXPECT_TRUE(b.CommandIn.Command.empty());
    }
}

TEST(CommandTravel, FailingNeighbourFailsTheSendingAndKeepsItPending)
{
    TVehicleParameters a(0.0, "car", "a", 0);
    TVehicleParameters b(0.0, "car", "b", 0);
    couple_vehicles(a, 1, b, 0, control);
    // SetDamage refuses a Value2 of 0.5, so b answers false. That answer becomes the sender's own,
    // and the command stays in b's slot for another try.
    EXPECT_FALSE(a.SendCommandToCoupled("SetDamage", 8.0, 0.5, control));
    EXPECT_EQ(b.CommandIn.Command, "SetDamage");
    // sent again, it finds the same command pending there and the chain ends
    EXPECT_TRUE(a.SendCommandToCoupled("SetDamage", 8.0, 0.5, control));
    // Neither attempt touched the flags: the first was refused, the second ended before it was
    // carried out.
    EXPECT_EQ(b.DamageFlags, 0);
}

// The timer counts the time for the pending command, so it restarts only for a new one. Otherwise
// repeating the same command at every step would hold it at zero.
TEST(CommandSlot, PostingKeepsOnlyANewCommand)
{
    TVehicleParameters v(0.0, "car", "v", 0);
    // A value other than zero, so that a restart can be seen.
    v.CommandTimer = 3.0;
    v.CommandIn.Location = glm::dvec3{1.0, 2.0, 3.0};
    EXPECT_TRUE(v.PostCommandIfChanged("HeatingSwitch", 1.0, 1.0, control));
    EXPECT_EQ(v.CommandTimer, 0.0);
    // This way of posting takes no place, and the one stored earlier is left as it was.
    EXPECT_EQ(v.CommandIn.Location, (glm::dvec3{1.0, 2.0, 3.0}));
    v.CommandTimer = 3.0;
    EXPECT_FALSE(v.PostCommandIfChanged("HeatingSwitch", 1.0, 1.0, control));
    EXPECT_EQ(v.CommandTimer, 3.0);
    // Word and values are the same as before; the different mask alone makes it a new command.
    EXPECT_TRUE(v.PostCommandIfChanged("HeatingSwitch", 1.0, 1.0, unit));
    EXPECT_EQ(v.CommandTimer, 0.0);

    v.CommandTimer = 3.0;
    // an outside post always replaces it, keeps the mask and the timer
    v.PostCommand("Sandbox", 1.0, 0.0, glm::dvec3{5.0, 6.0, 7.0});
    EXPECT_EQ(v.CommandIn.Command, "Sandbox");
    EXPECT_EQ(v.CommandLast, "Sandbox");
    // The mask is left over from the last PostCommandIfChanged, since PostCommand has no argument
    // for it.
    EXPECT_EQ(v.CommandIn.Coupling, unit);
    EXPECT_EQ(v.CommandTimer, 3.0);
    EXPECT_EQ(v.CommandIn.Location, (glm::dvec3{5.0, 6.0, 7.0}));
    EXPECT_FALSE(v.ExecutePostedCommand()) << "no sand, no direction";
}

TEST(CommandSlot, SuccessClearsTheSlotAndWakesTheVehicle)
{
    TVehicleParameters v(0.0, "car", "v", 0);
    // An empty slot answers false, the same as a command that failed. Callers who need to tell the
    // two apart must look at the word.
    EXPECT_FALSE(v.ExecutePostedCommand());
    v.ActiveTime = 7.0;
    v.PostCommand("HeatingSwitch", 1.0, 1.0, glm::dvec3{1.0});
    EXPECT_TRUE(v.ExecutePostedCommand());
    // Success resets the values and the place along with the word, so nothing of this command is
    // left for the next one.
    EXPECT_TRUE(v.CommandIn.Command.empty());
    EXPECT_EQ(v.CommandIn.Value1, 0.0);
    EXPECT_EQ(v.CommandIn.Location, glm::dvec3{0.0});
    // A vehicle at rest has to be worked out again after a command has changed it, so success sets
    // it active and starts its active time anew.
    EXPECT_TRUE(v.PhysicsActive);
    EXPECT_EQ(v.ActiveTime, 0.0);
}

TEST(CommandSlot, UnknownWordStaysPendingAndIsTriedAgain)
{
    TVehicleParameters v(0.0, "car", "v", 0);
    v.PostCommand("NoSuchWord", 1.0, 1.0, glm::dvec3{0.0});
    EXPECT_FALSE(v.ExecutePostedCommand());
    // The second try gives the same answer because the failed first one left the slot untouched.
    EXPECT_FALSE(v.ExecutePostedCommand());
    EXPECT_EQ(v.CommandIn.Command, "NoSuchWord");
    // Only a command that succeeds wakes the vehicle; one that keeps failing does not hold it
    // awake.
    EXPECT_FALSE(v.PhysicsActive);
    // the words are compared exactly
    EXPECT_FALSE(v.ExecuteCommand("heatingswitch", 1.0, 1.0, 0));
    EXPECT_FALSE(v.HeatingSwitch);
}

// The interpreter on the middle of three cars, the commands of Value2 1 going
// on to the rear one.
struct receiver : vehicle_in_train
{
    // The control bit lets commands sent with the control mask travel on from v, through either
    // end.
    receiver() : vehicle_in_train(control) {}
};

// A car with fewer notches must not cut off the cars behind it. So 6 leaves v at 2, because MCPN
// is 4, yet still reaches the rear car, which has 8 notches.
TEST(Interpreter, MainControllerBeyondItsPositionsIsOnlyPassedOn)
{
    receiver r;
    r.v.MCPN = 4;
    r.v.MainCtrlPos = 2;
    r.rear.MCPN = 8;
    EXPECT_TRUE(r.v.ExecuteCommand("MainCtrl", 6.0, 1.0, control));
    EXPECT_EQ(r.v.MainCtrlPos, 2);
    EXPECT_EQ(r.rear.MainCtrlPos, 6);
    // A negative position is ignored too, and again the answer is true.
    EXPECT_TRUE(r.v.ExecuteCommand("MainCtrl", -1.0, 1.0, control));
    EXPECT_EQ(r.v.MainCtrlPos, 2);
    // The fraction is dropped, not rounded: 3.7 gives notch 3 on both cars.
    EXPECT_TRUE(r.v.ExecuteCommand("MainCtrl", 3.7, 1.0, control));
    EXPECT_EQ(r.v.MainCtrlPos, 3);
    EXPECT_EQ(r.rear.MainCtrlPos, 3);
}

// The two limits differ at the edge: the first notch restarts the timer at exactly IniCDelay
// (1.0), while the step delay has to be exceeded (2.5 restarts, 2.0 does not). BranchChangePending
// matters for the main controller only.
TEST(Interpreter, ControllerWordsRestartTheRelayTimer)
{
    struct case_t
    {
        char const* word;
        bool pending;
        double timer;
        double position;
        bool restarts;
    };
    // IniCDelay 1, SCDelay 2
    for (auto const& test : {
             case_t{"MainCtrl", true, 1.0, 1.0, true},   // the first notch once its delay has run
             case_t{"MainCtrl", true, 0.5, 1.0, false},  // ... not before
             case_t{"MainCtrl", true, 5.0, 2.0, false},  // ... and only on the first notch
             case_t{"MainCtrl", false, 2.5, 2.0, true},  // otherwise after the step delay
             case_t{"MainCtrl", false, 2.0, 2.0, false}, // ... not at it
             case_t{"ScndCtrl", true, 2.5, 1.0, true},   // the secondary controller after the step delay
             case_t{"ScndCtrl", false, 1.5, 1.0, false},
         })
    {
        // A fresh car for each case, so both controllers start from the same position and no timer
        // is carried over.
        TVehicleParameters v(0.0, "car", "v", 0);
        // Four notches on both controllers put positions 1 and 2 within range, so the timer alone
        // decides the outcome.
        v.MCPN = v.SCPN = 4;
        v.IniCDelay = 1.0;
        v.SCDelay = 2.0;
        v.BranchChangePending = test.pending;
        v.RelayTimer = test.timer;
        v.ExecuteCommand(test.word, test.position, 1.0, control);
        // No case starts with the timer at 0, so a zero here can only come from a restart.
        EXPECT_EQ(v.RelayTimer == 0.0, test.restarts) << test.word << " " << test.timer << " " << test.position;
    }
}

TEST(Interpreter, CabActivationAndDirection)
{
    receiver r;
    // Set beforehand so that the check below can see the command clear it.
    r.v.CabMaster = true;
    r.v.ActiveDir = 1;
    EXPECT_TRUE(r.v.ExecuteCommand("CabActivisation", 1.0, -1.0, control));
    EXPECT_EQ(r.v.ActiveCab, -1);
    // CabDir equals ActiveDir times ActiveCab here, 1 times -1. After the Direction command
    // further down it is -1 times 1.
    EXPECT_EQ(r.v.CabDir, -1);
    EXPECT_FALSE(r.v.CabMaster);
    // passed on through the front, the end Value2 chooses
    EXPECT_EQ(r.front.ActiveCab, -1);
    EXPECT_EQ(r.rear.ActiveCab, 0);
    // Value1 of 2 switches the cab off whatever the sign of Value2.
    EXPECT_TRUE(r.v.ExecuteCommand("CabActivisation", 2.0, 1.0, control));
    EXPECT_EQ(r.v.ActiveCab, 0);
    // The cab is made active again first, because the CabDir expected after the Direction command
    // depends on it.
    EXPECT_TRUE(r.v.ExecuteCommand("CabActivisation", 1.0, 1.0, control));
    EXPECT_TRUE(r.v.ExecuteCommand("Direction", -1.0, 1.0, control));
    EXPECT_EQ(r.v.ActiveDir, -1);
    EXPECT_EQ(r.v.CabDir, -1);
    EXPECT_EQ(r.rear.ActiveDir, -1);
}

// Value1 names the side: 1 and 2 one side each, 3 both, and a minus sign withdraws the permit.
// Value2 gives the car's sense, so 1 with -1 means side 0 where 1 with 1 means side 1. For both
// sides the sense does not matter, and 3 works even with 0.
TEST(Interpreter, DoorPermitsBySide)
{
    struct case_t
    {
        double value1;
        double value2;
        bool side0;
        bool side1;
    };
    for (auto const& test :
         {case_t{-3.0, 1.0, false, false}, case_t{1.0, 1.0, false, true}, case_t{1.0, -1.0, true, false},
          case_t{2.0, 1.0, true, false}, case_t{3.0, 0.0, true, true}, case_t{-1.0, 1.0, true, false}})
    {
        TVehicleParameters v(0.0, "car", "v", 0);
        // start from both permitted for the clearing cases
        bool const clearing = test.value1 < 0.0;
        // From this start -1 with 1 leaves side 0 permitted and clears side 1, which a start from
        // no permits could not show.
        v.Doors[0].Permit = v.Doors[1].Permit = clearing;
        EXPECT_TRUE(v.ExecuteCommand("DoorPermit", test.value1, test.value2, control));
        EXPECT_EQ(v.Doors[0].Permit, test.side0) << test.value1 << " " << test.value2;
        EXPECT_EQ(v.Doors[1].Permit, test.side1) << test.value1 << " " << test.value2;
    }
}

TEST(Interpreter, DoorPermitGivenSounds)
{
    TVehicleParameters v(0.0, "car", "v", 0);
    // The sound is raised by the change from not permitted to permitted.
    v.SetDoorPermitSide(1, true);
    EXPECT_EQ(v.SoundFlags, 65536);
    v.SoundFlags = 0;
    // Neither call changes anything: side 1 has its permit already and side 0 has none to lose. So
    // no sound is raised again.
    v.SetDoorPermitSide(1, true);
    v.SetDoorPermitSide(0, false);
    EXPECT_EQ(v.SoundFlags, 0);
    // There are only sides 0 and 1; any other number has to be turned away before it is used as an
    // index into Doors.
    v.SetDoorPermitSide(2, true);
    EXPECT_FALSE(v.Doors[0].Permit);
}

TEST(Interpreter, SpringBrakeNeedsALowVoltageSupply)
{
    receiver r;
    // Without a supply the brake stays as it is, yet the answer is true, so a posted command would
    // not stay pending until power came.
    EXPECT_TRUE(r.v.ExecuteCommand("SpringBrakeActivate", 1.0, 1.0, control));
    EXPECT_FALSE(r.v.SpringBrake.Activate);
    EXPECT_FALSE(r.rear.SpringBrake.Activate);

    // One supply is enough, and each car looks at its own: the middle one has 110 V, the rear one
    // 24 V.
    r.v.Power110vIsAvailable = true;
    r.rear.Power24vIsAvailable = true;
    EXPECT_TRUE(r.v.ExecuteCommand("SpringBrakeActivate", 1.0, 1.0, control));
    EXPECT_TRUE(r.v.SpringBrake.Activate);
    EXPECT_TRUE(r.rear.SpringBrake.Activate);
}

// Value2 of 1 sets the bits, -1 clears them, and 0.5 does neither. Setting 8 on top of 4 gives 12.
// The answer is false when nothing changes: 4 is already set, 12 cannot be cleared while bit 8 is
// missing, and a negative Value1 is refused.
TEST(Interpreter, DamageBitsBySecondValue)
{
    struct case_t
    {
        double value1;
        double value2;
        bool result;
        int flags;
    };
    // from flags 4 (bearing)
    for (auto const& test : {case_t{8.0, 0.5, false, 4}, case_t{8.0, 1.0, true, 12}, case_t{4.0, 1.0, false, 4},
                             case_t{4.0, -1.0, true, 0}, case_t{12.0, -1.0, false, 4}, case_t{-4.0, 1.0, false, 4}})
    {
        receiver r;
        r.v.DamageFlags = 4;
        EXPECT_EQ(r.v.ExecuteCommand("SetDamage", test.value1, test.value2, control), test.result)
            << test.value1 << " " << test.value2;
        EXPECT_EQ(r.v.DamageFlags, test.flags) << test.value1 << " " << test.value2;
        EXPECT_EQ(r.rear.DamageFlags, 0) << "not passed on";
    }
}

// A wagon 14 m long that takes 40 units of coal, 2 a second.
TVehicleParameters coal_wagon()
{
    TVehicleParameters v(0.0, "wagon", "w", 0);
    v.ReadDimensionsSection("Dimensions: L=14 H=4 W=3");
    // The two speeds differ on purpose, so a test can tell from the amount moved which of them was
    // used.
    v.ReadLoadSection("Load: LoadAccepted=coal MaxLoad=40 LoadQ=tonns LoadSpeed=2 UnLoadSpeed=5");
    v.Location = glm::dvec3{100.0, 200.0, 5.0};
    return v;
}

TEST(Interpreter, LoadingNeedsThePlaceWithinRange)
{
    // 26 m away in the horizontal, less the wagon's length: 12 m
    glm::dvec3 const place{100.0, 226.0, 40.0};
    auto wagon = coal_wagon();
    wagon.CommandTimer = 3.0;
    // Value2 is the greatest gap allowed. At 0 the 12 m are too far, and the time counted so far
    // is thrown away, so that waiting out of range does not later count as loading.
    wagon.PostCommand("Load=coal", 10.0, 0.0, place);
    EXPECT_FALSE(wagon.ExecutePostedCommand());
    EXPECT_EQ(wagon.CommandTimer, 0.0);
    EXPECT_TRUE(wagon.LoadType.empty());
    EXPECT_EQ(wagon.LoadChangeState, 0);

    // A range of 20 covers the 12 m. The name of the load matches in spite of its capital letter
    // and is stored in lower case.
    wagon.PostCommand("Load=Coal", 10.0, 20.0, place);
    // The timer stands at 0, so this try only starts the loading and moves nothing.
    EXPECT_FALSE(wagon.ExecutePostedCommand());
    EXPECT_EQ(wagon.LoadType, "coal");
    EXPECT_EQ(wagon.LoadChangeState, 1);
    // each try moves what CommandTimer has counted
    wagon.CommandTimer = 2.0;
    EXPECT_FALSE(wagon.ExecutePostedCommand());
    // 2 s at 2 units a second make 4. Value1 holds what is still to come, 10 less 4, so a later
    // try carries on from there.
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 4.f);
    EXPECT_DOUBLE_EQ(wagon.CommandIn.Value1, 6.0);
    wagon.CommandTimer = 3.0;
    // 3 s at 2 units move the remaining 6. The order is then filled and the command leaves the
    // slot.
    EXPECT_TRUE(wagon.ExecutePostedCommand());
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 10.f);
    EXPECT_TRUE(wagon.CommandIn.Command.empty());
}

// LoadSpeed is used in both directions: 2 s take off 4 units and leave 16, where UnLoadSpeed would
// have taken 10.
TEST(Interpreter, UnloadingTakesTheLoadingRate)
{
    auto wagon = coal_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 20.f));
    glm::dvec3 const place{105.0, 205.0, 0.0};
    // A range of 0 is enough here. The place is about 7.1 m away, and less the length of 14 m the
    // gap is negative.
    wagon.PostCommand("UnLoad=coal", 100.0, 0.0, place);
    wagon.CommandTimer = 2.0;
    EXPECT_FALSE(wagon.ExecutePostedCommand());
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 16.f);
    EXPECT_EQ(wagon.LoadChangeState, 2);
    // not while moving
    wagon.Speed = 5.0;
    wagon.CommandTimer = 2.0;
    EXPECT_FALSE(wagon.ExecutePostedCommand());
    EXPECT_EQ(wagon.CommandTimer, 0.0);
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 16.f);
}

TEST(Interpreter, DeviceStepLoadsUntilTheCommandIsDone)
{
    // 10 units at 2 a second: the device step counts the time and retries
    // the pending command until the loading has ended
    auto wagon = coal_wagon();
    wagon.PostCommand("Load=coal", 10.0, 20.0, glm::dvec3{100.0, 210.0, 5.0});
    double seconds = 0.0;
    // The limit of 20 s ends the loop if the command never finishes, so the test then fails
    // instead of hanging.
    while (!wagon.CommandIn.Command.empty() && seconds < 20.0)
    {
        wagon.UpdateDevices(0.01);
        seconds += 0.01;
    }
    EXPECT_TRUE(wagon.CommandIn.Command.empty());
    EXPECT_NEAR(seconds, 5.0, 0.05);
    EXPECT_NEAR(wagon.LoadAmount, 10.f, 0.05f); // the last step may take a little more
    // The state shows an exchange that has ended, after 1 while loading and 2 while unloading.
    EXPECT_EQ(wagon.LoadChangeState, 4);
}

TEST(Interpreter, LeadingVehiclesEpBrakeReachesTheTrain)
{
    // an FVE408 handle at its second electro-pneumatic stage (1.4): the
    // pneumatics step of the leading vehicle sends it to the control-coupled wagon
    auto train = make_air_train(1, "FVE408");
    // Both facing ends need the bit, the rear of the leading vehicle and the front of the wagon,
    // so that the two sides of the coupling agree.
    for (auto* end : {&train.front().Couplers[1], &train.back().Couplers[0]})
    {
        end->CouplingFlags |= coupling_control;
    }
    auto& lead = train.front();
    // the battery feeds the low-voltage network, the converter the 110 V one
    lead.BatterySwitch = true;
    lead.BatteryNominalVoltage = 110.f;
    lead.BatteryVoltage = 110.0;
    lead.Mains = true;
    lead.ConverterStart = start_manual;
    lead.ConverterSwitch = true;
    lead.Power24vIsAvailable = lead.Power110vIsAvailable = true;
    lead.ActiveDir = 1;
    lead.BrakeCtrlPosR = 2.0;
    lead.BrakeCtrlPosNo = 2;
    train.run(0.1);
    // The 1.4 of the handle ends up as stage 1; the fraction is dropped.
    EXPECT_EQ(lead.BrakeStage, 1);
    EXPECT_EQ(train.back().BrakeStage, 1);
    EXPECT_TRUE(train.back().EpBrakeActive);
    EXPECT_TRUE(train.back().CommandIn.Command.empty());
}

TEST(Interpreter, EmergencyBrakeLatch)
{
    TVehicleParameters v(0.0, "car", "v", 0);
    EXPECT_FALSE(v.ExecuteCommand("Emergency_brake", 1.0, 1.0, 0)) << "no train brake";
    EXPECT_FALSE(v.EmergencyBrakeLatch);
    v.BrakeSystem = 1;
    v.BCPN = 7;
    EXPECT_TRUE(v.ExecuteCommand("Emergency_brake", 1.0, 1.0, 0));
    EXPECT_TRUE(v.EmergencyBrakeLatch);
    // The answer tells whether the latch changed, and it was already set.
    EXPECT_FALSE(v.SetEmergencyBrake(true));
    // The release is refused by the size of the speed, not its sign: rolling backwards at 0.5
    // counts as moving, while 0.05 passes for standing.
    v.Velocity = -0.5;
    EXPECT_FALSE(v.ExecuteCommand("Emergency_brake", 0.0, 1.0, 0));
    EXPECT_TRUE(v.EmergencyBrakeLatch);
    v.Velocity = 0.05;
    EXPECT_TRUE(v.SetEmergencyBrake(false));
    EXPECT_FALSE(v.EmergencyBrakeLatch);
}

TEST(Interpreter, ElectroPneumaticBrakeCommand)
{
    receiver r;
    r.v.BrakeCtrlPosNo = 3;
    // The last field is the mode. Giving this notch a 2 lets the check on BrakePosRecord show that
    // the record was taken from the current notch.
    r.v.BrakePosTable[3] = TBrakePosition{0.5, 1.5, 0.0, 2};
    r.v.EpFuse = false;
    EXPECT_TRUE(r.v.ExecuteCommand("Brake", 2.5, 1.0, control));
    EXPECT_EQ(r.v.BrakeStage, 2);
    EXPECT_TRUE(r.v.EpBrakeActive);
    // Applying the brake leaves the fuse as it was; only the release further down sets it.
    EXPECT_FALSE(r.v.EpFuse);
    EXPECT_EQ(r.v.BrakePosRecord.Mode, 2);
    EXPECT_EQ(r.rear.BrakeStage, 2);
    // a release sets the fuse; a notch without a record gets an empty one
    r.v.BrakeCtrlPosNo = 9;
    r.v.BrakePosTable.erase(9);
    EXPECT_TRUE(r.v.ExecuteCommand("Brake", 0.0, 1.0, control));
    EXPECT_TRUE(r.v.EpFuse);
    EXPECT_FALSE(r.v.EpBrakeActive);
    EXPECT_EQ(r.v.BrakePosRecord.Mode, 0);
    // Looking the notch up adds the empty record to the table, so the entry erased above is there
    // again.
    EXPECT_EQ(r.v.BrakePosTable.count(9), 1u);
}

TEST(Interpreter, SwitchWordsFollowTheStartModes)
{
    struct case_t
    {
        char const* word;
        // The lambdas in the table differ in type, and std::function lets one field hold them all.
        std::function<void(TVehicleParameters&)> setup;
        std::function<bool(TVehicleParameters const&)> is_on;
        bool expected;
    };
    auto const converter = [](TVehicleParameters const& v) { return v.ConverterSwitch; };
    auto const battery = [](TVehicleParameters const& v) { return v.BatterySwitch; };
    auto const fuel = [](TVehicleParameters const& v) { return v.FuelPumpSwitch; };
    auto const water = [](TVehicleParameters const& v) { return v.WaterPumpSwitch; };
    auto const blowers = [](TVehicleParameters const& v) { return v.MotorBlowers[1].Switch; };
    auto const relay = [](TVehicleParameters const& v) { return v.AutoRelaySwitch; };
    auto const link = [](TVehicleParameters const& v) { return v.WaterCircuitsLinkSwitch; };
    // The start modes are not read alike: converter, battery and fuel pump obey the word when
    // started manually, the water pump also when automatic, and the blowers only when not worked
    // by their own switches.
    for (auto const& test :
         {
             case_t{"ConverterSwitch", [](auto& v) { v.ConverterStart = start_manual; }, converter, true},
             case_t{"ConverterSwitch", [](auto& v) { v.ConverterStart = start_automatic; }, converter, false},
             case_t{"BatterySwitch", [](auto& v) { v.BatteryStart = start_manual; }, battery, true},
             case_t{"BatterySwitch", [](auto& v) { v.BatteryStart = start_automatic; }, battery, false},
             case_t{"FuelPumpSwitch", [](auto& v) { v.FuelStart = start_manual; }, fuel, true},
             case_t{"FuelPumpSwitch", [](auto& v) { v.FuelStart = start_automatic; }, fuel, false},
             case_t{"WaterPumpSwitch", [](auto& v) { v.WaterStart = start_automatic; }, water, true},
             case_t{"WaterPumpSwitch", [](auto& v) { v.WaterStart = start_battery; }, water, false},
             // a group worked by its own switches (manual or mixed start) keeps them
             case_t{"MotorBlowersRearSwitch", [](auto& v) { v.MotorBlowers[1].Start = start_mixed; }, blowers, false},
             case_t{"MotorBlowersRearSwitch", [](auto& v) { v.MotorBlowers[1].Start = start_manual; }, blowers, false},
             case_t{"MotorBlowersRearSwitch", [](auto& v) { v.MotorBlowers[1].Start = start_automatic; }, blowers,
                    true},
             case_t{"AutoRelaySwitch", [](auto& v) { v.AutoRelay = 2; }, relay, true},
             case_t{"AutoRelaySwitch", [](auto& v) { v.AutoRelay = 1; }, relay, false},
             case_t{"WaterCircuitsLinkSwitch", [](auto& v) { v.WaterAuxCircuit = true; }, link, true},
             case_t{"WaterCircuitsLinkSwitch", [](auto&) {}, link, false},
         })
    {
        receiver r;
        test.setup(r.v);
        // The rear car needs the same setup, because it judges the word by its own start mode and
        // not by that of the car that passed it on.
        test.setup(r.rear);
        // The answer is true even where the switch stays off, so the result has to be read from
        // the switch itself.
        EXPECT_TRUE(r.v.ExecuteCommand(test.word, 1.0, 1.0, control)) << test.word;
        EXPECT_EQ(test.is_on(r.v), test.expected) << test.word;
        EXPECT_EQ(test.is_on(r.rear), test.expected) << test.word << " passed on";
    }
}

TEST(Interpreter, OtherValuesOfTheTable)
{
    receiver r;
    r.v.CompressorListSize = 3;
    r.rear.CompressorListSize = 100;
    // 11 is cut to each car's own limit: 3 in the middle car, and the last index of the table in
    // the rear one, whose stated size of 100 goes beyond it.
    EXPECT_TRUE(r.v.ExecuteCommand("CompressorPreset", 11.0, 1.0, control));
    EXPECT_EQ(r.v.CompressorPreset, 3);
    EXPECT_EQ(r.rear.CompressorPreset, static_cast<int>(compressor_list_entries) - 1) << "within the list's entries";
    EXPECT_TRUE(r.v.ExecuteCommand("CompressorPreset", -2.0, 1.0, control));
    EXPECT_EQ(r.v.CompressorPreset, 0);

    EXPECT_TRUE(r.v.ExecuteCommand("SpeedCntrl", 59.6, 1.0, control));
    EXPECT_EQ(r.v.SpeedCtrlValue, 0.0) << "no speed control";
    r.v.SpeedCtrl = true;
    // Having this engine type is enough to take a set point, even though SpeedCtrl is not set on
    // the rear car.
    r.rear.EngineType = enginekind_induction_motor;
    EXPECT_TRUE(r.v.ExecuteCommand("SpeedCntrl", 59.6, 1.0, control));
    // Rounded to the nearest whole number, unlike the controller positions: 59.6 gives 60.
    EXPECT_EQ(r.v.SpeedCtrlValue, 60.0);
    EXPECT_EQ(r.rear.SpeedCtrlValue, 60.0);
    EXPECT_EQ(r.v.SpeedCtrlTargetVel, 60.0) << "the unit holds the set point";
    EXPECT_EQ(r.rear.SpeedCtrlTargetVel, 60.0);
    r.v.MaxVel = 50.0;
    EXPECT_TRUE(r.v.ExecuteCommand("SpeedCntrl", 80.0, 1.0, control));
    EXPECT_EQ(r.v.SpeedCtrlTargetVel, 50.0) << "within the unit's range";

    // Any cut to a whole number would turn 0.5 into 0 and leave parking off.
    EXPECT_TRUE(r.v.ExecuteCommand("SpeedCtrlUnit.Parking", 0.5, 1.0, control));
    EXPECT_TRUE(r.v.SpeedCtrlUnit.Parking);
    EXPECT_TRUE(r.v.ExecuteCommand("EIMIC", -0.25, 1.0, control));
    EXPECT_EQ(r.rear.EimcValue, -0.25);
    EXPECT_TRUE(r.v.ExecuteCommand("DepartureSignal", 1.0, 1.0, control));
    EXPECT_TRUE(r.rear.DepartureSignal);

    EXPECT_TRUE(r.v.ExecuteCommand("CabSignal", 1.0, 1.0, control));
    EXPECT_FALSE(r.v.SecuritySystem.CabSignalAlarm) << "no cab signalling";
    r.v.SecuritySystem.AwareSystemCabSignal = true;
    r.v.SecuritySystem.Powered = true;
    EXPECT_TRUE(r.v.ExecuteCommand("CabSignal", 1.0, 1.0, control));
    EXPECT_TRUE(r.v.SecuritySystem.CabSignalAlarm);
    // Cab signalling was set up on the middle car only, so the rear one stays quiet.
    EXPECT_FALSE(r.rear.SecuritySystem.CabSignalAlarm);
}

TEST(Interpreter, BrakeDelayAnswersWhetherTheModeChanged)
{
    receiver r;
    int const gp = brake_delay::goods | brake_delay::passenger;
    // The brake is built with goods and passenger as its modes, so rapid is one it does not have.
    // Each car gets a brake of its own, which lets the rear one show that the command was passed
    // on.
    r.v.Brake = std::make_shared<TBrake>(3.8, 0.1, 0.1, 10.0, 1, gp, 0, 4, 2);
    r.rear.Brake = std::make_shared<TBrake>(3.8, 0.1, 0.1, 10.0, 1, gp, 0, 4, 2);
    EXPECT_TRUE(r.v.ExecuteCommand("BrakeDelay", brake_delay::goods, 1.0, control));
    EXPECT_EQ(r.v.BrakeDelayFlag, brake_delay::goods);
    EXPECT_EQ(r.rear.Brake->DelayMode, brake_delay::goods);
    // The same mode again is no change and answers false, and so does a mode the brake lacks; the
    // mode in force stays.
    EXPECT_FALSE(r.v.ExecuteCommand("BrakeDelay", brake_delay::goods, 1.0, control));
    EXPECT_FALSE(r.v.ExecuteCommand("BrakeDelay", brake_delay::rapid, 1.0, control));
    EXPECT_EQ(r.v.BrakeDelayFlag, brake_delay::goods);
}

TEST(Interpreter, OutlandishValuesConvertSafely)
{
    receiver r;
    r.v.MCPN = 4;
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Converting a double that is NaN or out of range to an integer is undefined in C++, so the
    // values must be checked or limited before the conversion.
    for (double value : {1e300, -1e300, nan, std::numeric_limits<double>::infinity()})
    {
        EXPECT_TRUE(r.v.ExecuteCommand("MainCtrl", value, 1.0, control));
        EXPECT_TRUE(r.v.ExecuteCommand("DoorPermit", value, 1.0, control));
        EXPECT_TRUE(r.v.ExecuteCommand("PantValve", value, 1.0, control));
        // The answer is left unchecked because SetDamage may refuse such a value, while the other
        // words answer true.
        r.v.ExecuteCommand("SetDamage", value, -1.0, control);
        EXPECT_TRUE(r.v.ExecuteCommand("CabActivisation", value, value, control));
    }
    EXPECT_GE(r.v.MainCtrlPos, 0);
    EXPECT_LE(r.v.MainCtrlPos, 4);
}

TEST(Commands, PointGapIsHorizontal)
{
    glm::dvec3 const a{0.0, 0.0, 0.0};
    glm::dvec3 const b{30.0, 40.0, 1000.0};
    // The points are 50 apart in the horizontal (30 and 40), less half of each length, 7 and 10,
    // which leaves 33. The height of 1000 does not count.
    EXPECT_DOUBLE_EQ(TVehicleParameters::PointGap(a, b, 14.0, 20.0), 33.0);
    // Overlapping vehicles give a negative gap, not one cut off at 0.
    EXPECT_DOUBLE_EQ(TVehicleParameters::PointGap(a, a, 2.0, 2.0), -2.0);
}

} // namespace
