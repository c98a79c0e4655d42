// The reverser and the preparation of the engine: the small procedures the hints call, and the sequence of hints
// that brings an engine from a dark cab to ready.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

// Works on two vehicles: the traction controller is lowered on ControlledPhysics, while the
// reverser is moved on OccupiedPhysics. Traction comes off first because the reverser may be
// locked while the main controller is up. If either pointer is null, nothing is touched.
void TAIDriver::SetReverserTowards(bool Forward)
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return;
    }
    ReduceTractionFully();
    auto& engine = *ControlledPhysics;
    // Steps the controller down until the reverser unlocks, or until the controller refuses to go
    // lower, so a lock that never opens cannot hang the loop.
    while (!engine.ReverserUnlocked() && engine.MainControllerDecrease(1))
    {
    }
    auto& vehicle = *OccupiedPhysics;
    // Forward stops as soon as ActiveDir reaches 1, and backward as soon as it falls below 0, so a
    // reverser already on the wanted side is left alone.
    while (Forward ? vehicle.ActiveDir < 1 : vehicle.ActiveDir >= 0)
    {
        // A refused step leaves ActiveDir unchanged, so without this break the loop would never
        // end.
        if (!(Forward ? vehicle.ReverserForward() : vehicle.ReverserBackward()))
        {
            break;
        }
        TableDirection = 0;
    }
    if (engine.TrainType == trainkind_sn61)
    {
        // Steps the controller up until the current RList row has motors in series, or until it
        // refuses. The clamp keeps a negative or too large MainCtrlPos from indexing outside the
        // table.
        while (engine.RList[std::clamp(engine.MainCtrlPos, 0, static_cast<int>(engine.RList.size()) - 1)]
                       .MotorsInSeries <= 0 &&
               engine.MainControllerIncrease(1))
        {
        }
    }
}

// DriveDirection is relative to the vehicle and is turned into a cab-relative one by multiplying
// with CabOccupied: direction -1 driven from cab -1 gives 1, so the reverser goes forward. The
// returned guard persists between calls, and some paths hand back the earlier value.
double TAIDriver::SetReverserFor(int DriveDirection, TVehicleParameters& Vehicle)
{
    int const relative = DriveDirection * Vehicle.CabOccupied;
    if (Vehicle.Speed < 0.5)
    {
        if (relative == 1 || relative == -1)
        {
            SetReverserTowards(relative > 0);
        }
        else if (DriveDirection == 0)
        {
            ReverserSpeedGuard = -1.0;
        }
    }
    else
    {
        // From 0.5 upwards the reverser is not moved. A guard of 0 makes the next test brake a
        // vehicle that rolls in neutral.
        ReverserSpeedGuard = 0.0;
    }
    // With DriveDirection 0 at speed 0.3 the guard is -1, so neutral also brakes here. This must
    // run before the guard is reset below, since it depends on the value just chosen.
    if (Vehicle.ActiveDir == 0 && Vehicle.Speed > ReverserSpeedGuard)
    {
        IncreaseBrake();
    }
    if (relative == Vehicle.ActiveDir)
    {
        ReverserSpeedGuard = -1.0;
    }
    if (Vehicle.TrainType == trainkind_ezt && Vehicle.ActiveDir > 0)
    {
        Vehicle.ReverserForward();
    }
    return ReverserSpeedGuard;
}

// At most one side needs unwinding, and each loop ends at zero or at the first refused step.
// Unlike SetReverserTowards, it does not lower traction beforehand.
void TAIDriver::ReverserToNeutral()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    auto& vehicle = *OccupiedPhysics;
    while (vehicle.ActiveDir > 0 && vehicle.ReverserBackward())
    {
    }
    while (vehicle.ActiveDir < 0 && vehicle.ReverserForward())
    {
    }
}

void TAIDriver::ReduceTractionFully()
{
    // Relies on DecreaseForce eventually returning false, as there is no other limit.
    while (DecreaseForce(false))
    {
    }
}

void TAIDriver::ApplyIndependentBrakeFromDemand()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    if (OccupiedPhysics->LocalBrake == 0)
    {
        OccupiedPhysics->IndependentBrakeDecrease(10.f);
        return;
    }
    // Repeats while SetLocalBrakeForWish reports a change to make, with 100 calls as the ceiling
    // in case it never settles.
    for (int guard = 0; guard < 100 && SetLocalBrakeForWish(true); ++guard)
    {
    }
}

void TAIDriver::SetReverserForDirection()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    if (Direction == 0)
    {
        // An unset direction comes from the occupied cab when practically standing, otherwise from
        // the sign of the motion: Velocity -3 gives -1 and so hint 55.
        Direction = OccupiedPhysics->Speed < 0.05 ? OccupiedPhysics->CabOccupied
                                                  : (OccupiedPhysics->Velocity >= 0.0 ? 1 : -1);
    }
    RequestHint(50);
    RequestHint(Direction >= 1 ? 54 : 55);
}

namespace
{

bool diesel_kind(TVehicleParameters const& Vehicle)
{
    return Vehicle.EngineType == enginekind_diesel || Vehicle.EngineType == enginekind_diesel_electric;
}

} // namespace

// Dereferences ControlledPhysics unchecked, so the caller must have tested it, as PrepareEngine
// does.
void TAIDriver::WarmUpCheck()
{
    auto& engine = *ControlledPhysics;
    if (!diesel_kind(engine))
    {
        WarmUpNeeded = false;
        WarmedUp = true;
        return;
    }
    float const margin = engine.WaterHeaterOn ? 5.f : 0.f;
    // A minimum of zero or less means no requirement. The margin keeps heating going past the
    // limit: with a minimum of 40 and the heater on, 45 is still cold and 45.1 is warm, while with
    // the heater off 40.1 is enough.
    auto const cold = [margin](float Minimum, float Present) { return Minimum > 0.f && !(Present > Minimum + margin); };
    bool const needed = cold(engine.WaterMinTemperature, engine.WaterTemperature) ||
                        cold(engine.WaterAuxMinTemperature, engine.AuxWaterTemperature) ||
                        cold(engine.OilMinTemperature, engine.OilTemperature);
    if (needed)
    {
        // The two groups are split over calls: the second is requested only once a later check
        // finds the water pump active.
        if (!engine.WaterPumpActive)
        {
            RequestHint(44);
            RequestHint(42);
        }
        else
        {
            RequestHint(40);
            RequestHint(38);
            RequestHint(46);
        }
    }
    else
    {
        RequestHint(47);
        RequestHint(39);
        RequestHint(41);
        if (engine.WaterStart != start_battery)
        {
            RequestHint(43);
            RequestHint(45);
        }
    }
    WarmUpNeeded = needed;
    WarmedUp = !needed;
}

// Meant to be called repeatedly: each pass requests the hints that fit the present state, and true
// is returned only when the whole readiness test holds.
bool TAIDriver::PrepareEngine()
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr || PartnerPhysics == nullptr)
    {
        EngineReady = false;
        return false;
    }
    auto& vehicle = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    auto& partner = *PartnerPhysics;
    if (vehicle.Speed < 1.0 && ReactionTimer < 0.0)
    {
        return false;
    }
    DecisionTimer = 0.0;
    DecisionInterval = vehicle.Speed < 5.0 ? 2.0 : 0.5;
    RequestHint(0);
    RequestHint(103);
    RequestHint(2);
    if (diesel_kind(engine))
    {
        RequestHint(5);
        WarmUpCheck();
        // Must follow WarmUpCheck, which has just refreshed WarmedUp.
        RequestHint(WarmedUp ? 7 : 48);
    }
    if (partner.HasCurrentCollectors())
    {
        // The limit used is 0.1 above the threshold, so hints 10 and 11 are requested below 2.6
        // for trainkind_ezt and below 3.6 for others.
        double const threshold = engine.TrainType == trainkind_ezt ? 2.5 : 3.5;
        double const pressure = partner.PantPress;
        if (pressure < threshold + 0.1)
        {
            RequestHint(10);
            RequestHint(11);
            if (partner.PantCompressorFlag)
            {
                RequestHint(59);
            }
        }
        else if (!partner.PantCompressorValve || !(pressure > partner.MainResPress))
        {
            RequestHint(12);
        }
        if (OverheadParam2 == -1.0 && PantographLowerCounter == 0)
        {
            RequestHint(13);
            // The two values swap with direction: -1 gives 0 and 5, anything else 5 and 0.
            // Direction may still be 0 here, because SetReverserForDirection runs later, and then
            // counts as forward.
            RequestHint(15, Direction < 0 ? 0.f : 5.f);
            RequestHint(17, Direction < 0 ? 5.f : 0.f);
        }
    }
    // Without collectors no voltage is demanded; otherwise the better of own and coupled supply
    // must exceed MinV.
    bool const voltage =
        !engine.HasCurrentCollectors() || std::max(engine.PantographVoltage, engine.CoupledHighVoltage()) > engine.EnginePowerSource.CollectorParameters.MinV;
    if (WarmedUp && voltage)
    {
        SetReverserForDirection();
        // These copies steer the hints of this pass, while the readiness test reads
        // ConsistFeatures again for the line breaker. An overload skips that test, so the pass
        // ends not ready.
        bool const converter_overload = ConsistFeatures[feature_converter_overload];
        bool const line_breaker_open = ConsistFeatures[feature_line_breaker_open];
        if (converter_overload)
        {
            RequestHint(27);
            RequestHint(20);
            RequestHint(21);
        }
        if (line_breaker_open)
        {
            RequestHint(49);
            RequestHint(22);
            RequestHint(23);
            if (vehicle.EngineType == enginekind_diesel)
            {
                RequestHint(36);
            }
            RequestHint(24);
        }
        else
        {
            if (!converter_overload)
            {
                if (ConsistFeatures[feature_converter_fitted])
                {
                    RequestHint(19);
                }
                if (ConsistFeatures[feature_compressor_fitted] && ConsistFeatures[feature_converter_working])
                {
                    RequestHint(26);
                }
                if (engine.MainResPress < 4.5 && engine.CompressorSpeed > 0.0)
                {
                    RequestHint(58);
                }
                if (vehicle.MotorBlowers[0].Speed != 0.f)
                {
                    RequestHint(28);
                }
                if (vehicle.MotorBlowers[1].Speed != 0.f)
                {
                    RequestHint(30);
                }
            }
            if (vehicle.Handle != nullptr)
            {
                // Compares the handle with a numbered slot within 0.1. Slots 3, 4 and 2 set
                // BrakeLevel to 0, -2 and -1; elsewhere it keeps its value.
                auto const at = [&](int Slot) { return std::abs(vehicle.BrakeCtrlPosR - vehicle.Handle->PositionOf(Slot)) < 0.1; };
                if (at(3))
                {
                    BrakeLevel = 0.0;
                }
                else if (at(4))
                {
                    BrakeLevel = -2.0;
                }
                else if (at(2))
                {
                    BrakeLevel = -1.0;
                }
                if (!at(3))
                {
                    RequestHint(52);
                }
            }
            RequestHint(vehicle.SpringBrake.Activate ? 32 : 33);
        }
        if (!converter_overload)
        {
            bool const handle_ok = vehicle.Handle == nullptr ||
                                   std::abs(vehicle.BrakeCtrlPosR - vehicle.Handle->PositionOf(3)) < 0.1 ||
                                   std::abs(vehicle.BrakeCtrlPosR - vehicle.Handle->PositionOf(4)) >= 0.1;
            // Converter and compressor count only where fitted, and the 4.5 reservoir pressure
            // only where CompressorSpeed is positive.
            bool const ready =
                vehicle.ActiveDir != 0 && !ConsistFeatures[feature_line_breaker_open] &&
                (!ConsistFeatures[feature_converter_fitted] || ConsistFeatures[feature_converter_working]) &&
                (!ConsistFeatures[feature_compressor_fitted] || ConsistFeatures[feature_compressor_working]) &&
                (engine.MainResPress > 4.5 || engine.CompressorSpeed <= 0.0) && handle_ok;
            if (ready)
            {
                EngineState = 0;
                // Only stop_off is cleared, so a stop for another reason survives preparation.
                if (StopReason == stop_off)
                {
                    StopReason = stop_none;
                }
                DriveFlags |= drive_flag::engine_prepared;
                EngineReady = true;
                return true;
            }
        }
    }
    EngineReady = false;
    return false;
}

// A negative argument skips that end. Each call passes -1 for the end it does not set, so the
// front value goes only to the first vehicle and the rear value only to the last.
void TAIDriver::SetEndVehicleLights(int Front, int Rear)
{
    if (FirstVehicle != nullptr && Front >= 0)
    {
        FirstVehicle->SetEndLights(Front, -1);
    }
    if (LastVehicle != nullptr && Rear >= 0)
    {
        LastVehicle->SetEndLights(-1, Rear);
    }
}
