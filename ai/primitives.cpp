// The control primitives: the driver moves one control by one step, the way a driver moves a handle, and says
// whether something changed, so that a caller can repeat a step until nothing changes.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Moves the main controller up to the position; whether it rose.
bool main_controller_up_to(TVehicleParameters& Vehicle, int Position)
{
    bool rose = false;
    while (Vehicle.MainCtrlPos < Position && Vehicle.MainControllerIncrease(1))
    {
        rose = true;
    }
    return rose;
}

// Moves the main controller down to the position; whether it fell.
bool main_controller_down_to(TVehicleParameters& Vehicle, int Position)
{
    bool fell = false;
    while (Vehicle.MainCtrlPos > Position && Vehicle.MainControllerDecrease(1))
    {
        fell = true;
    }
    return fell;
}

} // namespace

bool TAIDriver::BrakeLevelAdd(double Step)
{
    BrakeLevel = std::clamp(BrakeLevel + Step, -2.0, 6.0);
    return Step > 0.0 ? BrakeLevel < 6.0 : BrakeLevel > -1.0;
}

double TAIDriver::BrakeLevelSet(double Level)
{
    double const level = std::clamp(Level, -2.0, 6.0);
    if (BrakeLevel != level)
    {
        BrakeLevel = level;
    }
    return BrakeLevel;
}

double TAIDriver::AccelerationCorrection() const
{
    if (BrakeDeceleration == 0.0 || AccDesired >= 0.0 || OccupiedPhysics == nullptr)
    {
        return 1.0;
    }
    double const speed = OccupiedPhysics->Speed;
    if (ActualProximityDist > MinProximityDist || speed > VelDesired + VelPlus)
    {
        return (BrakeLevel < 0.5 ? 1.5 : 1.0) * BrakePlanGain * speed / (std::max(ActualProximityDist, 0.0) + 1.0) *
                   ((AccDesired - AccelerationReference) / BrakeDeceleration) +
               1.0;
    }
    return 1.0;
}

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
        return engine.SecondaryControllerDecrease(2) || engine.MainControllerDecrease(std::min(power / 2 + 2, power));
    case enginekind_series_motor:
        return engine.SecondaryControllerDecrease(2) || engine.MainControllerDecrease(std::min(power, 2));
    case enginekind_diesel:
    {
        bool changed = engine.MainControllerDecrease(1);
        if (AlsoSecondary)
        {
            changed = engine.SecondaryControllerDecrease(power >= 3 ? 2 : 1) || changed;
        }
        return changed;
    }
    case enginekind_induction_motor:
        switch (engine.EIMCtrlType)
        {
        case 0:
            return engine.MainControllerDecrease(1);
        case 1:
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
        FollowSpeedControl();
        bool changed = false;
        if (engine.EIMCtrlType > 0)
        {
            if (BrakesReleased)
            {
                ControllerDemand = engine.Speed > 0.0 || (engine.SpeedCtrlUnit.IsActive && engine.ScndCtrlPos > 0) ? 100 : 1;
            }
            return false;
        }
        if (BrakesReleased)
        {
            changed = engine.MainControllerIncrease(1);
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

bool has_lap(TVehicleParameters const& Vehicle)
{
    return Vehicle.Handle != nullptr && Vehicle.Handle->ContinuousControl;
}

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
    double const divisor = std::min(vehicle.MED_amax, 12.0 * CurrentBrakeGain + CurrentBrakeBase);
    if (!(divisor > 0.0) || !std::isfinite(divisor))
    {
        return AccDesired < 0.0 ? 1.0 : 0.0;
    }
    double const share = -AccDesired / divisor * vehicle.LocalBrakeAccFactor;
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : (AccDesired < 0.0 ? 1.0 : 0.0);
}

bool TAIDriver::PlaceGradedHandle()
{
    auto& vehicle = *OccupiedPhysics;
    double const d = HandleShare();
    return handle_to(vehicle, slot(vehicle, 8) * (1.0 - d) + d * slot(vehicle, 10));
}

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
            return main_controller_up_to(vehicle, 2);
        case 2:
            return main_controller_up_to(vehicle, 3);
        case 3:
            return main_controller_up_to(vehicle, vehicle.MCPN);
        default:
            break;
        }
        if (limit == 9.81)
        {
            return vehicle.IndependentBrakeDecrease(0.1f);
        }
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
    double const position =
        std::clamp(std::max(vehicle.LocalBrakeAccFactor * -AccDesired / c, -2.2 * AccDesired / c - 1.0), 0.0, 1.0);
    vehicle.LocalBrakePosA = std::isfinite(position) ? position : 0.0;
    return vehicle.LocalBrakePosA != before;
}

bool TAIDriver::DecreaseBrake()
{
    if (OccupiedPhysics == nullptr)
    {
        return false;
    }
    auto& vehicle = *OccupiedPhysics;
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
            changed = vehicle.BrakeHandle == 15 && vehicle.BrakeCtrlPosR > slot(vehicle, 3)
                          ? vehicle.MoveTrainBrake(-1.0)
                          : SetLocalBrakeForWish(true);
        }
        else if (has_lap(vehicle))
        {
            changed = handle_to(vehicle, slot(vehicle, 8));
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
    if (BrakeLevel > 0.0 &&
        ((CurrentBrakeBase == 0.0 && CurrentBrakeGain == 0.0) ||
         AccelerationCorrection() * -AccDesired -
                 ((BrakeLevel - level_offset) * 4.0 * CurrentBrakeGain + CurrentBrakeBase) <
             0.0))
    {
        double const before = BrakeLevel;
        BrakeLevelAdd(-0.25);
        if (BrakeLevel < 0.74 && BrakeLevel != 0.0)
        {
            BrakeLevel = 0.0;
        }
        if (BrakeLevel != before)
        {
            return true;
        }
    }
    return vehicle.IndependentBrakeDecrease(0.2f) || SetLocalBrakeForWish(true);
}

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
        changed = vehicle.LocalBrake == 1
                      ? vehicle.ManualBrakeIncrease(static_cast<int>(std::round(wish) + 1.0))
                      : vehicle.IndependentBrakeIncrease(static_cast<float>(std::floor(wish + 1.5) * 0.1));
    }
    else if (BrakeSystemKind == 2 && !DirectBrakeHandle)
    {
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
                independent = (CurrentOrder() == Loose_shunt && VelPlus + VelMinus > speed - VelDesired) ||
                              consist.size() <= 1 || (all_powered_units && ControlCoupledThroughout(consist));
            }
        }
        if (independent)
        {
            changed = vehicle.EIMCtrlType == 0
                          ? vehicle.IndependentBrakeIncrease(static_cast<float>((std::floor(wish + 0.5) + 1.0) * 0.1))
                          : SetLocalBrakeForWish(false);
            return changed;
        }
        if (BrakeLevel + 1.0 != 6.0)
        {
            double pressure = 0.0;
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
    if (BrakeLevel > 0.0 && vehicle.Brake != nullptr && vehicle.Brake->ReleaserFlag())
    {
        vehicle.SetBrakeReleaser(0);
    }
    return changed;
}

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
        if (other.Couplers[1 - coupler.ConnectedEnd].CouplingFlags != 0)
        {
            return false;
        }
    }
    return true;
}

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

bool TAIDriver::IncreaseSeriesMotorForce()
{
    auto& engine = *ControlledPhysics;
    bool const lowering = PartnerPhysics != nullptr && PartnerPhysics->HasCurrentCollectors() &&
                          (OverheadParam2 >= 0.0 || PantographLowerRequest != 0);
    if (lowering || ConsistFeatures[feature_motor_overload] ||
        (!engine.MainControllerAtNeutral() && !engine.LineContactors) ||
        (!BrakesReleased && (DriveFlags & 0x8) == 0))
    {
        return false;
    }
    auto const& row = engine.RList[std::clamp(engine.MainCtrlPos, 0, static_cast<int>(engine.RList.size()) - 1)];
    bool const last = engine.MainCtrlPos >= engine.MCPN;
    // the field is shunted only on a running row with the line contactor on, at the controller's last position
    bool const shunting = engine.LineContactors && row.Resistance < 0.01 && last;
    double const minimum = MaxBrakePressure < 0.4 ? engine.IminActive : engine.IminLo;
    if (!(minimum > std::abs(engine.MotorCurrent)))
    {
        return false;
    }
    if (shunting)
    {
        engine.SecondaryControllerIncrease(1);
    }
    else
    {
        if (engine.ScndCtrlPos != 0)
        {
            engine.SecondaryControllerDecrease(engine.ScndCtrlPos);
        }
        engine.MainControllerIncrease(1);
    }
    if (engine.LineContactors)
    {
        DriveFlags |= drive_flag::line_contactor;
    }
    else
    {
        DriveFlags &= ~drive_flag::line_contactor;
    }
    return true;
}

void TAIDriver::FollowSpeedControl()
{
    auto& engine = *ControlledPhysics;
    if (!engine.SpeedCtrl || !engine.Mains)
    {
        return;
    }
    double const target = LowerLimit(VelocityAllowed, VelocityNext);
    double const steps = engine.VelStep > 0.0 ? (target - engine.MinVel) / engine.VelStep : -1.0;
    if (target >= engine.MinVel && steps >= 0.0 && steps == std::floor(steps))
    {
        engine.SpeedCtrlValue = target;
        engine.SpeedCtrlUnit.IsActive = true;
    }
    else if (target > 0.1)
    {
        engine.SpeedCtrlUnit.IsActive = false;
        engine.SecondaryControllerDecrease(2);
    }
}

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
            handle_to(vehicle, slot(vehicle, BrakeLevel > 0.0 ? 5 : 3));
        }
    }
    if (vehicle.EIMCtrlType == 1)
    {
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
}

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
            if (coupler.Connected != nullptr && coupler.CouplingFlags != 0 &&
                ((coupler.CouplingFlags & 4) == 0 || coupler.Connected->BrakeSystem == 0))
            {
                return 1;
            }
        }
    }
    return 2;
}
