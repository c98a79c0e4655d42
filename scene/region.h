#pragma once

// The one spatial container of the world. The plane of the scenery (x and z; y is up) is a grid of 500 x 500
// square sections of 1000 m, each of 4 x 4 cells of 250 m, covering -250 km .. 250 km on both axes. Every placed
// object is registered in the cell that holds its location; the simulation asks for the sections near a point, and
// the renderers walk the sections and cells near the camera and have each section build its render geometry when
// they first draw it. Sections are made only where something is placed.
//
// The lists hold objects that the simulation's tables own; the region never frees them.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "scene/scene_node.h"
#include "scene/shape.h"

class TAnimModel;
class TDynamicObject;
class TEventLauncher;
class TMemCell;
class TTrack;
class TTraction;
class sound_source;

namespace scene
{

struct scratch_data;

// What decides the instance lists of a scenery model: its render flags and the first word of its skin set.
struct instance_flags
{
    std::uint32_t render{0};
    std::uint32_t skin{0x30300030};

    bool translucent() const { return (render & skin & 0x2f2f002f) != 0; }
    bool opaque() const { return (render & (skin ^ 0x0f0f000f) & 0x1f1f001f) != 0; }
};

// A 250 m square.
class cell
{
public:
    static constexpr float initial_radius = 176.7767f; // 125 * sqrt(2), half the diagonal

    // Each adds the object to its list and marks the cell as having content; see the region's insertions for the
    // radius each one leaves.
    void insert_instance(TAnimModel* Instance, basic_node& Node, instance_flags Flags);
    void insert_launcher(TEventLauncher* Launcher, basic_node& Node);
    void insert_memcell(TMemCell* Memcell);
    void insert_sound(sound_source* Sound);
    void insert_path(TTrack* Track, basic_node& Node);
    void insert_traction(TTraction* Wire, basic_node& Node);
    // A track or wire piece with an end point in the cell; a repeat right after itself is dropped.
    void register_path_end(TTrack* Track);
    void register_traction_end(TTraction* Wire);
    // Remove every occurrence; radius and content mark stay.
    void erase_instance(TAnimModel* Instance, instance_flags Flags);
    void erase_memcell(TMemCell* Memcell);
    // Grows the radius to hold the node.
    void enclose_area(basic_node& Node);

    // A moving track (switch blades, a turntable). True when nothing of the cell has been drawn yet, so the caller
    // applies the change at once; otherwise the track joins the cell's chain of moving tracks.
    bool add_animated_track(TTrack* Track);
    // Moves the chain one step, once per frame number however often the cell is drawn in it.
    void update_animated_tracks(int Frame);

    // The cell's record of the region cache: its area and its shape and lines nodes. Reading appends the nodes to
    // what the cell holds.
    void serialize(cache_writer& Output) const;
    void deserialize(cache_reader& Input);

    bounding_area area{glm::dvec3{0.0}, initial_radius};
    bool has_content{false};
    std::vector<shape_node> shapes_opaque;
    std::vector<shape_node> shapes_translucent;
    std::vector<lines_node> lines;
    std::vector<TTrack*> paths;
    std::vector<TAnimModel*> instances_opaque;
    std::vector<TAnimModel*> instances_translucent;
    std::vector<TTraction*> traction;
    std::vector<sound_source*> sounds;
    std::vector<TEventLauncher*> eventlaunchers;
    std::vector<TMemCell*> memorycells;
    std::vector<TTrack*> path_ends;
    std::vector<TTraction*> traction_ends;
    bool geometry_created{false};
    int animation_frame{0};
    TTrack* animation_chain{nullptr};
};

// A 1000 m square.
class section
{
public:
    static constexpr float initial_radius = 707.1068f; // 500 * sqrt(2), half the diagonal
    static constexpr int cells_per_side = 4;
    static constexpr double cell_size = 250.0;

    // The cell holding the point, shifted by a whole number of cells along x and z; a point (or offset) past the
    // square gives the nearest edge cell.
    cell& cell_at(glm::dvec3 const& Point, glm::ivec2 Offset = {0, 0});
    // Builds the render geometry of the section's objects once, into a geometry bank of the current renderer.
    void create_geometry();
    // Appends the map geometry of the current branch of every switch of the section.
    void collect_switch_geometry(std::vector<gfx::geometry_handle>& Geometry) const;
    // The track point nearest to a map click: searched in the point's cell and its eight neighbours inside the
    // section (an edge cell stands in for the missing ones). All NaN when none of them holds a track.
    glm::vec3 nearest_track_point(glm::dvec3 const& Point);
    // Keeps a shape whose centre lies in the section: in the cell of its centre when it is translucent or seen
    // only up to 300 m or from some distance on, merged into a node of its cell nearby with the same ranges and
    // appearance; otherwise in the section's own list, merged into any node of the same appearance.
    void insert_shape(shape_node Shape);

    // The section's record of the region cache after its slot and size: its area, its own shapes and its cells.
    // Reading appends the nodes to what the section holds.
    void serialize(cache_writer& Output) const;
    void deserialize(cache_reader& Input);

    bounding_area area{glm::dvec3{0.0}, initial_radius};
    std::array<cell, cells_per_side * cells_per_side> cells; // (ix, iz) at iz * 4 + ix
    std::vector<shape_node> shapes;                          // opaque shapes seen from far off
    gfx::geometry_handle geometry_bank;
    bool geometry_created{false};
    gfx::geometry_handle map_geometry;
};

// The end of a track or wire piece found at a point: the piece's end code (-1 none) and the piece (null for none).
template <typename Piece>
struct end_hit
{
    int end{-1};
    Piece* piece{nullptr};
};

// The vehicle found nearest to a point: its squared distance (the largest finite float when none) and the vehicle.
struct vehicle_hit
{
    float distance{std::numeric_limits<float>::max()};
    TDynamicObject* vehicle{nullptr};
};

// The sections of a region cache that was read and checked, each with its slot, before they join a region.
struct cached_sections
{
    std::vector<std::pair<std::uint32_t, std::unique_ptr<section>>> entries;
};

class region
{
public:
    static constexpr int sections_per_side = 500;
    static constexpr double section_size = 1000.0;
    static constexpr double half_extent = 250'000.0;
    // cell radius growth that a track adds beyond its own radius
    static constexpr double track_margin = 25.0;

    region();
    ~region();
    region(region const&) = delete;
    region& operator=(region const&) = delete;

    // Counts the regions made in this run from 1: a new load's region differs from the one it replaced even where it
    // takes the old one's memory.
    std::uint64_t serial() const { return m_serial; }

    // True when the point lies strictly inside the region's square (its height is not tested).
    static bool contains(glm::dvec3 const& Point);
    // The section holding the point, made on first use. Callers test contains() first: a point outside gives the
    // nearest edge section.
    section& section_at(glm::dvec3 const& Point);
    // The section of the slot, or null where nothing was placed yet.
    section* section_in_slot(int Slot) const { return m_sections.empty() ? nullptr : m_sections[Slot]; }
    // The made sections with their slots, in slot order.
    std::vector<std::pair<int, section*>> made_sections() const;
    // The made sections within reach of the point, row by row and along x within a row. The list is the region's
    // own and is overwritten by the next call.
    std::vector<section*> const& sections_in_radius(glm::dvec3 const& Point, float Radius);

    // Placing objects by their location; an object whose location lies outside the region is left out without a
    // message. Each takes the object's scene node beside the object itself, for its centre and radius.
    void insert(TAnimModel* Instance, basic_node& Node, instance_flags Flags);
    void insert(TEventLauncher* Launcher, basic_node& Node);
    void insert(TMemCell* Memcell, basic_node& Node);
    // A sound goes into the cell of its location.
    void insert(sound_source* Sound);
    // A track or wire piece: the cell of its centre (null when that lies outside), whose centre becomes the origin of
    // its render geometry. Each of the end points inside the region then registers the object in its cell; a track
    // made at run time past an open end passes no end points.
    cell* insert(TTrack* Track, basic_node& Node, std::span<glm::dvec3 const> Ends);
    cell* insert(TTraction* Wire, basic_node& Node, std::span<glm::dvec3 const> Ends);
    // Take a scenery model or a memory cell out of the cell of its centre.
    void erase(TAnimModel* Instance, basic_node const& Node, instance_flags Flags);
    void erase(TMemCell* Memcell, basic_node const& Node);

    // The first track other than the skipped one listed with an end in the cell of the point whose free end lies at
    // the point, with the end code it gives; none outside the region. Only that one cell is searched: every track
    // is listed in the cells of its end points.
    end_hit<TTrack> find_path_end(glm::dvec3 const& Point, TTrack const* Skip);
    // Joins each free end of the track to a free start or end point of a plain track lying at the same point (a
    // turntable that has turned); branch ends of switches and crossings are not joined.
    void connect_track_ends(TTrack& Track);
    // The same search as find_path_end for wire pieces.
    end_hit<TTraction> find_traction_end(glm::dvec3 const& Point, TTraction const* Skip);
    // The wire piece of the point's own section that feeds the given one at its end: of the same electrical section,
    // not one of its neighbours, with a power link at the end that the two directions and the flip (0 or 1) choose;
    // the one whose centre is nearest to the point (the first of equals), with that end.
    end_hit<TTraction> nearest_traction_end(glm::dvec3 const& Point, TTraction const& Wire, int Flip);
    // The vehicle on the tracks nearest to the point within the radius, measured to its centre or to the nearer of
    // its ends; only vehicles with a driver of their own when asked. Of equal distances in one cell the one found
    // last wins.
    vehicle_hit find_vehicle(glm::dvec3 const& Point, float Radius, bool OwnDriverOnly, bool ToEnds);
    // Every vehicle on the tracks within 2000 m of the point receives a radio-stop.
    void radio_stop(glm::dvec3 const& Point);
    // Looks for the overhead wire above the vehicle's pantograph within 125 m and records it and its height in the
    // pantograph, taking a wire beside the head within the side reach as if it lay higher. With "enabletraction"
    // on, a wire right above the head more than 0.15 m below the pantograph's working height breaks the pantograph,
    // which is reported.
    void find_traction_for_pantograph(TDynamicObject& Vehicle, int Pantograph);

    // --- event launchers ---
    // Once a simulation step, once the simulation has started: the launchers within 1000 m of the camera that are in
    // range of the camera (a train-triggered one of the player's train's leading end) and whose condition holds are
    // launched once when their time has come and once more while their key is held.
    void update_launchers();
    // Logs the launch and posts the launcher's event (the second one while Shift is held, when it has one) as a
    // "queueevent" command.
    void launch_event(TEventLauncher& Launcher);
    // A scenery model picked by the mouse: the launchers named like it in the cell of its centre, with the model
    // within their radius and their condition holding, are launched.
    void launch_matching(basic_node& Node);

    // Builds the map view's track lines once the scenario has loaded: one chunk of lines per made section.
    void create_map_geometry();
    // The map view's points, one vertex for each object it shows, handed over whenever its list of objects changes:
    // the first list becomes a chunk of points in a bank of its own, the later ones replace that chunk's vertices.
    void update_map_points(gfx::vertex_array Points);

    // Once a simulation step: keeps the looping event sounds of the scenery going and lets the tracks update the
    // sounds of the vehicles on them, in the cells within 2750 m of the camera.
    void update_sounds();
    // The scenery text of every sound node, section by section in slot order.
    void export_sounds(std::ostream& Output) const;

    // --- static geometry ---
    // Places a copy of a shape read from the scenery text (Transform set: turned, moved and cut at section
    // borders by the reader's context first) or made from a terrain model's sub-model (already in place). Shapes of
    // a switch trackbed model are left out while the track builds its own trackbeds; geometry outside the region
    // is reported and left out.
    void insert_shape(shape_node Shape, scratch_data const& Context, bool Transform);
    // Places a copy of a lines node read from the scenery text in the cell of its centre, merged into a node
    // nearby with the same ranges and appearance.
    void insert_lines(lines_node Lines, scratch_data const& Context);

    // --- the region cache: the shape and lines nodes of every section, kept beside the scenery ---
    // The cache file of a scenery: the scenery folder, the name without its leading '$' and its extension, ".sbt".
    // Empty for a name that leaves the data tree.
    static std::string cache_file_name(std::string const& Scenery);
    // Whether the scenery's cache exists with the right head and is not older than the scenery file. The head
    // says nothing of the rest: a loader that skips the text the cache replaces asks `load_cache`.
    static bool cache_present(std::string const& Scenery);
    // Writes the cache through a temporary file that replaces the old one only once it is complete; a cache that
    // cannot be written is reported.
    void serialize(std::string const& Scenery) const;
    // The scenery's cache read whole and checked, for `insert_cache` later; null for a missing, stale or damaged
    // cache (reported, all but a missing one), which is then as good as absent.
    static std::shared_ptr<cached_sections> load_cache(std::string const& Scenery);
    static std::shared_ptr<cached_sections> parse_cache(std::span<char const> Bytes, std::string const& File);
    // Appends the nodes of a cache that was read to the region, after what its sections hold already.
    void insert_cache(cached_sections&& Cache);
    // `load_cache` and `insert_cache` at once. A missing, stale or damaged cache leaves the region as it was and
    // clears the settings' cache-in-use flag.
    bool deserialize(std::string const& Scenery);
    // The same on the bytes of a cache; File names it in messages.
    void write_cache(std::string& Output) const;
    bool read_cache(std::span<char const> Bytes, std::string const& File);

    gfx::geometry_handle map_geometry_bank;
    gfx::geometry_handle map_points;

private:
    // The cell that receives an object at the point, its section made when needed; null outside the region.
    cell* cell_for(glm::dvec3 const& Point, section*& Section);
    // After an insertion: the section's radius holds the cell.
    static void enclose_cell(section& Section, cell const& Cell);
    // Hands the cell of the point to the insertion and grows its section; the cell, or null outside the region.
    template <typename Insertion>
    cell* place(glm::dvec3 const& Point, Insertion Insert);
    // Hands the cell of each end point inside the region to the registration.
    template <typename Registration>
    void register_ends(std::span<glm::dvec3 const> Ends, Registration Register);
    // The cell of the point where its section exists; null otherwise.
    cell* existing_cell(glm::dvec3 const& Point) const;
    // Hands each cell of the sections in reach to the visit whose radius plus the reach holds the point (strictly).
    template <typename Visit>
    void for_cells_within(glm::dvec3 const& Point, float Reach, Visit Visit_cell);

    std::vector<section*> m_sections;             // slot ix + iz * 500; the table is made with the first section
    std::vector<std::unique_ptr<section>> m_made; // the sections of the slots, owned, in the order they were made
    std::vector<int> m_made_slots;                // the slot of each of them
    std::uint64_t m_serial{0};
    std::vector<section*> m_query_result;
};

} // namespace scene

namespace simulation
{

// The region of the scenario being loaded or driven; none before the first load. The scenario loader replaces it
// at the start of every load.
extern std::unique_ptr<scene::region> Region;

} // namespace simulation
