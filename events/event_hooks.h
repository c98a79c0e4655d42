#pragma once

// What the events need of the vehicles and their AI drivers, which are built above the events: the vehicle's name
// for the log lines, a vehicle found by name for the "queueevent" command, the drivers whose timetable moves a
// launch to the train's departure, and the drivers' command interpreter that memory cells hand their commands to. The
// vehicle subsystem installs these operations from its install(), each by assigning its own member:
//
//     event_hooks::installed().vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { ... };
//
// Until an operation is installed there is nothing for it to answer: a vehicle has an empty name, no vehicle is
// found by name, no vehicle has a driver, no driver or vehicle takes a command, the vehicle-data event finds no data
// to write, no scenery sound is found and no train's radio gets a message.

#include <string>

#include <glm/vec3.hpp>

class TAIDriver;
class TDynamicObject;
class sound_source;

// What the vehicle-data event reads of a vehicle and its physics.
struct vehicle_event_data
{
    std::string destination;
    int direction_flag{1}; // 1 when the vehicle stands forward in its train, 0 reversed
    std::string type_name; // of the physics definition
    double engine_power{0.0};
    std::string load_type;
    float load{0.f};
    float max_load{0.f};
};

// What the vehicle-data event reads of an AI driver and its timetable.
struct driver_event_data
{
    std::string next_station; // "[End of route]" past the last entry
    bool stops_at_next_station{false};
    double consist_brake_level{0.0};
    double obstacle_distance{0.0}; // m
    int station_count{0};
    int station_index{0};
};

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
    // A command from an event or a script, its location in the vehicle axis convention (-x, z, y): the driver offers
    // it to its command interpreter and passes one it does not take on to its vehicle's physics.
    void (*handle_external_command)(TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                                    glm::dvec3 const& Location, int Reason) = nullptr;
    // The vehicle the driver sits in, or null.
    TDynamicObject* (*driver_vehicle)(TAIDriver const& Driver) = nullptr;
    // (The name of the train a driver runs is asked through track_hooks::train_name, track/track.h.)
    // Stores a command in the vehicle's physics command slot; the next physics step carries it out.
    void (*post_command)(TDynamicObject& Vehicle, std::string const& Command, double Value1, double Value2,
                         glm::dvec3 const& Location) = nullptr;
    // What the vehicle-data event writes of the vehicle and of the driver.
    vehicle_event_data (*vehicle_data)(TDynamicObject const& Vehicle) = nullptr;
    driver_event_data (*driver_data)(TAIDriver const& Driver) = nullptr;

    // --- the scenario ---
    // The scenery sound node of that name, or null.
    sound_source* (*find_sound)(std::string const& Name) = nullptr;
    // Hands a sound to the driven train's cab, which plays it on its radio when tuned to the channel; nothing without
    // a driven train.
    void (*radio_message)(sound_source& Sound, int Channel) = nullptr;

    // The one set of installed operations.
    static event_hooks& installed();
};

// The vehicle's name, empty until the vehicles have installed their operations.
std::string const& vehicle_name(TDynamicObject const& Vehicle);
