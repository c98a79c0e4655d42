// The braking-distance factor, which the speed-table scan and the speed control both use.

#include <algorithm>

#include "ai/driver.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

// Stretches BrakingDistance for rails with lowered friction and for low target speeds. From 5 to
// 65 km/h the factor falls evenly from 3 to 1, so 35 gives 2 on dry rails.
double TAIDriver::BrakingDistanceFactor(double Velocity) const
{
    float const friction = simulation::rail_friction_factor;
    double const f = friction > 0.f ? 1.0 / friction : 1.0;
    if (Velocity > 65.0)
    {
        return f;
    }
    if (Velocity >= 5.0)
    {
        double const t = (Velocity - 5.0) / 60.0;
        return f * (3.0 * (1.0 - t) + t);
    }
    double const speed = OccupiedPhysics != nullptr ? OccupiedPhysics->Speed : 0.0;
    bool const dmu = ControlledPhysics != nullptr && ControlledPhysics->TrainType == trainkind_dmu;
    if (dmu && Velocity == 0.0 && speed < 40.0)
    {
        // Six or more vehicles reach the cap of 4, which fades to 1 at 40 km/h: at 20 it gives
        // 2.5.
        double const c = std::clamp(0.5 * ConsistVehicleCount + 1.0, 2.0, 4.0);
        return f * (c * (1.0 - speed / 40.0) + speed / 40.0);
    }
    if (BrakeBaseTable[0] > 0.2 && (HeavyBraking[0] || ConsistBrakeDeceleration > 0.025))
    {
        // A base of 0.3 gives k = 0.5 and so 1.5 times the distance.
        double const k = std::clamp((BrakeBaseTable[0] - 0.2) / 0.2, 0.0, 1.0);
        return f * (1.0 + k);
    }
    return f;
}
