#pragma once

// What the map view shows besides the tracks: signals, switches, event launchers, the obstacles the user placed and,
// while picking, the computer-driven trains. The one list `map::objects` holds them; it is built once after every
// scenery load from the members of the scenery's node groups, and the map view rebuilds its icons from it whenever
// `map::objects_changed` is set.
//
// The objects point into the simulation's tables (cells, events, tracks, models, vehicles) without owning them.
// Main thread only.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "events/map_objects_changed.h"
#include "gfx/vertex.h"

class basic_event;
class TAnimModel;
class TDynamicObject;
class TMemCell;
class TTrack;
namespace scene
{
class grouping_registry;
}

namespace map
{

// The icon bands of the texture "map_icons": five equal bands, as (start, end) along its width.
inline constexpr glm::vec2 band_signal{0.0f, 0.2f};
inline constexpr glm::vec2 band_signal_stop{0.2f, 0.4f};
inline constexpr glm::vec2 band_switch{0.4f, 0.6f};
inline constexpr glm::vec2 band_launcher{0.6f, 0.8f};
inline constexpr glm::vec2 band_obstacle{0.8f, 1.0f};

class map_object
{
public:
    virtual ~map_object() = default;
    // The point the map draws as the object's icon: at its location, the texture pair giving the icon's band.
    virtual gfx::basic_vertex vertex() = 0;

    std::string name;
    glm::vec3 location{0.f};

protected:
    gfx::basic_vertex icon(glm::vec2 Band) const;
};

// A signal: the cell whose name ends in "_sem_mem", with the models and events named after it.
class semaphore : public map_object
{
public:
    // the stop band while the cell holds a speed command of 0
    gfx::basic_vertex vertex() override;

    std::vector<TAnimModel*> models;
    std::vector<basic_event*> events;
    TMemCell* memcell{nullptr};
};

// A switch, or four switch tracks worked as one. Rows and columns follow the routes "ac", "ad", "bc", "bd" and the
// tracks "a" to "d": state[row][column] is the position ('0', '1', or 0 for none) that the route's event sets on the
// track.
class track_switch : public map_object
{
public:
    gfx::basic_vertex vertex() override;

    std::array<basic_event*, 4> events{};
    std::array<std::array<char, 4>, 4> state{};
    std::array<TTrack*, 4> track{};
};

// An event launcher with both events bound.
class launcher : public map_object
{
public:
    gfx::basic_vertex vertex() override;

    basic_event* first_event{nullptr};
    basic_event* second_event{nullptr};
    // 1 when the first event's name holds none of "-", "+", ":" (an open/close pair rather than a switch)
    int plain{0};
};

// A computer-driven train, made only while picking; never kept in the list.
class vehicle : public map_object
{
public:
    gfx::basic_vertex vertex() override;

    TDynamicObject* dynobj{nullptr};
};

// An obstacle the user placed from the map, under the name its model instance was inserted with.
class obstacle : public map_object
{
public:
    gfx::basic_vertex vertex() override;

    std::string model_name;
};

// Every object the map shows.
extern std::vector<std::shared_ptr<map_object>> objects;

// Rebuilds the list from the members of the registry's node groups (see map_objects.cpp).
void build_map_objects(scene::grouping_registry const& Groups);
// The builder the scenery reader calls after a load: the list from the scenario's node groups.
void build_from_scenario();

// Binds the route event base + ":" + suffix (or base + suffix) as the switch's event of the row and fills the row of
// its state table from the names of the events it launches. False when the event is missing or launches no list.
bool bind_crossover_event(track_switch& Switch, std::string const& Base, std::string const& Suffix, int Row);

// The objects within the radius of the point, nearest first, with the computer-driven trains' last vehicles among
// them; a point whose height is NaN is measured across the ground only. Objects at one distance are all kept.
std::multimap<float, std::shared_ptr<map_object>> find_objects_near(glm::vec3 const& Point, float Radius);

// The driven vehicle's heading on the map, radians; 0 without a driven vehicle.
float driven_vehicle_heading();

} // namespace map
