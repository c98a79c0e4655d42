#pragma once

// What the scene graph needs of the objects that the subsystems above it build: events in node groups, tracks and
// wire pieces in the region's cells. The scene graph knows those objects only by name, so each subsystem installs
// the operations of its own objects here from its install(), each by assigning its own member:
//
//     scene::kind_hooks::installed().build_track_geometry = [](TTrack& Track, gfx::geometry_handle Bank) { ... };
//
// Until an operation is installed the scene graph leaves that part out: an event keeps its group handle, a track
// gets no geometry, no track or wire end is found, every node is exportable, no track holds a vehicle or a point,
// no launcher fires, a vehicle has no name, driver or pantograph and there is no player's train.

#include <array>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/vertex.h"
#include "scene/scene_node.h"

class basic_event;
class TDynamicObject;
class TEventLauncher;
class TTrack;
class TTraction;
class TTractionPowerSource;

namespace scene
{

// What the region's wire searches read of an overhead wire piece.
struct wire_view
{
    glm::dvec3 start{0.0};     // the first end point of its contact wire
    glm::dvec3 direction{0.0}; // the second end point minus the first
    // the power source of kind section that the piece names, compared by identity; none when it names none
    TTractionPowerSource const* section{nullptr};
    std::array<TTraction const*, 2> neighbours{}; // the pieces joined at its first and second end
    // a power link at that end whose feed resistance is not negative
    std::array<bool, 2> fed{};
    glm::dvec3 center{0.0}; // of the piece's area
};

// A vehicle's pantograph as the wire search sees it and writes it.
struct pantograph_contact
{
    glm::dvec3 position{0.0};   // of its base in the vehicle's frame: along, up, across
    double half_width{0.0};     // of the head
    double side_reach{0.0};     // how far beside the head a wire is still taken, rising 0.15 m over that distance
    double working_height{0.0}; // of the head above the base; -1 once broken
    double wire_height{0.0};    // of the wire found, above the base
    TTraction* wire{nullptr};   // the wire found; none when none qualifies. Not owned
};

struct kind_hooks
{
    // --- events, kept by node groups ---
    // Stores the group handle in the event.
    void (*set_event_group)(basic_event& Event, group_handle Group) = nullptr;
    // Writes the event's scenery text.
    void (*export_event)(basic_event const& Event, std::ostream& Output) = nullptr;

    // --- nodes ---
    // False for a node that the group export leaves out (a memory cell whose export flag is clear).
    bool (*node_exportable)(basic_node const& Node) = nullptr;

    // --- tracks, kept by the region's cells ---
    // Builds the track's render geometry into the bank.
    void (*build_track_geometry)(TTrack& Track, gfx::geometry_handle Bank) = nullptr;
    // The first and second material of the track; the cell draws its tracks in this order.
    std::pair<material_handle, material_handle> (*track_materials)(TTrack const& Track) = nullptr;
    // Appends the track's map lines to the vertices and makes the track's own map chunks in the bank.
    void (*create_track_map_geometry)(TTrack& Track, gfx::vertex_array& Vertices, gfx::geometry_handle Bank) = nullptr;
    // Appends the map geometry of a switch's current branch to the list.
    void (*collect_switch_geometry)(TTrack const& Track, std::vector<gfx::geometry_handle>& Geometry) = nullptr;
    // Appends the track to the chain of moving tracks that begins with First.
    void (*append_animated_track)(TTrack& First, TTrack& Track) = nullptr;
    // Moves the chain that begins with First one step; returns the chain still moving, or null.
    TTrack* (*advance_animated_tracks)(TTrack& First) = nullptr;
    // Updates the sounds of the vehicles on the track; the region calls it for the tracks near the camera.
    void (*update_vehicle_sounds)(TTrack& Track) = nullptr;
    // Which end of the track lies at the point: the track's end code, -1 for none.
    int (*track_end_at_point)(TTrack& Track, glm::dvec3 const& Point) = nullptr;
    // The point of an end of the track (0 its curve's first point, 1 its last) while nothing is joined there.
    std::optional<glm::dvec3> (*free_track_end)(TTrack const& Track, int End) = nullptr;
    // Joins the end of the track (0 or 1 as above) to the end of the other that the end code names.
    void (*join_track_ends)(TTrack& Track, int End, TTrack& Other, int Code) = nullptr;
    // The vehicles on the track, in the order of arrival.
    std::deque<TDynamicObject*> const* (*track_occupants)(TTrack const& Track) = nullptr;
    // Every vehicle on the track receives a radio-stop.
    void (*radio_stop_vehicles)(TTrack& Track) = nullptr;
    // The point of the track nearest to the location; all NaN when the track has none.
    glm::vec3 (*nearest_track_point)(TTrack const& Track, glm::dvec3 const& Location) = nullptr;

    // --- overhead wire pieces, kept by the region's cells ---
    void (*build_traction_geometry)(TTraction& Wire, gfx::geometry_handle Bank) = nullptr;
    // Which end of the wire piece lies at the point: the piece's end code, -1 for none.
    int (*traction_end_at_point)(TTraction& Wire, glm::dvec3 const& Point) = nullptr;
    wire_view (*wire)(TTraction const& Wire) = nullptr;

    // --- event launchers, kept by the region's cells ---
    // The launcher's name and location.
    std::string const& (*launcher_name)(TEventLauncher const& Launcher) = nullptr;
    glm::dvec3 (*launcher_location)(TEventLauncher const& Launcher) = nullptr;
    // The squared radius as the launcher keeps it: negative for one in range from anywhere.
    double (*launcher_squared_radius)(TEventLauncher const& Launcher) = nullptr;
    // The range is measured from the player's train instead of the camera.
    bool (*launcher_train_triggered)(TEventLauncher const& Launcher) = nullptr;
    bool (*launcher_conditions_met)(TEventLauncher const& Launcher) = nullptr;
    // Its time has come; the test moves the launcher's own timing on.
    bool (*launcher_time_triggered)(TEventLauncher& Launcher) = nullptr;
    bool (*launcher_key_triggered)(TEventLauncher const& Launcher) = nullptr;
    // The name of the event a launch queues: the second event's when Second is set and the launcher has a second
    // event, else the first's; null when there is no such event.
    std::string const* (*launcher_event_name)(TEventLauncher const& Launcher, bool Second) = nullptr;

    // --- vehicles, found on the tracks and under the wires (their position and axes are the sounds' vehicle frame) ---
    std::string const& (*vehicle_name)(TDynamicObject const& Vehicle) = nullptr;
    // The vehicle's two end points.
    std::array<glm::dvec3, 2> (*vehicle_ends)(TDynamicObject const& Vehicle) = nullptr;
    // The flag that picks the vehicle's leading end: its second end point when 0, its first when 1.
    int (*vehicle_orientation)(TDynamicObject const& Vehicle) = nullptr;
    // The vehicle carries an AI driver of its own.
    bool (*vehicle_has_own_driver)(TDynamicObject const& Vehicle) = nullptr;
    // The vehicle's pantograph of the number; null when it has none of that number.
    pantograph_contact* (*pantograph)(TDynamicObject& Vehicle, int Number) = nullptr;
    // A pantograph of the vehicle broke: its physics marks the broken pantograph in its damage (256) and counts one
    // current collector less while it counts any.
    void (*break_pantograph)(TDynamicObject& Vehicle) = nullptr;
    // The vehicle the user drives: the current vehicle of the player's cab; null before the player's train exists.
    TDynamicObject const* (*player_vehicle)() = nullptr;

    // The one set of installed operations.
    static kind_hooks& installed();
};

} // namespace scene
