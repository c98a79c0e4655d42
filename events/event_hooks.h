#pragma once

// What the events need of the vehicles and their AI drivers, which are built above the events: the vehicle's name
// for the log lines, a vehicle found by name for the "queueevent" command, the drivers whose timetable moves a
// launch to the train's departure, and the drivers' command interpreter that memory cells hand their commands to. The
// vehicle subsystem installs these operations once at start-up, each by assigning its own member:
//
//     event_hooks::installed().vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { ... };
//
// Until an operation is installed there is nothing for it to answer: a vehicle has an empty name, no vehicle is
// found by name, no vehicle has a driver and no driver takes a command.

#include <string>

#include <glm/vec3.hpp>

class TAIDriver;
class TDynamicObject;

struct event_hooks
{
    // The vehicle's name.
    std::string const& (*vehicle_name)(TDynamicObject const& Vehicle) = nullptr;
    // The vehicle of that name in the vehicle table, or null.
    TDynamicObject* (*find_vehicle)(std::string const& Name) = nullptr;
    // The vehicle's own AI driver, or null when none sits in it.
    TAIDriver* (*own_driver)(TDynamicObject const& Vehicle) = nullptr;
    // The AI driver that controls the vehicle's consist, or null.
    TAIDriver* (*controlling_driver)(TDynamicObject const& Vehicle) = nullptr;
    // True while the driver is the primary driver of its consist (the one in charge).
    bool (*primary_driver)(TAIDriver const& Driver) = nullptr;
    // Seconds from the time of day (hour, fractional minute) to the departure of the driver's current timetable
    // entry; 0 when the entry has no stop.
    double (*seconds_to_departure)(TAIDriver const& Driver, double Hour, double Minute) = nullptr;
    // The driver's command interpreter: the command text, its two values, the scenery location it is given at (null
    // for none) and the reason code; true when the driver took the command.
    bool (*handle_command)(TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                           glm::dvec3 const* Location, int Reason) = nullptr;

    // The one set of installed operations.
    static event_hooks& installed();
};

// The vehicle's name, empty until the vehicles have installed their operations.
std::string const& vehicle_name(TDynamicObject const& Vehicle);
