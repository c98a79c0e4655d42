// The driving controls: at every decision step the wish of the speed control (the velocity and the acceleration
// wanted) becomes hints for more or less force and braking, notching of simple engines, the position of the train
// brake handle and the controllers of speed-controlled and diesel engines.

#include <algorithm>
#include <cmath>

#include "ai/controller_steps.h"
#include "ai/driver.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Tests a single bit of the category mask, so a vehicle that also carries other category bits
// still counts as a road vehicle.
bool is_road(TVehicleParameters const& Vehicle)
{
    return (Vehicle.Category & 2) != 0;
}

// The brake handles of loco-hauled trains whose pipe the driver fills by hand.
bool pipe_filling_handle(TVehicleParameters const& Vehicle)
{
    int const handle = Vehicle.BrakeHandle;
    return handle == 2 || handle == 3 || handle == 16 || handle == 17 || handle == 18;
}

// The distributor's application and release times for the delay mode in force: the first pair for goods, the
// second for the other modes.
double application_time(TVehicleParameters const& Vehicle)
{
    return Vehicle.BrakeDelayFlag == 1 ? Vehicle.BDelay[0] : Vehicle.BDelay[2];
}

double release_time(TVehicleParameters const& Vehicle)
{
    return Vehicle.BrakeDelayFlag == 1 ? Vehicle.BDelay[1] : Vehicle.BDelay[3];
}

// A vehicle without a brake object counts as having no active releaser, so callers need no null
// check of their own.
bool releaser_active(TVehicleParameters const& Vehicle)
{
    return Vehicle.Brake != nullptr && Vehicle.Brake->ReleaserFlag();
}

using ai_controls::main_controller_down_to;
using ai_controls::main_controller_up_to;

// An equal position goes through the downward helper, so a request for the present notch takes
// that path too.
void main_to(TVehicleParameters& Vehicle, int Position)
{
    if (Vehicle.MainCtrlPos < Position)
    {
        main_controller_up_to(Vehicle, Position);
    }
    else
    {
        main_controller_down_to(Vehicle, Position);
    }
}

} // namespace

// Runs one decision step. Protection hints come first and may end the step early; then pipe,
// traction and brake control run in that order. The null check here also covers those helpers,
// which dereference both pointers without testing them.
void TAIDriver::DrivingControls()
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return;
    }
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    // The count grows in the two protection cases below and is not cleared in this function. From
    // the ninth case on, the constants are set up again at the start of the step.
    if (SlipCount > 8)
    {
        SetDrivingConstants();
    }
    // A negative timer means the driver is still waiting, for example after the -5.0 set in
    // ControllerStep. Protection trips are neither reported nor counted during that wait.
    if (ReactionTimer >= 0.0)
    {
        if (ConsistFeatures[feature_motor_overload])
        {
            RequestHint(49);
            RequestHint(23);
            ++SlipCount;
        }
        if (ConsistFeatures[feature_ground_relay_tripped])
        {
            RequestHint(49);
            RequestHint(22);
            ++SlipCount;
        }
    }
    bool const series_like = engine.EngineType == enginekind_series_motor ||
                             engine.EngineType == enginekind_diesel_electric || engine.TrainType == trainkind_ezt;
    // The stall is answered once and the flag cleared. For other kinds of engine the flag stays
    // set, since this branch is not entered.
    if (series_like && Stalled)
    {
        RequestHint(49);
        Stalled = false;
    }
    // The early return leaves out pipe, traction and brake control, so no later hint of this step
    // competes with this one. At 0.05 or slower the step goes on as usual.
    if (occupied.SecuritySystem.RadioStopEnabled() && occupied.Speed > 0.05)
    {
        RequestHint(49);
        return;
    }
    // While the wheels slip, the hints already requested stand, but nothing below may ask for more
    // or less force or move a controller.
    if (engine.WheelSlip)
    {
        return;
    }
    if (BrakeLevel == -2.0)
    {
        RequestHint(52);
    }
    int const train_type = engine.TrainType;
    // A train slower than 1.0 is handled here only once the reaction timer has run out; a faster
    // one is handled during the wait as well.
    if (BrakeSystemKind == 1 && train_type != trainkind_ezt && train_type != trainkind_dmu &&
        pipe_filling_handle(occupied) && (occupied.Speed >= 1.0 || ReactionTimer >= 0.0))
    {
        bool release_needed = false;
        // When braking is wanted the consist is not examined, so release_needed stays false and a
        // releaser still active gets hint 101 below.
        if (AccDesired > -0.05)
        {
            if (occupied.PipePress < 3.0 && occupied.Handle != nullptr &&
                occupied.BrakeCtrlPosR != occupied.Handle->PositionOf(handle_notch::lowest))
            {
                RequestHint(51);
            }
            // One vehicle that holds its brakes is enough. Cylinder pressure 0.6 with a control
            // reservoir at 5.0 qualifies, while 0.6 with 4.8 does not. During uncoupling, any
            // cylinder pressure above 0.1 suffices, whatever the reservoir holds.
            for (auto const* member : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
            {
                auto const* vehicle = member->Physics.get();
                if (vehicle == nullptr)
                {
                    continue;
                }
                // A vehicle without a brake object reads as 0.0, which fails the 4.9 test, but it
                // can still qualify through the uncoupling test.
                double const release =
                    vehicle->Brake != nullptr ? vehicle->Brake->ControlReservoirPressure() : 0.0;
                if ((vehicle->BrakePress > 0.4 && release > 4.9) ||
                    ((DriveFlags & 0x8) != 0 && vehicle->BrakePress > 0.1))
                {
                    release_needed = true;
                }
            }
        }
        // A pipe above 5.2 ends the releasing even if a vehicle still holds its brakes.
        if (!release_needed || occupied.PipePress > 5.2)
        {
            if (releaser_active(occupied))
            {
                RequestHint(101);
            }
        }
        else
        {
            RequestHint(49);
            // Hint 100 is held back while the releaser already works or a positive brake level is
            // set, so that releasing does not oppose a wanted application.
            if (!releaser_active(occupied) && BrakeLevel <= 0.0)
            {
                RequestHint(100);
            }
        }
    }
    // Pipe control goes first because it may turn a BrakeLevel of 0 into -1, and BrakeControl
    // compares that level with zero.
    BrakePipeControl();
    TractionControl();
    BrakeControl();
}

// Compares the wanted acceleration and velocity with the measured ones and requests hints, then
// lets ControllerStep move simple controllers directly. The checks are independent, so a single
// step may request several hints.
void TAIDriver::TractionControl()
{
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    double const u = SignedSpeed();
    bool const uncoupling = (DriveFlags & 0x8) != 0;
    bool const unit_active = engine.SpeedCtrlUnit.IsActive;
    // A speed-control unit below its set value also qualifies, even when the wanted acceleration
    // does not exceed the reference. A wanted braking of -0.05 or stronger rules out both cases.
    if (AccDesired > -0.05 && (AccDesired > AccelerationReference || (unit_active && u < engine.SpeedCtrlValue)) &&
        !uncoupling)
    {
        // The margin keeps the train from pulling right up to the limit: 40 wanted with a VelMinus
        // of 5 stops the requests at 35. A wanted velocity of exactly 1.0 is taken whole, since
        // such a margin would push the threshold below zero and a standing train would not start.
        double const v = VelDesired == 1.0 ? VelDesired : VelDesired - VelMinus;
        // Too short a distance ahead does not matter when the next velocity is more than 1.0 above
        // the present speed.
        bool const room = ActualProximityDist > (is_road(occupied) ? MinProximityDist : MaxProximityDist) ||
                          VelocityNext > u + 1.0;
        if (u < v && room && ReactionTimer >= 0.0 && !CouplerTension)
        {
            if (occupied.SpringBrake.IsActive)
            {
                RequestHint(33);
            }
            bool go_on = true;
            if (VelDesired > 0.0 && (DoorsOpen[0] || DoorsOpen[1] || DoorPermits[0] || DoorPermits[1]))
            {
                OperateConsistDoors(false, 0);
                // The timer is read again, so a wait started by the door operation puts off hints
                // 64 and 85 to a later step.
                go_on = ReactionTimer >= 0.0;
            }
            if (go_on)
            {
                if (occupied.DepartureSignal)
                {
                    RequestHint(64);
                }
                RequestHint(85);
            }
        }
    }
    if (!uncoupling)
    {
        // An active speed-control unit may overrun the wanted velocity a little: at 60 the excess
        // is answered above 63 rather than above 60.
        double const t = unit_active && VelDesired > 5.0 ? 3.0 : 0.0;
        bool const braking = !BrakesReleased;
        // The order of the chain matters: a wish to brake outranks overspeed, and overspeed
        // outranks the brake and coupler conditions.
        if (AccDesired <= -0.05)
        {
            RequestHint(49);
        }
        else if (u > VelDesired + t)
        {
            RequestHint(84);
        }
        else if ((braking && ConsistBrakeDeceleration < -0.01 && AccDesired < 0.0) ||
                 (!braking && AccelerationReference > AccDesired + 10.05) || CouplerTension)
        {
            RequestHint(84);
        }
    }
    int const power = engine.MainControllerPowerPosition();
    if (engine.EngineType == enginekind_series_motor)
    {
        if (!engine.LineContactors && power > 1)
        {
            RequestHint(49);
        }
        // The threshold lies between the collector's minimum and the nominal voltage, k being the
        // share of the way up. With 2000 and 3000 it is 2400 at k = 0.4 and 2350 at 0.35, so heavy
        // braking tolerates a slightly lower mean voltage.
        double const k = HeavyBraking[1] ? 0.35 : 0.4;
        double const minimum = engine.EnginePowerSource.CollectorParameters.MinV;
        if (VoltageMean <= (1.0 - k) * minimum + k * engine.Volt)
        {
            RequestHint(37);
        }
    }
    else if (engine.EngineType == enginekind_diesel_electric && !engine.LineContactors && power > 1)
    {
        RequestHint(49);
    }
    if ((engine.EngineType == enginekind_series_motor || engine.EngineType == enginekind_diesel_electric) &&
        !BrakesReleased && power > 1)
    {
        RequestHint(49);
    }
    ControllerStep();
}

// Moves controllers itself instead of asking through hints, and therefore works under AI control
// only. An occupied diesel changes gear; otherwise the occupied vehicle must have no engine while
// the controlled one has main controller notches.
void TAIDriver::ControllerStep()
{
    if (!AIControl)
    {
        return;
    }
    auto& engine = *ControlledPhysics;
    if (OccupiedPhysics->EngineType == enginekind_diesel)
    {
        GearStep();
        return;
    }
    if (OccupiedPhysics->EngineType != enginekind_none || engine.MCPN <= 0)
    {
        return;
    }
    if ((DriveFlags & drive_flag::line_contactor) == 0)
    {
        main_controller_down_to(engine, 0);
        // The wait starts only if none is running. Setting it again at each step would keep it
        // from ever running out.
        if (ReactionTimer >= 0.0)
        {
            ReactionTimer = -5.0;
        }
        return;
    }
    if (ReactionTimer < 0.0 || !BrakesReleased)
    {
        return;
    }
    if (engine.ActiveDir > 0)
    {
        engine.ReverserForward();
    }
    // one notch from neutral, and more while the wanted velocity reaches each step's threshold
    constexpr double thresholds[] = {20.0, 50.0, 80.0, 90.0, 100.0};
    if (engine.MainCtrlPos == 0)
    {
        engine.MainControllerIncrease(1);
    }
    // The range check keeps the index within the five thresholds and the increase is tried last,
    // so a refused notch ends the loop. With 60 wanted and one notch per call, the controller goes
    // from neutral to 1, passes 20 and 50, and stops at 3 because 80 is not reached.
    while (engine.MainCtrlPos >= 1 && engine.MainCtrlPos <= 5 && VelDesired >= thresholds[engine.MainCtrlPos - 1] &&
           engine.MainControllerIncrease(1))
    {
    }
    if (engine.MainCtrlPos > 0 && !engine.Mains)
    {
        engine.MainControllerDecrease(2);
    }
    // The wait starts only if the controller really stands off neutral. If the move failed or was
    // taken back, the next step may try again at once.
    if (engine.MainCtrlPos > 0)
    {
        ReactionTimer = -5.0;
    }
}

// Makes at most one gear change per call, up or down, and passes over the rows between gears on
// the way.
void TAIDriver::GearStep()
{
    // the gear rows: the ratio, and the speeds between which the gear is used; a row without a ratio lies between
    // two gears
    auto& engine = *ControlledPhysics;
    // The table may be shorter than the controller, so the smaller bound counts. An empty table
    // gives -1, and the test below then returns before any row is read.
    int const last = std::min(engine.SCPN, static_cast<int>(engine.MotorParamTable.size()) - 1);
    auto const row = [&](int Position) -> MotorCharacteristic const&
    { return engine.MotorParamTable[std::clamp(Position, 0, std::max(last, 0))]; };
    auto const transition = [&](int Position) { return !(row(Position).TorqueSaturation > 0.0); };
    if (last <= 0 || transition(engine.ScndCtrlPos))
    {
        return;
    }
    // In shunt mode the gear limits are compared with a scaled speed: a ShuntMode of 2 at speed 20
    // counts as 40. A ratio that is not positive is ignored.
    double const ratio = engine.ShuntModeActive && engine.ShuntMode > 0.0 ? engine.ShuntMode : 1.0;
    double const s = engine.Speed * ratio;
    auto const& gear = row(engine.ScndCtrlPos);
    // The upward change comes at three quarters of the gear's upper speed, so a gear with a limit
    // of 40 is left above 30. The main controller is moved down before the secondary one is
    // touched.
    if (s > 0.75 * gear.TorqueGain && engine.ScndCtrlPos < last)
    {
        engine.MainControllerDecrease(2);
        // The step is made before the new row is tested, so the loop goes on through rows without
        // a ratio and ends on a gear, at the last row, or when the controller refuses.
        while (engine.ScndCtrlPos < last && engine.SecondaryControllerIncrease(1) && transition(engine.ScndCtrlPos))
        {
        }
    }
    else if (s < gear.EmfGain && engine.ScndCtrlPos > 1)
    {
        engine.MainControllerDecrease(2);
        while (engine.ScndCtrlPos > 1 && engine.SecondaryControllerDecrease(1) && transition(engine.ScndCtrlPos))
        {
        }
    }
}

// Requests the brake hints by comparing the wanted acceleration with what the train does. Units
// use the second branch unless a brake test is running; during uncoupling no brake hint is given.
void TAIDriver::BrakeControl()
{
    if ((DriveFlags & 0x8) != 0)
    {
        return;
    }
    auto& occupied = *OccupiedPhysics;
    // The direction flag is masked out so that the comparisons with Connect and Disconnect hold
    // when it is combined with them. The flag itself is tested separately near the end.
    auto const order = CurrentOrder() & ~Change_direction;
    double const u = SignedSpeed();
    bool const disconnect = order == Disconnect;
    if (AccDesired > 0.0 && !disconnect)
    {
        RequestHint(88);
    }
    bool const unit = ControlledPhysics->TrainType == trainkind_ezt;
    bool const testing = BrakeTestState >= 1 && BrakeTestState <= 3;
    if (!unit || testing)
    {
        // Braking is increased when the train slows too little or rolls backwards. A further step
        // normally needs a negative change delay, but a shortfall of more than 0.5, or a brake not
        // yet applied, overrides that.
        if (((AccDesired < ConsistBrakeDeceleration - 0.1 && AccelerationReference > AccDesired + CurrentBrakeGain) ||
             (ConsistBrakeDeceleration < -0.05 && u < -0.1)) &&
            (BrakeChangeDelay < 0.0 || AccDesired < ConsistBrakeDeceleration - 0.5 || BrakeLevel <= 0.0))
        {
            // The delay follows the distributor at a quarter of its rate: an application time of 3
            // gives 1.5 and one of 9 gives 3.
            double const d = application_time(occupied);
            RequestHint(87, static_cast<float>(((d - 3.0) * 0.5 + 3.0) * 0.5));
        }
        // braking for a station stop eases off as soon as the train slows more than the stop needs
        if ((AccDesired < ConsistBrakeDeceleration - 0.05 || StopPointBrakes) &&
            AccDesired - 0.51 * CurrentBrakeGain - AccelerationReference > 0.05 && !disconnect &&
            (VelDesired > 0.0 || StopPointBrakes))
        {
            // A release time of 24 gives a delay of 4. The condition above leaves a dead band
            // against hint 87: with -0.5 wanted and a gain of 0.2, more braking needs a reference
            // above -0.3 and easing one below about -0.65, so the two do not alternate.
            RequestHint(86, static_cast<float>(release_time(occupied) / 3.0 * 0.5));
        }
        // A road vehicle that must stop and is already within its minimum distance gets the hint
        // without delay, as long as its local brake is not yet applied.
        if (is_road(occupied) && VelDesired == 0.0 && occupied.Speed > 0.05 &&
            ActualProximityDist <= MinProximityDist && occupied.LocalBrakePosA <= 0.0)
        {
            RequestHint(87, 0.f);
        }
    }
    else
    {
        double const divisor = std::min(occupied.MED_amax, 12.0 * CurrentBrakeGain + CurrentBrakeBase);
        double const l = divisor > 1.1 * AccDesired && ConsistBrakeDeceleration < 0.025 ? 0.05 : 0.0;
        // With ConsistBrakeDeceleration at 0.025 or more, the threshold is held at -0.2 or above:
        // a BrakeDeceleration of -0.5 becomes -0.2, while -0.1 stays.
        double const limit =
            (ConsistBrakeDeceleration < 0.025 || BrakeDeceleration > -0.2) ? BrakeDeceleration : -0.2;
        if (AccDesired < limit && (AccelerationReference > AccDesired + l || BrakeLevel < 0.0))
        {
            RequestHint(87, 0.f);
        }
        else if (!disconnect)
        {
            if (AccelerationReference >= AccDesired - 0.05)
            {
                RequestHint(89);
            }
            else if (BrakeLevel >= 0.0 && VelDesired > 0.0)
            {
                RequestHint(86, 0.f);
            }
        }
    }
    // Holding the train at a stand is left out for coupling and uncoupling orders and while the
    // consist still shows a braking deceleration of 0.01 or more. A pending change of direction
    // takes precedence.
    if (occupied.Speed < 0.05 && (VelDesired == 0.0 || AccDesired <= -0.05))
    {
        if ((CurrentOrder() & Change_direction) != 0)
        {
            RequestHint(91);
        }
        else if (order != Connect && order != Disconnect && std::abs(ConsistBrakeDeceleration) < 0.01)
        {
            BrakeHoldHint();
        }
    }
}

// Chooses the hint by where the handle stands: within 0.2 of role 3 it is 90, anywhere else, or
// without a handle, it is 52. Vehicles with LocalBrake equal to 1 get neither.
void TAIDriver::BrakeHoldHint()
{
    auto const& occupied = *OccupiedPhysics;
    if (occupied.LocalBrake == 1)
    {
        return;
    }
    if (occupied.Handle != nullptr && std::abs(occupied.BrakeCtrlPosR - occupied.Handle->PositionOf(3)) < 0.2)
    {
        RequestHint(90);
    }
    else
    {
        RequestHint(52);
    }
}

// Starts a pipe filling by setting BrakeLevel to -1, which ControllerAdjustments turns into a
// handle position, and requests hint 52 when the filling has to end.
void TAIDriver::BrakePipeControl()
{
    auto& occupied = *OccupiedPhysics;
    if (BrakeSystemKind != 1 || !pipe_filling_handle(occupied))
    {
        return;
    }
    double const speed = occupied.Speed;
    if ((DriveFlags & drive_flag::induction_consist) != 0 || HeavyBraking[0])
    {
        bool const far = ActualProximityDist > 100.0 || LowerLimit(speed, VelocityNext) >= speed;
        if (BrakeLevel == 0.0 && AccelerationReference < 0.03 && AccDesired > -0.03 && VelDesired - speed > 2.0 &&
            MaxBrakePressure > 0.35 && occupied.PipePress < 4.5 && occupied.MainResPress >= 7.5 &&
            BrakeHandleOffTime >= 0.0 && far)
        {
            BrakeLevel = -1.0;
            // The wait grows with the train: 5 vehicles give -30, 20 give -60 and 40 give -90.
            // While it is negative, the condition above cannot start another filling.
            BrakeHandleOffTime = -std::clamp(3.0 * ConsistVehicleCount, 30.0, 90.0);
        }
    }
    // Filling ends when the pipe passes its limit, which is 0.1 lower for trains with a small
    // maximum brake pressure. A main reservoir under 5.0 triggers the hint at any brake level.
    if (occupied.MainResPress < 5.0 ||
        (BrakeLevel < 0.0 && occupied.PipePress > (MaxBrakePressure >= 0.25 ? 5.2 : 5.1)))
    {
        RequestHint(52);
    }
}

// Turns the brake level and the wanted velocity into real controller positions. It acts for an AI
// driver in an active cab only, so a human driver's handles are left alone.
void TAIDriver::ControllerAdjustments()
{
    if (!AIControl || OccupiedPhysics == nullptr || ControlledPhysics == nullptr || OccupiedPhysics->ActiveCab == 0)
    {
        return;
    }
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    bool const testing = BrakeTestState >= 1 && BrakeTestState <= 3;

    // the train brake handle from the brake level
    if ((BrakeSystemKind == 1 || testing) && occupied.Handle != nullptr)
    {
        auto const& handle = *occupied.Handle;
        double const L = BrakeLevel;
        int const type = occupied.BrakeHandle;
        auto const to_role = [&](int Role) { occupied.SetTrainBrakePosition(handle.PositionOf(Role)); };
        // For this type the brake level is itself the handle position and needs no conversion.
        if (type == 2)
        {
            occupied.SetTrainBrakePosition(L);
        }
        else if (type >= 15 && type <= 17)
        {
            if (L == 0.0)
            {
                to_role(3);
            }
            else if (L == -1.0)
            {
                to_role(2);
            }
            else if (L == -2.0)
            {
                to_role(4);
            }
            else if (L > 4.5)
            {
                occupied.SetTrainBrakePosition(10.0);
            }
            else if (L > 3.7)
            {
                occupied.SetTrainBrakePosition(9.0);
            }
            else
            {
                // Levels up to 3.7 map to whole notches: 1 gives 2, 2 gives 5 and 3.7 gives 9,
                // which joins on to the fixed positions 9 and 10 above.
                occupied.SetTrainBrakePosition(std::round((0.4 * L - 0.1) / 0.15));
            }
        }
        else if (L > 0.0)
        {
            // The level becomes a target for the control pressure. Level 2 with a DeltaPipePress
            // of 1.6 and a HiPP of 5.0 aims at 4.2, so 4.5 selects role 6 and 4.1 selects role 3.
            double const c = 0.25 * L * occupied.DeltaPipePress; // four levels span the service range
            double const difference = handle.ControlPressure() - (occupied.HiPP - c);
            if (difference > 0.05)
            {
                to_role(6);
            }
            else if (difference < -0.05)
            {
                to_role(3);
            }
        }
        else if (L == 0.0)
        {
            to_role(3);
        }
        else if (L == -1.0)
        {
            to_role(2);
        }
        else if (L == -2.0)
        {
            to_role(4);
        }
    }

    if (occupied.LocalBrakePosA > 0.95)
    {
        // The guard limits the release to 20 steps of 0.1, so the loop ends even if the brake
        // keeps accepting decreases.
        for (int guard = 0; guard < 20 && occupied.IndependentBrakeDecrease(0.1f); ++guard)
        {
        }
    }

    // the secondary controller of a speed-controlled induction-motor unit
    if (engine.EngineType == enginekind_induction_motor && engine.SCPN > 1 && engine.SpeedCtrl)
    {
        double c = VelDesired;
        if (ActualProximityDist <= std::max(MaxProximityDist, 50.0))
        {
            c = LowerLimit(c, VelocityNext);
        }
        // The wish is rounded down to full tens. 67 becomes 60, which selects position 3 if the
        // set value is 50 and position 1 if it is 70; within 0.1 the controller is not moved.
        double const d = std::floor(0.1 * c);
        if (engine.SCPN == 4)
        {
            if (10.0 * d - engine.SpeedCtrlValue > 0.1)
            {
                engine.ScndCtrlPos = 3;
            }
            else if (10.0 * d - engine.SpeedCtrlValue < -0.1)
            {
                engine.ScndCtrlPos = 1;
            }
        }
    }

    double const s = engine.Speed;
    double const vmax = engine.Vmax;
    int const last = std::clamp(engine.MCPN, 0, static_cast<int>(engine.UCList.size()) - 1);
    if (engine.EngineType == enginekind_diesel && engine.EIMCtrlType == 3)
    {
        ControllerTarget = ControllerDemand;
        if (!engine.SpeedCtrlUnit.IsActive || engine.ScndCtrlPos == 0)
        {
            if (vmax > 0.0 && std::min(vmax / 6.0, engine.MinVel) < VelDesired)
            {
                double g = 0.0;
                if (s < VelDesired)
                {
                    // The span narrows as speed rises, so force is held longer before it tapers.
                    // With vmax 120 it is 10 at standstill and 5 at speed 40, where a wish of 42
                    // gives 0.4 of the demand.
                    double const span = 10.0 * vmax / (3.0 * s + vmax);
                    g = span > 0.0 ? std::clamp((VelDesired - s) / span, 0.0, 1.0) : 1.0;
                }
                // Under half of vmax and within 10 of the wanted velocity, the share is capped at
                // three quarters: at 40 with 48 wanted, a demand of 100 becomes 75.
                double const share = (VelDesired < 0.5 * vmax && VelDesired - s < 10.0 && g > 0.75) ? 0.75 : g;
                ControllerTarget = static_cast<std::int32_t>(std::round(ControllerDemand * share));
            }
            else
            {
                ControllerTarget = std::min(s < 0.99 * VelDesired ? 1 : 0, ControllerDemand);
            }
        }
        else if (s < engine.MinVel + 1.0 && ControllerDemand > 0)
        {
            // An EimcValue of 1.0 counts as 100 below, so a target of 101 stays out of reach and
            // keeps the controller at its top position.
            ControllerTarget = 101;
        }
        int f = 0;
        // Searches from the top for the highest position whose range starts at or below zero and
        // still allows force; f stays 0 if there is none.
        for (int position = last; position >= 0; --position)
        {
            if (engine.UCList[position].MinValue <= 0.0 && engine.UCList[position].MaxValue > 0.01)
            {
                f = position;
                break;
            }
        }
        // The extra 0.4 offsets the truncation: 0.29 times 100 can come out just under 29 and
        // would be cut to 28.
        int const h = static_cast<int>(engine.EimcValue * 100.4);
        if (ControllerTarget != h)
        {
            // A large excess is taken off one position lower: 80 against a target of 20 qualifies,
            // 60 against 20 does not. The check of f keeps the position from going below zero.
            if (f > 0 && (h - ControllerTarget > 50 || (ControllerTarget == 0 && h > 10)))
            {
                --f;
            }
            main_to(engine, h < ControllerTarget ? engine.MCPN : f);
        }
        if (BrakeLevel < 0.1)
        {
            // Read after main_to, so the brake handle follows the new controller position. This
            // replaces a position set from the brake level earlier in this call.
            occupied.SetTrainBrakePosition(engine.UCList[std::clamp(engine.MainCtrlPos, 0, last)].BrakePosition);
        }
    }
    else if (engine.EngineType == enginekind_diesel && vmax > 30.0 && engine.MCPN > 1)
    {
        // the notches from which the engine pulls at full fuel
        int c = 2;
        for (int position = engine.MCPN; position >= 2; --position)
        {
            auto const& row = engine.RList[std::clamp(position, 0, static_cast<int>(engine.RList.size()) - 1)];
            if (row.Resistance <= 0.0)
            {
                c = position + 1;
                break;
            }
        }
        if (c < engine.MCPN && engine.MainCtrlPos > 0 && AccDesired > 0.0)
        {
            double const g = VelDesired > s ? (VelDesired - s) / (5.0 * vmax / (s + vmax)) : 0.0;
            // Spreads the notches from c to the top over the missing speed. With vmax 120, speed
            // 40 and 41.5 wanted, g is 0.4, so c = 6 of 10 notches gives 7.6, cut to 7. Larger
            // values end at the top notch.
            double const h = (engine.MCPN - c) * g + c;
            int const wanted = h <= engine.MCPN ? static_cast<int>(std::max(h, static_cast<double>(c))) : engine.MCPN;
            if (!engine.WheelSlip)
            {
                if (engine.MainCtrlPos > wanted)
                {
                    main_controller_down_to(engine, wanted);
                }
                else
                {
                    // Notching up needs a speed above minVelfullengage, whereas notching down
                    // above has no such condition.
                    while (engine.MainCtrlPos < wanted && s > engine.minVelfullengage &&
                           engine.MainControllerIncrease(1))
                    {
                    }
                }
            }
        }
    }
    else if (engine.EngineType == enginekind_diesel_electric && engine.EIMCtrlType == 3 && AccDesired >= 0.0)
    {
        int n = 0;
        int c = 0;
        // Going down from the top, c ends as the lowest zero-force position met before the first
        // one that allows force, which becomes n. Either stays 0 if nothing matches.
        for (int position = last; position >= 0; --position)
        {
            auto const& row = engine.UCList[position];
            if (row.MinValue <= 0.0 && row.MaxValue > 0.01)
            {
                n = position;
                break;
            }
            if (row.MinValue <= 0.0 && row.MaxValue == 0.0)
            {
                c = position;
            }
        }
        // A band of 0.05 on both sides of the reference selects c, so small deviations do not
        // swing the controller between its top position and n.
        int const wanted = AccDesired > AccelerationReference + 0.05   ? engine.MCPN
                           : AccDesired < AccelerationReference - 0.05 ? n
                                                                       : c;
        main_to(engine, wanted);
    }

    // the brake lamps while the pipe fills
    if (std::abs(BrakeLevel + 1.0) < 0.5)
    {
        BrakeLampBits |= 0x4 | 0x8;
    }
    else
    {
        BrakeLampBits &= ~(0x4 | 0x8);
    }
}

// Sets the speed control to the given velocity. Diesels just have their secondary controller moved
// to or from zero and return before the command is sent.
void TAIDriver::SpeedControlStep(double Velocity)
{
    if (ControlledPhysics == nullptr || !ControlledPhysics->SpeedCtrl)
    {
        return;
    }
    auto& engine = *ControlledPhysics;
    if (engine.EngineType == enginekind_diesel)
    {
        if (Velocity < 0.1)
        {
            engine.SecondaryControllerDecrease(2);
        }
        else if (engine.ScndCtrlPos == 0)
        {
            engine.SecondaryControllerIncrease(1);
        }
        return;
    }
    if (engine.SCPN > 1)
    {
        double const vmax = engine.Vmax > 0.0 ? engine.Vmax : 1.0;
        // With vmax 120 and four positions, a velocity of 61 gives 3, 120 gives 4 and 0 is
        // truncated to 0. The fallback vmax of 1.0 prevents a division by zero.
        int const target =
            std::clamp(static_cast<int>((Velocity - 1.0) / vmax * engine.SCPN + 1.0), 0, engine.SCPN);
        // Both loops also stop when the controller refuses a step, so an unreachable target cannot
        // hang them.
        while (engine.ScndCtrlPos > target && engine.SecondaryControllerDecrease(1))
        {
        }
        while (engine.ScndCtrlPos < target && engine.SecondaryControllerIncrease(1))
        {
        }
    }
    else if (engine.SCPN == 1)
    {
        engine.SecondaryControllerIncrease(1);
    }
    engine.ExecuteCommand("SpeedCntrl", Velocity, engine.ActiveCab, 4);
    // The power limit rises by one step per call up to MaxPwr, so full power takes repeated calls.
    engine.SpeedCtrlPowerSet = std::min(engine.SpeedCtrlPowerSet + engine.PwrStep, engine.MaxPwr);
}
