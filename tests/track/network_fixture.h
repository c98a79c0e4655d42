// What the tests of the track network share: events, memory cells, scenery models and vehicles as small records of
// the test's own (the track program links none of the real ones), installed behind the track's hooks while a test
// runs, and scenery text of pieces between two points.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/globals.h"
#include "scene/region.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_fixture.h"
#include "track/isolated.h"
#include "track/track.h"

// An event as the track sees it: a name and a delay.
class basic_event
{
public:
    std::string name;
    double delay{0.0};
};

// A memory cell as the track sees it.
class TMemCell
{
public:
    std::string name;
    bool exportable{true};
};

// The scenery model that turns a turntable.
class TAnimModel
{
public:
    basic_event* end_event{nullptr}; // what its first animation container queues when it arrives
};

class TDynamicObject
{
public:
    std::string name;
};

// The scenery text of a piece from Start to End (straight unless the control vectors are given) with the head
// (type word to the cross-section) and properties.
inline std::string piece(std::string const& Name, glm::dvec3 const& Start, glm::dvec3 const& End,
                         std::string const& Head = "normal 10 1.435 0.15 -1 20 0 flat unvis",
                         std::string const& Properties = "", float Roll_start = 0.f)
{
    auto point = [](glm::dvec3 const& Point)
    { return std::to_string(Point.x) + " " + std::to_string(Point.y) + " " + std::to_string(Point.z) + " "; };
    return "node -1 0 " + Name + " track " + Head + " " + point(Start) + std::to_string(Roll_start) + " 0 0 0  0 0 0 " +
           point(End) + "0 0 " + Properties + " endtrack\n";
}

// A switch at Start: branch 0 straight along +z for 30 m, branch 1 curving off to +x by 2 m.
inline std::string switch_piece(std::string const& Name, glm::dvec3 const& Start, std::string const& Properties = "")
{
    auto point = [](glm::dvec3 const& Point)
    { return std::to_string(Point.x) + " " + std::to_string(Point.y) + " " + std::to_string(Point.z) + " "; };
    return "node -1 0 " + Name + " track switch 30 1.435 0.15 -1 20 0 flat unvis " + point(Start) + "0  0 0 0  0 0 0 " +
           point(Start + glm::dvec3(0, 0, 30)) + "0 0  " + point(Start) + "0  0 0 10  0 0 -10 " +
           point(Start + glm::dvec3(2, 0, 30)) + "0 300 " + Properties + " endtrack\n";
}

// A road crossing: segment 0 along +z from Start for 20 m, segment 1 across it along +x at its middle.
inline std::string crossing_piece(std::string const& Name, glm::dvec3 const& Start)
{
    auto point = [](glm::dvec3 const& Point)
    { return std::to_string(Point.x) + " " + std::to_string(Point.y) + " " + std::to_string(Point.z) + " "; };
    return "node -1 0 " + Name + " track cross 20 7 0.4 -1 20 0 flat unvis " + point(Start) + "0 0 0 0 0 0 0 " +
           point(Start + glm::dvec3(0, 0, 20)) + "0 0 " + point(Start + glm::dvec3(-10, 0, 10)) + "0 0 0 0 0 0 0 " +
           point(Start + glm::dvec3(10, 0, 10)) + "0 0 endtrack\n";
}

// The events, memory cells and scenery models a test defines, found by the track through its hooks, and the events
// it queued. The hooks the test found come back afterwards.
class network_neighbours
{
public:
    network_neighbours() : m_hooks(track_hooks::installed()), m_hidden(Global.hiddenevents)
    {
        current() = this;
        auto& hooks = track_hooks::installed();
        hooks.find_event = [](std::string const& Name) -> basic_event*
        {
            auto const found = current()->events.find(Name);
            return found != current()->events.end() ? found->second.get() : nullptr;
        };
        hooks.queue_event = [](basic_event& Event, TDynamicObject* Activator)
        { current()->queued.emplace_back(Event.name, Activator); };
        hooks.event_name = [](basic_event const& Event) -> std::string const& { return Event.name; };
        hooks.event_delay = [](basic_event const& Event) { return Event.delay; };
        hooks.find_memcell = [](std::string const& Name) -> TMemCell*
        {
            for (auto const& cell : current()->cells)
            {
                if (cell->name == Name)
                {
                    return cell.get();
                }
            }
            return nullptr;
        };
        hooks.make_memcell = [](std::string const& Name) {
            return current()->cells.emplace_back(std::make_unique<TMemCell>(TMemCell{Name, false})).get();
        };
        hooks.find_instance = [](std::string const& Name) -> TAnimModel*
        {
            auto const found = current()->models.find(Name);
            return found != current()->models.end() ? found->second.get() : nullptr;
        };
        hooks.set_end_event = [](TAnimModel& Model, basic_event* Event) { Model.end_event = Event; };
    }
    ~network_neighbours()
    {
        track_hooks::installed() = m_hooks;
        Global.hiddenevents = m_hidden;
        current() = nullptr;
    }
    network_neighbours(network_neighbours const&) = delete;
    network_neighbours& operator=(network_neighbours const&) = delete;

    basic_event* event(std::string const& Name, double Delay = 0.0)
    {
        auto& made = events[Name];
        made = std::make_unique<basic_event>(basic_event{Name, Delay});
        return made.get();
    }
    TMemCell* cell(std::string const& Name)
    {
        return cells.emplace_back(std::make_unique<TMemCell>(TMemCell{Name, true})).get();
    }
    TAnimModel* model(std::string const& Name) { return (models[Name] = std::make_unique<TAnimModel>()).get(); }

    std::map<std::string, std::unique_ptr<basic_event>> events;
    std::deque<std::unique_ptr<TMemCell>> cells;
    std::map<std::string, std::unique_ptr<TAnimModel>> models;
    std::vector<std::pair<std::string, TDynamicObject*>> queued;

private:
    static network_neighbours*& current()
    {
        static network_neighbours* instance = nullptr;
        return instance;
    }

    track_hooks m_hooks;
    int m_hidden;
};

// Each test reads its sceneries into empty tables, each one anew, with its own events, cells and models.
class Network : public TrackReader
{
protected:
    scenery_text::summary read(std::string const& Text)
    {
        simulation::Region.reset();
        simulation::path_table.clear();
        TIsolated::DeleteAll();
        neighbours.queued.clear();
        return scenery_text::read(Text);
    }

    network_neighbours neighbours;
};
