// Vehicles and AI drivers as the events and the track network see them, through the operations the vehicles install
// for each of them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "events/event_hooks.h"
#include "track/track.h"

class TAIDriver
{
public:
    bool primary{false};
    double seconds_to_departure{0.0};
    // the time of day the events asked about last
    mutable double asked_hour{-1.0};
    mutable double asked_minute{-1.0};
    std::string train_name{};

    // the commands handed to the driver's command interpreter
    struct command
    {
        std::string text;
        double value_1;
        double value_2;
        glm::dvec3 location; // the one given, or NaN for none
        int reason;
    };
    std::vector<command> commands{};
    // the commands handed over by events and scripts, their locations in the vehicle axes
    std::vector<command> external_commands{};
    TDynamicObject* vehicle{nullptr};
    driver_event_data data{};
};

class TDynamicObject
{
public:
    std::string name;
    TAIDriver* own_driver{nullptr};
    TAIDriver* controlling_driver{nullptr};
    // the own driver carries its control mark
    bool control_mark{false};

    // what the track network did with the vehicle
    TTrack* current_track{nullptr};
    bool has_unit_bit{false};
    std::vector<float> unit_mask_values{}; // handed to the driver's unit masks, in order
    double moved{0.0};                     // the sum of its moves
    int radio_stops{0};
    int sound_updates{0};
    // the commands posted to its physics, their locations in the vehicle axes
    std::vector<TAIDriver::command> posted{};
    vehicle_event_data data{};
};

// The vehicles that find_vehicle knows.
inline std::vector<TDynamicObject*> fake_vehicle_table;

// Installs the fake vehicles' operations while it lives.
class fake_vehicle_hooks
{
public:
    fake_vehicle_hooks() : m_track(track_hooks::installed())
    {
        auto& hooks = event_hooks::installed();
        hooks.vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { return Vehicle.name; };
        hooks.find_vehicle = [](std::string const& Name) -> TDynamicObject*
        {
            for (auto* vehicle : fake_vehicle_table)
            {
                if (vehicle->name == Name)
                {
                    return vehicle;
                }
            }
            return nullptr;
        };
        hooks.own_driver = [](TDynamicObject const& Vehicle) { return Vehicle.own_driver; };
        hooks.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.controlling_driver; };
        hooks.primary_driver = [](TAIDriver const& Driver) { return Driver.primary; };
        hooks.seconds_to_departure = [](TAIDriver const& Driver, double Hour, double Minute)
        {
            Driver.asked_hour = Hour;
            Driver.asked_minute = Minute;
            return Driver.seconds_to_departure;
        };
        hooks.handle_command = [](TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                                  glm::dvec3 const* Location, int Reason)
        {
            Driver.commands.push_back(
                {Command, Value1, Value2, Location != nullptr ? *Location : glm::dvec3(std::nan("")), Reason});
            return true;
        };
        hooks.handle_external_command = [](TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                                           glm::dvec3 const& Location, int Reason) {
            Driver.external_commands.push_back({Command, Value1, Value2, Location, Reason});
        };
        hooks.driver_vehicle = [](TAIDriver const& Driver) { return Driver.vehicle; };
        hooks.post_command = [](TDynamicObject& Vehicle, std::string const& Command, double Value1, double Value2,
                                glm::dvec3 const& Location) {
            Vehicle.posted.push_back({Command, Value1, Value2, Location, 0});
        };
        hooks.vehicle_data = [](TDynamicObject const& Vehicle) { return Vehicle.data; };
        hooks.driver_data = [](TAIDriver const& Driver) { return Driver.data; };

        auto& track = track_hooks::installed();
        track.set_current_track = [](TDynamicObject& Vehicle, TTrack* Track) { Vehicle.current_track = Track; };
        track.has_unit_bit = [](TDynamicObject const& Vehicle) { return Vehicle.has_unit_bit; };
        track.update_unit_mask = [](TDynamicObject& Vehicle, float Value)
        { Vehicle.unit_mask_values.push_back(Value); };
        track.move = [](TDynamicObject& Vehicle, double Distance) { Vehicle.moved += Distance; };
        track.receive_radio_stop = [](TDynamicObject& Vehicle) { ++Vehicle.radio_stops; };
        track.update_sounds = [](TDynamicObject& Vehicle) { ++Vehicle.sound_updates; };
        track.marked_driver = [](TDynamicObject const& Vehicle)
        { return Vehicle.control_mark ? Vehicle.own_driver : nullptr; };
        track.controlling_driver = [](TDynamicObject const& Vehicle) { return Vehicle.controlling_driver; };
        track.train_name = [](TAIDriver const& Driver) -> std::string const& { return Driver.train_name; };
    }
    ~fake_vehicle_hooks()
    {
        event_hooks::installed() = event_hooks{};
        // what the events installed for the track network stays
        track_hooks::installed() = m_track;
        fake_vehicle_table.clear();
    }
    fake_vehicle_hooks(fake_vehicle_hooks const&) = delete;
    fake_vehicle_hooks& operator=(fake_vehicle_hooks const&) = delete;

private:
    track_hooks m_track;
};
