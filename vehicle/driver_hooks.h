#pragma once

// What a vehicle needs of the AI drivers, which are built above the vehicles: the driver's end, the vehicle it sits
// in, the direction it drives in, the route it has chosen through a crossing, and its timetable: the train's name,
// the stop and the station sounds for the passengers and their announcements. The AI drivers install these
// operations from their install(), each by assigning its own member:
//
//     vehicle_driver_hooks::installed().travel_direction = [](TAIDriver const& Driver) { ... };
//
// Whether a driver is the one in charge of its train (it was made as the train's driver) is asked through
// `event_hooks::primary_driver` (events/event_hooks.h), which the drivers install as well.
//
// Until an operation is installed: no driver is made, a driver is not deleted (none can have been made), sits in no
// vehicle, takes no task text, drives in no direction, has chosen no route, does no work in a step,
// counts no distance, drives a train without a name, has no timetable and is in activity 0.

#include <string>

#include <glm/vec3.hpp>

#include "audio/sound_source.h"

class TAIDriver;
class TDynamicObject;
class TTimetable;
class TTrack;

// What the passenger exchange reads of a timetable at its current entry.
struct timetable_stop
{
    int station_count{0}; // the entries are counted from 1
    int current{0};       // the current entry, 1 for the first station
    std::string station;  // its station's name
    std::string remarks;  // its stop remarks
};

// The announcement sounds of a timetable's stations.
enum class station_sound
{
    next_stop,       // the next entry at which the train stops
    current_station, // the current entry
    last_station,    // the last entry
};

struct vehicle_driver_hooks
{
    // Makes the vehicle's own driver, with the vehicle's AI-control flag, as its train's driver or as a passenger.
    TAIDriver* (*create)(TDynamicObject& Vehicle, bool AIControl, bool TrainDriver) = nullptr;
    // The driver takes over its consist and its driving direction from the sign of the velocity.
    void (*init_direction_from_motion)(TAIDriver& Driver) = nullptr;
    // Offers the driver a command: its text, two values, where it was given (null for nowhere) and the reason.
    void (*handle_command)(TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                           glm::dvec3 const* Location, int Reason) = nullptr;
    // Gives the driver the task text of its trainset in the user's language.
    void (*set_assignment)(TAIDriver& Driver, std::string const& Text) = nullptr;
    // Deletes a driver that a vehicle owns.
    void (*destroy)(TAIDriver* Driver) = nullptr;
    // The vehicle the driver sits in.
    TDynamicObject* (*vehicle)(TAIDriver const& Driver) = nullptr;
    // The direction the driver drives its train in, relative to its own vehicle: 1, -1, or 0 for none.
    int (*travel_direction)(TAIDriver const& Driver) = nullptr;
    // The route (the top four bits of its speed-table entry) the driver has chosen for the crossing; 0 when the
    // crossing is not in its speed table.
    int (*speed_table_event_state)(TAIDriver const& Driver, TTrack const& Crossing) = nullptr;
    // The driver's work of the step, StepTime the whole simulation step.
    void (*update)(TAIDriver& Driver, double StepTime) = nullptr;
    // The driver recounts its consist after an automatic coupling (reason 8).
    void (*check_consist)(TAIDriver& Driver, int Reason) = nullptr;
    // Advances the driver's distance counter, m.
    void (*advance_distance)(TAIDriver& Driver, double Distance) = nullptr;
    // The name of the driver's train, the first text of its timetable.
    std::string (*train_name)(TAIDriver const& Driver) = nullptr;
    // The driver's timetable; null for none.
    TTimetable const* (*timetable)(TAIDriver const& Driver) = nullptr;
    // The timetable's current entry.
    timetable_stop (*current_stop)(TTimetable const& Timetable) = nullptr;
    // A copy of the announcement sound of a station of the timetable; an empty sound when it has none.
    sound_source (*station_announcement)(TTimetable const& Timetable, station_sound Which) = nullptr;
    // The driver's current activity; while it is 4 the driver's vehicle shows no driver figure.
    int (*activity)(TAIDriver const& Driver) = nullptr;

    // The one set of installed operations.
    static vehicle_driver_hooks& installed();
};

// The operations with their answers while they are not installed.
namespace driver
{
TAIDriver* create(TDynamicObject& Vehicle, bool AIControl, bool TrainDriver);
void init_direction_from_motion(TAIDriver& Driver);
void handle_command(TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                    glm::dvec3 const* Location, int Reason);
void set_assignment(TAIDriver& Driver, std::string const& Text);
TDynamicObject* vehicle_of(TAIDriver const& Driver);
int travel_direction(TAIDriver const& Driver);
int speed_table_event_state(TAIDriver const& Driver, TTrack const& Crossing);
void update(TAIDriver& Driver, double StepTime);
void check_consist(TAIDriver& Driver, int Reason);
void advance_distance(TAIDriver& Driver, double Distance);
std::string train_name(TAIDriver const& Driver);
TTimetable const* timetable(TAIDriver const& Driver);
timetable_stop current_stop(TTimetable const& Timetable);
sound_source station_announcement(TTimetable const& Timetable, station_sound Which);
int activity(TAIDriver const& Driver);
// The driver was made as its train's driver, and is in charge of it.
bool is_train_driver(TAIDriver const& Driver);
} // namespace driver

// Deletes a vehicle's own driver through the installed operation.
struct driver_deleter
{
    void operator()(TAIDriver* Driver) const;
};
