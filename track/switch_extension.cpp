/*
 * Sets and moves switches, turntables and crossings, and answers which track lies beyond an end.
 * SwitchTo picks the branch at once, by copying its segment and neighbours into the track, while
 * the visible motion follows over later steps. For that motion the track joins its cell's chain,
 * which advance_animation_chain walks through RebuildGeometry, and a track leaves the chain when
 * it reports that it has finished. SetConnections must have stored the joints of both branches
 * before a change of branch can bring them back. Crossings use signed segment codes, which
 * SelectCrossingBranch gives and Neighbour takes.
 */
#include "track/switch_extension.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "core/timer.h"
#include "scene/region.h"
#include "track/segment.h"
#include "track/track.h"

TSwitchExtension::TSwitchExtension(TTrack& Owner, int Count)
{
    // set here rather than at their declarations, which come before the delay's
    blade_offset = -blade_delay;
    blade_target = -blade_delay;
    blade_offset_1 = -blade_delay;
    for (int branch = 0; branch < static_cast<int>(segments.size()); ++branch)
    {
        // The array size caps the loop, so a count above 6 makes no more than six segments.
        if (branch < 2 || branch < Count)
        {
            segments[branch] = std::make_shared<TSegment>(&Owner);
        }
    }
}

// --- the track's switching and its moving parts ---------------------------------------------------------------------

namespace
{

// The slot of a crossing's end by signed segment code (-6 .. 6) and arm count: 0 branch 0's start point, 1 its end
// point, 2 branch 1's start point, 3 its end point, -1 none.
constexpr std::array<std::array<int, 13>, 2> crossing_slots{{
    {3, 0, 2, 1, 2, 0, -1, 1, 3, 2, 0, 3, 1}, // 4 arms
    {3, 0, 2, 1, 2, 0, -1, 1, 0, 2, 0, 3, 1}, // 3 arms
}};

// The signed segment code of a crossing's way through, by arm count, route (1 to 3) and entry (0 to 3).
constexpr std::array<std::array<std::array<int, 4>, 3>, 2> crossing_routes{{
    {{{5, 3, 4, 6}, {-4, -6, -3, -5}, {1, -1, 2, -2}}}, // 4 arms
    {{{1, 3, 2, 1}, {-2, -1, -3, -2}, {1, -1, 2, 1}}},  // 3 arms
}};

// Row index shared by both crossing tables; an arm count other than 3 takes the row for four arms.
int arm_table(TSwitchExtension const& Extension)
{
    return Extension.arm_count == 3 ? 1 : 0;
}

// Gives 1, -1 or 0; the 0 keeps blades that are already at their target from stepping past it.
float sign(float Value)
{
    return static_cast<float>((Value > 0.f) - (Value < 0.f));
}

} // namespace

// Returns true when the piece took the state as a switch, turntable or crossing. A Speed of 0 or
// less, or a negative Delay, leaves the value stored by an earlier call in force.
bool TTrack::SwitchTo(int State, float Speed, float Delay)
{
    if (switch_extension && type == track_switch)
    {
        auto& extension = *switch_extension;
        if (Speed > 0.f)
        {
            extension.blade_speed = Speed;
        }
        if (Delay >= 0.f)
        {
            extension.blade_delay = Delay;
        }
        // the blades travel from 0 to 0.1 and back; the delay is the travel before and after that range
        int const branch = State & 1;
        // With a delay of 0.05 the targets are 0.15 and -0.05, so a full change is 0.2 of travel
        // and lasts 2 seconds at a speed of 0.1.
        extension.blade_target = branch == 1 ? extension.blade_delay + 0.1f : -extension.blade_delay;
        extension.state = branch;
        select_branch(branch);
        // an own limit of -2 or less holds for branch 1 only, by its magnitude
        float limit = extension.velocity;
        // A limit of -40 gives 40 on branch 1 and -1 on branch 0, while 60 or -1 passes unchanged
        // to both.
        if (limit <= -2.f)
        {
            limit = branch == 1 ? -limit : -1.f;
        }
        velocity = limit;
        if (extension.owner_cell == nullptr || extension.owner_cell->add_animated_track(this))
        {
            // nothing of the cell is drawn yet: the blades are in place at once
            extension.blade_offset = extension.blade_target;
            // Offset and target are now equal, so this step moves nothing and ends as arrived, but
            // it still brings the two blade travels and the drawn blades up to date.
            RebuildGeometry();
        }
        return true;
    }
    if (switch_extension && type == track_turntable)
    {
        auto& extension = *switch_extension;
        // A link flag other than 0 means that the neighbour is joined by its next end, so that is
        // the pointer to clear. This has to happen while the track still knows its neighbours.
        if (State != 0)
        {
            // detach: the neighbours let go of the ends they were joined at
            if (prev_track != nullptr)
            {
                (prev_link != 0 ? prev_track->next_track : prev_track->prev_track) = nullptr;
            }
            if (next_track != nullptr)
            {
                (next_link != 0 ? next_track->next_track : next_track->prev_track) = nullptr;
            }
            next_track = nullptr;
            prev_track = nullptr;
            velocity = 0.0;
            if (extension.owner_cell != nullptr)
            {
                // a cell not drawn yet keeps it off its chain; the re-join then catches up with the model
                extension.owner_cell->add_animated_track(this);
            }
            extension.state = State;
            return true;
        }
        // The state is still the old one here, and must be: with state 0 the model would not be
        // read, and the region would search for neighbours at the ends of an older angle.
        RebuildGeometry();
        if (simulation::Region)
        {
            simulation::Region->connect_track_ends(*this);
        }
        // With no neighbour found the limit stays as it was, 0 after a detach, and no event is
        // queued.
        if (next_track != nullptr || prev_track != nullptr)
        {
            velocity = 6.0;
            for (auto* neighbour : {prev_track, next_track})
            {
                // A neighbour with a limit other than 0 keeps it. SetSpeedLimit also respects a
                // limit of the neighbour's own.
                if (neighbour != nullptr && neighbour->velocity == 0.0)
                {
                    neighbour->SetSpeedLimit(6.f);
                }
            }
            queue_track_event(extension.event_plus, nullptr);
        }
        // State 0 makes follow_turntable_model report the end of the motion, which takes the track
        // off the chain at its next step.
        extension.state = 0;
        return true;
    }
    if (switch_extension && type == track_crossing)
    {
        int const branch = State & 1;
        switch_extension->state = branch;
        select_branch(branch);
        return true;
    }
    if (category == category_rail)
    {
        // Keeps the low seven bits and sets the closed flag from the lowest bit of State.
        // SpeedLimit then gives 0 while the flag is set. The result is false although the flags
        // may have changed.
        damage_flags = (damage_flags & 0x7F) + damage_closed * (State & 1);
        return false;
    }
    write_error_log("Cannot switch normal track", log_type::generic);
    return false;
}

// Lets a vehicle running through the piece set its branch. The result is true in every case, also
// for a plain track, where nothing is done.
bool TTrack::ForceSwitchByVehicle(int Index, TDynamicObject* Vehicle)
{
    if (!switch_extension)
    {
        return true;
    }
    auto& extension = *switch_extension;
    if (type == track_switch)
    {
        // A vehicle on the branch already set queues no event. An index other than 0 or 1 gives a
        // null event, which queue_track_event ignores.
        if (Index != extension.state)
        {
            queue_track_event(Index == 0   ? extension.event_plus
                              : Index == 1 ? extension.event_minus
                                           : nullptr,
                              Vehicle);
            SwitchTo(Index);
        }
    }
    else if (type == track_crossing)
    {
        // Only the current segment changes; the state and the current neighbours stay. An index
        // out of range or without a segment is ignored.
        if (Index >= 0 && Index < static_cast<int>(extension.segments.size()) && extension.segments[Index])
        {
            segment = extension.segments[Index];
        }
    }
    return true;
}

// Stores the track's current joints as those of one branch. After branch 1 the track goes back to
// branch 0, and this has to follow the copying, since selecting a branch overwrites the current
// joints.
bool TTrack::SetConnections(int Branch)
{
    if (!switch_extension)
    {
        write_error_log("Cannot set connections", log_type::generic);
        return false;
    }
    if (Branch < 0 || Branch > 1)
    {
        return false;
    }
    auto& extension = *switch_extension;
    extension.next_tracks[Branch] = next_track;
    extension.prev_tracks[Branch] = prev_track;
    extension.next_links[Branch] = next_link;
    extension.prev_links[Branch] = prev_link;
    if (type == track_switch)
    {
        // the branches of a switch share their start point
        extension.prev_tracks[1 - Branch] = prev_track;
        extension.prev_links[1 - Branch] = prev_link;
    }
    if (Branch != 0)
    {
        SwitchTo(0);
    }
    return true;
}

// Returns the track itself while it stays on the chain, else the track after it, or null at the
// end. In a chain A, B, C where B has finished, B returns C and A then links to C.
TTrack* TTrack::RebuildGeometry()
{
    if (!switch_extension)
    {
        return this;
    }
    auto& extension = *switch_extension;
    // the rest of the chain first, so that the whole chain moves from its end
    if (extension.next_animated != nullptr)
    {
        extension.next_animated = advance_animation_chain(*extension.next_animated);
    }
    bool moving = true;
    if (type == track_switch)
    {
        moving = step_blades();
    }
    else if (type == track_turntable)
    {
        moving = follow_turntable_model();
    }
    return moving ? this : extension.next_animated;
}

bool TTrack::step_blades()
{
    auto& extension = *switch_extension;
    float const remaining = extension.blade_target - extension.blade_offset;
    // From -0.05 towards 0.15 at speed 0.1, half a second adds 0.05 and gives 0.
    extension.blade_offset += extension.blade_speed * static_cast<float>(timer_sim_delta()) * sign(remaining);
    // The first blade covers the travel up to 0.1 and the second the travel from 0 up. At 0.15
    // they stand at 0.1 and 0.15, at -0.05 they stand at -0.05 and 0, so one starts a delay before
    // the other.
    extension.blade_offset_1 = std::min(extension.blade_offset, 0.1f);
    extension.blade_offset_2 = std::max(extension.blade_offset, 0.f);
    // The direction is the one from before the step, so a step beyond the target also counts as
    // arrival.
    bool const arrived = remaining < 0.f ? extension.blade_offset <= extension.blade_target
                                         : extension.blade_offset >= extension.blade_target;
    if (arrived)
    {
        extension.blade_offset = extension.blade_target;
    }
    if ((material_1 != null_material_handle || material_2 != null_material_handle) &&
        (!geometry_1.empty() || !geometry_2.empty()))
    {
        replace_blade_geometry();
    }
    return !arrived;
}

// False takes the turntable off the chain. A pose that cannot be had yet gives true, so that the
// track stays and asks again at the next step.
bool TTrack::follow_turntable_model()
{
    auto& extension = *switch_extension;
    auto const pose_of = track_hooks::installed().model_pose;
    if (extension.model == nullptr || extension.state == 0)
    {
        return false;
    }
    auto const pose = pose_of != nullptr ? pose_of(*extension.model) : std::nullopt;
    if (!pose)
    {
        return true;
    }
    // the container's translation in world axes
    auto const& moved = pose->container_translation;
    glm::dvec3 const offset{-moved.x, moved.z, moved.y};
    if (pose->container_angle == extension.blade_offset && offset == extension.container_offset)
    {
        return true;
    }
    // Taken from the branch segment, which keeps its shape as read, while the current segment is
    // laid anew at each turn.
    double const length = extension.segments[0]->length();
    extension.blade_offset = pose->model_angle + pose->container_angle;
    extension.container_offset = offset;
    float const angle = extension.blade_offset * 0.017453292f;
    glm::dvec3 const centre = area.center + extension.container_offset;
    // Angle 0 points along +z and 90 degrees along +x. The centre starts from the area's centre
    // each time, so offsets do not add up.
    glm::dvec3 const along{std::sin(angle), 0.0, std::cos(angle)};
    segment->InitStraight(centre - along * (length / 2.0), centre + along * (length / 2.0), 10.0, 0.f, 0.f);
    if (auto const move = track_hooks::installed().move)
    {
        // a move by almost nothing puts each vehicle on the turned segment
        for (std::size_t index = 0; index < occupants.size(); ++index)
        {
            move(*occupants[index], 0.000001);
        }
    }
    BuildRenderGeometry(gfx::null_handle);
    return true;
}

// Steps a whole chain and returns its new first track, or null when all have finished; the caller
// must store the result as the head.
TTrack* advance_animation_chain(TTrack& First)
{
    TTrack* const rest = First.RebuildGeometry();
    if (rest != &First && First.switch_extension)
    {
        // off the chain, the track keeps no link into it: a later chain it starts holds only what is appended
        First.switch_extension->next_animated = nullptr;
    }
    return rest;
}

void TTrack::AppendToAnimationChain(TTrack* First, TTrack* Track)
{
    if (Track == nullptr || !Track->switch_extension)
    {
        return;
    }
    // Stopping at Track itself keeps a track that is already on the chain from being added twice,
    // which would close the chain into a loop. A null First leaves nothing to append to.
    for (auto* current = First; current != nullptr && current->switch_extension && current != Track;
         current = current->switch_extension->next_animated)
    {
        if (current->switch_extension->next_animated == nullptr)
        {
            current->switch_extension->next_animated = Track;
            Track->switch_extension->next_animated = nullptr;
            return;
        }
    }
}

// Direction is negated when the neighbour's own direction runs against this track's: two next ends
// meet, or two previous ends. For a plain track any End above 0 means the next track, and the rest
// the previous one.
TTrack* TTrack::Neighbour(int End, double& Direction) const
{
    if (type != track_crossing || !switch_extension)
    {
        TTrack* const neighbour = End > 0 ? next_track : prev_track;
        bool const turns = End > 0 ? next_link != 0 : prev_link == 0;
        if (neighbour != nullptr && neighbour->type != track_crossing && turns)
        {
            Direction = -Direction;
        }
        return neighbour;
    }
    if (End < -6 || End > 6)
    {
        return nullptr;
    }
    auto const& extension = *switch_extension;
    int const slot = crossing_slots[arm_table(extension)][End + 6];
    if (slot < 0)
    {
        return nullptr;
    }
    // Code 1 of a crossing gives slot 1, the end point of branch 0; slot 2 would be the start
    // point of branch 1.
    int const branch = slot / 2;
    bool const end_point = (slot % 2) == 1;
    TTrack* const neighbour = end_point ? extension.next_tracks[branch] : extension.prev_tracks[branch];
    int const link = end_point ? extension.next_links[branch] : extension.prev_links[branch];
    if (neighbour != nullptr && (End > 0 ? 1 : 0) == link)
    {
        Direction = -Direction;
    }
    return neighbour;
}

// Makes the chosen way current and returns its code in the form Neighbour takes, or 0 with nothing
// changed when the input is out of range. With four arms, route 2 from entry 0 gives -4, so
// segment index 3. The rows for three arms stay within codes 1 to 3, since build_shape gives the
// other arms no shape there.
int TTrack::SelectCrossingBranch(int Entry, int Route)
{
    if (type != track_crossing || !switch_extension || Route < 1 || Route > 3 || Entry < 0 || Entry > 3)
    {
        return 0;
    }
    auto& extension = *switch_extension;
    int const code = crossing_routes[arm_table(extension)][Route - 1][Entry];
    if (code != 0)
    {
        segment = extension.segments[std::abs(code) - 1];
    }
    return code;
}
