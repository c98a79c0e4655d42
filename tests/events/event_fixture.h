// What the event tests share: each test starts with an empty scheduler, node groups, probe nodes, memory cells,
// tracks and isolated sections, the simulation clock at 0 and the settings the events read at their defaults, and
// the fake vehicles' operations installed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "scene/grouping_registry.h"
#include "tests/events/event_directive.h"
#include "tests/events/fake_vehicles.h"
#include "tests/events/memcell_kind.h"
#include "tests/events/probe_kind.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_fixture.h"

class EventTest : public ::testing::Test
{
protected:
    EventTest() : m_join(Global.joinduplicatedevents), m_clock(scenario_clock_instance()) { empty(); }
    ~EventTest() override
    {
        empty();
        Global.joinduplicatedevents = m_join;
        scenario_clock_instance() = m_clock;
    }

    static scenery_text::summary read(std::string const& Text) { return scenery_text::read(Text); }
    static basic_event* find(std::string const& Name) { return simulation::Events.find_event(Name); }
    static probe_event& probe(std::string const& Name)
    {
        auto* event = dynamic_cast<probe_event*>(find(Name));
        if (event == nullptr)
        {
            throw std::runtime_error("no probe event named " + Name);
        }
        return *event;
    }
    // The events as the scenery export writes them: the node groups with their events, then the scheduler's events
    // of no group. (The harness reads every text inside one group, which keeps every event of a text with more than
    // one.)
    static std::string exported()
    {
        std::ostringstream text;
        scene::Groups.export_as_text(text, false);
        simulation::Events.export_as_text(text);
        return text.str();
    }
    // Each event's own text, in insertion order.
    static std::string event_texts()
    {
        std::ostringstream text;
        for (auto const& event : simulation::Events.events())
        {
            event->export_text(text);
        }
        return text.str();
    }
    // Moves the simulation clock on by the seconds.
    static void advance(double Seconds)
    {
        timer_set_delta_override(Seconds);
        timer_update(false);
        timer_set_delta_override(-1.0);
    }
    // One simulation step Seconds long: the clock moves on, then the due events run.
    static void step(double Seconds)
    {
        advance(Seconds);
        simulation::Events.update();
    }
    // Queues the event and runs the step in which it is due: the lines that wrote, the queue's and the launch's left
    // out.
    static std::vector<std::string> run(std::string const& Name, TDynamicObject* Activator = nullptr)
    {
        log_lines log;
        simulation::Events.add_to_queue(*find(Name), Activator);
        step(1.0);
        auto all = log.take();
        std::erase_if(all, [](std::string const& Line)
                      { return starts_with(Line, "EVENT ADDED") || starts_with(Line, "EVENT LAUNCHED"); });
        return all;
    }
    static std::vector<probe_event::launch>& launches() { return probe_event::launches; }

    static TMemCell& memcell(std::string const& Name)
    {
        auto* cell = simulation::Memory.find(Name);
        if (cell == nullptr)
        {
            throw std::runtime_error("no memory cell named " + Name);
        }
        return *cell;
    }

private:
    // emptied after everything that points at them
    track_tables m_tracks;

protected:
    fake_vehicle_hooks vehicles;

    // Starts again with empty tables, as at the start of the test.
    static void empty()
    {
        simulation::Events = event_scheduler();
        scene::Groups = scene::grouping_registry();
        simulation::Region.reset();
        simulation::Memory.clear();
        probe_nodes.clear();
        probe_event::launches.clear();
        timer_reset();
    }

private:
    bool m_join;
    scenario_clock m_clock;
};
