#pragma once

// Isolated sections (track circuits): named groups of tracks whose occupancy counter tells the line-side logic
// whether a vehicle is in the section. A section may lie inside an enclosing one (an area) that counts everything
// its children count. Every section lives in one process-wide list, newest first, which owns them; sections are
// found by name through that list.

#include <cstdint>
#include <string>

class basic_event;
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
};
