// What the tests of tracks share: scenery text of simple pieces, and the fixture that reads it into empty tables.
#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "scene/region.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_kind.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/track.h"

// A straight plain piece from (0, 0, 0) to (0, 0, Length) with the given head before its point set and the given
// properties after it.
inline std::string straight(std::string const& Name, std::string const& Head, std::string const& Properties = "",
                            double Length = 60.0, double Radius = 0.0)
{
    return "node -1 0 " + Name + " track " + Head + " 0 0 0 0 0 0 0 0 0 0 0 0 " + std::to_string(Length) + " 0 " +
           std::to_string(Radius) + " " + Properties + " endtrack\n";
}

inline std::string const rail_head = "normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1";

// The track of that name, which the test goes on with.
inline TTrack& track(std::string const& Name)
{
    auto* found = simulation::path_table.find(Name);
    if (found == nullptr)
    {
        throw std::runtime_error("no track named " + Name);
    }
    return *found;
}

// While it lives, the region, the track table and the section list start and end empty, the default rail profile is
// loaded, and the settings the reader looks at come back afterwards.
class track_tables
{
public:
    track_tables() : m_fidelity(Global.splinefidelity), m_rollfix(Global.rollfix), m_debuglog(Global.debuglog.load())
    {
        empty();
        // the binding after every scenery puts the default rail profile into an empty table, and reports a missing
        // file as it does; done here, before a test watches the log, the profile is in place
        init_rail_profiles();
    }
    ~track_tables()
    {
        empty();
        Global.splinefidelity = m_fidelity;
        Global.rollfix = m_rollfix;
        Global.debuglog = m_debuglog;
    }
    track_tables(track_tables const&) = delete;
    track_tables& operator=(track_tables const&) = delete;

private:
    static void empty()
    {
        simulation::Region.reset();
        simulation::path_table.clear();
        TIsolated::DeleteAll();
    }

    float m_fidelity;
    bool m_rollfix;
    int m_debuglog;
};

// Each test reads its scenery into empty tables.
class TrackReader : public ::testing::Test
{
protected:
    static scenery_text::summary read(std::string const& Text) { return scenery_text::read(Text); }
    static TTrack* find(std::string const& Name) { return simulation::path_table.find(Name); }
    static TTrack& track(std::string const& Name) { return ::track(Name); }

private:
    track_tables m_tables;
};
