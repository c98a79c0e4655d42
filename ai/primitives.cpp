// The control primitives: the driver moves one control by one step, the way a driver moves a handle, and says
// whether something changed, so that a caller can repeat a step until nothing changes.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ai/controller_steps.h"
#include "ai/driver.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

using ai_controls::main_controller_down_to;
using ai_controls::main_controller_up_to;

// The RList row of the main controller's position.
ResistorStep const& engine_row(TVehicleParameters const& Vehicle, int Offset = 0)
{
    // Clamping makes an offset of 1 on the last position return the last row itself. The table
    // must have at least one row, or the upper bound would be -1.
    int const last = static_cast<int>(Vehicle.RList.size()) - 1;
    return Vehicle.RList[std::clamp(Vehicle.MainCtrlPos + Offset, 0, last)];
}

} // namespace

// Moves the wanted brake level within -2 to 6. The result says whether there is still room in that
// direction, not whether the level moved: 5.5 plus 1 ends at 6 and gives false. DecreaseBrake and
// IncreaseBrake therefore compare the level before and after.
bool TAIDriver::BrakeLevelAdd(double Step)
{
    BrakeLevel = std::clamp(BrakeLevel + Step, -2.0, 6.0);
    return Step > 0.0 ? BrakeLevel < 6.0 : BrakeLevel > -1.0;
}

// Returns the level in force after clamping, so asking for 8 gives 6.
double TAIDriver::BrakeLevelSet(double Level)
{
    double const level = std::clamp(Level, -2.0, 6.0);
    if (BrakeLevel != level)
    {
        BrakeLevel = level;
    }
    return BrakeLevel;
}

// A factor by which both brake methods multiply the wanted deceleration. It stays 1.0 without a
// braking wish, and the check for a zero BrakeDeceleration protects the division below.
double TAIDriver::AccelerationCorrection() const
{
    if (BrakeDeceleration == 0.0 || AccDesired >= 0.0 || OccupiedPhysics == nullptr)
    {
        return 1.0;
    }
    double const speed = OccupiedPhysics->Speed;
    if (ActualProximityDist > MinProximityDist || speed > VelDesired + VelPlus)
    {
        // The correction grows with speed and shrinks with distance: 50 km/h at 99 m gives 50 /
        // 100 before the other factors. The added 1.0 keeps the divisor above zero at or past the
        // target. A level below 0.5 strengthens the correction by half.
        return (BrakeLevel < 0.5 ? 1.5 : 1.0) * BrakePlanGain * speed / (std::max(ActualProximityDist, 0.0) + 1.0) *
                   ((AccDesired - AccelerationReference) / BrakeDeceleration) +
               1.0;
    }
    return 1.0;
}

// Moves the controller up in the way its EIMCtrlType needs. Other types give false, which lets the
// common step in IncreaseForce go on to the ordinary controllers.
bool TAIDriver::ControllerUpForSpeedControl()
{
    if (ControlledPhysics == nullptr)
    {
        return false;
    }
    auto& engine = *ControlledPhysics;
    switch (engine.EIMCtrlType)
    {
    case 0:
        return engine.MainControllerIncrease(1);
    case 1:
        return main_controller_up_to(engine, 6);
    case 2:
        return main_controller_up_to(engine, 4);
    default:
        return false;
    }
}

// Takes one step back in power. The kind of engine is read from the occupied vehicle, but the
// controllers moved are those of the controlled one, which may be another vehicle.
bool TAIDriver::DecreaseForce(bool AlsoSecondary)
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return false;
    }
    auto& engine = *ControlledPhysics;
    int const power = engine.MainControllerPowerPosition();
    switch (OccupiedPhysics->EngineType)
    {
    case enginekind_none:
        DriveFlags &= ~drive_flag::line_contactor;
        return AlsoSecondary && engine.MCPN > 0 && engine.MainControllerDecrease(std::min(power, 2));
    case enginekind_dumb:
    case enginekind_diesel_electric:
        // The secondary controller goes first, and the main one moves only when that reports no
        // change. The main step shrinks with the position: from 10 it is 7, from 3 it is 3, from 1
        // it is 1.
        return engine.SecondaryControllerDecrease(2) || engine.MainControllerDecrease(std::min(power / 2 + 2, power));
    case enginekind_series_motor:
        return engine.SecondaryControllerDecrease(2) || engine.MainControllerDecrease(std::min(power, 2));
    case enginekind_wheels_driven:
        return PedalStep(AccDesired, 1.0);
    case enginekind_diesel:
        return DecreaseDieselForce(AlsoSecondary);
    case enginekind_induction_motor:
        switch (engine.EIMCtrlType)
        {
        case 0:
            return engine.MainControllerDecrease(1);
        case 1:
            // Stops at 4, still above the middle position 3, so this takes power off without
            // asking for braking. SetLocalBrakeForWish uses the positions below.
            return main_controller_down_to(engine, 4);
        case 2:
            return main_controller_down_to(engine, 2);
        default:
            return false;
        }
    default:
        return false;
    }
}

// Takes one step up in power, the counterpart of DecreaseForce. Except for the kinds that go by
// pedal or have no engine, it holds back while the brakes are not released; bit 0x8 of DriveFlags
// lifts this for some kinds.
bool TAIDriver::IncreaseForce()
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return false;
    }
    auto& engine = *ControlledPhysics;
    bool const overload = ConsistFeatures[feature_motor_overload];
    auto const common_step = [&]
    {
        if (!BrakesReleased && (DriveFlags & 0x8) == 0)
        {
            return false;
        }
        // The calls are tried in turn and stop at the first that reports a change, so one call
        // moves one control.
        return ControllerUpForSpeedControl() || engine.MainControllerIncrease(1) || engine.SecondaryControllerIncrease(1);
    };
    switch (OccupiedPhysics->EngineType)
    {
    case enginekind_none:
        if (engine.MCPN > 0)
        {
            DriveFlags |= drive_flag::line_contactor;
        }
        return false;
    case enginekind_dumb:
        return !overload && common_step();
    case enginekind_wheels_driven:
        return PedalStep(AccDesired, -1.0);
    case enginekind_series_motor:
        return IncreaseSeriesMotorForce();
    case enginekind_induction_motor:
    {
        if (overload || (!BrakesReleased && (DriveFlags & 0x8) == 0))
        {
            return false;
        }
        bool const changed = ControllerUpForSpeedControl();
        FollowSpeedControl();
        return changed;
    }
    case enginekind_diesel:
    {
        // This runs before the demand is chosen, because the choice reads whether the speed
        // control is active.
        FollowSpeedControl();
        bool changed = false;
        if (engine.EIMCtrlType > 0)
        {
            if (BrakesReleased)
            {
                int const demand =
                    engine.Speed > engine.minVelfullengage || (engine.SpeedCtrlUnit.IsActive && engine.ScndCtrlPos > 0)
                        ? 100
                        : 1;
                // The demand is 1 until the clutch may engage fully and 100 from then on, or at
                // once with the speed control active and the secondary controller off zero. Only a
                // change of the demand counts as a step.
                changed = ControllerDemand != demand;
                ControllerDemand = demand;
            }
            return changed;
        }
        if (BrakesReleased)
        {
            // a notch with a drive mode only once the clutch may engage fully; a notch without one at any speed
            bool const driving = engine_row(engine).MotorsInSeries > 0;
            if (!driving || engine.Speed > engine.minVelfullengage)
            {
                changed = engine.MainControllerIncrease(1);
            }
        }
        if (!engine.Mains)
        {
            engine.SpeedCtrlUnit.IsActive = false;
            engine.SecondaryControllerDecrease(2);
            RequestHint(24);
            RequestHint(19);
            RequestHint(26);
        }
        return changed;
    }
    case enginekind_diesel_electric:
        // With the controller off neutral and Mains off, a step up is refused; at neutral it is
        // allowed.
        if (overload || (!engine.MainControllerAtNeutral() && !engine.Mains))
        {
            return false;
        }
        return common_step();
    default:
        return false;
    }
}

namespace
{

// Without a handle there is no lap position, so code behind this check may use the handle's slots.
bool has_lap(TVehicleParameters const& Vehicle)
{
    return Vehicle.Handle != nullptr && Vehicle.Handle->ContinuousControl;
}

// Gives 0.0 without a handle, so differences between slots are then 0 as well.
double slot(TVehicleParameters const& Vehicle, int Index)
{
    return Vehicle.Handle != nullptr ? Vehicle.Handle->PositionOf(Index) : 0.0;
}

// Moves the train brake handle; whether it moved.
bool handle_to(TVehicleParameters& Vehicle, double Position)
{
    double const before = Vehicle.BrakeCtrlPosR;
    Vehicle.SetTrainBrakePosition(Position);
    return Vehicle.BrakeCtrlPosR != before;
}

} // namespace

// The share of the graded handle's range that a braking wish takes; without a divisor (no brake tables yet, no
// maximum deceleration) the whole range for a braking wish and none otherwise.
double TAIDriver::HandleShare() const
{
    auto const& vehicle = *OccupiedPhysics;
    // The smaller of the two decelerations sets the scale. The test below is written as a negation
    // so that it also catches a value that is not a number.
    double const divisor = std::min(vehicle.MED_amax, 12.0 * CurrentBrakeGain + CurrentBrakeBase);
    if (!(divisor > 0.0) || !std::isfinite(divisor))
    {
        return AccDesired < 0.0 ? 1.0 : 0.0;
    }
    // With a wish of -0.5, a divisor of 2 and a factor of 1 the share is 0.25. A wish to
    // accelerate gives a negative share, which is clamped to 0.
    double const share = -AccDesired / divisor * vehicle.LocalBrakeAccFactor;
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : (AccDesired < 0.0 ? 1.0 : 0.0);
}

bool TAIDriver::PlaceGradedHandle()
{
    auto& vehicle = *OccupiedPhysics;
    double const d = HandleShare();
    // Blends linearly between slot 8 for no braking and slot 10 for full braking. With these at 1
    // and 5, a share of 0.25 gives position 2.
    return handle_to(vehicle, slot(vehicle, 8) * (1.0 - d) + d * slot(vehicle, 10));
}

// Sets the local brake for the wanted deceleration, either by the controller, by steps of 0.1 or
// by a computed position, depending on EIMCtrlType and MED_amax. OccupiedPhysics must be set;
// DecreaseBrake and IncreaseBrake check it.
bool TAIDriver::SetLocalBrakeForWish(bool Releasing)
{
    auto& vehicle = *OccupiedPhysics;
    double const before = vehicle.LocalBrakePosA;
    double const limit = vehicle.MED_amax;
    if (Releasing)
    {
        switch (vehicle.EIMCtrlType)
        {
        case 1:
            // The releasing targets 2 and 3 lie above the braking targets 0 and 1 used further
            // down, so the two directions undo each other on the same controller.
            return main_controller_up_to(vehicle, 2);
        case 2:
            return main_controller_up_to(vehicle, 3);
        case 3:
            return main_controller_up_to(vehicle, vehicle.MCPN);
        default:
            break;
        }
        // Exactly 9.81 selects stepwise movement here and in the braking part; other limits get a
        // computed position.
        if (limit == 9.81)
        {
            return vehicle.IndependentBrakeDecrease(0.1f);
        }
        // At a standstill a braking wish counts as 0, so the brake goes fully off. While moving, a
        // wish of -0.6 with a limit of 3 and a factor of 1 leaves it at 0.2.
        double const wish = (vehicle.Speed > 0.05 || AccDesired > 0.0) ? AccDesired : 0.0;
        double const position = limit > 0.0 ? vehicle.LocalBrakeAccFactor * -wish / limit : (wish < 0.0 ? 1.0 : 0.0);
        vehicle.LocalBrakePosA = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
        return vehicle.LocalBrakePosA != before;
    }
    switch (vehicle.EIMCtrlType)
    {
    case 1:
        return main_controller_down_to(vehicle, 0);
    case 2:
        return main_controller_down_to(vehicle, 1);
    case 3:
        return vehicle.IndependentBrakeIncrease(0.1f);
    default:
        break;
    }
    if (limit == 9.81)
    {
        return vehicle.IndependentBrakeIncrease(0.1f);
    }
    double const c = IndependentBrakeDivisor;
    // The larger of two lines is taken, the second being steeper but starting later. With a factor
    // of 1, a wish of half the divisor gives 0.5 from the first line, and 0.9 of it gives 0.98
    // from the second.
    double const position =
        std::clamp(std::max(vehicle.LocalBrakeAccFactor * -AccDesired / c, -2.2 * AccDesired / c - 1.0), 0.0, 1.0);
    // A zero wish over a zero divisor is not a number and sets the brake to 0.
    vehicle.LocalBrakePosA = std::isfinite(position) ? position : 0.0;
    return vehicle.LocalBrakePosA != before;
}

// Takes one step off the brakes, by the local brake alone, the electro-pneumatic brake or the
// BrakeLevel of the train brake, as BrakeSystemKind and DirectBrakeHandle select.
bool TAIDriver::DecreaseBrake()
{
    if (OccupiedPhysics == nullptr)
    {
        return false;
    }
    auto& vehicle = *OccupiedPhysics;
    // A wish of -1.6 gives 3 notches, or 0.3 on the independent brake; even a zero wish gives one.
    double const notches = std::round(std::abs(AccDesired)) + 1.0;
    if (BrakeSystemKind == 0)
    {
        return vehicle.LocalBrake == 1 ? vehicle.ManualBrakeDecrease(static_cast<int>(notches))
                                       : vehicle.IndependentBrakeDecrease(static_cast<float>(notches * 0.1));
    }
    if (BrakeSystemKind == 2 && !DirectBrakeHandle)
    {
        bool changed = false;
        if (vehicle.EngineType == enginekind_induction_motor)
        {
            // Where this handle is still above slot 3 it goes down first, one position per call,
            // and only then is the local brake released.
            changed = vehicle.BrakeHandle == 15 && vehicle.BrakeCtrlPosR > slot(vehicle, 3)
                          ? vehicle.MoveTrainBrake(-1.0)
                          : SetLocalBrakeForWish(true);
        }
        else if (has_lap(vehicle))
        {
            changed = handle_to(vehicle, slot(vehicle, 8));
            // When slots 8 and 9 practically coincide, the handle position cannot tell release
            // from lap. The brake level of the EP system then makes the difference: 1.0 here, 0.0
            // in LapTrainBrake.
            if (std::abs(slot(vehicle, 8) - slot(vehicle, 9)) < 0.1)
            {
                vehicle.SetEpBrakeLevel(1.0);
                changed = true;
            }
        }
        else
        {
            changed = PlaceGradedHandle();
        }
        return changed || vehicle.IndependentBrakeDecrease(0.2f);
    }
    double const level_offset = ControlledPhysics != nullptr && ControlledPhysics->TrainType == trainkind_dmu ? 0.25 : 1.0;
    // Releases when the present level brakes harder than wanted, or when both brake figures are
    // still zero. With gain 0.1, base 0.2, offset 1 and level 3 the estimate is 2 * 0.4 + 0.2 =
    // 1.0, so a wish of -0.6 with a correction of 1 releases.
    if (BrakeLevel > 0.0 &&
        ((CurrentBrakeBase == 0.0 && CurrentBrakeGain == 0.0) ||
         AccelerationCorrection() * -AccDesired -
                 ((BrakeLevel - level_offset) * 4.0 * CurrentBrakeGain + CurrentBrakeBase) <
             0.0))
    {
        double const before = BrakeLevel;
        BrakeLevelAdd(-0.25);
        // Levels between 0 and 0.74 are not kept: from 1.0 the steps lead to 0.75 and then
        // straight to 0.
        if (BrakeLevel < 0.74 && BrakeLevel != 0.0)
        {
            BrakeLevel = 0.0;
        }
        if (BrakeLevel != before)
        {
            return true;
        }
    }
    // Reached when the train brake needs no release; what is left on the local brake comes off
    // instead.
    return vehicle.IndependentBrakeDecrease(0.2f) || SetLocalBrakeForWish(true);
}

// Adds one step of braking, choosing the brake system as DecreaseBrake does. For a train brake it
// first decides whether the independent brake of the locomotive is enough.
bool TAIDriver::IncreaseBrake()
{
    if (OccupiedPhysics == nullptr)
    {
        return false;
    }
    auto& vehicle = *OccupiedPhysics;
    double const wish = std::abs(AccDesired);
    bool changed = false;
    if (BrakeSystemKind == 0)
    {
        // Rounds and adds one, so a wish of -0.6 gives 0.2.
        changed = vehicle.LocalBrake == 1
                      ? vehicle.ManualBrakeIncrease(static_cast<int>(std::round(wish) + 1.0))
                      : vehicle.IndependentBrakeIncrease(static_cast<float>(std::floor(wish + 1.5) * 0.1));
    }
    else if (BrakeSystemKind == 2 && !DirectBrakeHandle)
    {
        // Moves to the highest mode that can be reached through neighbouring bits. With modes 7
        // the flag goes from 1 to 2 to 4 and stops there, as 8 is not among them.
        while (vehicle.BrakeOpModeFlag > 0 && ((vehicle.BrakeOpModeFlag * 2) & vehicle.BrakeOpModes) != 0)
        {
            vehicle.BrakeOpModeFlag *= 2;
        }
        if (vehicle.EngineType == enginekind_induction_motor)
        {
            changed = vehicle.BrakeHandle == 15 && vehicle.BrakeCtrlPosR < slot(vehicle, 6)
                          ? vehicle.MoveTrainBrake(1.0)
                          : SetLocalBrakeForWish(false);
        }
        else if (has_lap(vehicle))
        {
            changed = handle_to(vehicle, slot(vehicle, 10));
            if (std::abs(slot(vehicle, 8) - slot(vehicle, 9)) < 0.1)
            {
                vehicle.SetEpBrakeLevel(1.0);
                changed = true;
            }
        }
        else
        {
            changed = PlaceGradedHandle();
        }
    }
    else
    {
        if (vehicle.BrakeSystem != 1)
        {
            // Goes back down by halves, so a flag of 8 becomes 4 and then 2.
            while (vehicle.BrakeOpModeFlag > 2)
            {
                vehicle.BrakeOpModeFlag /= 2;
            }
        }
        int const train_type = ControlledPhysics != nullptr ? ControlledPhysics->TrainType : 0;
        auto const consist = ConsistVehicles(Vehicle, 0);
        bool independent = false;
        if (!DirectBrakeHandle)
        {
            if (train_type == trainkind_et41 || train_type == trainkind_et42)
            {
                independent = RunsAsTwoPartLocomotive();
            }
            else if (train_type != trainkind_dmu)
            {
                double const speed = vehicle.Speed;
                bool const all_powered_units =
                    std::all_of(consist.begin(), consist.end(),
                                [](TDynamicObject const* V) { return V->Physics != nullptr && V->Physics->PWR > 0.1; });
                // The independent brake is enough for loose shunting close to the wanted speed,
                // for a single vehicle, and for a consist of powered vehicles that are
                // control-coupled throughout.
                independent = (CurrentOrder() == Loose_shunt && VelPlus + VelMinus > speed - VelDesired) ||
                              consist.size() <= 1 || (all_powered_units && ControlCoupledThroughout(consist));
            }
        }
        if (independent)
        {
            changed = vehicle.EIMCtrlType == 0
                          ? vehicle.IndependentBrakeIncrease(static_cast<float>((std::floor(wish + 0.5) + 1.0) * 0.1))
                          : SetLocalBrakeForWish(false);
            // The train brake level stays untouched on this path, and so does the releaser handled
            // at the end.
            return changed;
        }
        // Level 5 is where ordinary braking stops. From there only a wish below -1.5 goes on to 6.
        if (BrakeLevel + 1.0 != 6.0)
        {
            double pressure = 0.0;
            // The mass is a divisor below; without it the pressure correction stays 0.
            if (ConsistMass > 0.0)
            {
                double sum = 0.0;
                for (auto const* member : consist)
                {
                    if (member->Physics != nullptr)
                    {
                        sum += (5.0 - std::min(5.0, member->Physics->BrakePress)) * member->Physics->TotalMass;
                    }
                }
                pressure = 2.5 * sum / ConsistMass;
            }
            if (vehicle.BrakeHandle == 2 && vehicle.Handle != nullptr)
            {
                pressure += 0.2 * vehicle.Handle->ControlPressure();
            }
            // This is the deceleration still missing at the present level. With gain 0.1, base
            // 0.2, level 2, no pressure correction and a wish of -1 it is 1 - (0.4 + 0.2) = 0.4.
            // That is over one gain, so a step is made, and over two gains, so a second follows.
            // Smaller gaps leave the handle alone.
            double const f = AccelerationCorrection() * -AccDesired -
                             ((BrakeLevel - 1.0 - pressure) * 4.0 * CurrentBrakeGain + CurrentBrakeBase);
            if (std::isfinite(f) && f > CurrentBrakeGain)
            {
                double const before = BrakeLevel;
                if (BrakeLevel < 0.1)
                {
                    BrakeLevelAdd(BrakeStepFirst);
                    if (train_type == trainkind_dmu && VelocityNext == 0.0 && BrakingDistance < 200.0)
                    {
                        // Stopping from a short braking distance gets an extra step on top of the
                        // first. With 150 m needed and 200 m left the ratio is 0.75 and the extra
                        // is 0.5; with 160 m left it is 1.0.
                        BrakeLevelAdd(ActualProximityDist > 0.0 && BrakingDistance / ActualProximityDist < 0.8 ? 0.5
                                                                                                               : 1.0);
                    }
                }
                else
                {
                    BrakeLevelAdd(BrakeStepNext);
                    if (f > 2.0 * CurrentBrakeGain && BrakeLevel <= 5.0)
                    {
                        BrakeLevelAdd(BrakeStepNext);
                    }
                }
                changed = BrakeLevel != before;
            }
        }
        else if (AccDesired < -1.5)
        {
            double const before = BrakeLevel;
            BrakeLevelAdd(1.0);
            changed = BrakeLevel != before;
        }
    }
    // A releaser that is still on would let out the braking just asked for, so it is switched off.
    if (BrakeLevel > 0.0 && vehicle.Brake != nullptr && vehicle.Brake->ReleaserFlag())
    {
        vehicle.SetBrakeReleaser(0);
    }
    return changed;
}

// Tells whether IncreaseBrake may use the independent brake alone for these two train types. A
// vehicle coupled at neither end passes too.
bool TAIDriver::RunsAsTwoPartLocomotive() const
{
    // each coupled end of the occupied vehicle is permanently coupled, and the vehicle reached there is coupled
    // to nothing beyond it
    auto const& vehicle = *OccupiedPhysics;
    for (int end = 0; end < 2; ++end)
    {
        auto const& coupler = vehicle.Couplers[end];
        if (coupler.CouplingFlags == 0)
        {
            continue;
        }
        if ((coupler.CouplingFlags & 128) == 0 || coupler.Connected == nullptr)
        {
            return false;
        }
        auto const& other = *coupler.Connected;
        // ConnectedEnd is the end by which the other vehicle hangs on this one, so 1 minus it is
        // the far end: coupled by end 0, end 1 is checked.
        if (other.Couplers[1 - coupler.ConnectedEnd].CouplingFlags != 0)
        {
            return false;
        }
    }
    return true;
}

// True only if no coupled end in the list lacks bit 4. Ends with nothing connected are skipped,
// but a member without physics makes the answer false.
bool TAIDriver::ControlCoupledThroughout(std::vector<TDynamicObject*> const& Consist)
{
    for (auto const* member : Consist)
    {
        if (member->Physics == nullptr)
        {
            return false;
        }
        for (auto const& coupler : member->Physics->Couplers)
        {
            if (coupler.Connected != nullptr && coupler.CouplingFlags != 0 && (coupler.CouplingFlags & 4) == 0)
            {
                return false;
            }
        }
    }
    return true;
}

// Decides between shunting the field and moving the main controller, and then makes at most one
// step up. It returns true once a step is due, even if the voltage reserve then holds the
// controller back. IncreaseForce has checked ControlledPhysics before calling.
bool TAIDriver::IncreaseSeriesMotorForce()
{
    auto& engine = *ControlledPhysics;
    bool const collector_partner = PartnerPhysics != nullptr && PartnerPhysics->HasCurrentCollectors();
    if ((collector_partner && (OverheadParam2 >= 0.0 || PantographLowerRequest != 0)) ||
        ConsistFeatures[feature_motor_overload] || (!engine.MainControllerAtNeutral() && !engine.LineContactors) ||
        (!BrakesReleased && (DriveFlags & 0x8) == 0))
    {
        return false;
    }
    if (engine.EnginePowerSource.SourceType == powersupply_accumulator)
    {
        // On accumulators the mean voltage is replaced by the present supply voltage. The reserve
        // checks below and MaxSpeedForControllerStep both read it.
        VoltageMean = engine.TractionSupplyVoltage();
    }
    double const speed = engine.Speed;
    double const powered = ConsistPoweredCount;
    bool const applies = HeavyBraking[0];
    bool const in_force = HeavyBraking[1];
    double const current = std::abs(engine.MotorCurrent);
    bool const high_threshold = engine.ImaxActive == engine.ImaxHi;
    bool const two_part = engine.TrainType == trainkind_et42;

    // a steep start: the motors' power is small beside what the unpowered vehicles' brakes hold back
    bool steep = false;
    if (!two_part && engine.ImaxLo < engine.ImaxHi && speed < (high_threshold ? 30.0 : 20.0) &&
        ConsistVehicleCount > ConsistPoweredCount)
    {
        // At exactly 0.025 the difference would be 0 and could not serve as a divisor, so -0.01 is
        // used.
        double const g = ConsistBrakeDeceleration == 0.025 ? -0.01 : ConsistBrakeDeceleration - 0.025;
        double const held = g * ConsistMass;
        steep = held != 0.0 && engine.ImaxActive * engine.Volt * powered / held < -2.8;
    }

    double const margin = in_force ? 0.03 : (applies ? 0.06 : 0.09);
    double const share = in_force ? 0.35 : 0.4;
    double const partner_minimum =
        collector_partner ? PartnerPhysics->EnginePowerSource.CollectorParameters.MinV : 0.0;
    // The partner's voltage is weighted with its minimum: with a minimum of 2000, a voltage of
    // 3000 and a share of 0.4 this gives 1200 + 1200 = 2400. Without a collector partner it is 0
    // and sets no bound.
    double const partner_voltage =
        collector_partner ? (1.0 - share) * partner_minimum + share * PartnerPhysics->Volt : 0.0;
    bool const accelerating = margin <= AccelerationReference;
    bool const pulling = std::abs(engine.TractionForce) * powered > (in_force ? 75000.0 : 50000.0);
    // True when only one of the two holds. The later test for accelerating and not t therefore
    // means that the train both accelerates and pulls hard.
    bool const t = pulling != accelerating;
    auto const series = [](ResistorStep const& Row) { return Row.ParallelBranches == 1; };
    auto const parallel = [](ResistorStep const& Row) { return Row.ParallelBranches > 1; };
    bool const secondary_in_use = engine.ScndCtrlPos > 0;
    bool const last_main = engine.MainCtrlPos >= engine.MCPN;
    // Keeps the motors in series with the high current threshold, on a steep start, at low mean
    // voltage, or at low speed while accelerating and pulling. That speed limit is 40, less 10
    // without heavy braking in HeavyBraking[0] and less 10 for a strong ConsistBrakeDeceleration.
    // The 5 added once the field is shunted keeps the choice from flipping at the limit.
    bool const keep_series =
        engine.ImaxLo < engine.ImaxActive || steep || partner_voltage > VoltageMean ||
        (accelerating && !t &&
         speed <= 40.0 + (secondary_in_use && series(engine_row(engine)) ? 5.0 : 0.0) - (applies ? 0.0 : 10.0) -
                      (ConsistBrakeDeceleration < -0.025 ? 10.0 : 0.0));

    // the field is shunted only on a running row with the line contactor on
    bool shunt = false;
    if (engine.LineContactors && engine_row(engine).Resistance < 0.01)
    {
        if (keep_series)
        {
            shunt = series(engine_row(engine));
        }
        else if (accelerating && !t)
        {
            // Up to 60 km/h, with the same kind of adjustments, a parallel row is enough for
            // shunting the field; above that only the last position counts.
            shunt = speed <= 60.0 + (secondary_in_use && parallel(engine_row(engine)) ? 5.0 : 0.0) -
                                 (applies ? 0.0 : 10.0)
                        ? parallel(engine_row(engine))
                        : last_main;
        }
        else
        {
            shunt = last_main;
        }
    }

    if (!two_part)
    {
        if (steep && engine.ImaxActive < engine.ImaxHi)
        {
            if (parallel(engine_row(engine)))
            {
                // The field steps come off before the main controller is moved back. The loop then
                // ends at a series row, at neutral or when the controller no longer moves, and
                // only after that is the higher current threshold set.
                engine.SecondaryControllerDecrease(engine.ScndCtrlPos);
                while (!series(engine_row(engine)) && !engine.MainControllerAtNeutral() &&
                       engine.MainControllerDecrease(1))
                {
                }
            }
            engine.SetMaxCurrentSwitch(true);
        }
        else if (!steep && high_threshold && engine.ImaxLo > current)
        {
            // The lower threshold returns only when the present current already lies beneath it.
            engine.SetMaxCurrentSwitch(false);
        }
    }

    bool const below_last = shunt ? engine.ScndCtrlPos < engine.SCPN : engine.MainCtrlPos < engine.MCPN;
    // On the last position there is no next step to compute for, and 99999 keeps the speed test
    // from ever asking for one.
    double const limit = below_last ? MaxSpeedForControllerStep(!shunt) : 99999.0;
    double const minimum = MaxBrakePressure < 0.4 ? engine.IminActive : engine.IminLo;
    // A step is due when the current has fallen below the minimum or the speed has passed the
    // limit of the step. With a minimum of 200, a current of 250, a limit of 35 and a speed of 38,
    // the speed makes it due.
    if (!(minimum > current) && !(limit < speed))
    {
        return false;
    }
    // The voltage must exceed the partner's by this much, growing with the number of powered
    // vehicles: for two it is 150, or 200 with HeavyBraking[1].
    double const reserve = powered * (in_force ? 100.0 : 75.0);
    if (shunt)
    {
        if (VoltageMean - partner_voltage > reserve)
        {
            engine.SecondaryControllerIncrease(1);
        }
    }
    else
    {
        // The main controller moves on only from full field, so all field steps are taken back
        // first.
        if (engine.ScndCtrlPos != 0)
        {
            engine.SecondaryControllerDecrease(engine.ScndCtrlPos);
        }
        // A next row in series needs only the partner's minimum voltage, a row beyond that the
        // weighted one.
        double const wanted = series(engine_row(engine, 1)) ? partner_minimum : partner_voltage;
        if (VoltageMean - wanted > reserve && !engine.BranchChangePending)
        {
            engine.MainControllerIncrease(1);
        }
    }
    if (engine.LineContactors)
    {
        DriveFlags |= drive_flag::line_contactor;
    }
    else
    {
        DriveFlags &= ~drive_flag::line_contactor;
    }
    // Position beyond 1 with no motor current means the controller is up but nothing pulls. The
    // mark is only set here, not cleared.
    if (engine.MotorCurrent == 0.0 && engine.MainControllerPowerPosition() > 1)
    {
        Stalled = true;
    }
    return true;
}

// Computes the speed in km/h at which the next step gives the current that adhesion allows. Where
// nothing can be computed it returns the largest double, so the caller's comparison with the speed
// never asks for a step.
double TAIDriver::MaxSpeedForControllerStep(bool Next) const
{
    if (ControlledPhysics == nullptr)
    {
        return std::numeric_limits<double>::max();
    }
    auto const& engine = *ControlledPhysics;
    auto const& row = engine_row(engine, Next ? 1 : 0);
    // the next step of the field, unless the next one of the main controller
    int const field_last = static_cast<int>(engine.MotorParamTable.size()) - 1;
    // Just one of the two controls is looked at a step ahead: the main row when Next is set,
    // otherwise the field. The clamp also covers a field index of -1.
    int const field = std::clamp(engine.FieldStepIndex + (Next ? 0 : 1), 0, field_last);
    auto const& motor = engine.MotorParamTable[field];
    // A saturation curve: with S at 100, a current of 400 gives 0.8, and the value nears 1 as the
    // current grows.
    auto const saturated = [](double X, double S) { return X + S != 0.0 ? X / (X + S) : 0.0; };
    // the force of the vehicle at the current of one motor branch
    double const gearing = 2.0 * engine.NPoweredAxles * engine.TransRatio * engine.TransEff;
    auto const force = [&](double I)
    {
        double const flux = std::max(saturated(I, motor.TorqueSaturation) - motor.TorqueOffset, 0.0);
        return engine.D > 0.0 ? flux * I * motor.TorqueGain * gearing / engine.D : 0.0;
    };
    // the current at which the force is what the wheels can put on the rails
    double const adhesion_force = engine.TotalMass * 9.81 * engine.AdhesionCoefficient(1.0) * 0.85;
    double I = engine.ImaxActive;
    for (int i = 0; i < 5; ++i)
    {
        double const F = force(I);
        if (!(F > 0.0))
        {
            return std::numeric_limits<double>::max();
        }
        // Moves halfway towards the current that would give the adhesion force if force were
        // proportional to current. At 400 with a force twice too large the next value is 300, and
        // five rounds bring it close.
        I = I * 0.5 * (adhesion_force / F + 1.0);
    }
    // Leaves a tenth of the current threshold as a margin, so with 400 the current is at most 360.
    I = std::min(I, 0.9 * engine.ImaxActive);
    // the shaft speed at which the back-EMF leaves just that current flowing
    double const m = row.MotorsInSeries;
    double const resistance = engine.WindingRes * m + engine.CircuitRes + row.Resistance;
    double const U = VoltageMean > 0.0 ? VoltageMean : engine.Volt;
    // The back-EMF for one unit of shaft speed. If it is zero or less, the speed below becomes 0.
    double const emf = m * motor.EmfGain * (saturated(I, motor.EmfSaturation) - motor.EmfOffset);
    double const n = emf > 0.0 ? (U - resistance * I) / emf : 0.0;
    // Turns shaft revolutions per second into km/h: 10 with a ratio of 2.5 and a wheel of 1.25 m
    // gives 4 * 1.25 * pi * 3.6, about 56.5.
    double const speed = engine.TransRatio > 0.0 ? n / engine.TransRatio * engine.D * std::numbers::pi * 3.6 : 0.0;
    return std::isfinite(speed) ? std::max(speed, 0.0) : std::numeric_limits<double>::max();
}

// Moves the controller by pedal strokes. Sense is 1 from DecreaseForce and -1 from IncreaseForce,
// so while the vehicle is tilted the two move it in opposite ways.
bool TAIDriver::PedalStep(double Wish, double Sense)
{
    auto& engine = *ControlledPhysics;
    if (engine.ActiveCab == 0)
    {
        engine.ActivateCab(false);
    }
    // A wish of 0.4 gives 3 notches and one of 1.6 gives 9.
    int const notches = 3 * static_cast<int>(std::round(std::abs(Wish))) + 3;
    bool const down = Vehicle->VectorFront.y * Sense < 0.0;
    return down ? engine.MainControllerDecrease(notches) : engine.MainControllerIncrease(notches);
}

// With EIMCtrlType 0 this steps the main controller back; otherwise it drops the demand and, where
// needed, the speed control.
bool TAIDriver::DecreaseDieselForce(bool AlsoSecondary)
{
    auto& engine = *ControlledPhysics;
    if (engine.EIMCtrlType == 0)
    {
        bool changed = false;
        if (engine.Speed > engine.minVelfullengage)
        {
            if (engine_row(engine).MotorsInSeries > 0)
            {
                changed = engine.MainControllerDecrease(1);
            }
        }
        else
        {
            // At low speed the drive notches are left in one call, whereas above the
            // full-engagement speed each call takes back one.
            while (engine.MainControllerPowerPosition() > 1 && engine_row(engine).MotorsInSeries > 0 &&
                   engine.MainControllerDecrease(1))
            {
                changed = true;
            }
        }
        if (AlsoSecondary)
        {
            // The decrease stands before the or, because the other order would skip it once
            // something had changed.
            changed = engine.MainControllerDecrease(engine.MainControllerPowerPosition() >= 3 ? 2 : 1) || changed;
        }
        return changed;
    }
    bool changed = ControllerDemand != 0;
    ControllerDemand = 0;
    // While the train rolls below its top speed the speed control stays on, unless the caller
    // wants the secondary controller back as well.
    if (!AlsoSecondary && engine.Speed > 0.1 && engine.Speed < engine.MaxVel)
    {
        return changed;
    }
    // The active flag is read before it is cleared, so switching the control off counts as a
    // change.
    changed = engine.SpeedCtrlUnit.IsActive || changed;
    engine.SpeedCtrlUnit.IsActive = false;
    return engine.SecondaryControllerDecrease(2) || changed;
}

// Keeps the speed control on only for speeds it can be set to, and otherwise switches it off. It
// needs ControlledPhysics, which IncreaseForce checks.
void TAIDriver::FollowSpeedControl()
{
    auto& engine = *ControlledPhysics;
    if (!engine.SpeedCtrl || !engine.Mains)
    {
        return;
    }
    double const target = LowerLimit(VelocityAllowed, VelocityNext);
    // With a minimum of 30 and steps of 10, a target of 60 gives 3 whole steps and is used, while
    // 65 gives 3.5 and is not. Without a step size the -1 rules out any setting.
    double const steps = engine.VelStep > 0.0 ? (target - engine.MinVel) / engine.VelStep : -1.0;
    if (target >= engine.MinVel && steps >= 0.0 && steps == std::floor(steps))
    {
        SpeedControlStep(target);
        engine.SpeedCtrlUnit.IsActive = true;
    }
    else if (target > 0.1)
    {
        engine.SpeedCtrlUnit.IsActive = false;
        engine.SecondaryControllerDecrease(2);
    }
}

// Brings handles back to a holding position after the steps made by the other methods. It acts
// only for an AI driver with an occupied cab.
void TAIDriver::SyncBrakeHandle()
{
    if (!AIControl || OccupiedPhysics == nullptr || ControlledPhysics == nullptr || ControlledPhysics->CabOccupied == 0)
    {
        return;
    }
    auto& vehicle = *OccupiedPhysics;
    if (vehicle.Handle != nullptr)
    {
        if (BrakeSystemKind == 2 && !DirectBrakeHandle)
        {
            if (vehicle.Handle->ContinuousControl)
            {
                handle_to(vehicle, slot(vehicle, 9));
            }
        }
        else if ((BrakeSystemKind == 1 || DirectBrakeHandle) && vehicle.Handle->StepwiseControl)
        {
            // Slot 5 holds a brake that is applied, slot 3 goes with a released one.
            handle_to(vehicle, slot(vehicle, BrakeLevel > 0.0 ? 5 : 3));
        }
    }
    if (vehicle.EIMCtrlType == 1)
    {
        // Positions above the middle 3 settle at 5 and those below at 1, so the 6 of a power step
        // comes back to 5 and the 0 of a braking step to 1. MCPN caps both on shorter controllers.
        if (vehicle.MainCtrlPos > 3)
        {
            vehicle.MainCtrlPos = std::min(5, vehicle.MCPN);
        }
        else if (vehicle.MainCtrlPos < 3)
        {
            vehicle.MainCtrlPos = std::min(1, vehicle.MCPN);
        }
    }
    else if (vehicle.EIMCtrlType == 2)
    {
        if (vehicle.SpeedCtrlValue > 0.0)
        {
            vehicle.MainCtrlPos = std::min(3, vehicle.MCPN);
        }
        else if (vehicle.SpeedCtrlValue < 0.0)
        {
            vehicle.MainCtrlPos = std::min(2, vehicle.MCPN);
        }
    }
    if (vehicle.EngineType == enginekind_induction_motor && vehicle.SCPN == 4 && vehicle.ScndS)
    {
        vehicle.ScndCtrlPos = 2;
    }
    auto& engine = *ControlledPhysics;
    if (engine.EngineType == enginekind_diesel && engine.EIMCtrlType == 3 && BrakeLevel < 0.1)
    {
        // the highest position that neither drives nor brakes holds the controller's target
        int const last = std::clamp(engine.MCPN, 0, static_cast<int>(engine.UCList.size()) - 1);
        // Used when no row qualifies; the max further down keeps it from going below 0.
        int hold = last - 1;
        for (int position = last; position >= 0; --position)
        {
            auto const& row = engine.UCList[position];
            if (row.TargetValue <= 0.0 && row.FallRate < 0.01)
            {
                hold = position;
                break;
            }
        }
        hold = std::max(hold, 0);
        // Reads the position when it is called, so it must follow the controller's move to set the
        // matching brake position.
        auto const brake_of_position = [&]
        {
            engine.SetTrainBrakePosition(
                engine.UCList[std::clamp(engine.MainCtrlPos, 0, last)].BrakePosition);
        };
        int const power = static_cast<int>(100.4 * engine.SpeedCtrlPowerSet);
        // With more power than the target, a controller above the hold position comes down to it,
        // and one below stays there. With less power it works the other way round, and with equal
        // power both moves run and the controller ends at hold.
        if (power >= ControllerTarget)
        {
            main_controller_down_to(engine, hold);
            if (power > ControllerTarget)
            {
                brake_of_position();
                return;
            }
        }
        main_controller_up_to(engine, hold);
        brake_of_position();
    }
}

// Stops the change of brake force begun by DecreaseBrake or IncreaseBrake. Handles without a lap
// position give false.
bool TAIDriver::LapTrainBrake()
{
    if (OccupiedPhysics == nullptr || !has_lap(*OccupiedPhysics))
    {
        return false;
    }
    auto& vehicle = *OccupiedPhysics;
    if (std::abs(slot(vehicle, 8) - slot(vehicle, 9)) < 0.1)
    {
        return vehicle.SetEpBrakeLevel(0.0);
    }
    return handle_to(vehicle, slot(vehicle, 9));
}

// Tells which brake system the whole consist can use. A kind other than 2, or a single vehicle, is
// returned as it is.
int TAIDriver::BrakeSystemKindOf() const
{
    if (OccupiedPhysics == nullptr)
    {
        return 0;
    }
    int const kind = OccupiedPhysics->BrakeSystem;
    if (kind != 2 || FirstVehicle == LastVehicle)
    {
        return kind;
    }
    for (auto const* member : ConsistVehicles(Vehicle, 0))
    {
        if (member->Physics == nullptr)
        {
            continue;
        }
        for (auto const& coupler : member->Physics->Couplers)
        {
            // One coupling without bit 4, or one neighbour with brake system 0, breaks the chain,
            // and the whole train falls back to kind 1.
            if (coupler.Connected != nullptr && coupler.CouplingFlags != 0 &&
                ((coupler.CouplingFlags & 4) == 0 || coupler.Connected->BrakeSystem == 0))
            {
                return 1;
            }
        }
    }
    return 2;
}
