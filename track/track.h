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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"
#include "track/map_lists.h"
#include "track/segment.h"

class TAIDriver;
class TAnimModel;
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

// Which end of a track lies at a point (TTrack::EndAtPoint, the region's end search).
enum track_end : int
{
    end_none = -1,
    end_start = 0, // the start point (previous end)
    end_end = 1,   // the end point (next end)
    end_branch_0_start = 2,
    end_branch_0_end = 3,
    end_branch_1_start = 4,
    end_branch_1_end = 5,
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

    // --- switches, turntables and crossings ---
    // A switch or a crossing takes the branch of the state's lowest bit, with its shape, links and (switch) speed
    // limit at once; a switch's blades then move at the blade speed through its cell's chain of moving tracks, or
    // jump when the cell is not drawn. A blade speed above 0 and a delay of 0 or more replace the switch's own. A
    // turntable detaches from its neighbours (state not 0) and turns with its model, or re-joins (state 0) the
    // plain tracks at its ends. A plain rail track closes (state 1) or opens (state 0) and gives false; any other
    // piece is reported and gives false.
    bool SwitchTo(int State, float Speed = -1.f, float Delay = -1.f);
    // A vehicle runs onto a switch from the end of branch Index (or onto a crossing along segment Index): a switch
    // set the other way queues its ":forced+" (branch 0) or ":forced-" (branch 1) event with the vehicle and
    // switches; a crossing only takes that segment as its current one. True.
    bool ForceSwitchByVehicle(int Index, TDynamicObject* Vehicle);
    // Saves the current neighbours and links as those of the branch (a switch's start point for both branches);
    // saving branch 1 sets a switch back to branch 0. A track without a switch extension is reported; false.
    bool SetConnections(int Branch);
    // One step of the cell's chain of moving tracks, the rest of the chain first: the blades move on, a turntable
    // follows its model. The track that takes this one's place in the chain: itself while it still moves, else the
    // rest of the chain.
    TTrack* RebuildGeometry();
    // Appends the track to the chain of moving tracks that begins with First, unless it is on it already.
    static void AppendToAnimationChain(TTrack* First, TTrack* Track);
    // The next track past an end: above 0 the end point, else the start point; on a crossing the end is a signed
    // segment code from -6 to 6. The direction (+1 or -1) is turned when the walk goes on along the neighbour
    // against it. Null at a free end.
    TTrack* Neighbour(int End, double& Direction) const;
    // A crossing's way through from the entry (the link value of the end arrived through, 0 to 3) by the route (1 to
    // 3): its segment becomes current and its signed code (the sign the direction along it) is returned. 0 for any
    // other route or entry, and on other pieces.
    int SelectCrossingBranch(int Entry, int Route);

    // --- the vehicles on the track ---
    // The vehicle joins the back of the occupants and has this as its track; on a buffer end it is not added and
    // has no track. With the outside link on, a track that becomes occupied is reported. True.
    bool AddOccupant(TDynamicObject* Vehicle);
    // Takes the vehicle out of the occupants; with the outside link on, an empty queue is reported free. True when
    // the vehicle was an occupant.
    bool RemoveOccupant(TDynamicObject* Vehicle);
    bool HasOccupant(TDynamicObject const* Vehicle) const;
    // The first of the track's isolated sections that has neither a busy nor a free event; empty when none has.
    std::string FirstPlainIsolatedName() const;
    // Every occupant, in queue order, receives a radio-stop.
    void RadioStopVehicles();
    // Every occupant, in queue order, updates its sounds.
    void UpdateVehicleSounds();

    // --- render geometry ---
    // Builds the track's render geometry into the bank: rails and bed, road surface and sidewalks, river surface
    // and banks, switch blades and bed, a crossing's sidewalks and central surface, each chunk drawn with its
    // material. Without a bank the chunks of a plain rail track or a turntable take the vertices of the current shape
    // in place; nothing else is built then.
    void BuildRenderGeometry(gfx::geometry_handle Bank);
    // The length along the track of one repeat of the material's texture: the height of its size, or the track's
    // texture length for no material or a size without height.
    float MaterialTextureLength(material_handle Material) const;
    // The material of a rail track's bed: its own, or for a switch or a plain track next to one what the neighbours
    // have, which is kept. 0 when none is found; roads and rivers have none.
    material_handle FindBedMaterial(TTrack const* Asker);
    // The cross-sections swept along the segment (x across, y up, u across the texture). The transition form holds
    // the start half then the end half.
    void SurfaceProfile(gfx::vertex_array& Output, bool ForceTransition) const;
    void SideProfiles(gfx::vertex_array& Left, gfx::vertex_array& Right, gfx::vertex_array const& Surface,
                      bool ForceTransition) const;
    void BallastProfile(gfx::vertex_array& Output, TTrack const* StartSide, TTrack const* EndSide);
    void RailProfiles(gfx::vertex_array& A, gfx::vertex_array& B) const;
    void BladeProfiles(gfx::vertex_array& A, gfx::vertex_array& B) const;
    // The strip of a switch's bed under both branches; empty when the switch has no bed material.
    void BuildSwitchBed(gfx::vertex_array& Output);

    // --- the network: binding after loading, joins, event lists, automatic tracks ---
    // Binds the entries of the six event lists to the events of their names, each missing one reported; with
    // "hiddenevents" bit 1 a named track also gets the events named after it and a list (name + ":event0", ...).
    // True when every named entry was found.
    bool AssignEvents();
    // A turntable takes the model that turns it (or none) with its ":done" and ":joined" events; the model's first
    // animation container queues the ":done" event when its animation arrives.
    void AssignTurntable(TAnimModel* Model, basic_event* Done, basic_event* Joined);
    // Which of the track's free ends lies at the point, within 0.02 m on each axis (track_end codes): a plain piece
    // its free start or end point, a switch the free ends of branch 0 then branch 1, a crossing the ends of its
    // segments 0 and 1 whether joined or not. A switch is asked without being switched.
    int EndAtPoint(glm::dvec3 const& Point) const;
    // Joins an end of this track (its start point: Prev..., its end point: Next...) to the start point (...ToPrev)
    // or the end point (...ToNext) of the other, both ways, with the other's link flags (bit value 2: its end
    // belongs to its second branch). Nothing when the other is null.
    void JoinPrevToPrev(TTrack* Other, int Flags);
    void JoinPrevToNext(TTrack* Other, int Flags);
    void JoinNextToPrev(TTrack* Other, int Flags);
    void JoinNextToNext(TTrack* Other, int Flags);
    // Joins the end of this track (0 the start point, 1 the end point) to the end of the other that the end code
    // names, as the binding after loading does: a branch end of a switch or crossing is also saved as that branch's
    // link, and the switch or crossing is left at branch 0.
    void JoinAtEndCode(int End, TTrack& Other, int Code);
    // Queues every bound event of the list, in list order, with the vehicle as its activator.
    void QueueEvents(track_event_list const& List, TDynamicObject* Vehicle) const;
    // The same for the bound events whose delay is at most the limit.
    void QueueEventsBelow(track_event_list const& List, TDynamicObject* Vehicle, double Limit) const;
    // Makes the automatic track past an end of the track that has no neighbour (0 its start point, 1 its end point)
    // and joins it there: past a rail track a closed invisible straight "auto_null" of 450 m; past a road or a river
    // a loop of two tracks (":loopstart" and ":loopfinish" after the track's name) that leads back onto the track.
    // The new tracks join the track table and the region. The track the vehicle goes on to.
    static TTrack* CreateAutoTrack(TTrack& Track, int End);

    // --- the map view ---
    // Appends the map lines of a rail track to the vertices and makes the track's own chunks of them in the bank
    // (a switch one per branch).
    void CreateMapGeometry(gfx::vertex_array& Vertices, gfx::geometry_handle Bank);
    // Appends the map lines of the current branch of a rail switch.
    void CollectSwitchGeometry(std::vector<gfx::geometry_handle>& Geometry) const;
    // For a rail track with a vehicle on it: its own lines go to the occupied list, the tracks behind and ahead of it
    // to the highlight list, as far as "map.highlightdistance" reaches along each way.
    void CollectOccupiedMapGeometry(map_lists& Lists);
    // Appends the map lines of one branch of a rail switch to the switch-branch list.
    void CollectSwitchBranchGeometry(map_lists& Lists, int Branch) const;
    // The point of the track nearest to the location (a click on the map); a switch answers from the nearer branch,
    // other pieces than plain ones and switches all NaN.
    glm::vec3 NearestPoint(glm::dvec3 const& Location) const;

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
    float bed_height_read{0.6f}; // the first cross-section number as the text gave it, which the export writes again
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
    std::string friction_cell_name;
    // from here on what the vehicles on the track read at every step, together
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
    bool has_events{false}; // an entry of one of the event lists is bound
    gfx::geometry_handle map_geometry{};

protected:
    // The largest distance from the centre to the end points.
    float compute_radius() override;
    // The track part of the node text, as the reader reads it.
    void export_text(std::ostream& Output) const override;

private:
    // The steps of the chain of moving tracks by kind; each gives whether the track still moves.
    bool step_blades();
    bool follow_turntable_model();
    // Replaces the blades' chunks of the render geometry by blades at the current blade offsets.
    void replace_blade_geometry();
    // The geometry builders by kind.
    void build_surface_geometry(gfx::geometry_handle Bank); // roads and rivers
    void build_crossing_geometry(gfx::geometry_handle Bank);
    void build_rail_geometry(gfx::geometry_handle Bank);
    void build_switch_geometry(gfx::geometry_handle Bank);
    // The first chunk of a switch branch: its blade and the rail it thickens into, at the current blade offsets.
    gfx::vertex_array switch_blade_chunk(int Branch, gfx::vertex_array const& A, gfx::vertex_array const& B,
                                         gfx::vertex_array const& BladeA, gfx::vertex_array const& BladeB) const;
    material_handle find_bed_material(TTrack const* Asker, std::vector<TTrack const*>& Searching);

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

// What a turntable follows of the scenery model that turns it: the model's own rotation about the vertical axis and
// the angle (degrees) and translation (in the model's axes) of the model's first animation container.
struct turntable_pose
{
    float model_angle{0.f};
    float container_angle{0.f};
    glm::vec3 container_translation{0.f};
};

// What the track needs of the subsystems built above it: the memory cells and the events (installed by the events),
// the vehicles and their drivers (installed by the vehicles), the scenery models that turn turntables. Each
// installs its operations from its install() by assigning its own members. Until an operation is installed its part
// is left out: no memory cell is found or made, a bound friction cell adds nothing to the friction, sections write no
// memory cell, no event is found or queued, vehicles have no driver, no unit bit and do not move, turntables have no
// model to follow.
struct track_hooks
{
    // --- memory cells ---
    // Value 1 and value 2 of the cell.
    std::array<double, 2> (*memcell_values)(TMemCell const& Cell) = nullptr;
    // Writes (or, with mask bit 8, adds) the parts the mask names: 1 the text, 2 value 1, 4 value 2.
    void (*memcell_update)(TMemCell& Cell, std::string const& Text, double Value1, double Value2,
                           std::uint32_t Mask) = nullptr;
    // The memory cell of the name in the memory-cell table, or null.
    TMemCell* (*find_memcell)(std::string const& Name) = nullptr;
    // Makes a memory cell of the name that the scenery export leaves out, in the memory-cell table (not in the
    // region), for an isolated section that has none.
    TMemCell* (*make_memcell)(std::string const& Name) = nullptr;

    // --- events ---
    // The first event of the name, or null.
    basic_event* (*find_event)(std::string const& Name) = nullptr;
    // Queues the event with the activating vehicle (or null) and no extra delay.
    void (*queue_event)(basic_event& Event, TDynamicObject* Activator) = nullptr;
    // The event's own name, as the track export writes it.
    std::string const& (*event_name)(basic_event const& Event) = nullptr;
    // The event's delay in seconds.
    double (*event_delay)(basic_event const& Event) = nullptr;

    // --- vehicles and their drivers ---
    // Sets the track the vehicle is on (null: none).
    void (*set_current_track)(TDynamicObject& Vehicle, TTrack* Track) = nullptr;
    // The vehicle has a multiple-unit bit, which its driver keeps in its unit masks.
    bool (*has_unit_bit)(TDynamicObject const& Vehicle) = nullptr;
    // Tells the controlling driver by the sign of the value whether the vehicle's unit runs under a wire: below 0
    // clears the unit's bit from both masks, 0 sets it in the first and clears it from the second, above 0 sets both.
    void (*update_unit_mask)(TDynamicObject& Vehicle, float Value) = nullptr;
    // Moves the vehicle along its tracks by the signed distance.
    void (*move)(TDynamicObject& Vehicle, double Distance) = nullptr;
    // The vehicle's reaction to a radio-stop.
    void (*receive_radio_stop)(TDynamicObject& Vehicle) = nullptr;
    // The per-frame update of the vehicle's sounds.
    void (*update_sounds)(TDynamicObject& Vehicle) = nullptr;
    // The vehicle's driver while that driver carries its control mark, else null.
    TAIDriver* (*marked_driver)(TDynamicObject const& Vehicle) = nullptr;
    // The driver that controls the vehicle's consist, or null.
    TAIDriver* (*controlling_driver)(TDynamicObject const& Vehicle) = nullptr;
    // The name of the train the driver runs, from its timetable.
    std::string const& (*train_name)(TAIDriver const& Driver) = nullptr;

    // --- scenery models ---
    // The pose of the turntable's model; none when the model has no animation container.
    std::optional<turntable_pose> (*model_pose)(TAnimModel& Model) = nullptr;
    // The scenery model of the name in the instance table, or null.
    TAnimModel* (*find_instance)(std::string const& Name) = nullptr;
    // The model's first animation container, when it has one, queues the event when its animation arrives.
    void (*set_end_event)(TAnimModel& Model, basic_event* Event) = nullptr;

    // The one set of installed operations.
    static track_hooks& installed();
};

// One step of the chain of moving tracks that begins with the track; the chain that is left (null when none is).
// A track that leaves the chain keeps no link into it. The scene cells step their chains with it once a frame.
TTrack* advance_animation_chain(TTrack& First);

// Queues the event, when there is one, with the vehicle (or null) as its activator and no extra delay, through the
// installed operation.
void queue_track_event(basic_event* Event, TDynamicObject* Activator);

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
    // Turns the tracks read into a network, once after loading: from the last track inserted to the first, binds
    // their events, switch and turntable events and friction cells, joins the free ends of plain tracks and
    // turntables to the ends at the same points and marks buffer ends; then binds the isolated sections' events
    // and memory cells (making a cell for a section without one) and loads the default rail profile.
    void init();
    // Sends the name of every named track that holds a vehicle to the outside program, in table order (code 8).
    void report_occupied() const;
    // Deletes every track. The scenario's end does it, after the region that points at them has gone.
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern track_table path_table;

} // namespace simulation
