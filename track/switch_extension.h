#pragma once

// What a switch, a turntable or a road crossing holds beyond a plain track: its branch shapes, the neighbours and
// link flags of each branch, its moving state (blades, turning angle) and its events. The track owns it through a
// shared pointer.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"

class TAnimModel;
class TSegment;
class TTrack;
class basic_event;

namespace scene
{
class cell;
}

class TSwitchExtension
{
public:
    // Makes new segments owned by the track for branches 0 and 1, and for branches 2 to 5 as far as the count
    // reaches; the rest stay null. A switch has 2, a turntable 1 (it still gets two) and a crossing 6.
    TSwitchExtension(TTrack& Owner, int Count);

    // branch shapes: switch 0 and 1; turntable 0 (1 is made but unused); crossing 0 to 5
    std::array<std::shared_ptr<TSegment>, 6> segments;
    // per branch: the track joined at the branch segment's end point and at its start point; not owned
    std::array<TTrack*, 2> next_tracks{nullptr, nullptr};
    std::array<TTrack*, 2> prev_tracks{nullptr, nullptr};
    // per branch: the link flags of those joints
    std::array<std::int32_t, 2> next_links{0, 0};
    std::array<std::int32_t, 2> prev_links{0, 0};
    // switch and crossing: the current branch (0 or 1); turntable: not 0 while detached and turning
    std::int32_t state{0};
    // blade_offset, blade_target and blade_offset_1 start at minus the delay: the blades rest at the far end of the
    // delay's travel before 0
    float blade_offset;       // switch: current blade travel; turntable: current angle, degrees
    float blade_target;       // switch: the travel the blades move to
    float blade_speed{0.1f};  // switch: travel per second of simulated time
    float blade_delay{0.05f}; // switch: extra travel before the blades start and after they stop moving

    // --- switch ---
    float blade_offset_1;      // the first blade's travel, at most 0.1
    float blade_offset_2{0.f}; // the second blade's travel, at least 0
    // branch 1 ends at a smaller heading than branch 0
    bool right_hand{false};
    // --- crossing ---
    std::int32_t arm_count{4}; // 3 when the two point sets start at the same point
    // the outline of the central surface, relative to the track's render origin; empty until its geometry is built
    std::vector<glm::vec3> surface_points;
    bool surface_ready{false};
    // --- turntable ---
    TAnimModel* model{nullptr}; // the scenery model that turns it; not owned

    // the cell that holds the track, set when the track is placed in the region; not owned
    scene::cell* owner_cell{nullptr};
    // the next track of the cell's chain of moving tracks
    TTrack* next_animated{nullptr};
    // switch: the events of the track's name followed by ":forced+" and ":forced-"; turntable: ":joined" and
    // ":done". Not owned.
    basic_event* event_plus{nullptr};
    basic_event* event_minus{nullptr};
    // the piece's own speed limit from its "velocity" property; -1 none
    float velocity{-1.f};
    // turntable: the model container's translation, in world axes
    glm::dvec3 container_offset{0.0};
    // switch: the material of its ballast bed and the chunk drawn with it
    material_handle trackbed_material{null_material_handle};
    gfx::geometry_handle trackbed_geometry{};
    // map lines of the two branches
    std::array<gfx::geometry_handle, 2> branch_map_geometry{};
};
