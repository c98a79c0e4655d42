/*
 * Drives the main and secondary controllers, the reverser and the cab switches of
 * TVehicleParameters and checks the answer of each call together with the state it leaves. Some
 * tests use a lone vehicle, others a fixture of three, where a command given to the middle one has
 * to arrive at front or rear over the control coupling. Tests set fields directly to reach a
 * state, then call the driver's methods. Within a test the steps build on what the earlier calls
 * left behind, so they can't be reordered freely. The answer is checked apart from the position,
 * because a call can move a controller and still return false.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"

namespace
{

constexpr int control = coupling_control;

// A series-motor locomotive in a train, its cab 1 active and the reverser
// forward: resistor rows at positions 1, 2 and 4, running positions 3 and 5.
struct series_train : vehicle_in_train
{
    // The coupling flags go to the base fixture, so commands given to v can reach both neighbours
    // unless a test couples them anew.
    series_train() : vehicle_in_train(control)
    {
        // All three vehicles get the engine kind and the position counts, since a neighbour
        // follows a sent command only within its own counts.
        each(
            [](TVehicleParameters& v)
            {
                v.EngineType = enginekind_series_motor;
                v.MCPN = 5;
                v.SCPN = 2;
            });
        // Only v gets resistor rows and an active cab, so v's table decides where a run ends. Rows
        // 3 and 5 are left without resistance, which makes them the places where a run may stop.
        for (int row : {1, 2, 4})
        {
            v.RList[row].Resistance = 5.0;
        }
        v.ActiveCab = 1;
        v.ActiveDir = 1;
    }
};

TEST(DriverControls, WithoutActiveCabAndWithTheReverserLockedNothingMoves)
{
    for (int engine : {enginekind_none, enginekind_series_motor, enginekind_induction_motor, enginekind_diesel,
                       enginekind_diesel_electric})
    {
        TVehicleParameters v(0.0, "car", "v", 1);
        v.EngineType = engine;
        v.MCPN = 5;
        v.SCPN = 3;
        // Position 2 of 5 and position 1 of 3 leave room in both directions, so none of the
        // refusals below can come from a controller standing at its end.
        v.MainCtrlPos = 2;
        v.ScndCtrlPos = 1;
        // Set above the main controller's position 2, so the reverser is not refused for that
        // reason. What remains is bit 128 with no cab active.
        v.DirChangeMaxPos = 5;
        v.InactiveCabFlag = 128;
        EXPECT_FALSE(v.MainControllerIncrease(1)) << engine;
        EXPECT_FALSE(v.MainControllerDecrease(1)) << engine;
        EXPECT_FALSE(v.MainControllerIncrease(3)) << engine;
        EXPECT_FALSE(v.MainControllerDecrease(3)) << engine;
        EXPECT_FALSE(v.SecondaryControllerIncrease(1)) << engine;
        EXPECT_FALSE(v.SecondaryControllerDecrease(1)) << engine;
        EXPECT_FALSE(v.ReverserForward()) << engine;
        EXPECT_FALSE(v.ReverserBackward()) << engine;
        EXPECT_EQ(v.MainCtrlPos, 2);
        EXPECT_EQ(v.ScndCtrlPos, 1);
        EXPECT_EQ(v.ActiveDir, 0);
        // without the lock the reverser moves with no cab active
        v.InactiveCabFlag = 0;
        EXPECT_TRUE(v.ReverserForward()) << engine;
    }
}

TEST(DriverControls, SeriesMotorRunsNotchByNotchToTheNextRunningPosition)
{
    // The fixture already has the reverser forward. Setting it to 0 first shows that this alone
    // stops a series motor's main controller.
    series_train t;
    t.v.ActiveDir = 0;
    EXPECT_FALSE(t.v.MainControllerIncrease(1)) << "the reverser at 0";
    t.v.ActiveDir = 1;

    // The neighbour ignores positions beyond its own two: it can follow only
    // when every notch on the way is sent.
    t.rear.MCPN = 2;
    t.rear.BranchChangePending = true;
    t.rear.IniCDelay = 100.0;
    // A value other than zero, so that the restart of the timer by a followed command can be seen
    // below.
    t.rear.RelayTimer = 5.0;
    // The run starts at 0, passes the resistor rows 1 and 2 and ends at 3. Sent as one jump to 3,
    // the command would lie beyond the rear's two positions and leave it at 0; sent notch by
    // notch, it takes the rear to 2.
    EXPECT_FALSE(t.v.MainControllerIncrease(2)) << "moved, but a run answers false";
    EXPECT_EQ(t.v.MainCtrlPos, 3);
    EXPECT_EQ(t.rear.MainCtrlPos, 2);
    EXPECT_EQ(t.front.MainCtrlPos, 0) << "cab 1 sends towards the rear";
    EXPECT_DOUBLE_EQ(t.rear.RelayTimer, 0.0) << "\"ScndCtrl\" followed and restarted its relay timer";

    // From 3 the run skips the resistor row 4 and ends at 5, which is also the last position, so
    // the single notch after it is refused.
    EXPECT_FALSE(t.v.MainControllerIncrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 5);
    EXPECT_FALSE(t.v.MainControllerIncrease(1)) << "at the end";

    // down: off the running position and on to the next one below
    EXPECT_TRUE(t.v.MainControllerDecrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 3);
    EXPECT_TRUE(t.v.MainControllerDecrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 0);
    EXPECT_EQ(t.rear.MainCtrlPos, 0);
    EXPECT_FALSE(t.v.MainControllerDecrease(1)) << "at 0";

    t.v.TrainType = trainkind_et40;
    EXPECT_FALSE(t.v.MainControllerIncrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 0) << "an et40 takes single notches only";
}

TEST(DriverControls, Et42StopsAtTwentyWithTheElectrodynamicBrakeAndAtParallelWithHighCurrent)
{
    series_train t;
    t.v.TrainType = trainkind_et42;
    // Thirty positions keep the end of the controller well away from 20, so the stop there can
    // only come from the et42's own rules.
    t.v.MCPN = 30;
    // Drops the fixture's resistor rows; the one row that matters here, 21, is filled in further
    // down.
    t.v.RList = {};
    t.v.DynamicBrakeFlag = true;
    t.v.MainCtrlPos = 19;
    // The step from 19 to 20 is still allowed with the brake on. From 20 both a single notch and a
    // run are refused.
    EXPECT_TRUE(t.v.MainControllerIncrease(1));
    EXPECT_FALSE(t.v.MainControllerIncrease(1));
    EXPECT_EQ(t.v.MainCtrlPos, 20);
    EXPECT_FALSE(t.v.MainControllerIncrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 20);

    t.v.DynamicBrakeFlag = false;
    // The second rule needs two things at once: the next row has two parallel branches, and the
    // active limit equals the high one, 800. Lowering the active limit to 600 is enough to let the
    // step to 21 through.
    t.v.ImaxHi = 800;
    t.v.ImaxActive = 800;
    t.v.RList[21].ParallelBranches = 2;
    EXPECT_FALSE(t.v.MainControllerIncrease(1));
    EXPECT_EQ(t.v.MainCtrlPos, 20);
    t.v.ImaxActive = 600;
    EXPECT_TRUE(t.v.MainControllerIncrease(1));
    EXPECT_EQ(t.v.MainCtrlPos, 21);
}

TEST(DriverControls, Et42SecondaryControllerWorksTheElectrodynamicBrakeAtNeutral)
{
    series_train t;
    // Couples the rear again by the coupler alone, so commands stop there while the front still
    // receives them.
    couple_vehicles(t.v, 1, t.rear, 0, coupling_coupler);
    t.v.TrainType = trainkind_et42;
    // The value 2 lets the secondary controller work the brake. With 1, tried at the end, the same
    // call is refused.
    t.v.DynamicBrake = 2;
    // A step below 0 is turned into switching the brake on, so the call succeeds while ScndCtrlPos
    // stays at 0.
    EXPECT_TRUE(t.v.SecondaryControllerDecrease(1));
    EXPECT_TRUE(t.v.DynamicBrakeFlag);
    EXPECT_TRUE(t.front.DynamicBrakeFlag);
    EXPECT_FALSE(t.rear.DynamicBrakeFlag) << "no control coupling";
    EXPECT_EQ(t.v.ScndCtrlPos, 0);

    EXPECT_FALSE(t.v.SecondaryControllerDecrease(1)) << "on already, and at 0";
    // With the brake on, the first step up is spent on switching it off. The position is still 0
    // afterwards, and a further step would be needed to reach 1.
    EXPECT_TRUE(t.v.SecondaryControllerIncrease(1)) << "switches it off";
    EXPECT_FALSE(t.v.DynamicBrakeFlag);
    EXPECT_FALSE(t.front.DynamicBrakeFlag);
    EXPECT_EQ(t.v.ScndCtrlPos, 0);

    // out of neutral, or without the switch, nothing switches
    t.v.MainCtrlPos = 1;
    EXPECT_FALSE(t.v.SecondaryControllerDecrease(1));
    t.v.MainCtrlPos = 0;
    t.v.DynamicBrake = 1;
    EXPECT_FALSE(t.v.SecondaryControllerDecrease(1));
    EXPECT_FALSE(t.v.DynamicBrakeFlag);
}

TEST(DriverControls, SecondaryControllerStepsOrGoesToTheEndAndSends)
{
    series_train t;
    t.v.SCPN = 4;
    // The rear needs the same count as v, or it could not follow as far as the positions checked
    // below.
    t.rear.SCPN = 4;
    EXPECT_TRUE(t.v.SecondaryControllerIncrease(1));
    EXPECT_EQ(t.rear.ScndCtrlPos, 1);
    // An argument of 2 goes straight to the end, here from 1 to 4, and answers true, unlike the
    // series motor's run up on the main controller.
    EXPECT_TRUE(t.v.SecondaryControllerIncrease(2));
    EXPECT_EQ(t.v.ScndCtrlPos, 4);
    EXPECT_FALSE(t.v.SecondaryControllerIncrease(1));
    EXPECT_TRUE(t.v.SecondaryControllerDecrease(1));
    EXPECT_EQ(t.rear.ScndCtrlPos, 3);
    EXPECT_TRUE(t.v.SecondaryControllerDecrease(2));
    EXPECT_EQ(t.v.ScndCtrlPos, 0);
    EXPECT_FALSE(t.v.SecondaryControllerDecrease(1));

    // coupled to the main controller it continues from the main controller's end
    t.v.CoupledCtrl = true;
    // Once coupled, the secondary controller can't be worked directly while the main controller
    // stands at 0.
    EXPECT_FALSE(t.v.SecondaryControllerIncrease(1));
    t.v.MainCtrlPos = 5;
    // The main controller is at its last position, so the step passes on to the secondary one, 0
    // to 1, and is sent to the rear. The way down undoes it first: the secondary returns to 0 and
    // the main stays at 5.
    EXPECT_TRUE(t.v.MainControllerIncrease(1));
    EXPECT_EQ(t.v.ScndCtrlPos, 1);
    EXPECT_EQ(t.rear.ScndCtrlPos, 1);
    EXPECT_TRUE(t.v.MainControllerDecrease(1));
    EXPECT_EQ(t.v.ScndCtrlPos, 0);
    EXPECT_EQ(t.v.MainCtrlPos, 5);
}

TEST(DriverControls, DieselRunsUpToTheTopAndDownUntilAStepIsRefused)
{
    vehicle_in_train t(control);
    t.each(
        [](TVehicleParameters& v)
        {
            v.EngineType = enginekind_diesel;
            v.MCPN = 4;
        });
    // The cab is activated but the test sets no direction; the diesel takes its notches without
    // one, while the series motor above refuses with the reverser at 0.
    t.v.ActiveCab = 1;
    EXPECT_TRUE(t.v.MainControllerIncrease(1));
    EXPECT_TRUE(t.v.CompressorAllow);
    // The run goes from 1 to 4, with no running positions to stop at, and answers true, unlike a
    // run up on a series motor.
    EXPECT_TRUE(t.v.MainControllerIncrease(3));
    EXPECT_EQ(t.v.MainCtrlPos, 4);
    EXPECT_EQ(t.rear.MainCtrlPos, 4);

    // the row of position 0 has motors in series: only the refused notch below 0 ends the run
    t.v.RList[0].MotorsInSeries = 1;
    // The answer is true because at least one notch was taken on the way from 4 to 0. Called again
    // at 0, the very first notch is refused and the answer is false.
    EXPECT_TRUE(t.v.MainControllerDecrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 0);
    EXPECT_EQ(t.rear.MainCtrlPos, 0);
    EXPECT_FALSE(t.v.MainControllerDecrease(2));

    // an et22 refuses with its secondary controller off zero, ending a run at once
    t.v.MainCtrlPos = 3;
    t.v.TrainType = trainkind_et22;
    t.v.ScndCtrlPos = 1;
    EXPECT_FALSE(t.v.MainControllerDecrease(2));
    EXPECT_EQ(t.v.MainCtrlPos, 3);
}

TEST(DriverControls, PedalsPushUntilTheRiderTires)
{
    TVehicleParameters v(0.0, "bike", "v", 1);
    v.EngineType = enginekind_wheels_driven;
    v.EnginePowerSource.SourceType = powersupply_internal;
    v.EnginePowerSource.PowerType = powerkind_bio;
    v.MCPN = 1;
    v.Ftmax = 200.0;
    // At rest the push is held to Ftmax, 200.0, and the power has no effect yet.
    v.PWR = 0.2;
    v.ActiveCab = 1;
    EXPECT_TRUE(v.MainControllerIncrease(1));
    EXPECT_DOUBLE_EQ(v.PedalForce, 200.0);
    // Pushing forward also sets the direction, which the test left alone.
    EXPECT_EQ(v.ActiveDir, 1);
    EXPECT_EQ(v.PedalStrokes, 1);

    // at speed the power limits the push
    v.Velocity = 9.9;
    v.Speed = 9.9 * 3.6;
    EXPECT_TRUE(v.MainControllerIncrease(1));
    // 0.2 * 1000 / (9.9 + 0.1) = 20.0, now below Ftmax.
    EXPECT_DOUBLE_EQ(v.PedalForce, 20.0);
    // backward from position 0 the push is negative and refused
    EXPECT_FALSE(v.MainControllerDecrease(1));
    EXPECT_DOUBLE_EQ(v.PedalForce, -20.0);
    EXPECT_EQ(v.PedalStrokes, 3);

    // Past a thousand strokes the force drops to 0 and the push is refused.
    v.PedalStrokes = 1001;
    EXPECT_FALSE(v.MainControllerIncrease(1));
    EXPECT_DOUBLE_EQ(v.PedalForce, 0.0);

    v.EnginePowerSource.PowerType = powerkind_mech;
    // The count goes back to 0, so the refusal below is due to the power kind and not to
    // tiredness.
    v.PedalStrokes = 0;
    EXPECT_FALSE(v.PedalStroke(1)) << "not driven by a rider";
}

TEST(DriverControls, ReverserOfAMultipleUnitWorksTheLowCurrentSetting)
{
    vehicle_in_train t(control);
    t.v.TrainType = trainkind_ezt;
    t.v.EngineType = enginekind_series_motor;
    t.v.MCPN = 5;
    t.v.IminLo = 300;
    t.v.IminHi = 400;
    // The active threshold starts at the low setting, so the change to 400 and back to 300 can be
    // followed.
    t.v.IminActive = 300;
    t.v.ActiveCab = 1;
    EXPECT_TRUE(t.v.ReverserForward());
    EXPECT_EQ(t.rear.ActiveDir, 1);
    EXPECT_TRUE(t.v.ReverserForward()) << "beyond forward: the high setting";
    EXPECT_EQ(t.v.IminActive, 400);
    EXPECT_FALSE(t.v.ReverserForward());

    // The way back takes the same stages in reverse: first the setting from 400 to 300, then the
    // direction from 1 to 0, then to -1. The fourth call is refused.
    EXPECT_TRUE(t.v.ReverserBackward());
    EXPECT_EQ(t.v.ActiveDir, 1) << "only the low-current setting went back";
    EXPECT_EQ(t.v.IminActive, 300);
    EXPECT_TRUE(t.v.ReverserBackward());
    EXPECT_EQ(t.v.ActiveDir, 0);
    EXPECT_EQ(t.rear.ActiveDir, 0);
    EXPECT_TRUE(t.v.ReverserBackward());
    EXPECT_EQ(t.v.ActiveDir, -1);
    EXPECT_EQ(t.v.CabDir, -1);
    EXPECT_FALSE(t.v.ReverserBackward());

    // the main controller above DirChangeMaxPos locks the reverser
    t.v.MainCtrlPos = 1;
    EXPECT_FALSE(t.v.ReverserUnlocked());
    EXPECT_FALSE(t.v.ReverserForward());
    EXPECT_EQ(t.v.ActiveDir, -1);
}

TEST(DriverControls, CabActivationArmsTheVigilanceAndSendsTheCabAndDirection)
{
    vehicle_in_train t(control);
    t.v.ActiveDir = 1;
    // Activation takes the cab the driver occupies, so cab -1 becomes the active one.
    t.v.CabOccupied = -1;
    t.v.SecuritySystem.AwareSystemCabSignal = true;
    t.v.SecuritySystem.CabDependent = true;
    // Starts at 1 so that the reset to 0 by the activation can be seen.
    t.v.SecuritySystem.LastCab = 1;
    EXPECT_TRUE(t.v.ActivateCab(false));
    EXPECT_EQ(t.v.ActiveCab, -1);
    // CabDir is the direction seen from the active cab: 1 * -1 = -1.
    EXPECT_EQ(t.v.CabDir, -1);
    EXPECT_TRUE(t.v.CabMaster);
    EXPECT_TRUE(t.v.SecuritySystem.Armed);
    EXPECT_EQ(t.v.SecuritySystem.LastCab, 0);
    // sent through the front for the rear cab; the neighbour takes the cab and the direction
    EXPECT_EQ(t.front.ActiveCab, -1);
    // The neighbour's direction is -1, equal to CabDir and not to the ActiveDir of 1 set above. It
    // takes the cab without becoming master, which is why it can't deactivate it later.
    EXPECT_EQ(t.front.ActiveDir, -1);
    EXPECT_FALSE(t.front.CabMaster);
    EXPECT_EQ(t.rear.ActiveCab, 0);

    EXPECT_FALSE(t.v.ActivateCab(false)) << "a cab is active";
    // The argument true forces the call through the check that refused it a line earlier.
    EXPECT_TRUE(t.v.ActivateCab(true));
    EXPECT_FALSE(t.front.DeactivateCab(false)) << "not the cab that took it";
    // The active cab is still -1. An ordinary deactivation wants the driver in that cab, a forced
    // one does not.
    t.v.CabOccupied = 1;
    EXPECT_FALSE(t.v.DeactivateCab(false)) << "the driver sits in the other cab";
    EXPECT_TRUE(t.v.DeactivateCab(true));
    EXPECT_FALSE(t.v.SecuritySystem.Armed);
    EXPECT_EQ(t.v.ActiveCab, 0);
    EXPECT_FALSE(t.v.CabMaster);

    // nothing fitted: nothing armed
    TVehicleParameters plain(0.0, "car", "plain", 1);
    EXPECT_TRUE(plain.ActivateCab(false));
    EXPECT_FALSE(plain.SecuritySystem.Armed);

    // the automatic forms only where cabs activate by themselves
    TVehicleParameters manual(0.0, "car", "manual", 1);
    manual.AutomaticCabActivation = false;
    EXPECT_FALSE(manual.ActivateCabAutomatic(false));
    EXPECT_EQ(manual.ActiveCab, 0);
    manual.AutomaticCabActivation = true;
    EXPECT_TRUE(manual.ActivateCabAutomatic(false));
    manual.AutomaticCabActivation = false;
    // Turning the setting off again blocks the automatic deactivation too, so cab 1 stays active.
    EXPECT_FALSE(manual.DeactivateCabAutomatic(false));
    EXPECT_EQ(manual.ActiveCab, 1);
}

TEST(DriverControls, DeactivationHoldsThePantographsAndThenLocksTheReverser)
{
    vehicle_in_train t(control);
    t.each([](TVehicleParameters& v) { v.MCPN = 3; });
    t.v.CabOccupied = 1;
    // 132 is 128 + 4. Bit 128 returns the reverser to 0 and then locks it, and the other bit asks
    // for the pantographs to be held.
    t.v.InactiveCabFlag = 132;
    t.v.SecuritySystem.AwareSystemActive = true;
    t.v.DepartureSignal = true;
    ASSERT_TRUE(t.v.ActivateCab(false));
    ASSERT_TRUE(t.v.ReverserForward());
    EXPECT_EQ(t.rear.ActiveDir, 1);
    EXPECT_EQ(t.rear.ActiveCab, 1);

    EXPECT_TRUE(t.v.DeactivateCab(false));
    EXPECT_TRUE(t.v.PantographHoldRequest);
    EXPECT_EQ(t.v.ActiveDir, 0);
    EXPECT_EQ(t.v.CabDir, 0);
    EXPECT_EQ(t.rear.ActiveDir, 0) << "\"Direction\" 0 sent";
    EXPECT_EQ(t.rear.ActiveCab, 0) << "\"CabActivisation\" 0 sent";
    EXPECT_FALSE(t.v.DepartureSignal);
    EXPECT_FALSE(t.v.SecuritySystem.Armed);
    // with no cab active the locked reverser stays put
    EXPECT_FALSE(t.v.ReverserForward());

    // without bit 128 the reverser stays where it was
    TVehicleParameters keep(0.0, "car", "keep", 1);
    keep.MCPN = 3;
    keep.InactiveCabFlag = 4 | 16;
    // The cab is activated first because there must be an active one to deactivate; the flags act
    // on that change.
    keep.ActivateCab(false);
    keep.ReverserForward();
    EXPECT_TRUE(keep.DeactivateCab(false));
    EXPECT_EQ(keep.ActiveDir, 1);
    EXPECT_TRUE(keep.Doors[0].Permit && keep.Doors[1].Permit) << "bit 16 permits both sides";
}

TEST(DriverControls, ChangingCabsMovesByOneAndSetsTheControllersToNeutral)
{
    TVehicleParameters v(0.0, "car", "v", 1);
    v.EIMCtrlType = 1;
    v.MCPN = 8;
    v.MainCtrlPos = 6;
    v.ScndCtrlPos = 2;
    v.BCPN = 6;
    v.BrakeSystem = 1;
    v.PipePress = 4.7;
    // The driver starts in cab 1, so a further step up would leave the range -1..1. The refusal
    // comes before any controller is reset.
    EXPECT_FALSE(v.ChangeOccupiedCab(1));
    EXPECT_EQ(v.CabOccupied, 1);
    EXPECT_EQ(v.MainCtrlPos, 6) << "refused: nothing changed";
    EXPECT_TRUE(v.ChangeOccupiedCab(-1));
    EXPECT_EQ(v.CabOccupied, 0);
    // Controller type 1 has 3 brake positions, so neutral lies at 3 and not at 0.
    EXPECT_EQ(v.MainCtrlPos, 3) << "the first power position of a combined controller";
    EXPECT_EQ(v.ScndCtrlPos, 0);
    // The change stores the present pipe pressure as the remembered one.
    EXPECT_DOUBLE_EQ(v.BrakeCtrlMemPress, 4.7);
    EXPECT_TRUE(v.ChangeOccupiedCab(-1));
    EXPECT_FALSE(v.ChangeOccupiedCab(-1));
    EXPECT_EQ(v.CabOccupied, -1);
}

TEST(DriverControls, QueriesOfTheControllers)
{
    struct case_t
    {
        int eim_type;
        int uc_brake_positions;
        int position;
        int brake_positions;
        bool at_neutral;
        int power_position;
    };
    // Neutral lies just after the brake positions: none for type 0, even with UCBrakePositions
    // set, 3 for types 1 and 2, and UCBrakePositions for type 3. The power position counts from
    // there, so type 3 at 7 with 5 brake positions gives 7 - 5 = 2.
    for (auto const& c : {case_t{0, 5, 0, 0, true, 0}, case_t{0, 0, 1, 0, false, 1}, case_t{1, 0, 3, 3, true, 0},
                          case_t{2, 0, 4, 3, false, 1}, case_t{3, 5, 5, 5, true, 0}, case_t{3, 5, 7, 5, false, 2}})
    {
        TVehicleParameters v(0.0, "car", "v", 1);
        v.EIMCtrlType = c.eim_type;
        v.UCBrakePositions = c.uc_brake_positions;
        v.MainCtrlPos = c.position;
        EXPECT_EQ(v.CombinedControllerBrakePositions(), c.brake_positions) << c.eim_type << " " << c.position;
        EXPECT_EQ(v.MainControllerAtNeutral(), c.at_neutral) << c.eim_type << " " << c.position;
        EXPECT_EQ(v.MainControllerPowerPosition(), c.power_position) << c.eim_type << " " << c.position;
    }
    TVehicleParameters v(0.0, "car", "v", 1);
    v.MCPN = 4;
    v.SCPN = 2;
    v.MainCtrlPos = 4;
    v.ScndCtrlPos = 1;
    EXPECT_TRUE(v.MainControllerAtMax());
    EXPECT_FALSE(v.SecondaryControllerFull());
    EXPECT_FALSE(v.SecondaryControllerAtZero());
    // With SpeedCtrl the secondary position no longer counts: at 1 of 2 the controller passes as
    // full and as at zero.
    v.SpeedCtrl = true;
    EXPECT_TRUE(v.SecondaryControllerFull());
    EXPECT_TRUE(v.SecondaryControllerAtZero());
}

TEST(DriverControls, SpeedControlGoesOnWithTheSecondaryControllerAndOffWithTheMainController)
{
    TVehicleParameters v(0.0, "emu", "v", 1);
    v.EngineType = enginekind_induction_motor;
    v.MCPN = 5;
    v.SCPN = 1;
    v.ActiveCab = 1;
    v.SpeedCtrlATOF = 1;
    v.MainCtrlPos = 2;
    v.Speed = 63.4;
    // Switching on takes the present speed as the set value, 63.4 with its fraction.
    EXPECT_TRUE(v.SecondaryControllerIncrease(1));
    EXPECT_TRUE(v.SpeedCtrlUnit.IsActive);
    EXPECT_DOUBLE_EQ(v.SpeedCtrlValue, 63.4);
    // One notch of the main controller, from 2 to 3, undoes everything: the unit goes off, the
    // secondary controller returns to 0 and the set value is cleared.
    EXPECT_TRUE(v.MainControllerIncrease(1));
    EXPECT_FALSE(v.SpeedCtrlUnit.IsActive) << "the controller left its position";
    EXPECT_EQ(v.ScndCtrlPos, 0);
    EXPECT_DOUBLE_EQ(v.SpeedCtrlValue, 0.0);

    // a diesel's unit takes the speed in whole km/h
    TVehicleParameters d(0.0, "dmu", "d", 1);
    d.EngineType = enginekind_diesel;
    d.SpeedCtrl = true;
    d.MCPN = 5;
    d.SCPN = 2;
    d.ActiveCab = 1;
    // 63.6 tells rounding from cutting off: rounded it is 64, cut off it would be 63.
    d.Speed = 63.6;
    EXPECT_TRUE(d.SecondaryControllerIncrease(1));
    EXPECT_TRUE(d.SpeedCtrlUnit.IsActive);
    EXPECT_DOUBLE_EQ(d.SpeedCtrlValue, 64.0);
    EXPECT_TRUE(d.SecondaryControllerDecrease(1));
    EXPECT_FALSE(d.SpeedCtrlUnit.IsActive);
}

} // namespace
