/*
 * Fills the hook tables of the vehicles, the cab, the events and the track with small functions
 * that create, read, command and delete a TAIDriver. The functions keep no state of their own and
 * work on the vehicle, driver or timetable handed to them. Facts about a driver leave as plain
 * numbers, strings and small structs, while commands, distances, assignments and radio channels
 * come in as arguments. The tables are changed in place through references, after the cab's own
 * install has run.
 */
#include "ai/install.h"

#include "ai/driver.h"
#include "application/dictionary_source.h"
#include "cab/driver_hooks.h"
#include "cab/install.h"
#include "core/installs.h"
#include "events/event_hooks.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

namespace ai
{

void install()
{
    // The scope is a named object, so it lasts until the function returns and also spans the
    // nested cab::install() call.
    installs::scope const scope("ai");
    if (!scope.first())
    {
        return;
    }
    // The cab goes first because cab entries are assigned further down: an entry that both set
    // keeps the value given here.
    cab::install();

    auto& vehicles = vehicle_driver_hooks::installed();
    // The new driver is a plain owning pointer, to be given back through destroy. The constructor
    // takes AIControl before the vehicle, unlike the hook.
    vehicles.create = [](TDynamicObject& Vehicle, bool AIControl, bool TrainDriver)
    { return new TAIDriver(AIControl, &Vehicle, TrainDriver); };
    // Counterpart of create; deleting a null pointer does nothing.
    vehicles.destroy = [](TAIDriver* Driver) { delete Driver; };
    vehicles.vehicle = [](TAIDriver const& Driver) { return Driver.Vehicle; };
    vehicles.travel_direction = [](TAIDriver const& Driver) { return static_cast<int>(Driver.Direction); };
    vehicles.update = [](TAIDriver& Driver, double StepTime) { Driver.Update(StepTime); };
    // Adds to the distance already gathered, so several calls between two readings sum up.
    vehicles.advance_distance = [](TAIDriver& Driver, double Distance) { Driver.TableMoved += Distance; };
    vehicles.activity = [](TAIDriver const& Driver) { return static_cast<int>(Driver.EngineState); };
    vehicles.train_name = [](TAIDriver const& Driver) { return Driver.Timetable.train_number; };
    vehicles.speed_table_event_state = [](TAIDriver const& Driver, TTrack const& Crossing)
    { return static_cast<int>(Driver.SpeedTableEventState(Crossing)); };
    // Points into the driver itself, so the pointer must not outlive the driver.
    vehicles.timetable = [](TAIDriver const& Driver) { return &Driver.Timetable; };
    vehicles.set_assignment = [](TAIDriver& Driver, std::string const& Text) { Driver.Assignment = Text; };

    vehicles.current_stop = [](TTimetable const& Timetable)
    {
        timetable_stop stop;
        stop.station_count = Timetable.station_count;
        stop.current = Timetable.current_index;
        // The upper bound is inclusive, so entries must have max_stations + 1 places. For an index
        // outside the range the station and the remarks keep their defaults, while count and index
        // are still reported.
        if (Timetable.current_index >= 0 && Timetable.current_index <= TTimetable::max_stations)
        {
            stop.station = Timetable.entries[Timetable.current_index].station_name;
            stop.remarks = Timetable.entries[Timetable.current_index].station_info;
        }
        return stop;
    };
    vehicles.station_announcement = [](TTimetable const& Timetable, station_sound Which)
    {
        switch (Which)
        {
        case station_sound::next_stop:
            return Timetable.NextStopSound();
        case station_sound::current_station:
            return Timetable.CurrentStationSound();
        case station_sound::last_station:
            return Timetable.LastStationSound();
        }
        // Reached only by a value that has no case above; it is answered like current_station.
        return Timetable.CurrentStationSound();
    };

    auto& cab = cab_driver_hooks::installed();
    cab.ai_mode = [](TAIDriver const& Driver) { return Driver.AIControl; };
    cab.transfer_to_vehicle = [](TDynamicObject& From, TDynamicObject& To)
    {
        // A vehicle without its own driver has nobody to move, and the call then does nothing.
        if (From.OwnDriver != nullptr)
        {
            From.OwnDriver->TransferToVehicle(&To);
        }
    };
    cab.radio_channel = [](TAIDriver const& Driver) { return static_cast<int>(Driver.RadioChannel); };
    cab.set_radio_channel = [](TAIDriver& Driver, int Channel) { Driver.RadioChannel = Channel; };
    cab.door_flags = [](TAIDriver const& Driver)
    { return driver_door_flags{Driver.DoorsOpen, Driver.DoorPermits}; };
    cab.converter_overload = [](TAIDriver const& Driver)
    { return Driver.ConsistFeatures[feature_converter_overload]; };
    cab.screen_values = [](TAIDriver const& Driver)
    {
        // The values are copied at the moment of the call, so the screen has to ask again to see
        // later changes.
        driver_screen_values values;
        values.velocity_desired = Driver.VelDesired;
        values.velocity_road = Driver.VelRoadLimit;
        values.velocity_section = Driver.VelSectionLimit;
        values.velocity_signal_last = Driver.VelSignalLast;
        values.velocity_signal_next = Driver.VelSignalNext;
        values.velocity_next = Driver.VelocityNext;
        values.proximity_distance = Driver.ActualProximityDist;
        values.at_passenger_stop = Driver.DepartureNotDue;
        values.train_length = Driver.ConsistLength;
        values.train_ends = {Driver.FirstVehicle, Driver.LastVehicle};
        return values;
    };
    cab.export_timetable = [](TAIDriver const& Driver, dictionary_source& Output)
    { Driver.Timetable.ExportToDictionary(Output); };
    cab.compressor_flag = [](TAIDriver const& Driver)
    { return Driver.ConsistFeatures[feature_compressor_switched_working]; };

    auto& events = event_hooks::installed();
    // The mask yields the bit's own value, and the comparison turns it into a plain yes or no.
    events.primary_driver = [](TAIDriver const& Driver) { return (Driver.DriveFlags & drive_flag::in_charge) != 0; };
    events.seconds_to_departure = [](TAIDriver const& Driver, double Hour, double Minute)
    { return Driver.Timetable.SecondsToDeparture(Hour, Minute); };
    // Location is passed on in the axes the events use; HandleExternalCommand does the swap to
    // scenery axes.
    events.handle_external_command = [](TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                                        glm::dvec3 const& Location, int Reason)
    { Driver.HandleExternalCommand(Command, Value1, Value2, Location, Reason); };
    events.driver_data = [](TAIDriver const& Driver)
    {
        driver_event_data data;
        data.next_station = Driver.Timetable.NextStationName();
        data.stops_at_next_station = Driver.StopsAtNextStation();
        data.consist_brake_level = Driver.MaxBrakePressure;
        data.obstacle_distance = Driver.ObstacleDistance;
        data.station_count = Driver.Timetable.station_count;
        data.station_index = Driver.Timetable.current_index;
        return data;
    };
    // The return type must be spelled out: a lambda without it would return a copy, and a
    // reference bound to that copy would dangle. The reference lasts as long as the driver.
    track_hooks::installed().train_name = [](TAIDriver const& Driver) -> std::string const&
    { return Driver.Timetable.train_number; };
}

} // namespace ai
