// Helpers of the vehicle tests: track pieces built in code and joined by hand, AI drivers faked behind the
// operations the vehicles ask of them, events that record who fired them, and vehicles with a physics object of the
// given size.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "core/globals.h"
#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "scene/scene_node.h"
#include "track/isolated.h"
#include "track/segment.h"
#include "track/switch_extension.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

// A timetable as the vehicles see it: its current stop and the announcements of its stations.
class TTimetable
{
public:
    timetable_stop stop;
    // by station_sound
    std::array<sound_source, 3> announcements{sound_source{sound_placement::general, -1.f},
                                              sound_source{sound_placement::general, -1.f},
                                              sound_source{sound_placement::general, -1.f}};
};

// A command a driver was given.
struct driver_command
{
    std::string text;
    double value1{0.0};
    double value2{0.0};
    std::optional<glm::dvec3> location;
    int reason{0};
    bool operator==(driver_command const&) const = default;
};

// A driver as the vehicles see it.
class TAIDriver
{
public:
    bool train_driver{false}; // made as its train's driver
    int direction{0};         // the direction it drives in, relative to its vehicle
    TDynamicObject* vehicle{nullptr};
    int route{0};                // the route it has chosen for every crossing
    int* deletions{nullptr};     // counts the deletions through the vehicles' operation
    std::vector<double> updates; // the step time of each of its updates
    int consist_checks{0};
    double distance{0.0}; // its distance counter
    std::vector<driver_command> commands;
    TTimetable const* timetable{nullptr};
};

// Installs the fake drivers' operations while it lives.
class fake_driver_hooks
{
public:
    fake_driver_hooks() : m_primary(event_hooks::installed().primary_driver)
    {
        auto& hooks = vehicle_driver_hooks::installed();
        hooks.destroy = [](TAIDriver* Driver)
        {
            if (Driver->deletions != nullptr)
            {
                ++*Driver->deletions;
            }
            delete Driver;
        };
        hooks.vehicle = [](TAIDriver const& Driver) { return Driver.vehicle; };
        hooks.travel_direction = [](TAIDriver const& Driver) { return Driver.direction; };
        hooks.speed_table_event_state = [](TAIDriver const& Driver, TTrack const&) { return Driver.route; };
        hooks.update = [](TAIDriver& Driver, double StepTime) { Driver.updates.push_back(StepTime); };
        hooks.check_consist = [](TAIDriver& Driver, int) { ++Driver.consist_checks; };
        hooks.advance_distance = [](TAIDriver& Driver, double Distance) { Driver.distance += Distance; };
        hooks.handle_command = [](TAIDriver& Driver, std::string const& Command, double Value1, double Value2,
                                  glm::dvec3 const* Location, int Reason)
        {
            Driver.commands.push_back({Command, Value1, Value2,
                                       Location != nullptr ? std::optional<glm::dvec3>(*Location) : std::nullopt,
                                       Reason});
        };
        hooks.timetable = [](TAIDriver const& Driver) { return Driver.timetable; };
        hooks.current_stop = [](TTimetable const& Timetable) { return Timetable.stop; };
        hooks.station_announcement = [](TTimetable const& Timetable, station_sound Which)
        { return Timetable.announcements[static_cast<std::size_t>(Which)]; };
        event_hooks::installed().primary_driver = [](TAIDriver const& Driver) { return Driver.train_driver; };
    }
    ~fake_driver_hooks()
    {
        vehicle_driver_hooks::installed() = vehicle_driver_hooks{};
        event_hooks::installed().primary_driver = m_primary;
    }
    fake_driver_hooks(fake_driver_hooks const&) = delete;
    fake_driver_hooks& operator=(fake_driver_hooks const&) = delete;

private:
    bool (*m_primary)(TAIDriver const&);
};

// One firing of a recorded event.
struct firing
{
    std::string event;
    TDynamicObject const* vehicle;
    bool operator==(firing const&) const = default;
};

// An event that runs at the moment it is queued and notes its name and activator.
class recorded_event : public basic_event
{
public:
    recorded_event(std::string Name, std::vector<firing>& Log, double Delay = 0.0) : m_log(Log)
    {
        name(std::move(Name));
        delay(Delay);
    }
    void init() override {}
    bool is_instant() const override { return true; }
    std::string_view type_name() const override { return "recorded"; }

protected:
    std::string deserialize_type(cParser&, scene::scratch_data&) override { return {}; }
    void run_type() override { m_log.push_back({name(), activator()}); }
    void export_type(std::ostream&) const override {}

private:
    std::vector<firing>& m_log;
};

// Track pieces owned by the test, joined by hand the way the network binding joins them, and the events on them.
class test_network
{
public:
    test_network() : m_rollfix(Global.rollfix) { Global.rollfix = false; }
    ~test_network()
    {
        Global.rollfix = m_rollfix;
        m_tracks.clear();
        // the automatic pieces that vehicles running off open ends were given
        simulation::path_table.clear();
        TIsolated::DeleteAll();
    }
    test_network(test_network const&) = delete;
    test_network& operator=(test_network const&) = delete;

    // A plain straight piece.
    TTrack& straight(std::string const& Name, glm::dvec3 const& Start, glm::dvec3 const& End)
    {
        auto& track = make(Name, track_normal);
        track.segment->InitStraight(Start, End, 10.0, 0.f, 0.f);
        return track;
    }
    // A plain piece bent as a circular arc of the radius, from the start along the heading (radians; the direction
    // (-sin, 0, cos) of it, as the track's curves measure headings), over which the heading grows by the angle.
    TTrack& arc(std::string const& Name, glm::dvec3 const& Start, double Heading, double Radius, double Angle)
    {
        auto& track = make(Name, track_normal);
        double const handle = 4.0 / 3.0 * std::tan(std::abs(Angle) / 4.0) * Radius;
        auto const end = arc_point(Start, Heading, Radius, Angle, Angle);
        track.segment->Init(Start, Start + handle * heading_vector(Heading),
                            end - handle * heading_vector(Heading + Angle), end, 5.0, 0.f, 0.f, true);
        return track;
    }
    static glm::dvec3 heading_vector(double Heading) { return {-std::sin(Heading), 0.0, std::cos(Heading)}; }
    static glm::dvec3 arc_centre(glm::dvec3 const& Start, double Heading, double Radius, double Angle)
    {
        double const side = Angle >= 0.0 ? 1.0 : -1.0;
        return Start - side * Radius * glm::dvec3{std::cos(Heading), 0.0, std::sin(Heading)};
    }
    // The point of that circle where the heading has grown by Turned.
    static glm::dvec3 arc_point(glm::dvec3 const& Start, double Heading, double Radius, double Angle, double Turned)
    {
        double const side = Angle >= 0.0 ? 1.0 : -1.0;
        double const h = Heading + Turned;
        return arc_centre(Start, Heading, Radius, Angle) + side * Radius * glm::dvec3{std::cos(h), 0.0, std::sin(h)};
    }
    // A switch: branch 0 straight from the start to Straight_end, branch 1 from the start to Diverging_end.
    TTrack& switch_track(std::string const& Name, glm::dvec3 const& Start, glm::dvec3 const& Straight_end,
                         glm::dvec3 const& Diverging_end)
    {
        auto& track = make(Name, track_switch);
        track.switch_extension->segments[0]->InitStraight(Start, Straight_end, 10.0, 0.f, 0.f);
        track.switch_extension->segments[1]->InitStraight(Start, Diverging_end, 10.0, 0.f, 0.f);
        track.select_branch(0);
        return track;
    }
    // A crossing whose six ways are straights between the given pairs of points.
    TTrack& crossing(std::string const& Name, std::array<std::pair<glm::dvec3, glm::dvec3>, 6> const& Ways)
    {
        auto& track = make(Name, track_crossing);
        for (std::size_t i = 0; i < Ways.size(); ++i)
        {
            track.switch_extension->segments[i]->InitStraight(Ways[i].first, Ways[i].second, 10.0, 0.f, 0.f);
        }
        track.select_branch(0);
        return track;
    }

    // --- joints, as the binding makes them. Ends: 0 the start point, 1 the end point. A piece's link at an end is the
    // end of the neighbour joined there; a link to a switch's branch end also carries 2 for branch 1. ---
    static void join(TTrack& A, int End_a, TTrack& B, int End_b)
    {
        link(A, End_a, B, End_b);
        link(B, End_b, A, End_a);
    }
    // The plain piece's end to the end point of the switch's branch.
    static void join_branch(TTrack& Switch, int Branch, TTrack& Plain, int End)
    {
        auto& extension = *Switch.switch_extension;
        extension.next_tracks[Branch] = &Plain;
        extension.next_links[Branch] = End;
        link(Plain, End, Switch, 1 | (Branch == 1 ? 2 : 0));
        Switch.select_branch(extension.state);
    }
    // The plain piece's end to the start point both branches share.
    static void join_switch_start(TTrack& Switch, TTrack& Plain, int End)
    {
        auto& extension = *Switch.switch_extension;
        extension.prev_tracks = {&Plain, &Plain};
        extension.prev_links = {End, End};
        link(Plain, End, Switch, 0);
        Switch.select_branch(extension.state);
    }

    // A section the piece belongs to.
    static TIsolated& section(TTrack& Track, std::string const& Name)
    {
        auto* isolated = TIsolated::FindOrCreate(Name);
        Track.isolated_sections.push_back(isolated);
        return *isolated;
    }

    // A recorded event in one of the piece's lists.
    recorded_event& event(TTrack& Track, track_event_list TTrack::*List, std::string const& Name, double Delay = 0.0)
    {
        m_events.push_back(std::make_unique<recorded_event>(Name, firings, Delay));
        (Track.*List).push_back({Name, m_events.back().get()});
        Track.has_events = true;
        return *m_events.back();
    }

    std::vector<firing> firings;

private:
    TTrack& make(std::string const& Name, track_type Type)
    {
        scene::node_data data;
        data.name = Name;
        data.type = "track";
        m_tracks.push_back(std::make_unique<TTrack>(data));
        auto& track = *m_tracks.back();
        track.type = Type;
        track.category = Type == track_crossing ? category_road : category_rail;
        track.CreateExtension();
        return track;
    }

    static void link(TTrack& Track, int End, TTrack& Other, int Link)
    {
        if (End == 1)
        {
            Track.next_track = &Other;
            Track.next_link = Link;
        }
        else
        {
            Track.prev_track = &Other;
            Track.prev_link = Link;
        }
    }

    std::vector<std::unique_ptr<TTrack>> m_tracks;
    std::vector<std::unique_ptr<recorded_event>> m_events;
    bool m_rollfix;
};

// A vehicle with a physics object of the given size, standing.
inline std::unique_ptr<TDynamicObject> make_vehicle(std::string const& Name, double Length = 20.0, double Height = 4.0,
                                                    double Width = 3.0)
{
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = Name;
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "type", Name, 0);
    vehicle->Physics->L = Length;
    vehicle->Physics->H = Height;
    vehicle->Physics->W = Width;
    return vehicle;
}
