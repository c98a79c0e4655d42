/*
 * Reads a track's record from the scenery text, makes its segments, and answers questions about
 * its limit, friction, width and ends. ReadDefinition drives the reading; its steps share one
 * input and take their tokens in the order of the text, so they cannot be swapped. The point sets
 * are kept as read, while the segments are made from adjusted copies. Vehicles, events and memory
 * cells are reached through track_hooks, and the scene reaches tracks through the functions set in
 * install_track_operations. A finished track is put into the region by place_in_region, which
 * gives it its cell and render origin.
 */
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <tuple>
#include <type_traits>

#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "track/install.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/switch_extension.h"
#include "track/text_numbers.h"

namespace
{

constexpr char const* delimiters = "\n\r\t ;";
// how far the rails' top lies above the point set of a rail track
constexpr double rail_height = 0.18;
// a first control vector this close to a third of the chord makes the piece straight
constexpr double straight_tolerance = 0.02;
// two point sets of a crossing starting closer than 0.1 m (squared) start at one point
constexpr double shared_start_squared = 0.01;

using track_text::read_number;

// The loops over a record take an empty word as the end of the input.
std::string read_word(cParser& Input)
{
    return Input.readString(true, delimiters);
}

// Reads up to and including "endtrack", or to the end of the input.
void skip_definition(cParser& Input)
{
    // A rejected record still has to be read to its end, or its remaining words would be taken for
    // the start of the next one.
    for (auto token = read_word(Input); !token.empty() && token != "endtrack"; token = read_word(Input))
    {
    }
}

bool finite(glm::dvec3 const& Point)
{
    return std::isfinite(Point.x) && std::isfinite(Point.y) && std::isfinite(Point.z);
}

// The material of a texture name of the text; none without a renderer, which tools and tests run without.
material_handle fetch_material(std::string Name)
{
    replace_slashes(Name);
    if (Name == "none" || current_renderer == nullptr)
    {
        return null_material_handle;
    }
    return current_renderer->fetch_material(Name, true);
}

// Width divided by height of the first texture of the material, or the fallback when there is none to measure.
float texture_aspect(material_handle Material, float Fallback)
{
    if (Material == null_material_handle || current_renderer == nullptr)
    {
        return Fallback;
    }
    auto const texture = current_renderer->material(Material).texture(0);
    if (texture == null_texture_handle)
    {
        return Fallback;
    }
    auto const& image = current_renderer->texture_const(texture);
    // An image of 1024 by 512 gives 2; one without height gives the fallback instead of a division
    // by 0.
    return image.height() > 0 ? static_cast<float>(image.width()) / static_cast<float>(image.height()) : Fallback;
}

// A point set as the segments are made from it: rail tracks run on the rails' top, and a piece whose first control
// vector is a third of the chord is straight.
segment_data working_copy(segment_data Points, std::int32_t Category, bool Straighten)
{
    // Points is a copy, so the point set stored in the track keeps the heights of the text.
    if ((Category & category_rail) != 0)
    {
        Points.start.y += rail_height;
        Points.end.y += rail_height;
    }
    // For a chord of (30, 0, 0) a third is (10, 0, 0), and a first vector of (10.01, 0, 0) is 0.01
    // off, so the piece is straight. Only the first vector is tested, but both are cleared, as
    // is_straight asks for both.
    if (Straighten && glm::length(Points.control_vector_1 - (Points.end - Points.start) / 3.0) < straight_tolerance)
    {
        Points.control_vector_1 = glm::dvec3(0.0);
        Points.control_vector_2 = glm::dvec3(0.0);
    }
    return Points;
}

// The exact comparison works because working_copy writes exact zeros.
bool is_straight(segment_data const& Points)
{
    return Points.control_vector_1 == glm::dvec3(0.0) && Points.control_vector_2 == glm::dvec3(0.0);
}

// The longest step of the segment's tessellation: by the radius when the text gives one, else by the length.
double step_length(segment_data const& Points)
{
    // At a fidelity of 1 the step lies between 2 and 10: a radius of 300 gives 6, a radius of 50
    // gives 1 and is raised to 2, and a curve of 60 without a radius gives 6. The radius is looked
    // at first, so a straight piece that has one is not given the fixed step of 10.
    double const fidelity = Global.splinefidelity;
    double const shortest = 2.0 / fidelity;
    double const longest = 10.0 / fidelity;
    if (Points.radius != 0.f)
    {
        return std::clamp(0.02 * std::abs(Points.radius) / fidelity, shortest, longest);
    }
    if (is_straight(Points))
    {
        return 10.0;
    }
    return std::clamp(0.1 * glm::length(Points.end - Points.start), shortest, longest);
}

// The control vectors are relative to their end points, while Init takes points, hence the sums.
void init_segment(TSegment& Segment, segment_data const& Points, double Step)
{
    if (is_straight(Points))
    {
        Segment.InitStraight(Points.start, Points.end, Step, Points.roll_1, Points.roll_2);
    }
    else
    {
        Segment.Init(Points.start, Points.start + Points.control_vector_1, Points.end + Points.control_vector_2,
                     Points.end, Step, Points.roll_1, Points.roll_2, true);
    }
}

// Heading of the chord of a segment, about the vertical axis.
double chord_heading(TSegment const& Segment)
{
    // 0 is along +z and a positive angle turns towards +x; the result lies between -pi and pi.
    auto const chord = Segment.end_point() - Segment.start_point();
    return std::atan2(chord.x, chord.z);
}

} // namespace

// Needs an exact match of the word; anything else gives environment_unknown, which read_head
// reports without rejecting the track.
track_environment environment_from_word(std::string_view Word)
{
    for (auto const& entry : track_environment_words)
    {
        if (entry.word == Word)
        {
            return entry.environment;
        }
    }
    return environment_unknown;
}

// One set of hooks for the whole program, made at the first call. The check of the named fillers
// runs at each call.
track_hooks& track_hooks::installed()
{
    static track_hooks hooks;
    static installs::fillers const filled_by{"events", "vehicle", "ai"};
    filled_by.check();
    return hooks;
}

// A null event or a missing hook is ignored, so callers can pass a track's event pointers without
// testing them.
void queue_track_event(basic_event* Event, TDynamicObject* Activator)
{
    auto const queue_event = track_hooks::installed().queue_event;
    if (Event != nullptr && queue_event != nullptr)
    {
        queue_event(*Event, Activator);
    }
}

TTrack::TTrack(scene::node_data const& Nodedata) : basic_node(Nodedata) {}

TTrack::~TTrack()
{
    // The extension is held through a shared pointer and may outlive the track, so the surface is
    // released here and marked as not built.
    if (type == track_crossing && switch_extension)
    {
        switch_extension->surface_points.clear();
        switch_extension->surface_points.shrink_to_fit();
        switch_extension->surface_ready = false;
    }
}

void TTrack::report(std::string const& Text) const
{
    write_error_log("Bad track: " + Text + " defined for track \"" + name() + "\"", log_type::generic);
}

// Returns false when the piece must be left out. In the rejecting branches the input has been
// moved past the record, so the caller can go on with the next one.
bool TTrack::ReadDefinition(cParser& Input, glm::dvec3 const& Origin)
{
    auto const word = read_word(Input);
    if ((Global.debuglog & 4) != 0)
    {
        write_log(word, log_type::generic);
    }
    auto const kind = std::find_if(track_type_words.begin(), track_type_words.end(),
                                   [&](track_type_word const& Entry) { return Entry.word == word; });
    type = kind != track_type_words.end() ? kind->type : track_unknown;
    // The rail category of an unknown word has no lasting effect, since the piece is rejected just
    // below.
    category = kind != track_type_words.end() ? kind->category : category_rail;
    if (type == track_unknown || type == track_tributary)
    {
        // nothing makes a shape for these, and everything that uses a track expects one: the piece is left out
        report(type == track_unknown ? "unknown track type: \"" + word + "\""
                                     : "unsupported track type: \"" + word + "\"");
        skip_definition(Input);
        return false;
    }
    // A bad number in the head is acted on only after the point sets are read, so that one report
    // covers both.
    bool const head_finite = read_head(Input);
    CreateExtension();
    auto const points = read_point_sets(Input, Origin);
    if (!head_finite || points != placement::usable)
    {
        report(!head_finite || points == placement::not_finite ? "a number that is not finite"
                                                               : "a point outside the region");
        skip_definition(Input);
        return false;
    }
    // Comes before the properties because it selects branch 0, which writes a switch's limit; a
    // "velocity" in the text then sets the final one. It needs the segments from CreateExtension
    // and the materials from the head.
    build_shape();
    read_properties(Input);
    split_name();
    // The mean of start, middle and end. A turntable turns about this point, which for its
    // straight segment is the middle.
    area.center = (segment->start_point() + segment->PointAt(0.5) + segment->end_point()) / 3.0;
    return true;
}

// Reads the fixed part that precedes the point sets. The result tells whether the numbers that
// shape the geometry are finite.
bool TTrack::read_head(cParser& Input)
{
    Input.fetchTokens(4, true, delimiters);
    double length = 0.0; // the shape gives the length
    Input.takeDouble(length).takeFloat(width).takeFloat(friction).takeFloat(sound_distance);
    // The distance in the text is read but does not count for a switch.
    if (type == track_switch)
    {
        sound_distance = 10.f;
    }
    width_2 = width;

    Input.fetchTokens(2, true, delimiters);
    Input.takeInt(quality).takeInt(damage_flags);
    // The closed state is held twice, as a flag of the track and as a bit of the damage flags that
    // SpeedLimit tests.
    if ((damage_flags & damage_closed) != 0)
    {
        flags |= flag_closed;
    }

    auto const environment_word = read_word(Input);
    environment = environment_from_word(environment_word);
    if (environment == environment_unknown)
    {
        write_error_log("Unknown track environment: \"" + environment_word + "\"", log_type::generic);
    }

    read_visibility(Input);
    return std::isfinite(width) && std::isfinite(texture_length) && std::isfinite(bed_height) &&
           std::isfinite(bed_width) && std::isfinite(bed_slope_width);
}

// Any word but "vis" makes the track invisible. Such a record has no materials or bed sizes, so
// reading must stop there, or the point sets would be taken for them.
void TTrack::read_visibility(cParser& Input)
{
    auto const word = read_word(Input);
    visible = (word == "vis");
    if (!visible)
    {
        if ((Global.debuglog & 4) != 0)
        {
            write_log("unvis", log_type::generic);
        }
        return;
    }
    material_1 = fetch_material(read_word(Input));
    texture_length = read_number<float>(Input);
    // Zero, tiny and negative lengths become 4. A value that is not a number fails this
    // comparison, stays, and is caught by the check at the end of read_head.
    if (texture_length < 0.01f)
    {
        texture_length = 4.f;
    }
    material_2 = fetch_material(read_word(Input));
    Input.fetchTokens(3, true, delimiters);
    float height = 0.f;
    Input.takeFloat(height).takeFloat(bed_width).takeFloat(bed_slope_width);
    bed_height_read = height;
    // A river's height counts downwards: 0.5 in the text gives -0.5. The offset adds what RaiseBed
    // was given before the reading.
    bed_height = ((category & category_river) != 0 ? -height : height) + height_offset;
}

// Makes the empty segments for build_shape to fill. A switch or crossing gets no current segment
// here; selecting branch 0 sets it later. A turntable gets one apart from its branch segments, so
// that it can turn while branch segment 0 keeps the shape as read.
void TTrack::CreateExtension()
{
    switch (type)
    {
    case track_normal:
        segment = std::make_shared<TSegment>(this);
        break;
    case track_switch:
        switch_extension = std::make_shared<TSwitchExtension>(*this, 2);
        break;
    case track_turntable:
        switch_extension = std::make_shared<TSwitchExtension>(*this, 1);
        segment = std::make_shared<TSegment>(this);
        break;
    case track_crossing:
        switch_extension = std::make_shared<TSwitchExtension>(*this, 6);
        switch_extension->arm_count = 4;
        break;
    default:
        break;
    }
}

// Sorts a point set into usable, outside the region or not finite, before a segment is made of it.
TTrack::placement TTrack::place(segment_data const& Points)
{
    if (!std::isfinite(Points.roll_1) || !std::isfinite(Points.roll_2) || !std::isfinite(Points.radius))
    {
        return placement::not_finite;
    }
    // the points the curve is made of; the chord between them stays finite within the region
    glm::dvec3 const points[]{Points.start, Points.end, Points.start + Points.control_vector_1,
                              Points.end + Points.control_vector_2};
    auto result = placement::usable;
    for (auto const& point : points)
    {
        // Returns at once, while a point outside lets the loop go on: a later point may still turn
        // out not finite, and that result has precedence.
        if (!finite(point))
        {
            return placement::not_finite;
        }
        // nothing outside the region is ever met; a piece far out would only ask for a vast number of steps
        auto const reach = glm::abs(point);
        // The largest of the three coordinates decides, height included; a point exactly at the
        // limit still counts as inside.
        if (std::max({reach.x, reach.y, reach.z}) > scene::region::half_extent)
        {
            result = placement::outside;
        }
    }
    return result;
}

TTrack::placement TTrack::read_point_sets(cParser& Input, glm::dvec3 const& Origin)
{
    bool const two = (type == track_switch || type == track_crossing || type == track_tributary);
    auto result = placement::usable;
    for (int set = 0; set < (two ? 2 : 1); ++set)
    {
        // Both sets are read even when the first is bad, so the input always stands at the
        // properties afterwards.
        read_segment_data(point_sets.emplace_back(), Input, Origin);
        // Keeps the worse result of the two sets, which relies on the order in which placement
        // lists its values.
        result = std::max(result, place(point_sets.back()));
    }
    return result;
}

// Turns the point sets into segments and selects branch 0. Needs the sets to have passed place()
// and CreateExtension to have run.
void TTrack::build_shape()
{
    bool const crossing = (type == track_crossing);
    // Crossings are never straightened, so their control vectors stay as given for the connecting
    // arms, which are built from them.
    auto const first = working_copy(point_sets[0], category, !crossing);
    double const first_step = step_length(first);

    if (type == track_normal || type == track_turntable)
    {
        radius = std::abs(point_sets[0].radius);
        init_segment(*segment, first, first_step);
        // Any roll at either end marks the geometry.
        if (first.roll_1 != 0.f || first.roll_2 != 0.f)
        {
            geometry_flags = 1;
        }
        if (type == track_turntable)
        {
            // This copy is never turned; follow_turntable_model takes the length from it.
            switch_extension->segments[0]->InitStraight(first.start, first.end, first_step, first.roll_1, first.roll_2);
        }
        // Measured only for visible roads, whose first material exists. The present value is the
        // fallback, so it survives a texture that cannot be measured.
        if ((category & category_road) != 0 && material_1 != null_material_handle && texture_length != 0.f)
        {
            texture_aspect_1 = texture_aspect(material_1, texture_aspect_1);
            texture_aspect_2 = texture_aspect(material_2, texture_aspect_2);
        }
        return;
    }

    // switch or crossing: two point sets
    flags |= flag_two_point_sets;
    radius_1 = std::abs(point_sets[0].radius);
    radius_2 = std::abs(point_sets[1].radius);
    auto const second = working_copy(point_sets[1], category, !crossing);
    double const second_step = step_length(second);
    auto& extension = *switch_extension;
    auto& segments = extension.segments;
    init_segment(*segments[0], first, first_step);
    // Turning the curve round swaps the two control vectors and the two rolls along with the ends.
    // A straight second arm keeps its direction.
    if (crossing && !is_straight(second))
    {
        // the second arm of a crossing runs from its end to its start
        segments[1]->Init(second.end, second.end + second.control_vector_2, second.start + second.control_vector_1,
                          second.start, second_step, second.roll_2, second.roll_1, true);
    }
    else
    {
        init_segment(*segments[1], second, second_step);
    }

    if (crossing)
    {
        // the arms between the ends of the two point sets, each a curve
        auto const& a = first;
        auto const& b = second;
        // Out leaves the first point and In reaches the last, both relative to their own end. All
        // the connecting arms use the step of the second point set.
        auto arm = [&](int Index, glm::dvec3 const& From, glm::dvec3 const& Out, glm::dvec3 const& In,
                       glm::dvec3 const& To, float Roll_from, float Roll_to)
        { segments[Index]->Init(From, From + Out, To + In, To, second_step, Roll_from, Roll_to, true); };
        // Joins the two far ends, which both kinds of crossing need.
        arm(2, a.end, a.control_vector_2, b.control_vector_2, b.end, a.roll_2, b.roll_2);
        auto const apart = a.start - b.start;
        // Starts 0.05 apart give 0.0025, below 0.01, and so three arms. The arms built in the
        // other case would then join a point to itself or repeat an existing way, and the tables
        // for three arms never lead to them.
        if (glm::dot(apart, apart) < shared_start_squared)
        {
            extension.arm_count = 3;
        }
        else
        {
            arm(3, b.end, b.control_vector_2, a.control_vector_1, a.start, b.roll_2, a.roll_1);
            arm(4, a.start, a.control_vector_1, b.control_vector_1, b.start, a.roll_1, b.roll_1);
            arm(5, b.start, b.control_vector_1, a.control_vector_2, a.end, b.roll_1, a.roll_2);
        }
    }

    // branch 0 is current after reading
    SwitchTo(0);
    if (type == track_switch)
    {
        // Brought into -pi to pi so that the sign tells the side. Headings of 3.1 and then -3.1
        // differ by -6.2, which becomes about 0.08, so branch 1 is not on the right although the
        // plain difference is negative.
        double difference = chord_heading(*segments[1]) - chord_heading(*segments[0]);
        while (difference > std::numbers::pi)
        {
            difference -= 2.0 * std::numbers::pi;
        }
        while (difference < -std::numbers::pi)
        {
            difference += 2.0 * std::numbers::pi;
        }
        extension.right_hand = (difference < 0.0);
    }
}

// Reads keywords until "endtrack" or the end of the input. A known keyword must also read its
// value, even one that is not used, because the value would otherwise be taken for the next
// keyword.
void TTrack::read_properties(cParser& Input)
{
    auto event_list = [this](std::string const& Keyword) -> track_event_list*
    {
        // Pairs each word with the member list it fills, so that one branch below serves all six.
        static constexpr std::array<std::pair<std::string_view, track_event_list TTrack::*>, 6> lists{{
            {"event0", &TTrack::event0},
            {"event1", &TTrack::event1},
            {"event2", &TTrack::event2},
            {"eventall0", &TTrack::eventall0},
            {"eventall1", &TTrack::eventall1},
            {"eventall2", &TTrack::eventall2},
        }};
        for (auto const& [word, list] : lists)
        {
            if (word == Keyword)
            {
                return &(this->*list);
            }
        }
        return nullptr;
    };

    for (auto keyword = read_word(Input); !keyword.empty() && keyword != "endtrack"; keyword = read_word(Input))
    {
        if (auto* list = event_list(keyword))
        {
            // Only the name is known while reading; the event pointer starts as null.
            list->push_back({read_word(Input), nullptr});
        }
        else if (keyword == "velocity")
        {
            velocity = read_number<double>(Input);
            // A magnitude below 1 is not kept as the piece's own limit. A value of -40 is kept
            // with its sign, which SwitchTo and SetSpeedLimit read as a limit of 40 on branch 1
            // only.
            if (switch_extension && std::abs(velocity) >= 1.0)
            {
                switch_extension->velocity = static_cast<float>(velocity);
            }
        }
        else if (keyword == "isolated")
        {
            isolated_sections.push_back(TIsolated::FindOrCreate(read_word(Input)));
        }
        else if (keyword == "angle1" || keyword == "angle2")
        {
            // Read and dropped, to step over the value.
            read_number<double>(Input);
        }
        else if (keyword == "fouling1" || keyword == "fouling2")
        {
            read_word(Input);
        }
        else if (keyword == "overhead")
        {
            overhead = read_number<float>(Input);
            if (overhead > 0.f)
            {
                flags |= flag_overhead;
            }
        }
        else if (keyword == "vradius")
        {
            vertical_radius = read_number<float>(Input);
        }
        else if (keyword == "trackbed")
        {
            auto const material = read_word(Input);
            // The name has been read already, whatever the type; the material is fetched only for
            // a switch and only with a renderer.
            if (type == track_switch && current_renderer != nullptr)
            {
                switch_extension->trackbed_material = current_renderer->fetch_material(material, true);
            }
        }
        else if (keyword == "railprofile")
        {
            auto const profile = read_word(Input);
            // For other categories the profile's name is read without effect.
            if (category == category_rail)
            {
                std::tie(rail_profile_name, rail_profile) = find_rail_profile(profile);
            }
        }
        else if (keyword == "friction")
        {
            friction_cell_name = read_word(Input);
        }
        else
        {
            // Nothing more is read for an unknown word, so a value after it is tried as a keyword
            // in turn and may be reported too.
            report("unknown property: \"" + keyword + "\"");
        }
    }
}

// Splits at the first "@": "t1@s2" leaves the name "t1" and adds the track to section "s2", beside
// those given by "isolated". A name without "@" stays whole.
void TTrack::split_name()
{
    auto const& full = name();
    auto const at = full.find('@');
    if (at == std::string::npos)
    {
        return;
    }
    isolated_sections.push_back(TIsolated::FindOrCreate(full.substr(at + 1)));
    name(full.substr(0, at));
}

// Copies one branch into the fields that describe the current way. Needs an extension and a Branch
// of 0 or 1. Later changes to the current joints do not reach the branch's stored ones until
// SetConnections is called, and are lost at the next selection.
void TTrack::select_branch(int Branch)
{
    auto& extension = *switch_extension;
    segment = extension.segments[Branch];
    next_track = extension.next_tracks[Branch];
    prev_track = extension.prev_tracks[Branch];
    next_link = extension.next_links[Branch];
    prev_link = extension.prev_links[Branch];
    // A crossing has no use of radius_1 and radius_2 here and keeps its radius.
    if (type == track_switch)
    {
        radius = (Branch == 0 ? radius_1 : radius_2);
    }
}

// Closing a track does not touch the stored limit, so it holds again once the closed bit is
// cleared.
double TTrack::SpeedLimit() const
{
    return (damage_flags & damage_closed) != 0 ? 0.0 : velocity;
}

// Stores the stricter of the given limit and the piece's own. With an own limit of -40, a Limit of
// 80 becomes 40 on branch 1 and stays 80 on branch 0.
void TTrack::SetSpeedLimit(float Limit)
{
    if (switch_extension && switch_extension->velocity != -1.f)
    {
        // the piece's own limit; one of 0 or less limits only branch 1, by its magnitude
        float own = switch_extension->velocity;
        if (own <= 0.f)
        {
            own = (switch_extension->state == 0) ? -1.f : -own;
        }
        if (Limit != own)
        {
            // -1 is no limit, so it counts as the largest
            auto const key = [](float Value) { return Value == -1.f ? std::numeric_limits<float>::max() : Value; };
            // An own limit of 60 against a Limit of -1 gives 60, because -1 compares as the
            // largest value; a plain minimum would have picked -1.
            Limit = key(Limit) <= key(own) ? Limit : own;
        }
    }
    velocity = Limit;
}

// The friction from the text, altered by the values of a memory cell when there is one: 0.2 with a
// factor of 2 and an offset of 0.1 gives 0.5. The result is kept between 0 and 1.
float TTrack::EffectiveFriction() const
{
    auto const values = track_hooks::installed().memcell_values;
    if (friction_cell == nullptr || values == nullptr)
    {
        return friction;
    }
    auto const [factor, offset] = values(*friction_cell);
    return static_cast<float>(std::clamp(friction * factor + offset, 0.0, 1.0));
}

double TTrack::HalfWidth() const
{
    double half = std::abs(static_cast<double>(width) + width_2) * 0.5;
    if ((category & category_road) != 0 && bed_height >= 0.f)
    {
        half += 2.0 * std::abs(bed_width);
    }
    return half;
}

// Both values change so that the order of calls does not matter. After the reading the bed moves
// directly; before it, read_visibility adds the offset to the height it reads. The height kept as
// read is not altered.
void TTrack::RaiseBed(float Amount)
{
    bed_height += Amount;
    height_offset += Amount;
}

// Start and end of the current segment, or of both branch segments in turn. The points follow the
// segments' direction, so a turned second arm of a crossing gives its pair the other way round.
// Without a shape the list is empty.
std::vector<glm::dvec3> TTrack::EndPointList() const
{
    switch (type)
    {
    case track_normal:
    case track_turntable:
        if (!segment)
        {
            return {};
        }
        return {segment->start_point(), segment->end_point()};
    case track_switch:
    case track_crossing:
    {
        if (!switch_extension)
        {
            return {};
        }
        auto const& segments = switch_extension->segments;
        return {segments[0]->start_point(), segments[0]->end_point(), segments[1]->start_point(),
                segments[1]->end_point()};
    }
    default:
        return {};
    }
}

// Hands the track to the region and records the cell that took it. When no cell did, null is
// returned and the track keeps its old origin and owner. The owner matters to SwitchTo: a switch
// without a cell sets its blades in place at once instead of moving them.
scene::cell* place_in_region(TTrack& Track, scene::region& Region, bool RegisterEnds)
{
    std::vector<glm::dvec3> ends;
    // Without registering, the region gets an empty list of ends.
    if (RegisterEnds)
    {
        ends = Track.EndPointList();
    }
    auto* cell = Region.insert(&Track, Track, ends);
    if (cell != nullptr)
    {
        Track.render_origin = cell->area.center;
        if (Track.switch_extension)
        {
            Track.switch_extension->owner_cell = cell;
        }
    }
    return cell;
}

namespace simulation
{

track_table path_table;

} // namespace simulation

// The scene cells move their chains of moving tracks, update the sounds of the vehicles on their tracks and gather
// their map lines through these, and the region finds and joins track ends through them.
void track::install_track_operations()
{
    // These must be set before the scene works with tracks. The small functions only pass the call
    // on, turning references into the pointers or members that the class uses.
    auto& hooks = scene::kind_hooks::installed();
    hooks.append_animated_track = [](TTrack& First, TTrack& Track) { TTrack::AppendToAnimationChain(&First, &Track); };
    // Fits the hook as it is: it takes the head of a chain and returns the new one.
    hooks.advance_animated_tracks = &advance_animation_chain;
    hooks.build_track_geometry = [](TTrack& Track, gfx::geometry_handle Bank) { Track.BuildRenderGeometry(Bank); };
    hooks.track_materials = [](TTrack const& Track) { return std::pair{Track.material_1, Track.material_2}; };
    hooks.update_vehicle_sounds = [](TTrack& Track) { Track.UpdateVehicleSounds(); };
    hooks.create_track_map_geometry = [](TTrack& Track, gfx::vertex_array& Vertices, gfx::geometry_handle Bank)
    { Track.CreateMapGeometry(Vertices, Bank); };
    hooks.collect_switch_geometry = [](TTrack const& Track, std::vector<gfx::geometry_handle>& Geometry)
    { Track.CollectSwitchGeometry(Geometry); };
    // the region's end search and its joining of a turned turntable
    hooks.track_end_at_point = [](TTrack& Track, glm::dvec3 const& Point) { return Track.EndAtPoint(Point); };
    hooks.free_track_end = [](TTrack const& Track, int End) -> std::optional<glm::dvec3>
    {
        // An end that is joined, or a track without a segment, gives nothing. End 0 is the start
        // and any other value the end. A detached turntable counts as free at both ends because
        // SwitchTo cleared its neighbours.
        if (!Track.segment || (End == 0 ? Track.prev_track : Track.next_track) != nullptr)
        {
            return std::nullopt;
        }
        return End == 0 ? Track.segment->start_point() : Track.segment->end_point();
    };
    hooks.join_track_ends = [](TTrack& Track, int End, TTrack& Other, int Code)
    { Track.JoinAtEndCode(End, Other, Code); };
    // the region's searches for vehicles and map points, and its radio-stop
    hooks.track_occupants = [](TTrack const& Track) { return &Track.occupants; };
    hooks.radio_stop_vehicles = [](TTrack& Track) { Track.RadioStopVehicles(); };
    hooks.nearest_track_point = [](TTrack const& Track, glm::dvec3 const& Location)
    { return Track.NearestPoint(Location); };
}
