#pragma once

// What a vehicle needs of the AI drivers, which are built above the vehicles: the driver's end, the vehicle it sits
// in, the direction it drives in and the route it has chosen through a crossing. The AI drivers install these
// operations once at start-up, each by assigning its own member:
//
//     vehicle_driver_hooks::installed().travel_direction = [](TAIDriver const& Driver) { ... };
//
// Whether a driver is the one in charge of its train (it was made as the train's driver) is asked through
// `event_hooks::primary_driver` (events/event_hooks.h), which the drivers install as well.
//
// Until an operation is installed: a driver is not deleted (none can have been made), sits in no vehicle, drives in
// no direction and has chosen no route.

class TAIDriver;
class TDynamicObject;
class TTrack;

struct vehicle_driver_hooks
{
    // Deletes a driver that a vehicle owns.
    void (*destroy)(TAIDriver* Driver) = nullptr;
    // The vehicle the driver sits in.
    TDynamicObject* (*vehicle)(TAIDriver const& Driver) = nullptr;
    // The direction the driver drives its train in, relative to its own vehicle: 1, -1, or 0 for none.
    int (*travel_direction)(TAIDriver const& Driver) = nullptr;
    // The route (the top four bits of its speed-table entry) the driver has chosen for the crossing; 0 when the
    // crossing is not in its speed table.
    int (*speed_table_event_state)(TAIDriver const& Driver, TTrack const& Crossing) = nullptr;

    // The one set of installed operations.
    static vehicle_driver_hooks& installed();
};

// The operations with their answers while they are not installed.
namespace driver
{
TDynamicObject* vehicle_of(TAIDriver const& Driver);
int travel_direction(TAIDriver const& Driver);
int speed_table_event_state(TAIDriver const& Driver, TTrack const& Crossing);
// The driver was made as its train's driver, and is in charge of it.
bool is_train_driver(TAIDriver const& Driver);
} // namespace driver

// Deletes a vehicle's own driver through the installed operation.
struct driver_deleter
{
    void operator()(TAIDriver* Driver) const;
};
