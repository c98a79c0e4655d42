// The vehicles' part in the subsystems around them: the operations the AI drivers install for the vehicles, and the
// operations of vehicles that the events, the sounds, the tracks and the region call and the refresh of the vehicle
// lights that the driving mode's update runs, which vehicle::install() installs.

#include <algorithm>
#include <cmath>

#include "application/subsystem_hooks.h"
#include "audio/sound_hooks.h"
#include "core/installs.h"
#include "events/event_hooks.h"
#include "model/model_hooks.h"
#include "model/particles.h"
#include "physics/physics_hooks.h"
#include "scene/kind_hooks.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/install.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

// Carries calls both ways between the vehicles and the subsystems around them through tables of
// operations. The functions of the driver namespace look up an entry in the table returned here at
// each call and forward to it, giving a neutral result while the entry is null. In the other
// direction install_vehicle_operations fills the tables of the events, physics, tracks, sounds,
// scene, models, smoke and application with small lambdas that read or drive a vehicle. Until the
// entries are set, a forwarded call changes nothing and reports nothing, so installing has to come
// before the first use.
vehicle_driver_hooks& vehicle_driver_hooks::installed()
{
    // Built on the first call, so other code may ask for the table during static initialisation,
    // whatever the order of the source files. Only the construction happens once; the check below
    // runs at each access.
    static vehicle_driver_hooks hooks;
    static installs::fillers const filled_by{"ai"};
    filled_by.check();
    return hooks;
}

namespace driver
{

TAIDriver* create(TDynamicObject& Vehicle, bool AIControl, bool TrainDriver)
{
    auto const hook = vehicle_driver_hooks::installed().create;
    // Null when no creator is installed, so a caller has to cope with a vehicle that gets no
    // driver.
    return hook != nullptr ? hook(Vehicle, AIControl, TrainDriver) : nullptr;
}

void init_direction_from_motion(TAIDriver& Driver)
{
    // The entry is copied to a local first, so the test and the call use the same value.
    if (auto const hook = vehicle_driver_hooks::installed().init_direction_from_motion; hook != nullptr)
    {
        hook(Driver);
    }
}

void handle_command(TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                    glm::dvec3 const* Location, int Reason)
{
    if (auto const hook = vehicle_driver_hooks::installed().handle_command; hook != nullptr)
    {
        hook(Driver, Command, Value1, Value2, Location, Reason);
    }
}

void set_assignment(TAIDriver& Driver, std::string const& Text)
{
    if (auto const hook = vehicle_driver_hooks::installed().set_assignment; hook != nullptr)
    {
        hook(Driver, Text);
    }
}

TDynamicObject* vehicle_of(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().vehicle;
    return hook != nullptr ? hook(Driver) : nullptr;
}

int travel_direction(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().travel_direction;
    // 0 names neither direction, which a caller can tell from a real heading of either sign.
    return hook != nullptr ? hook(Driver) : 0;
}

int speed_table_event_state(TAIDriver const& Driver, TTrack const& Crossing)
{
    auto const hook = vehicle_driver_hooks::installed().speed_table_event_state;
    // The fallback 0 equals what a vehicle without a driver reports for a crossing.
    return hook != nullptr ? hook(Driver, Crossing) : 0;
}

void update(TAIDriver& Driver, double StepTime)
{
    if (auto const hook = vehicle_driver_hooks::installed().update; hook != nullptr)
    {
        hook(Driver, StepTime);
    }
}

void check_consist(TAIDriver& Driver, int Reason)
{
    if (auto const hook = vehicle_driver_hooks::installed().check_consist; hook != nullptr)
    {
        hook(Driver, Reason);
    }
}

void advance_distance(TAIDriver& Driver, double Distance)
{
    if (auto const hook = vehicle_driver_hooks::installed().advance_distance; hook != nullptr)
    {
        hook(Driver, Distance);
    }
}

std::string train_name(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().train_name;
    // Returned by value, so the empty fallback text leaves no reference to a temporary behind.
    return hook != nullptr ? hook(Driver) : std::string();
}

TTimetable const* timetable(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().timetable;
    return hook != nullptr ? hook(Driver) : nullptr;
}

timetable_stop current_stop(TTimetable const& Timetable)
{
    auto const hook = vehicle_driver_hooks::installed().current_stop;
    return hook != nullptr ? hook(Timetable) : timetable_stop{};
}

sound_source station_announcement(TTimetable const& Timetable, station_sound Which)
{
    auto const hook = vehicle_driver_hooks::installed().station_announcement;
    return hook != nullptr ? hook(Timetable, Which) : sound_source{sound_placement::general, -1.f};
}

int activity(TAIDriver const& Driver)
{
    auto const hook = vehicle_driver_hooks::installed().activity;
    return hook != nullptr ? hook(Driver) : 0;
}

bool is_train_driver(TAIDriver const& Driver)
{
    // Asks the events' table, unlike its neighbours, which use the drivers' table. A driver
    // therefore counts as a train's driver only once that other table has its entry; before that
    // the answer is false for everyone.
    auto const hook = event_hooks::installed().primary_driver;
    return hook != nullptr && hook(Driver);
}

} // namespace driver

void driver_deleter::operator()(TAIDriver* Driver) const
{
    // The destroy entry has to stay installed for as long as a driver may still be released, since
    // the release happens only through it.
    if (auto const hook = vehicle_driver_hooks::installed().destroy; hook != nullptr && Driver != nullptr)
    {
        hook(Driver);
    }
}

void vehicle::install_vehicle_operations()
{
    auto& events = event_hooks::installed();
    // The return type is spelled out because a lambda would otherwise deduce a plain string and
    // copy the name. The reference is good only while the vehicle exists.
    events.vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { return Vehicle.Name; };
    // Lends the pointer; the vehicle goes on owning its driver, so receivers must not delete it.
    events.own_driver = [](TDynamicObject const& Vehicle) { return Vehicle.OwnDriver.get(); };
    events.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.ControllingDriver; };
    events.driver_vehicle = [](TAIDriver const& Driver) { return driver::vehicle_of(Driver); };
    events.post_command = [](TDynamicObject& Vehicle, std::string const& Command, double Value1, double Value2,
                             glm::dvec3 const& Location)
    {
        if (Vehicle.Physics != nullptr)
        {
            // Without a physics object there is nobody to take the command, and it is dropped
            // silently.
            Vehicle.Physics->PostCommand(Command, Value1, Value2, Location);
        }
    };
    events.vehicle_data = [](TDynamicObject const& Vehicle)
    {
        // A snapshot by value: later changes of the vehicle do not show in it. Without a physics
        // object the type, power and load members keep their defaults.
        vehicle_event_data data;
        data.destination = Vehicle.Destination;
        data.direction_flag = Vehicle.DirectionFlag;
        if (auto const* physics = Vehicle.Physics.get())
        {
            data.type_name = physics->TypeName;
            data.engine_power = physics->PWR;
            data.load_type = physics->LoadType;
            data.load = physics->LoadAmount;
            data.max_load = physics->MaxLoad;
        }
        return data;
    };

    physics_hooks::installed().vehicle_physics = [](TDynamicObject const& Vehicle) { return Vehicle.Physics.get(); };

    auto& tracks = track_hooks::installed();
    // Changes the pointer alone; position and axles stay as they are, unlike with PlaceOnTrack.
    tracks.set_current_track = [](TDynamicObject& Vehicle, TTrack* Track) { Vehicle.CurrentTrack = Track; };
    tracks.move = [](TDynamicObject& Vehicle, double Distance) { Vehicle.Move(Distance); };
    tracks.marked_driver = [](TDynamicObject const& Vehicle) -> TAIDriver*
    {
        auto* own = Vehicle.OwnDriver.get();
        // A passenger's driver gives null here, although own_driver above returns it.
        return (own != nullptr && driver::is_train_driver(*own)) ? own : nullptr;
    };
    tracks.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.ControllingDriver; };
    tracks.update_sounds = [](TDynamicObject& Vehicle) { Vehicle.UpdateSounds(); };

    auto& sounds = audio::sound_vehicle_hooks::installed();
    sounds.frame = [](TDynamicObject const& Vehicle) {
        return audio::vehicle_frame{Vehicle.Position, Vehicle.VectorSide, Vehicle.VectorUp, Vehicle.VectorFront};
    };
    sounds.on_track = [](TDynamicObject const& Vehicle) { return Vehicle.Enabled; };
    sounds.occupied_cab = [](TDynamicObject const& Vehicle)
    { return Vehicle.Physics != nullptr ? Vehicle.Physics->CabOccupied : 0; };
    sounds.soundproofing = [](TDynamicObject const& Vehicle, int Row, int Column)
    {
        // The order of the tests matters: row 0 is read for the column count only after Row has
        // proved to be inside, which means there is at least one row. Outside the table the factor
        // is 1, for instance for Row -1.
        if (Row < 0 || Row >= static_cast<int>(Vehicle.soundproofing.size()) || Column < 0 ||
            Column >= static_cast<int>(Vehicle.soundproofing[0].size()))
        {
            return 1.f;
        }
        return Vehicle.soundproofing[Row][Column];
    };

    // the region finds vehicles on its tracks and the wires above their pantographs
    auto& scene = scene::kind_hooks::installed();
    scene.vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { return Vehicle.Name; };
    scene.vehicle_ends = [](TDynamicObject const& Vehicle) { return Vehicle.EndPosition; };
    scene.vehicle_orientation = [](TDynamicObject const& Vehicle) { return Vehicle.DirectionFlag; };
    scene.vehicle_has_own_driver = [](TDynamicObject const& Vehicle) { return Vehicle.OwnDriver != nullptr; };
    scene.pantograph = [](TDynamicObject& Vehicle, int Number) -> scene::pantograph_contact*
    {
        // The sign is tested before the cast, as -1 would turn into a huge index. With two
        // pantographs, 0 and 1 give a pointer into the vehicle's own container and 2 gives null.
        return Number >= 0 && static_cast<std::size_t>(Number) < Vehicle.Pantographs.size()
                   ? &Vehicle.Pantographs[static_cast<std::size_t>(Number)]
                   : nullptr;
    };
    scene.break_pantograph = [](TDynamicObject& Vehicle)
    {
        if (Vehicle.Physics != nullptr)
        {
            Vehicle.Physics->BreakPantograph();
        }
    };
    scene.player_vehicle = []() -> TDynamicObject const*
    {
        // Looked up at each call, so the cab's entry may be installed after this one.
        auto const driven = vehicle_cab_hooks::installed().driven_vehicle;
        return driven != nullptr ? driven() : nullptr;
    };

    // scenery models take their skin texts the way the vehicles do
    model_hooks::installed().parse_skin_set = &parse_skin_set;
    smoke_vehicle_hooks::installed().state = [](TDynamicObject const& Vehicle)
    {
        smoke_vehicle_state state;
        state.position = Vehicle.Position;
        state.side = Vehicle.VectorSide;
        state.up = Vehicle.VectorUp;
        state.forward = Vehicle.VectorFront;
        if (auto const* physics = Vehicle.Physics.get())
        {
            // The magnitude in km/h from m/s: 10 and -10 both give 36.
            state.speed = std::abs(physics->Velocity) * 3.6;
            state.direction_selected = physics->ActiveDir != 0;
            state.starting = physics->Starting;
            // Turns per second become turns per minute, whichever way the engine spins: 25 gives
            // 1500.
            state.revolutions = std::abs(physics->EngineSpeed) * 60.0;
            state.power = physics->EnginePower;
            state.current = physics->MotorCurrent;
            state.diesel_electric = physics->EngineType == enginekind_diesel_electric;
            // A negative controller position is raised to 0 before the cast, which would otherwise
            // wrap it to a huge index; -1 thus reads entry 0. A position past the end of the list
            // leaves position_speed at its default.
            auto const position = static_cast<std::size_t>(std::max(physics->MainCtrlPos, 0));
            if (position < physics->DEList.size())
            {
                state.position_speed = physics->DEList[position].EngineRpm;
            }
        }
        return state;
    };

    app_hooks::installed().simulation_update = [] { simulation::Lights.update(); };
}
