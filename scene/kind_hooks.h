#pragma once

// What the scene graph needs of the objects that the subsystems above it build: events in node groups, tracks and
// wire pieces in the region's cells. The scene graph knows those objects only by name, so each subsystem installs
// the operations of its own objects here once at start-up, each by assigning its own member:
//
//     scene::hooks().build_track_geometry = [](TTrack& Track, gfx::geometry_handle Bank) { ... };
//
// Until an operation is installed the scene graph leaves that part out: an event keeps its group handle, a track
// gets no geometry, every node is exportable.

#include <iosfwd>
#include <utility>
#include <vector>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/vertex.h"
#include "scene/scene_node.h"

class basic_event;
class TTrack;
class TTraction;

namespace scene
{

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

    // --- overhead wire pieces, kept by the region's cells ---
    void (*build_traction_geometry)(TTraction& Wire, gfx::geometry_handle Bank) = nullptr;
};

// The one set of installed operations.
kind_hooks& hooks();

} // namespace scene
