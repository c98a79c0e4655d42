/*
 * Turns the scenery's node groups into the objects the map shows, and finds the ones near a point.
 * A build empties the shared list, refills it and raises objects_changed; the map view then asks
 * each object for its vertex, which carries the icon band. Four-track switches are gathered in a
 * table that lives for one build and enter the list only once complete. Searches read the same
 * list but add trains made on the spot, so a result can hold objects the list never has.
 */
#include "ui/map_objects.h"

// The building walks the node groups in handle order and each group's nodes in their order. For every node:
//   1. signals: a memory cell named S + "_sem_mem" gives the signal S with the group's events and models named S...;
//   2. switches or launchers, by "map.manualswitchcontrol": on, a switch track with the events T+ and T- gives a
//      switch, and four switch tracks B_a..B_d (or Ba..Bd) with the multi events B:ac..B:bd (or Bac..Bbd) give one
//      switch at their mean location; off, an event launcher with both events bound gives a launcher.
// Nodes outside any group give nothing.

#include <cmath>
#include <unordered_map>

#include "core/globals.h"
#include "core/utilities.h"
#include "events/basic_event.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "events/multi_event.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "track/track.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace map
{

std::vector<std::shared_ptr<map_object>> objects;

gfx::basic_vertex map_object::icon(glm::vec2 Band) const
{
    gfx::basic_vertex point;
    point.position = location;
    point.texture = Band;
    return point;
}

gfx::basic_vertex semaphore::vertex()
{
    // Stop needs a velocity command whose first value is exactly 0; a missing cell or another
    // command gives the ordinary signal band.
    bool const stop = memcell != nullptr && memcell->IsVelocity() && memcell->Value1() == 0.0;
    return icon(stop ? band_signal_stop : band_signal);
}

gfx::basic_vertex track_switch::vertex()
{
    return icon(band_switch);
}

gfx::basic_vertex launcher::vertex()
{
    return icon(plain != 0 ? band_launcher : band_switch);
}

gfx::basic_vertex vehicle::vertex()
{
    return icon(band_signal);
}

gfx::basic_vertex obstacle::vertex()
{
    return icon(band_obstacle);
}

namespace
{

constexpr char const* signal_suffix = "_sem_mem";
constexpr char const* route_names[4] = {"ac", "ad", "bc", "bd"};

bool names_a_switch(std::string const& Name)
{
    return Name.find_first_of("-+:") != std::string::npos;
}

glm::vec3 location_of(scene::basic_node const& Node)
{
    return glm::vec3(Node.area.center);
}

void add_signal(TMemCell& Cell, std::vector<scene::basic_node*> const& Nodes,
                std::vector<basic_event*> const* Events)
{
    auto signal = std::make_shared<semaphore>();
    // The suffix has 8 characters, so "A1_sem_mem" gives "A1". The caller has checked the ending;
    // with a shorter name the unsigned subtraction would wrap.
    signal->name = Cell.name().substr(0, Cell.name().size() - std::char_traits<char>::length(signal_suffix));
    signal->location = location_of(Cell);
    signal->memcell = &Cell;
    if (Events != nullptr)
    {
        for (auto* event : *Events)
        {
            // The search for "sem" starts behind the signal's own name: for "A1" the event
            // "A1_sem_info" is left out and "A1_S2" is taken.
            if (starts_with_string(event->name(), signal->name) &&
                event->name().find("sem", signal->name.size()) == std::string::npos)
            {
                signal->events.push_back(event);
            }
        }
    }
    for (auto* node : Nodes)
    {
        auto* model = dynamic_cast<TAnimModel*>(node);
        if (model != nullptr && starts_with_string(model->name(), signal->name))
        {
            signal->models.push_back(model);
        }
    }
    objects.push_back(std::move(signal));
}

basic_event* find_event(std::string const& Name)
{
    return simulation::Events.find_event(Name);
}

// The switch tracks of the four-track form met so far, by base name.
using pending_switches = std::unordered_map<std::string, std::shared_ptr<track_switch>>;

void add_switch(TTrack& Track, pending_switches& Pending)
{
    // The leading :: reaches the track type constant; the bare name would mean the class
    // map::track_switch here.
    if (Track.type != ::track_switch)
    {
        return;
    }
    auto* straight = find_event(Track.name() + "+");
    auto* diverted = find_event(Track.name() + "-");
    if (straight != nullptr && diverted != nullptr)
    {
        auto single = std::make_shared<map::track_switch>();
        single->name = Track.name();
        single->location = location_of(Track);
        single->events[0] = straight;
        single->events[1] = diverted;
        single->state[0][0] = '0';
        single->state[1][0] = '1';
        single->track[0] = &Track;
        objects.push_back(std::move(single));
        return;
    }
    std::string base = Track.name();
    // At least three characters are needed, so that something is left after the letter and an
    // underscore are taken off.
    if (base.size() <= 2)
    {
        return;
    }
    char const letter = base.back();
    base.pop_back();
    // Both "W1_a" and "W1a" end up as the base "W1" with the letter 'a'.
    if (base.back() == '_')
    {
        base.pop_back();
    }
    // Tested before the table is touched, so a track whose name merely ends in a fitting letter
    // leaves no entry behind.
    if (find_event(base + ":ac") == nullptr && find_event(base + "ac") == nullptr)
    {
        return;
    }
    if (letter < 'a' || letter > 'd')
    {
        return;
    }
    auto& group = Pending[base];
    if (!group)
    {
        group = std::make_shared<map::track_switch>();
        group->name = base;
    }
    group->track[static_cast<std::size_t>(letter - 'a')] = &Track;
    for (auto* track : group->track)
    {
        if (track == nullptr)
        {
            return;
        }
    }
    // Reached only with all four tracks present. One route that can't be bound keeps the whole
    // switch out of the list.
    for (int row = 0; row < 4; ++row)
    {
        if (!bind_crossover_event(*group, base, route_names[row], row))
        {
            return;
        }
    }
    glm::dvec3 sum{0.0};
    for (auto* track : group->track)
    {
        sum += track->area.center;
    }
    group->location = glm::vec3(sum / 4.0);
    objects.push_back(group);
    // Must come last: group refers to the table's own entry and dangles after this. The list's
    // copy of the pointer keeps the switch alive.
    Pending.erase(base);
}

void add_launcher(TEventLauncher& Launcher)
{
    if (Launcher.first_event() == nullptr || Launcher.second_event() == nullptr)
    {
        return;
    }
    auto entry = std::make_shared<launcher>();
    // A nameless launcher borrows its first event's name, which the map's tooltip then shows.
    entry->name = Launcher.name().empty() ? Launcher.first_event()->name() : Launcher.name();
    entry->location = location_of(Launcher);
    entry->first_event = Launcher.first_event();
    entry->second_event = Launcher.second_event();
    entry->plain = names_a_switch(Launcher.first_event()->name()) ? 0 : 1;
    objects.push_back(std::move(entry));
}

} // namespace

bool bind_crossover_event(track_switch& Switch, std::string const& Base, std::string const& Suffix, int Row)
{
    auto* event = find_event(Base + ":" + Suffix);
    if (event == nullptr)
    {
        event = find_event(Base + Suffix);
    }
    auto const row = static_cast<std::size_t>(Row);
    // Stored before the type check, so the row keeps its event even when the function returns
    // false.
    Switch.events[row] = event;
    auto const* routes = dynamic_cast<multi_event const*>(event);
    if (routes == nullptr)
    {
        return false;
    }
    for (auto const& child : routes->child_names())
    {
        // a child named shorter than the base has nothing to tell
        if (child.size() < Base.size())
        {
            continue;
        }
        std::string const rest = child.substr(Base.size());
        if (rest.size() > 4)
        {
            continue;
        }
        // A character that isn't found gives npos, which becomes -1 here and so compares lower
        // than any real position.
        auto const at = [&](char Which) { return static_cast<int>(static_cast<std::ptrdiff_t>(rest.find(Which))); };
        std::array<int, 4> const letters{at('a'), at('b'), at('c'), at('d')};
        // The column is the letter found furthest along the rest. For base "W1" and child "W1a0"
        // the rest is "a0": 'a' is at 0, the others at -1, so column 0. Column 3 stands for 'd'
        // and is also the result when no letter is found.
        std::size_t column = 3;
        for (std::size_t letter = 0; letter < 3; ++letter)
        {
            bool latest = true;
            for (std::size_t other = 0; other < 4; ++other)
            {
                if (other != letter && letters[letter] <= letters[other])
                {
                    latest = false;
                }
            }
            if (latest)
            {
                column = letter;
                break;
            }
        }
        // The digit found later wins: "a0" has '0' at 1 and '1' at -1, which gives '0'. With
        // neither digit both are -1 and the result is '1'.
        Switch.state[row][column] = at('0') <= at('1') ? '1' : '0';
    }
    return true;
}

void build_map_objects(scene::grouping_registry const& Groups)
{
    objects.clear();
    // Declared outside the loop, so the four tracks of one switch may lie in different groups.
    // Whatever is still incomplete is dropped at the end.
    pending_switches pending;
    bool const switches = Global.map_manualswitchcontrol;
    for (auto const group : Groups.handles())
    {
        auto const* nodes = Groups.nodes(group);
        if (nodes == nullptr)
        {
            continue;
        }
        auto const* events = Groups.events(group);
        for (auto* node : *nodes)
        {
            // The exact type test is what makes the static_cast below valid; a class derived from
            // TMemCell is passed over.
            if (typeid(*node) == typeid(TMemCell) && ends_with_string(node->name(), signal_suffix))
            {
                add_signal(static_cast<TMemCell&>(*node), *nodes, events);
            }
            if (switches)
            {
                if (auto* track = dynamic_cast<TTrack*>(node))
                {
                    add_switch(*track, pending);
                }
            }
            else if (auto* entry = dynamic_cast<TEventLauncher*>(node))
            {
                add_launcher(*entry);
            }
        }
    }
    objects_changed = true;
}

void build_from_scenario()
{
    build_map_objects(scene::Groups);
}

std::multimap<float, std::shared_ptr<map_object>> find_objects_near(glm::vec3 const& Point, float Radius)
{
    std::multimap<float, std::shared_ptr<map_object>> found;
    // Distances stay squared, in the comparison and as the result's keys: a radius of 3 is tested
    // against 9, and an object 2 away gets the key 4.
    float const reach = Radius * Radius;
    auto const distance = [&](glm::vec3 const& Location)
    {
        glm::vec3 d = Point - Location;
        // A NaN left in d.y would make the sum NaN, every comparison with the reach would fail and
        // nothing would be found.
        if (std::isnan(Point.y))
        {
            d.y = 0.f;
        }
        return glm::dot(d, d);
    };
    for (auto const& object : objects)
    {
        float const d2 = distance(object->location);
        if (d2 < reach)
        {
            found.emplace(d2, object);
        }
    }
    for (auto const& item : simulation::Vehicles)
    {
        // Skipping vehicles with something coupled behind leaves one entry for each train.
        if (!item->AIControlled || item->CoupledBehind(~0) != nullptr)
        {
            continue;
        }
        float const d2 = distance(glm::vec3(item->Position));
        if (d2 < reach)
        {
            // Owned by the result alone; the vehicle pointer inside it is borrowed from the
            // vehicle table.
            auto train = std::make_shared<vehicle>();
            train->name = item->Name;
            train->dynobj = item.get();
            found.emplace(d2, std::move(train));
        }
    }
    return found;
}

float driven_vehicle_heading()
{
    if (player_vehicle == nullptr)
    {
        return 0.f;
    }
    // Any flag other than 1, zero included, turns the heading round.
    double const sign = player_vehicle->DirectionFlag == 1 ? 1.0 : -1.0;
    glm::dvec3 const front = player_vehicle->VectorFront * sign;
    // Measured from the z axis: a front of (0, 0, 1) gives 0, a front of (1, 0, 0) gives minus a
    // quarter turn.
    return std::atan2(static_cast<float>(front.z), static_cast<float>(front.x)) - std::atan2(1.f, 0.f);
}

} // namespace map
