#include "ai/install.h"

#include "ai/driver.h"
#include "events/event_hooks.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

namespace ai
{

void install()
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;

    auto& vehicles = vehicle_driver_hooks::installed();
    vehicles.create = [](TDynamicObject& Vehicle, bool AIControl, bool TrainDriver)
    { return new TAIDriver(AIControl, &Vehicle, TrainDriver); };
    vehicles.destroy = [](TAIDriver* Driver) { delete Driver; };
    vehicles.vehicle = [](TAIDriver const& Driver) { return Driver.Vehicle; };
    vehicles.travel_direction = [](TAIDriver const& Driver) { return static_cast<int>(Driver.Direction); };
    vehicles.advance_distance = [](TAIDriver& Driver, double Distance) { Driver.TableMoved += Distance; };
    vehicles.activity = [](TAIDriver const& Driver) { return static_cast<int>(Driver.EngineState); };
    vehicles.train_name = [](TAIDriver const& Driver) { return Driver.Timetable.train_number; };
    vehicles.timetable = [](TAIDriver const& Driver) { return &Driver.Timetable; };

    event_hooks::installed().primary_driver = [](TAIDriver const& Driver)
    { return (Driver.DriveFlags & drive_flag::in_charge) != 0; };
    track_hooks::installed().train_name = [](TAIDriver const& Driver) -> std::string const&
    { return Driver.Timetable.train_number; };
}

} // namespace ai
