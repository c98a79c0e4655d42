#pragma once

// Isolated sections (track circuits): named groups of tracks whose occupancy counter tells the line-side logic
// whether a vehicle is in the section. A section may lie inside an enclosing one (an area) that counts everything
// its children count. Every section lives in one process-wide list, newest first, which owns them; sections are
// found by name through that list.
//
// A section turns busy when its counter leaves 0 and free when it comes back to 0. Each change queues the section's
// events, mirrors the state in bit value 1 of value 2 of its memory cell and, while the link to the outside program
// is on ("multiplayer"), reports it there: code 11 busy (with ":" and the train's name when "isolatedtrainnumber" is
// on), code 10 free.

#include <cstdint>
#include <string>

class basic_event;
class TDynamicObject;
class TMemCell;

class TIsolated
{
public:
    // The section of exactly that name, or a new one put at the front of the list.
    static TIsolated* FindOrCreate(std::string const& Name);
    // The newest section; the rest of the list follows through `next`. Null when the list is empty.
    static TIsolated* First();
    // Frees every section of the list. The program's end does it; the tests do it between their sceneries, once
    // nothing points at the sections any more.
    static void DeleteAll();
    // Sends the section of that name to the outside program: code 11 while it is busy, else 10; a name that no
    // section has goes out with code 10.
    static void ReportState(std::string const& Name);
    // Sends every section, in list order, as ReportState does, then "none" with code 10.
    static void ReportAll();

    // Binds the events named by the section's name followed by ":busy", ":free", ":inc" and ":dec"; a missing one
    // stays null.
    void AssignEvents();
    // Counts a vehicle in (+1) or out (-1) of the section and of every enclosing one, with the vehicle that causes
    // it as the activator of the events. A busy or free event is queued before the increment or decrement event of
    // the same change.
    void ChangeOccupancy(int Delta, TDynamicObject* Vehicle);

    TIsolated(TIsolated const&) = delete;
    TIsolated& operator=(TIsolated const&) = delete;

    std::string name;
    // the events named by the section's name followed by ":busy", ":free", ":inc" and ":dec"; not owned
    basic_event* busy_event{nullptr};
    basic_event* free_event{nullptr};
    basic_event* increment_event{nullptr};
    basic_event* decrement_event{nullptr};
    // the memory cell of the same name; not owned
    TMemCell* memory_cell{nullptr};
    // vehicles counted in the section; above 0 is busy
    std::int32_t occupancy{0};
    // the next (older) section of the list
    TIsolated* next{nullptr};
    // the enclosing section, or null
    TIsolated* parent{nullptr};

private:
    TIsolated(std::string Name, TIsolated* Next);
    // One section's part of a change of the count; false when the change left it as it was (a delta of 0 at 0).
    bool count(int Delta, TDynamicObject* Vehicle);
    // The text of a busy report: the name, with ":" and the train's name when that is asked for and known.
    std::string busy_text(TDynamicObject const* Vehicle) const;
    // Value 2 of the memory cell as a whole number, changed by the operation, written back.
    template <typename Change>
    void write_state(Change Operation);
};
