// Vehicles and AI drivers as the events see them, through the operations the vehicles install for the events.
#pragma once

#include <string>
#include <vector>

#include "events/event_hooks.h"

class TAIDriver
{
public:
    bool primary{false};
    double seconds_to_departure{0.0};
    // the time of day the events asked about last
    mutable double asked_hour{-1.0};
    mutable double asked_minute{-1.0};
};

class TDynamicObject
{
public:
    std::string name;
    TAIDriver* own_driver{nullptr};
    TAIDriver* controlling_driver{nullptr};
};

// The vehicles that find_vehicle knows.
inline std::vector<TDynamicObject*> fake_vehicle_table;

// Installs the fake vehicles' operations while it lives.
class fake_vehicle_hooks
{
public:
    fake_vehicle_hooks()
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
    }
    ~fake_vehicle_hooks()
    {
        event_hooks::installed() = event_hooks{};
        fake_vehicle_table.clear();
    }
    fake_vehicle_hooks(fake_vehicle_hooks const&) = delete;
    fake_vehicle_hooks& operator=(fake_vehicle_hooks const&) = delete;
};
