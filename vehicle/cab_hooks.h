#pragma once

// What the vehicles need of the driver's cab, which is built above them: the cab that a vehicle taken out of service
// drops, the distance the driven vehicle moved, the vehicle and cab the user sits in, and the release of the trains'
// cabs. The cab's install() fills in each member:
//
//     vehicle_cab_hooks::installed().driven_vehicle = []() -> TDynamicObject const* { ... };
//
// Until an operation is installed there are no cabs: nothing is dropped or counted and no vehicle is driven.

class TDynamicObject;

struct vehicle_cab_hooks
{
    // The cab that a vehicle taken out of service drops.
    void (*release_cab)(TDynamicObject& Vehicle) = nullptr;
    // The distance a vehicle moved, for the cab of the driven train, which counts it when the cab belongs to that
    // vehicle.
    void (*advance_cab_distance)(TDynamicObject& Vehicle, double Distance) = nullptr;
    // The vehicle of the driven train whose cab the user sits in, and the number of that cab (0, 1 or 2).
    TDynamicObject const* (*driven_vehicle)() = nullptr;
    int (*driven_cab)() = nullptr;
    // The cabs of the trains, which sit in the vehicles: released before the vehicles go.
    void (*release_cabs)() = nullptr;

    // The one set of installed operations.
    static vehicle_cab_hooks& installed();
};
