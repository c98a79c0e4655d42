// The reverser and the preparation of the engine: the small procedures the hints call, and the sequence of hints
// that brings an engine from a dark cab to ready.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

void TAIDriver::SetReverserTowards(bool Forward)
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return;
    }
    ReduceTractionFully();
    auto& engine = *ControlledPhysics;
    while (!engine.ReverserUnlocked() && engine.MainControllerDecrease(1))
    {
    }
    auto& vehicle = *OccupiedPhysics;
    while (Forward ? vehicle.ActiveDir < 1 : vehicle.ActiveDir >= 0)
    {
        if (!(Forward ? vehicle.ReverserForward() : vehicle.ReverserBackward()))
        {
            break;
        }
        TableDirection = 0;
    }
    if (engine.TrainType == trainkind_sn61)
    {
        while (engine.RList[std::clamp(engine.MainCtrlPos, 0, static_cast<int>(engine.RList.size()) - 1)]
                       .MotorsInSeries <= 0 &&
               engine.MainControllerIncrease(1))
        {
        }
    }
}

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
        ReverserSpeedGuard = 0.0;
    }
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
        Direction = OccupiedPhysics->Speed < 0.05 ? OccupiedPhysics->CabOccupied
                                                  : (OccupiedPhysics->Velocity >= 0.0 ? 1 : -1);
    }
    RequestHint(50);
    RequestHint(Direction >= 1 ? 54 : 55);
}
