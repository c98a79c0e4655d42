/*
 * Keeps the occupancy counters of named sections in one linked list and turns their changes into
 * queued events, messages and memory cell writes. A change enters through ChangeOccupancy, which
 * climbs the parent links and has count adjust each section. count handles the moves between zero
 * and nonzero, after which the climb adds the increment or decrement event. Drivers, event lookup
 * and cells are reached through the track hooks, and a null hook skips the step that needs it.
 */
#include "track/isolated.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "application/external_messaging.h"
#include "core/globals.h"
#include "core/utilities.h"
#include "track/track.h"

namespace
{

// The outside program's codes of a section's state.
constexpr int code_section_free = 10;
constexpr int code_section_busy = 11;

// The head of the list of sections and, through it, their owner.
struct section_list
{
    TIsolated* first{nullptr};

    // DeleteAll comes back to this same object through sections(); its member is still alive while
    // the destructor body runs.
    ~section_list() { TIsolated::DeleteAll(); }
};

section_list& sections()
{
    // Built on the first call, so the list is ready however early a section is requested.
    static section_list list;
    return list;
}

// The whole-number part of a cell's value; a value past the range of 64-bit integers is held at its end, and one
// that is no number at all counts as 0.
std::int64_t whole_number(double Value)
{
    if (std::isnan(Value))
    {
        return 0;
    }
    // The largest 64-bit integer, 2^63 - 1, has no exact double, so the test is >= against 2^63
    // itself; casting a value outside the range would be undefined.
    constexpr double limit = 9.2233720368547748e18; // 2^63
    if (Value >= limit)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (Value <= -limit)
    {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(Value);
}

} // namespace

TIsolated::TIsolated(std::string Name, TIsolated* Next) : name(std::move(Name)), next(Next) {}

TIsolated* TIsolated::FindOrCreate(std::string const& Name)
{
    auto& list = sections();
    for (auto* section = list.first; section != nullptr; section = section->next)
    {
        if (section->name == Name)
        {
            return section;
        }
    }
    list.first = new TIsolated(Name, list.first);
    return list.first;
}

TIsolated* TIsolated::First()
{
    return sections().first;
}

void TIsolated::DeleteAll()
{
    auto& list = sections();
    // one at a time rather than through the links' destructors, so that a long list needs no deep recursion
    while (list.first != nullptr)
    {
        auto* section = list.first;
        // The head moves on before the delete, because the link is read from the section being
        // freed.
        list.first = section->next;
        delete section;
    }
}

void TIsolated::ReportState(std::string const& Name)
{
    for (auto* section = First(); section != nullptr; section = section->next)
    {
        if (section->name == Name)
        {
            external_messaging::send_text(Name, section->occupancy > 0 ? code_section_busy : code_section_free);
            return;
        }
    }
    external_messaging::send_text(Name, code_section_free);
}

void TIsolated::ReportAll()
{
    for (auto* section = First(); section != nullptr; section = section->next)
    {
        external_messaging::send_text(section->name, section->occupancy > 0 ? code_section_busy : code_section_free);
    }
    external_messaging::send_text("none", code_section_free);
}

void TIsolated::AssignEvents()
{
    auto const find = track_hooks::installed().find_event;
    if (find == nullptr)
    {
        return;
    }
    busy_event = find(name + ":busy");
    free_event = find(name + ":free");
    increment_event = find(name + ":inc");
    decrement_event = find(name + ":dec");
}

void TIsolated::ChangeOccupancy(int Delta, TDynamicObject* Vehicle)
{
    // the scenery's area blocks may make a section its own ancestor: each section of the chain counts once
    std::vector<TIsolated const*> counted;
    for (auto* section = this; section != nullptr; section = section->parent)
    {
        // With A inside B and B inside A, a call on A counts A, then B, and stops when A comes up
        // again.
        if (std::find(counted.begin(), counted.end(), section) != counted.end())
        {
            break;
        }
        counted.push_back(section);
        if (!section->count(Delta, Vehicle))
        {
            continue;
        }
        // A delta of 0 on an occupied section gets this far but selects no event.
        queue_track_event(Delta >= 1  ? section->increment_event
                          : Delta < 0 ? section->decrement_event
                                      : nullptr,
                          Vehicle);
    }
}

// As the counter runs 0, 1, 2, 1, 0, the first step queues the busy event and the last the free
// event; the steps between only change the number.
bool TIsolated::count(int Delta, TDynamicObject* Vehicle)
{
    if (occupancy != 0)
    {
        occupancy += Delta;
        if (occupancy == 0)
        {
            queue_track_event(free_event, Vehicle);
            if (Global.multiplayer != 0)
            {
                external_messaging::send_text(name, code_section_free);
            }
            // Turning free clears the whole low byte, not just the bit that busy sets: 259 becomes
            // 256.
            write_state([](std::int64_t State) { return State & ~std::int64_t{0xFF}; });
        }
        // True also when the counter has just reached 0, so the decrement event still follows the
        // free event.
        return true;
    }
    occupancy = Delta;
    if (Delta == 0)
    {
        return false;
    }
    queue_track_event(busy_event, Vehicle);
    if (Global.multiplayer != 0)
    {
        external_messaging::send_text(busy_text(Vehicle), code_section_busy);
    }
    write_state([](std::int64_t State) { return State | 1; });
    return true;
}

std::string TIsolated::busy_text(TDynamicObject const* Vehicle) const
{
    auto const& hooks = track_hooks::installed();
    TAIDriver const* driver = nullptr;
    if (Vehicle != nullptr && hooks.marked_driver != nullptr)
    {
        driver = hooks.marked_driver(*Vehicle);
    }
    // The controlling driver is asked only when no marked driver was found.
    if (driver == nullptr && Vehicle != nullptr && hooks.controlling_driver != nullptr)
    {
        driver = hooks.controlling_driver(*Vehicle);
    }
    std::string train = "none";
    if (driver != nullptr && hooks.train_name != nullptr)
    {
        train = ascii_transliterate(hooks.train_name(*driver), true);
    }
    // A driver whose train name is itself "none" is treated like no driver, leaving the plain
    // section name.
    if (train == "none" || !Global.isolatedtrainnumber)
    {
        return name;
    }
    return name + ":" + train;
}

template <typename Change>
void TIsolated::write_state(Change Operation)
{
    auto const& hooks = track_hooks::installed();
    if (memory_cell == nullptr || hooks.memcell_values == nullptr || hooks.memcell_update == nullptr)
    {
        return;
    }
    auto const state = Operation(whole_number(hooks.memcell_values(*memory_cell)[1]));
    // The state travels as a double, so whole numbers beyond 2^53 may be rounded.
    hooks.memcell_update(*memory_cell, {}, 0.0, static_cast<double>(state), 4);
}
