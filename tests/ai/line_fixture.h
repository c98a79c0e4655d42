// The speed-table tests' scenery: a line of line_scenery read with a vehicle whose driver drives it towards the end
// of the line, into empty tables of tracks, cells, events and vehicles.
#pragma once

#include <algorithm>
#include <string>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/grouping_registry.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/line_scenery.h"
#include "tests/support/log_lines.h"

class LineTest : public AiScenery
{
protected:
    LineTest() : m_clock(scenario_clock_instance()), m_friction(simulation::rail_friction_factor) { empty(); }
    ~LineTest() override
    {
        clear_vehicles();
        empty();
        scenario_clock_instance() = m_clock;
        simulation::rail_friction_factor = m_friction;
    }

    // Reads the line with the vehicles.
    static void read_line(line_scenery const& Line, std::string const& Vehicles)
    {
        scenery_text::read(Line.text() + Vehicles);
    }
    static void read_text(std::string const& Text) { scenery_text::read(Text); }

    // The driver of the vehicle, alone in its consist, set to drive towards the head of its vehicle.
    static TAIDriver& driver_of(std::string const& Name)
    {
        auto& vehicle = find(Name);
        auto& driver = *vehicle.OwnDriver;
        driver.Direction = 1;
        driver.ConsistLength = vehicle.Physics->L;
        driver.FirstVehicle = driver.LastVehicle = &vehicle;
        vehicle.ControllingDriver = &driver;
        return driver;
    }

    static TMemCell& cell(std::string const& Name)
    {
        auto* found = simulation::Memory.find(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no memory cell named " + Name);
        }
        return *found;
    }
    static basic_event& event(std::string const& Name)
    {
        auto* found = simulation::Events.find_event(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no event named " + Name);
        }
        return *found;
    }

    // The enabled points of the table that hold the event, or the track.
    static int points_of(TAIDriver const& Driver, basic_event const* Event)
    {
        return static_cast<int>(std::count_if(Driver.SpeedTable.begin(), Driver.SpeedTable.end(),
                                              [Event](TSpeedPoint const& Point)
                                              { return (Point.flags & 0x1) != 0 && Point.event == Event; }));
    }
    static TSpeedPoint const* point_of(TAIDriver const& Driver, basic_event const* Event)
    {
        for (auto const& point : Driver.SpeedTable)
        {
            if ((point.flags & 0x1) != 0 && point.event == Event)
            {
                return &point;
            }
        }
        return nullptr;
    }
    // Whether an enabled point of the table is one of the track.
    static bool traced(TAIDriver const& Driver, std::string const& TrackName)
    {
        return std::any_of(Driver.SpeedTable.begin(), Driver.SpeedTable.end(), [&](TSpeedPoint const& Point)
                           { return (Point.flags & 0x1) != 0 && Point.track != nullptr && Point.track->name() == TrackName; });
    }

private:
    static void empty()
    {
        simulation::Events = event_scheduler();
        scene::Groups = scene::grouping_registry();
        simulation::Memory.clear();
    }

    scenario_clock m_clock;
    float m_friction;
};
