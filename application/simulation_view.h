#pragma once

// The running simulation's tables as the application shell reads them: the vehicle table in its order, the cabs
// users drive from, the named tracks, the isolated sections and the scenery events, with the reports of tracks,
// sections and vehicles to the outside program. The main loop's synchronisation checksum, the link to the outside
// program and the network server's check of what a client may drive go through it.
//
// The simulation is built above the application shell and installs its view with `set_simulation_view`. Until it
// does, the stand-in is an empty world: no vehicles, tracks, sections or events. The track network installs a view
// of its tracks and sections in the meantime, with the rest of the world still empty.

#include "application/player_cab.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the link to the outside program reads of a scenery event.
struct scenery_event_info
{
    bool multi_or_lights = false; // a multi event or a lights event
    bool duplicated = false;      // another event of the same name exists
};

// A cab a user (of this process or of a network peer) drives a train from: its network id and the vehicle it sits in.
struct user_cab
{
    std::uint16_t network_id = 0;
    simulated_vehicle* vehicle = nullptr;
};

class simulation_view
{
public:
    virtual ~simulation_view() = default;

    // Every vehicle of the vehicle table, in table order.
    virtual void for_each_vehicle(std::function<void(simulated_vehicle&)> const& visit) = 0;
    // The vehicle of that name, or null.
    virtual simulated_vehicle* find_vehicle(std::string const& name) = 0;
    // Sends the name of every vehicle (with `drivers_only` only those with an AI driver) with code 6, in table
    // order, then "none" with code 6.
    virtual void report_vehicles(bool drivers_only) = 0;
    // Every cab of the train table, in table order.
    virtual std::vector<user_cab> user_cabs() = 0;

    // Whether the named track holds a vehicle; none when no track has that name.
    virtual std::optional<bool> track_occupied(std::string const& name) = 0;
    // Sends code 8 with the name of every named track that holds a vehicle.
    virtual void report_occupied_tracks() = 0;

    // Sends the isolated section's name with code 11 when it is occupied, 10 when it is free; a name that matches
    // no section is sent with code 10.
    virtual void report_isolated(std::string const& name) = 0;
    // Sends code 11 or 10 with the name of every isolated section, then "none" with code 10.
    virtual void report_all_isolated() = 0;

    // The scenery event of that name; none when there is none.
    virtual std::optional<scenery_event_info> find_event(std::string const& name) = 0;
};

// The empty world: every table is empty, so each report holds only its closing entry. The stand-in until a view is
// installed, and the base of a view that answers only some of the tables.
class empty_simulation_view : public simulation_view
{
public:
    void for_each_vehicle(std::function<void(simulated_vehicle&)> const&) override {}
    simulated_vehicle* find_vehicle(std::string const&) override { return nullptr; }
    void report_vehicles(bool drivers_only) override;
    std::vector<user_cab> user_cabs() override { return {}; }
    std::optional<bool> track_occupied(std::string const&) override { return std::nullopt; }
    void report_occupied_tracks() override {}
    void report_isolated(std::string const& name) override;
    void report_all_isolated() override;
    std::optional<scenery_event_info> find_event(std::string const&) override { return std::nullopt; }
};

// The simulation's view; null brings back the empty stand-in. The view must outlive its installation. Main thread.
void set_simulation_view(simulation_view* view);
// The installed view, or the empty stand-in.
simulation_view& simulation_tables();
