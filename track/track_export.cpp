// The track's scenery text as the exporter writes it, its bounding radius, and what it gives the map view: its map
// lines, those of the tracks behind and ahead of a vehicle, and the point nearest to a click.

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include <glm/geometric.hpp>

#include "core/globals.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "track/isolated.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// The name of a material as the track text gives it: "none" for no material, without the texture folder.
std::string material_name(material_handle Material)
{
    if (Material == null_material_handle || current_renderer == nullptr)
    {
        return "none";
    }
    std::string name = current_renderer->material(Material).name();
    constexpr std::string_view folder = "textures/";
    if (name.size() > 8 && name.starts_with(folder))
    {
        name.erase(0, folder.size());
    }
    return name;
}

std::string_view type_word(TTrack const& Track)
{
    switch (Track.type)
    {
    case track_normal:
        return (Track.category & category_rail) != 0    ? "normal"
               : (Track.category & category_road) != 0  ? "road"
               : (Track.category & category_river) != 0 ? "river"
                                                        : "none";
    case track_switch:
        return "switch";
    case track_turntable:
        return "turn";
    case track_crossing:
        return "cross";
    case track_tributary:
        return "tributary";
    default:
        return "none";
    }
}

std::string_view environment_word(track_environment Environment)
{
    // the first word of each value is the one written
    for (auto const& entry : track_environment_words)
    {
        if (entry.environment == Environment)
        {
            return entry.word;
        }
    }
    return "none";
}

// The one visit counter of the map walks: a track is visited in the current walk when its stamp equals it.
std::uint32_t map_visit_counter = 0;

bool is_rail(TTrack const& Track)
{
    return (Track.category & category_rail) != 0;
}

// The chunk of the track's current shape: a switch's current branch, a plain track's own; none for other kinds.
gfx::geometry_handle current_map_geometry(TTrack const& Track)
{
    if (Track.type == track_switch && Track.switch_extension)
    {
        return Track.switch_extension->branch_map_geometry[Track.switch_extension->state != 0 ? 1 : 0];
    }
    return Track.type == track_normal ? Track.map_geometry : gfx::geometry_handle{};
}

// Adds the tracks from First on, coming from From, to the highlight list until the distance is used up, the walk
// reaches an open end or a track already visited, or a piece that it cannot pass through.
void walk_highlight(TTrack* First, TTrack const* From, map_lists& Lists)
{
    double remaining = Global.map_highlightdistance;
    ++map_visit_counter;
    TTrack* track = First;
    TTrack const* came_from = From;
    while (remaining > 0.0 && track != nullptr && track->map_visit_stamp != map_visit_counter)
    {
        track->map_visit_stamp = map_visit_counter;
        if (track->type == track_switch)
        {
            Lists.highlight.push_back(current_map_geometry(*track));
        }
        else
        {
            Lists.highlight.push_back(track->map_geometry);
        }
        TTrack* next = nullptr;
        if (track->type == track_normal)
        {
            remaining -= track->segment->length();
            next = track->next_track == came_from ? track->prev_track : track->next_track;
        }
        else if (track->type == track_switch && track->switch_extension)
        {
            auto const& extension = *track->switch_extension;
            int const branch = extension.state != 0 ? 1 : 0;
            remaining -= extension.segments[branch]->length();
            if (came_from == extension.prev_tracks[0] || came_from == extension.prev_tracks[1])
            {
                next = extension.next_tracks[branch];
            }
            else if (came_from == extension.next_tracks[0] || came_from == extension.next_tracks[1])
            {
                next = extension.prev_tracks[branch];
            }
        }
        else
        {
            // a turntable or crossing ends the walk after itself
            remaining -= 1.0;
        }
        came_from = track;
        track = next;
    }
}

} // namespace

void TTrack::export_text(std::ostream& Output) const
{
    // every number in the shortest form that reads back as the same value of its type
    auto const number = [&Output](auto Value) { Output << to_string_shortest(Value) << ' '; };
    auto const point = [&number](glm::dvec3 const& Point)
    {
        number(Point.x);
        number(Point.y);
        number(Point.z);
    };
    Output << "track " << type_word(*this) << ' ';
    number(segment ? segment->length() : 0.0);
    number(width);
    number(friction);
    number(sound_distance);
    Output << quality << ' ' << damage_flags << ' ';
    Output << environment_word(environment) << ' ';
    if (visible)
    {
        Output << "vis " << material_name(material_1) << ' ';
        number(texture_length);
        Output << material_name(material_2) << ' ';
        // the height as the text gave it: without the lift of "rollfix", and a river's with its sign (taking the lift
        // off again would not always give the number back)
        number(bed_height_read);
        number(bed_width);
        number(bed_slope_width);
    }
    else
    {
        Output << "unvis ";
    }
    for (auto const& points : point_sets)
    {
        point(points.start);
        number(points.roll_1);
        point(points.control_vector_1);
        point(points.control_vector_2);
        point(points.end);
        number(points.roll_2);
        number(points.radius);
    }
    std::pair<std::string_view, track_event_list const*> const lists[]{
        {"event0", &event0},       {"eventall0", &eventall0}, {"event1", &event1},
        {"eventall1", &eventall1}, {"event2", &event2},       {"eventall2", &eventall2},
    };
    auto const event_name = track_hooks::installed().event_name;
    for (auto const& [keyword, list] : lists)
    {
        for (auto const& entry : *list)
        {
            // the entries the binding adds for the events named after the track come again with the next binding
            if (entry.name.empty())
            {
                continue;
            }
            Output << keyword << ' '
                   << (entry.event != nullptr && event_name != nullptr ? event_name(*entry.event) : entry.name) << ' ';
        }
    }
    if (switch_extension && switch_extension->velocity != -1.f)
    {
        Output << "velocity ";
        number(switch_extension->velocity);
    }
    else if (velocity != -1.0)
    {
        Output << "velocity ";
        number(velocity);
    }
    for (auto const* section : isolated_sections)
    {
        Output << "isolated " << section->name << ' ';
    }
    if (overhead != -1.f)
    {
        Output << "overhead ";
        number(overhead);
    }
    if (vertical_radius != 0.f)
    {
        Output << "vradius ";
        number(vertical_radius);
    }
    if (type == track_switch && switch_extension && switch_extension->trackbed_material != null_material_handle)
    {
        Output << "trackbed " << material_name(switch_extension->trackbed_material) << ' ';
    }
    if (!rail_profile_name.empty())
    {
        // the reader takes it back, so an exported scenery keeps the profile of its rails
        Output << "railprofile " << rail_profile_name << ' ';
    }
    if (!friction_cell_name.empty())
    {
        Output << "friction " << friction_cell_name << ' ';
    }
    Output << "endtrack\n";
}

float TTrack::compute_radius()
{
    float largest = 0.f;
    for (auto const& point : EndPointList())
    {
        largest = std::max(largest, static_cast<float>(glm::distance(area.center, point)));
    }
    return largest;
}

void TTrack::CreateMapGeometry(gfx::vertex_array& Vertices, gfx::geometry_handle Bank)
{
    if (!is_rail(*this) || current_renderer == nullptr)
    {
        return;
    }
    auto lines_of = [&](TSegment const& Shape)
    {
        gfx::vertex_array lines;
        Shape.MapPolyline(lines, 0.5f);
        Vertices.insert(Vertices.end(), lines.begin(), lines.end());
        gfx::userdata_array userdata;
        return current_renderer->insert_geometry(lines, userdata, Bank, 1);
    };
    if (type == track_normal && segment)
    {
        map_geometry = lines_of(*segment);
    }
    else if (type == track_switch && switch_extension)
    {
        for (int branch = 0; branch < 2; ++branch)
        {
            switch_extension->branch_map_geometry[branch] = lines_of(*switch_extension->segments[branch]);
        }
    }
}

void TTrack::CollectSwitchGeometry(std::vector<gfx::geometry_handle>& Geometry) const
{
    if (type == track_switch && is_rail(*this) && switch_extension)
    {
        Geometry.push_back(current_map_geometry(*this));
    }
}

void TTrack::CollectOccupiedMapGeometry(map_lists& Lists)
{
    if (!is_rail(*this) || occupants.empty())
    {
        return;
    }
    if (type == track_switch || type == track_normal)
    {
        Lists.occupied.push_back(current_map_geometry(*this));
    }
    walk_highlight(prev_track, this, Lists);
    walk_highlight(next_track, this, Lists);
}

void TTrack::CollectSwitchBranchGeometry(map_lists& Lists, int Branch) const
{
    if (type == track_switch && is_rail(*this) && switch_extension && (Branch == 0 || Branch == 1))
    {
        Lists.switch_branch.push_back(switch_extension->branch_map_geometry[Branch]);
    }
}

glm::vec3 TTrack::NearestPoint(glm::dvec3 const& Location) const
{
    if (type == track_normal && segment)
    {
        return segment->NearestPoint(Location, 1.f);
    }
    if (type == track_switch && switch_extension)
    {
        glm::vec3 const query(Location);
        auto const& segments = switch_extension->segments;
        glm::vec3 const nearest_0 = segments[0]->NearestPoint(Location, 1.f);
        glm::vec3 const nearest_1 = segments[1]->NearestPoint(Location, 1.f);
        float const distance_0 = glm::dot(nearest_0 - query, nearest_0 - query);
        float const distance_1 = glm::dot(nearest_1 - query, nearest_1 - query);
        if (!(distance_0 < std::numeric_limits<float>::max()) && !(distance_1 < distance_0))
        {
            return glm::vec3(0.f);
        }
        return distance_1 < distance_0 ? nearest_1 : nearest_0;
    }
    return glm::vec3(std::numeric_limits<float>::quiet_NaN());
}
