/*
 * Answers the simulation's queries from plain containers that a test fills and reads directly.
 * Lookups by name return a null pointer or an empty optional when the name is unknown, while the
 * report methods push text with a numeric code through external_messaging. Driver commands and
 * damage flags are recorded on the vehicle, so a test can compare them afterwards.
 */
#pragma once

// A small simulated world for tests of the outside links: vehicles with the state, motion, drivers and couplings the
// test gives them, named tracks and isolated sections with their occupancy, and scenery events. The reports go out
// through the link's sender, as the simulation's own tables send them.

#include "application/external_messaging.h"
#include "application/simulation_view.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class fake_vehicle : public simulated_vehicle
{
public:
    explicit fake_vehicle(std::string name) : vehicle_name(std::move(name)) {}

    std::string name() const override { return vehicle_name; }
    glm::dvec3 position() const override { return place; }
    vehicle_orientation orientation() const override { return axes; }
    vehicle_state state() const override { return physics; }
    std::vector<double> pantograph_heights() const override { return pantographs; }
    std::optional<ai_driver_state> driver() const override { return ai; }
    void command_driver(std::string const& command, double value1, double value2) override
    {
        // The command is stored whether or not the vehicle has a driver, and the state in ai stays
        // as it was.
        driver_commands.push_back({command, value1, value2});
    }
    std::string first_plain_isolated_name() const override { return isolated; }
    void apply_damage_flags(std::uint8_t flags) override
    {
        // The list keeps the flags of successive calls, while fault_bits holds just the latest: 1
        // and then 2 leaves damage at {1, 2} and fault_bits at 2, not 3.
        damage.push_back(flags);
        physics.fault_bits = flags;
    }
    simulated_vehicle* coupled_ahead() const override { return ahead; }
    simulated_vehicle* coupled_behind() const override { return behind; }

    struct driver_command
    {
        std::string command;
        double value1;
        double value2;
        bool operator==(driver_command const&) const = default;
    };

    std::string vehicle_name;
    glm::dvec3 place{0.0};
    vehicle_orientation axes;
    vehicle_state physics;
    std::vector<double> pantographs;
    std::optional<ai_driver_state> ai;
    std::string isolated;
    // Neither pointer owns its vehicle, and setting one does not set the other vehicle's end, so a
    // test couples both sides itself.
    simulated_vehicle* ahead = nullptr;
    simulated_vehicle* behind = nullptr;
    std::vector<driver_command> driver_commands;
    std::vector<std::uint8_t> damage;
};

class fake_simulation : public simulation_view
{
public:
    // a new vehicle at the end of the vehicle table
    fake_vehicle& add_vehicle(std::string name, bool with_driver = false)
    {
        auto& vehicle = vehicles.emplace_back(std::move(name));
        if (with_driver)
        {
            vehicle.ai = ai_driver_state{};
        }
        return vehicle;
    }

    void for_each_vehicle(std::function<void(simulated_vehicle&)> const& visit) override
    {
        for (auto& vehicle : vehicles)
        {
            visit(vehicle);
        }
    }
    // Takes the first match in table order, so of two vehicles with the same name the later one is
    // not found.
    simulated_vehicle* find_vehicle(std::string const& name) override
    {
        for (auto& vehicle : vehicles)
        {
            if (vehicle.vehicle_name == name)
            {
                return &vehicle;
            }
        }
        return nullptr;
    }
    void report_vehicles(bool drivers_only) override
    {
        for (auto const& vehicle : vehicles)
        {
            if (!drivers_only || vehicle.ai)
            {
                external_messaging::send_text(vehicle.vehicle_name, 6);
            }
        }
        // Closes the list even after vehicles were sent, so an empty table gives a lone "none".
        external_messaging::send_text("none", 6);
    }
    std::vector<user_cab> user_cabs() override { return cabs; }
    std::optional<bool> track_occupied(std::string const& name) override
    {
        auto const found = tracks.find(name);
        // An unknown track gives an empty optional, which a caller can tell from false, a known
        // track without a vehicle.
        return found != tracks.end() ? std::optional<bool>(found->second) : std::nullopt;
    }
    void report_occupied_tracks() override
    {
        // The map runs in name order, not in order of insertion, and no closing text follows: with
        // no track occupied, nothing is sent.
        for (auto const& [name, occupied] : tracks)
        {
            if (occupied)
            {
                external_messaging::send_text(name, 8);
            }
        }
    }
    void report_isolated(std::string const& name) override
    {
        auto const found = sections.find(name);
        // An unknown section goes out with 10, the same as a free one. The end check comes first
        // because the end iterator must not be dereferenced.
        external_messaging::send_text(name, found != sections.end() && found->second ? 11 : 10);
    }
    void report_all_isolated() override
    {
        for (auto const& [name, occupied] : sections)
        {
            external_messaging::send_text(name, occupied ? 11 : 10);
        }
        external_messaging::send_text("none", 10);
    }
    std::optional<scenery_event_info> find_event(std::string const& name) override
    {
        auto const found = events.find(name);
        return found != events.end() ? std::optional<scenery_event_info>(found->second) : std::nullopt;
    }

    std::deque<fake_vehicle> vehicles;    // the vehicle table, in order; a deque keeps the addresses
    std::map<std::string, bool> tracks;   // named track -> holds a vehicle
    std::map<std::string, bool> sections; // isolated section -> occupied
    std::map<std::string, scenery_event_info> events;
    std::vector<user_cab> cabs; // the train table's cabs, in order
};
