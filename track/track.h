#pragma once

// One piece of the track network: a rail track, a road or a river, with its shape (one segment, or the branch
// segments of a switch, turntable or crossing), its links to the neighbouring pieces, its properties, the events
// that vehicles launch on it, the isolated sections it belongs to and the vehicles on it. Every piece is a scene
// node, made by the scenery reader from a "node" record of kind "track", owned by the track table and placed in the
// region.

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"
#include "track/segment.h"

class TDynamicObject;
class TIsolated;
class TMemCell;
class TSwitchExtension;
class basic_event;
class cParser;

namespace scene
{
class cell;
class region;
} // namespace scene

// The kind of piece.
enum track_type : std::int32_t
{
    track_unknown = 0,
    track_normal = 1, // a plain piece of rail, road or river
    track_switch = 2, // two branches, state 0 or 1
    track_turntable = 3,
    track_crossing = 4,  // a road crossing: up to six branches between four ends
    track_tributary = 5, // a river tributary: two point sets
};

// Bits of a track's category: one of rail, road and river, and two marks.
enum track_category : std::int32_t
{
    category_rail = 1,
    category_road = 2,
    category_river = 4,
    category_automatic = 0x80,   // made past an open end while the scenario runs
    category_buffer_end = 0x100, // no vehicle is registered as its occupant
};

// The surroundings of a track.
enum track_environment : std::int32_t
{
    environment_unknown = -1,
    environment_flat = 0,
    environment_mountains = 1,
    environment_canyon = 2,
    environment_tunnel = 3,
    environment_bridge = 4,
    environment_bank = 5,
};

// Bits of a track's flags word; the AI drivers' route scan only asks whether the word is 0.
enum track_flags : std::uint32_t
{
    flag_two_point_sets = 1, // switch, crossing, tributary
    flag_turntable = 2,
    flag_overhead = 0x40, // the "overhead" property is above 0
    flag_closed = 0x80,   // the damage number of the text has the closing bit
    flag_switch_event = 0x100,
    flag_speed_event = 0x200,
};

// The damage bit that closes a track.
inline constexpr std::int32_t damage_closed = 128;

// The type words of the definition text with the kind and category each gives; any other word is an unknown type.
struct track_type_word
{
    std::string_view word;
    track_type type;
    std::int32_t category;
};
inline constexpr std::array<track_type_word, 8> track_type_words{{
    {"normal", track_normal, category_rail},
    {"switch", track_switch, category_rail},
    {"turn", track_turntable, category_rail},
    {"table", track_turntable, category_rail},
    {"road", track_normal, category_road},
    {"cross", track_crossing, category_road},
    {"river", track_normal, category_river},
    {"tributary", track_tributary, category_river},
}};

// The environment words; the first word of a value is the one written back.
struct track_environment_word
{
    std::string_view word;
    track_environment environment;
};
inline constexpr std::array<track_environment_word, 7> track_environment_words{{
    {"flat", environment_flat},
    {"mountains", environment_mountains},
    {"mountain", environment_mountains},
    {"canyon", environment_canyon},
    {"tunnel", environment_tunnel},
    {"bridge", environment_bridge},
    {"bank", environment_bank},
}};

// The environment of a word; environment_unknown for any other word.
track_environment environment_from_word(std::string_view Word);

// One entry of a track's event lists: the event's name as the text gives it and the event, bound after loading
// (null until then, and when no event has that name). The binding may add entries without a name.
struct track_event_entry
{
    std::string name;
    basic_event* event{nullptr}; // not owned
};
using track_event_list = std::vector<track_event_entry>;

class TTrack : public scene::basic_node, public segment_owner
{
public:
    explicit TTrack(scene::node_data const& Nodedata);
    ~TTrack() override;
    TTrack(TTrack const&) = delete;
    TTrack& operator=(TTrack const&) = delete;

    // Reads the definition that follows the kind word "track" up to and including "endtrack" (or the end of the
    // input) and builds the shape; the origin is added to every point set. False for a piece that gets no shape (an
    // unknown type word, a tributary, a point that is not finite or lies outside the region): it has been reported
    // and is not to be used.
    bool ReadDefinition(cParser& Input, glm::dvec3 const& Origin);
    // Makes the shape holders of the type: a segment, a switch extension or both.
    void CreateExtension();

    // The speed limit in km/h: 0 on a closed track, else `velocity` (-1 none).
    double SpeedLimit() const;
    // Sets the limit for the piece, within the piece's own limit when it has a switch extension.
    void SetSpeedLimit(float Limit);
    // The friction, adjusted by the bound friction cell when there is one.
    float EffectiveFriction() const;
    // Half the width across the piece; a road with a raised bed adds its verges.
    double HalfWidth() const;
    // The start and end points of the segment (plain pieces, turntables) or of branch segments 0 and 1 (switches,
    // crossings); none for the other types. The region registers the track in the cells of these points.
    std::vector<glm::dvec3> EndPointList() const;

    // Makes a branch of the switch extension current: the track's segment, neighbours and links become the
    // branch's, and for a switch the radius too. The state and the speed limit are the caller's.
    void select_branch(int Branch);

    // segment_owner
    std::string const& owner_name() const override { return name(); }
    bool is_switch() const override { return type == track_switch; }
    // Adds the amount to the bed height and to the height offset (the "rollfix" lift of a segment's start).
    void RaiseBed(float Amount) override;

    // --- fields ---
    std::vector<TIsolated*> isolated_sections; // in reading order; not owned
    std::shared_ptr<TSwitchExtension> switch_extension;
    // the current shape; for switches and crossings the segment of the current branch
    std::shared_ptr<TSegment> segment;
    TTrack* next_track{nullptr}; // joined at the segment's end point; not owned
    TTrack* prev_track{nullptr}; // joined at the segment's start point; not owned
    // 1: a roll of the point set is not 0; bit value 2: the cross-section changes at the end point
    std::uint32_t geometry_flags{0};
    double radius_1{0.0}; // absolute radius of point set 1 (switches, crossings, tributaries)
    double radius_2{0.0}; // absolute radius of point set 2
    float vertical_radius{0.f};
    float texture_length{4.f};   // metres along the track of one repeat of the first texture
    float texture_aspect_1{1.f}; // width / height of the first material's texture (roads)
    float texture_aspect_2{1.f}; // the same for the second material
    float bed_height{0.6f};      // first cross-section number (negated for rivers) plus height_offset
    float height_offset{0.f};    // what "rollfix" has raised bed_height by
    float bed_width{0.9f};
    float bed_slope_width{0.9f};
    // the centre of the scene cell that holds the track, origin of its render geometry
    glm::dvec3 render_origin{0.0};
    material_handle material_1{null_material_handle};
    material_handle material_2{null_material_handle};
    std::string rail_profile_name;
    std::int32_t rail_profile{0};                 // index into the rail-profile table
    std::vector<gfx::geometry_handle> geometry_1; // drawn with material_1
    std::vector<gfx::geometry_handle> geometry_2; // drawn with material_2
    std::vector<segment_data> point_sets;         // as read: one, or two for switches, crossings and tributaries
    std::uint32_t map_visit_stamp{0};
    std::deque<TDynamicObject*> occupants; // in the order of arrival; not owned
    // "event0", "event1" and "event2" are launched by vehicles whose driver carries the control mark, the "eventall"
    // lists by every vehicle: 0 standing, 1 running towards the start point, 2 towards the end point
    track_event_list event0;
    track_event_list event1;
    track_event_list event2;
    track_event_list eventall0;
    track_event_list eventall1;
    track_event_list eventall2;
    bool has_events{false}; // an entry of one of the lists is bound
    std::string friction_cell_name;
    TMemCell* friction_cell{nullptr}; // not owned
    // link flags of the end point and of the start point: bit value 1 the neighbour is joined by its own end
    // point, bit value 2 its joined end belongs to its second branch
    std::int32_t next_link{0};
    std::int32_t prev_link{0};
    track_type type{track_normal};
    std::int32_t category{category_rail}; // track_category bits
    float width{1.435f};                  // gauge or road width, metres
    float width_2{0.f};                   // the width at the end point
    float friction{0.15f};
    float sound_distance{-1.f};
    std::int32_t quality{20};
    std::int32_t damage_flags{0};
    track_environment environment{environment_flat};
    std::uint32_t flags{0}; // track_flags bits
    float overhead{-1.f};   // -1 not given
    double velocity{-1.0};  // speed limit in km/h, -1 none
    double radius{0.0};     // absolute radius of the current shape
    gfx::geometry_handle map_geometry{};

protected:
    void export_text(std::ostream& Output) const override;

private:
    // The numbers of the definition before its point sets; false when one of them would shape geometry without
    // being finite.
    bool read_head(cParser& Input);
    void read_visibility(cParser& Input);
    // What the point sets, placed, give the segments made from them; the worst of them.
    enum class placement
    {
        usable,
        outside, // the region, on some axis
        not_finite,
    };
    static placement place(segment_data const& Points);
    placement read_point_sets(cParser& Input, glm::dvec3 const& Origin);
    void build_shape();
    void read_properties(cParser& Input);
    // the isolated section named after an "@" in the name
    void split_name();
    void report(std::string const& Text) const;
};

// The memory-cell values the track needs from the subsystem that makes the cells, installed by it at start-up.
// Until it is installed a bound friction cell adds nothing to the friction.
struct track_hooks
{
    // Value 1 and value 2 of the cell.
    std::array<double, 2> (*memcell_values)(TMemCell const& Cell) = nullptr;

    // The one set of installed operations.
    static track_hooks& installed();
};

// Places the track in the region: in the cell of its centre, which becomes the origin of its render geometry (and
// the owner cell of a switch extension), and, unless the track is made at run time, in the end lists of the cells
// of its end points. The cell, or null when the centre lies outside the region.
scene::cell* place_in_region(TTrack& Track, scene::region& Region, bool RegisterEnds = true);

namespace simulation
{

// The tracks of the scenario, which it owns; found by name.
class track_table : public named_table<TTrack>
{
public:
    // Deletes every track. The scenario's end does it, after the region that points at them has gone.
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern track_table path_table;

} // namespace simulation
