// The track network after loading: the binding of the tracks' events, cells and ends into one network, the end test
// and the joins that the binding and the region use, the launching of a track's event lists and the automatic
// tracks made past open ends while the scenario runs.

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <glm/geometric.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "scene/region.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// how far apart on each axis two ends may lie and still meet
constexpr double end_tolerance = 0.02;
// the length of the closed track past an open rail end
constexpr double auto_rail_length = 450.0;
// how far a road or river loop reaches out, and its speed limit and radius
constexpr double auto_loop_reach = 20.0;
constexpr double auto_loop_velocity = 20.0;
constexpr double auto_loop_radius = 20.0;

bool meets(glm::dvec3 const& Point, glm::dvec3 const& End)
{
    auto const apart = glm::abs(Point - End);
    return apart.x <= end_tolerance && apart.y <= end_tolerance && apart.z <= end_tolerance;
}

// The six event lists in the order they are bound, with their keywords.
std::array<std::pair<std::string_view, track_event_list TTrack::*>, 6> constexpr event_lists{{
    {"event0", &TTrack::event0},
    {"eventall0", &TTrack::eventall0},
    {"event1", &TTrack::event1},
    {"eventall1", &TTrack::eventall1},
    {"event2", &TTrack::event2},
    {"eventall2", &TTrack::eventall2},
}};

// The track's name as the binding messages give it.
std::string quoted_name(TTrack const& Track)
{
    return Track.name().empty() ? std::string("unnamed track") : "\"" + Track.name() + "\"";
}

basic_event* find_event(std::string const& Name)
{
    auto const find = track_hooks::installed().find_event;
    return find != nullptr ? find(Name) : nullptr;
}

TMemCell* find_memcell(std::string const& Name)
{
    auto const find = track_hooks::installed().find_memcell;
    return find != nullptr ? find(Name) : nullptr;
}

// Where two plain visible tracks of different cross-sections meet, the one whose end point lies at the joint ends
// its render geometry with a transition.
void mark_cross_section(TTrack& EndAtJoint, TTrack const& Other)
{
    if (EndAtJoint.visible && Other.visible && EndAtJoint.type == track_normal && Other.type == track_normal &&
        (EndAtJoint.width != Other.width || EndAtJoint.bed_height != Other.bed_height ||
         EndAtJoint.bed_width != Other.bed_width || EndAtJoint.bed_slope_width != Other.bed_slope_width))
    {
        EndAtJoint.geometry_flags |= 2;
    }
}

// Both free ends of a plain track or turntable matched against the ends at the same points.
void match_ends(TTrack& Track)
{
    if (!Track.segment || !simulation::Region)
    {
        return;
    }
    auto& region = *simulation::Region;
    if (Track.prev_track == nullptr)
    {
        auto const found = region.find_path_end(Track.segment->start_point(), &Track);
        if (found.piece != nullptr)
        {
            Track.JoinAtEndCode(end_start, *found.piece, found.end);
        }
    }
    if (Track.next_track == nullptr)
    {
        auto const found = region.find_path_end(Track.segment->end_point(), &Track);
        if (found.piece != nullptr)
        {
            Track.JoinAtEndCode(end_end, *found.piece, found.end);
        }
    }
}

// The unit vector from an end of the segment into it: towards the control point at that end, or, where that lies on
// the end (a curve may leave one control vector 0), towards the next point of the curve that does not.
glm::dvec3 inward_direction(TSegment const& Shape, bool AtStart)
{
    glm::dvec3 const end = AtStart ? Shape.start_point() : Shape.end_point();
    std::array<glm::dvec3, 3> const towards =
        AtStart ? std::array{Shape.control_out(), Shape.control_in(), Shape.end_point()}
                : std::array{Shape.control_in(), Shape.control_out(), Shape.start_point()};
    for (auto const& toward : towards)
    {
        if (toward != end)
        {
            return glm::normalize(toward - end);
        }
    }
    return {0.0, 0.0, AtStart ? 1.0 : -1.0};
}

// A new invisible automatic track of the name and the category of the track it is made past.
std::unique_ptr<TTrack> make_auto_track(std::string Name, TTrack const& From)
{
    scene::node_data data;
    data.name = std::move(Name);
    data.type = "track";
    auto track = std::make_unique<TTrack>(data);
    track->type = track_normal;
    track->category = (From.category & 0xF) | category_automatic;
    track->visible = false;
    track->CreateExtension();
    return track;
}

// Puts an automatic track into the track table and the region (without end points: nothing searches for it).
TTrack& keep_auto_track(std::unique_ptr<TTrack> Track)
{
    auto& kept = *Track;
    simulation::path_table.insert(std::move(Track));
    if (simulation::Region)
    {
        place_in_region(kept, *simulation::Region, false);
    }
    return kept;
}

} // namespace

// --- events
// -----------------------------------------------------------------------------------------------------------

bool TTrack::AssignEvents()
{
    bool all_found = true;
    for (auto const& [keyword, list] : event_lists)
    {
        for (auto& entry : this->*list)
        {
            entry.event = find_event(entry.name);
            if (entry.event != nullptr)
            {
                has_events = true;
                continue;
            }
            all_found = false;
            write_error_log("Bad track: " + quoted_name(*this) + " can't find assigned event \"" + entry.name + "\"",
                            log_type::generic);
        }
    }
    if ((Global.hiddenevents & 1) != 0 && !name().empty())
    {
        // events named after the track and a list join that list
        for (auto const& [keyword, list] : event_lists)
        {
            if (auto* event = find_event(name() + ":" + std::string(keyword)))
            {
                (this->*list).push_back({std::string(), event});
                has_events = true;
            }
        }
    }
    return all_found;
}

void TTrack::AssignTurntable(TAnimModel* Model, basic_event* Done, basic_event* Joined)
{
    if (type != track_turntable || !switch_extension)
    {
        return;
    }
    auto& extension = *switch_extension;
    extension.model = Model;
    extension.event_minus = Done;
    extension.event_plus = Joined;
    if (Model != nullptr)
    {
        if (auto const set_end_event = track_hooks::installed().set_end_event)
        {
            set_end_event(*Model, Done);
        }
    }
}

void TTrack::QueueEvents(track_event_list const& List, TDynamicObject* Vehicle) const
{
    for (auto const& entry : List)
    {
        queue_track_event(entry.event, Vehicle);
    }
}

void TTrack::QueueEventsBelow(track_event_list const& List, TDynamicObject* Vehicle, double Limit) const
{
    auto const delay = track_hooks::installed().event_delay;
    for (auto const& entry : List)
    {
        if (entry.event != nullptr && (delay == nullptr ? 0.0 : delay(*entry.event)) <= Limit)
        {
            queue_track_event(entry.event, Vehicle);
        }
    }
}

// --- ends and joins
// ---------------------------------------------------------------------------------------------------

int TTrack::EndAtPoint(glm::dvec3 const& Point) const
{
    switch (type)
    {
    case track_normal:
        if (!segment)
        {
            return end_none;
        }
        if (prev_track == nullptr && meets(Point, segment->start_point()))
        {
            return end_start;
        }
        if (next_track == nullptr)
        {
            return meets(Point, segment->end_point()) ? end_end : end_none;
        }
        return end_none;
    case track_switch:
    {
        if (!switch_extension)
        {
            return end_none;
        }
        // each branch with the links it has when it is current, read without switching: asking moves no blades,
        // changes no speed limit and puts the switch on no chain of moving tracks
        auto const& extension = *switch_extension;
        for (int branch = 0; branch < 2; ++branch)
        {
            auto const& shape = *extension.segments[branch];
            if (extension.prev_tracks[branch] == nullptr && meets(Point, shape.start_point()))
            {
                return end_branch_0_start + 2 * branch;
            }
            if (extension.next_tracks[branch] == nullptr && meets(Point, shape.end_point()))
            {
                return end_branch_0_end + 2 * branch;
            }
        }
        return end_none;
    }
    case track_crossing:
    {
        if (!switch_extension)
        {
            return end_none;
        }
        auto const& segments = switch_extension->segments;
        glm::dvec3 const ends[]{segments[0]->start_point(), segments[0]->end_point(), segments[1]->start_point(),
                                segments[1]->end_point()};
        for (int index = 0; index < 4; ++index)
        {
            if (meets(Point, ends[index]))
            {
                return end_branch_0_start + index;
            }
        }
        return end_none;
    }
    default:
        return end_none;
    }
}

void TTrack::JoinPrevToPrev(TTrack* Other, int Flags)
{
    if (Other == nullptr)
    {
        return;
    }
    prev_track = Other;
    prev_link = Other->type == track_switch ? 0 : (Flags & 2);
    Other->prev_track = this;
    Other->prev_link = 0;
}

void TTrack::JoinPrevToNext(TTrack* Other, int Flags)
{
    if (Other == nullptr)
    {
        return;
    }
    prev_track = Other;
    prev_link = Flags | 1;
    Other->next_track = this;
    Other->next_link = 0;
    mark_cross_section(*Other, *this);
}

void TTrack::JoinNextToPrev(TTrack* Other, int Flags)
{
    if (Other == nullptr)
    {
        return;
    }
    next_track = Other;
    next_link = Other->type == track_switch ? 0 : (Flags & 2);
    Other->prev_track = this;
    Other->prev_link = 1;
    mark_cross_section(*this, *Other);
}

void TTrack::JoinNextToNext(TTrack* Other, int Flags)
{
    if (Other == nullptr)
    {
        return;
    }
    next_track = Other;
    next_link = Flags | 1;
    Other->next_track = this;
    Other->next_link = 1;
}

void TTrack::JoinAtEndCode(int End, TTrack& Other, int Code)
{
    if (Code < end_start || Code > end_branch_1_end)
    {
        return;
    }
    // the end of the other: its start point (even codes) or end point (odd ones), of branch 1 from code 4 on
    bool const other_end_point = (Code & 1) != 0;
    bool const second_branch = Code >= end_branch_1_start;
    int const flags = (other_end_point ? 1 : 0) | (second_branch ? 2 : 0);
    if (second_branch)
    {
        // the joint is made with the branch current, then saved as the branch's links
        Other.SwitchTo(1);
    }
    if (End == end_start)
    {
        other_end_point ? JoinPrevToNext(&Other, flags) : JoinPrevToPrev(&Other, flags);
    }
    else
    {
        other_end_point ? JoinNextToNext(&Other, flags) : JoinNextToPrev(&Other, flags);
    }
    if (Code >= end_branch_0_start)
    {
        // saving branch 1 sets the piece back to branch 0
        Other.SetConnections(second_branch ? 1 : 0);
    }
}

// --- automatic tracks
// ---------------------------------------------------------------------------------------------------

TTrack* TTrack::CreateAutoTrack(TTrack& Track, int End)
{
    if (!Track.segment)
    {
        return nullptr;
    }
    auto const& shape = *Track.segment;
    bool const at_start = (End == 0);
    glm::dvec3 const point = at_start ? shape.start_point() : shape.end_point();
    // into the track from the end; the new track runs the other way
    glm::dvec3 const inward = inward_direction(shape, at_start);
    float const roll = at_start ? -glm::degrees(shape.roll_start()) : glm::degrees(shape.roll_end());
    // the track's link to the new one and the new one's back to the track
    int const link_back = at_start ? 0 : 1;
    auto join_to_track = [&](TTrack& Made)
    {
        (at_start ? Track.prev_track : Track.next_track) = &Made;
        (at_start ? Track.prev_link : Track.next_link) = 0;
        Made.prev_track = &Track;
        Made.prev_link = link_back;
    };

    if ((Track.category & category_rail) != 0)
    {
        auto made = make_auto_track("auto_null", Track);
        glm::dvec3 const far_end = point - inward * auto_rail_length;
        made->damage_flags = damage_closed;
        made->velocity = 0.0;
        made->segment->InitStraight(point, far_end, 5.0, roll, 70.f);
        made->area.center = (point + far_end) * 0.5;
        join_to_track(*made);
        return &keep_auto_track(std::move(made));
    }

    // a road or a river turns back through a loop of two tracks that bulge to either side and meet again
    glm::dvec3 const out = -auto_loop_reach * inward;
    glm::dvec3 const far_end = point + 2.0 * out;
    auto start = make_auto_track(Track.name() + ":loopstart", Track);
    auto finish = make_auto_track(Track.name() + ":loopfinish", Track);
    for (auto* made : {start.get(), finish.get()})
    {
        made->velocity = auto_loop_velocity;
        made->radius = auto_loop_radius;
        made->area.center = (point + far_end) * 0.5;
    }
    start->segment->Init(point, point + out, far_end + glm::dvec3(-out.z, out.y, out.x), far_end, 2.0, roll, 0.f, true);
    finish->segment->Init(point, point + out, far_end + glm::dvec3(out.z, out.y, -out.x), far_end, 2.0, roll, 0.f,
                          true);
    join_to_track(*start);
    finish->prev_track = &Track;
    finish->prev_link = link_back;
    start->next_track = finish.get();
    start->next_link = 1;
    finish->next_track = start.get();
    finish->next_link = 1;
    auto& loop = keep_auto_track(std::move(start));
    keep_auto_track(std::move(finish));
    return &loop;
}

// --- the binding after loading
// ------------------------------------------------------------------------------------------

namespace simulation
{

void track_table::init()
{
    auto const& hooks = track_hooks::installed();
    // newest first
    for (auto slot = m_items.rbegin(); slot != m_items.rend(); ++slot)
    {
        if (*slot == nullptr)
        {
            continue;
        }
        auto& track = **slot;
        track.AssignEvents();
        switch (track.type)
        {
        case track_switch:
            if (auto* event = find_event(track.name() + ":forced+"))
            {
                track.switch_extension->event_plus = event;
            }
            if (auto* event = find_event(track.name() + ":forced-"))
            {
                track.switch_extension->event_minus = event;
            }
            // its ends are found by its neighbours
            break;
        case track_turntable:
        {
            auto* model = hooks.find_instance != nullptr ? hooks.find_instance(track.name()) : nullptr;
            auto* joined = find_event(track.name() + ":joined");
            auto* done = find_event(track.name() + ":done");
            track.AssignTurntable(model, done, joined);
            // a turntable without its model never turns to meet the tracks it is drawn between
            if (model != nullptr)
            {
                match_ends(track);
            }
            break;
        }
        case track_normal:
            match_ends(track);
            break;
        default:
            break;
        }
        if (track.name().starts_with('*') && track.prev_track == nullptr && track.next_track != nullptr)
        {
            track.category |= category_buffer_end;
        }
        if (!track.friction_cell_name.empty())
        {
            track.friction_cell = find_memcell(track.friction_cell_name);
            if (track.friction_cell == nullptr)
            {
                write_error_log("Bad track: " + quoted_name(track) + " can't find assigned memory cell \"" +
                                    track.friction_cell_name + "\"",
                                log_type::generic);
            }
        }
    }

    if (Global.createswitchtrackbeds)
    {
        // switches and the plain tracks next to them find the material of the beds that the switches get
        for (auto& slot : m_items)
        {
            if (slot != nullptr && (slot->type == track_normal || slot->type == track_switch))
            {
                slot->FindBedMaterial(nullptr);
            }
        }
    }

    for (auto* section = TIsolated::First(); section != nullptr; section = section->next)
    {
        section->AssignEvents();
        section->memory_cell = find_memcell(section->name);
        if (section->memory_cell == nullptr && hooks.make_memcell != nullptr)
        {
            section->memory_cell = hooks.make_memcell(section->name);
        }
    }
    init_rail_profiles();
}

} // namespace simulation
