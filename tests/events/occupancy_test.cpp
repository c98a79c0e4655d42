/*
 * Checks how vehicles are counted on tracks and in isolated sections, and which events, memory
 * cell changes and outside reports follow. The tests change the counts directly through
 * AddOccupant, RemoveOccupant and ChangeOccupancy. Section events go through the queue and show up
 * as probe launches only after a step, while cell values and reports can be read at once. Tracks
 * and sections are counted separately, so a test that needs both changes both. Events have to be
 * read before section() binds them by name.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/external_messaging.h"
#include "tests/events/event_fixture.h"
#include "tests/events/outside_reports.h"
#include "tests/support/log_lines.h"
#include "track/isolated.h"

namespace
{

using report = outside_reports::report;
using launch_list = std::vector<probe_event::launch>;

// Each test starts with the outside link off and the train names left out of the busy reports.
class Occupancy : public EventTest
{
protected:
    // Both globals are stored before the body overwrites them: the train number flag here, and the
    // multiplayer value by `sent`.
    Occupancy() : m_train_number(Global.isolatedtrainnumber)
    {
        Global.multiplayer = 0;
        Global.isolatedtrainnumber = false;
    }
    // The multiplayer value is not handled here, as the destructor of `sent` restores it
    // afterwards.
    ~Occupancy() override { Global.isolatedtrainnumber = m_train_number; }

    // The section's four events as probes, and the section bound to them.
    static std::string section_events(std::string const& Name)
    {
        std::string text;
        for (char const* suffix : {":busy", ":free", ":inc", ":dec"})
        {
            text += "event " + Name + suffix + " probe 0 none endevent\n";
        }
        return text;
    }
    static TIsolated& section(std::string const& Name)
    {
        // Creates the section if no track has named it, which lets tests use sections that have
        // events but no track.
        auto* found = TIsolated::FindOrCreate(Name);
        found->AssignEvents();
        return *found;
    }

    outside_reports sent;

private:
    bool m_train_number;
};

// The count goes 0, 1, 2, 1, 0. Busy is launched only on leaving 0 and free only on returning to
// it, whereas inc and dec accompany every change.
TEST_F(Occupancy, TwoVehiclesMakeASectionBusyOnceAndFreeOnce)
{
    // The cell's second value 258 is 256 + 2, one bit above the low eight and one within them, so
    // the test can tell which bits a change touches.
    read(straight("t1@s", rail_head) + section_events("s") + "node -1 0 s memcell 0 0 0 state 0 258 none endmemcell\n");
    auto& s = section("s");
    ASSERT_NE(s.busy_event, nullptr);
    s.memory_cell = &memcell("s");
    TDynamicObject a{"a"};
    TDynamicObject b{"b"};

    // a step between the changes: an event still in the queue is not queued again
    s.ChangeOccupancy(+1, &a);
    // The busy bit is added as soon as the count changes, before any step: 258 + 1 = 259.
    EXPECT_EQ(memcell("s").Value2(), 259.0);
    step(0.1);
    s.ChangeOccupancy(+1, &b);
    EXPECT_EQ(s.occupancy, 2);
    step(0.1);
    // The busy event carries a, whose arrival ended the empty state. In the same way the free
    // event further down carries b, the last to leave.
    EXPECT_EQ(launches(), (launch_list{{"s:busy", &a}, {"s:inc", &a}, {"s:inc", &b}}));
    EXPECT_EQ(memcell("s").Value2(), 259.0);

    launches().clear();
    s.ChangeOccupancy(-1, &a);
    // One vehicle is still inside, so the cell keeps its busy value.
    EXPECT_EQ(memcell("s").Value2(), 259.0);
    step(0.1);
    s.ChangeOccupancy(-1, &b);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"s:dec", &a}, {"s:free", &b}, {"s:dec", &b}}));
    EXPECT_EQ(s.occupancy, 0);
    // all of the low eight bits are cleared, not only the busy one
    EXPECT_EQ(memcell("s").Value2(), 256.0);
    // only value 2 is written
    EXPECT_EQ(memcell("s").Text(), "state");
    // nothing goes to the outside program while the link is off
    EXPECT_TRUE(sent.take().empty());
}

TEST_F(Occupancy, AVehicleMovingOnWithinTheSectionOnlyCountsUpAndDown)
{
    // Both tracks name the same section after the "@", so t1 and t2 share one counter.
    read(straight("t1@s", rail_head) + straight("t2@s", rail_head) + section_events("s"));
    auto& s = section("s");
    TDynamicObject a{"a"};
    s.ChangeOccupancy(+1, &a);
    step(0.1);
    launches().clear();
    // onto t2: its sections count in first, then those of t1 count out
    for (auto* entered : track("t2").isolated_sections)
    {
        entered->ChangeOccupancy(+1, &a);
    }
    for (auto* left : track("t1").isolated_sections)
    {
        left->ChangeOccupancy(-1, &a);
    }
    step(0.1);
    // The count went 1, 2, 1 and never touched 0. Counting out of t1 first would have passed
    // through 0 and launched free and busy as well.
    EXPECT_EQ(launches(), (launch_list{{"s:inc", &a}, {"s:dec", &a}}));
    EXPECT_EQ(s.occupancy, 1);
}

// A change in west or east is passed on to the parent with the same vehicle, after the section's
// own events. The area's count goes 1, 2, 1, 0, so it becomes busy with the first entry and free
// with the last exit, although west is already free in between.
TEST_F(Occupancy, AnAreaCountsWhatItsSectionsCount)
{
    read(section_events("area") + section_events("west") + section_events("east"));
    auto& area = section("area");
    auto& west = section("west");
    auto& east = section("east");
    west.parent = &area;
    east.parent = &area;
    TDynamicObject a{"a"};
    TDynamicObject b{"b"};

    west.ChangeOccupancy(+1, &a);
    step(0.1);
    east.ChangeOccupancy(+1, &b);
    step(0.1);
    // West drops to 0 and launches free, but the area goes from 2 to 1 and launches only dec.
    west.ChangeOccupancy(-1, &a);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"west:busy", &a},
                                       {"west:inc", &a},
                                       {"area:busy", &a},
                                       {"area:inc", &a},
                                       {"east:busy", &b},
                                       {"east:inc", &b},
                                       {"area:inc", &b},
                                       {"west:free", &a},
                                       {"west:dec", &a},
                                       {"area:dec", &a}}));
    EXPECT_EQ(area.occupancy, 1);
    launches().clear();
    east.ChangeOccupancy(-1, &b);
    step(0.1);
    EXPECT_EQ(launches(), (launch_list{{"east:free", &b}, {"east:dec", &b}, {"area:free", &b}, {"area:dec", &b}}));
}

// The way up through the parents has to end when it comes back to a section already counted;
// otherwise these rings would be followed without end. The sections have no events and the vehicle
// is null, so only the counters matter.
TEST_F(Occupancy, ASectionThatEnclosesItselfCountsOnce)
{
    auto& loop_a = section("loop_a");
    auto& loop_b = section("loop_b");
    loop_a.parent = &loop_b;
    loop_b.parent = &loop_a;
    loop_a.ChangeOccupancy(+1, nullptr);
    EXPECT_EQ(loop_a.occupancy, 1);
    EXPECT_EQ(loop_b.occupancy, 1);
    auto& self = section("self");
    self.parent = &self;
    self.ChangeOccupancy(+1, nullptr);
    EXPECT_EQ(self.occupancy, 1);
}

TEST_F(Occupancy, ACounterBelowZeroIsNotBusy)
{
    read(section_events("s"));
    auto& s = section("s");
    s.ChangeOccupancy(-1, nullptr);
    s.ChangeOccupancy(0, nullptr);
    s.ChangeOccupancy(+1, nullptr);
    // One step serves all three changes. This works because the expected events are four different
    // ones; an event still waiting would not be queued a second time.
    step(0.1);
    // leaving 0 downwards counts as becoming busy, coming back to 0 as becoming free
    EXPECT_EQ(launches(),
              (launch_list{{"s:busy", nullptr}, {"s:dec", nullptr}, {"s:free", nullptr}, {"s:inc", nullptr}}));
}

// Only changes between empty and occupied are reported: 8 and 9 for a track taken and freed, 11
// and 10 for a section. The arrival of b and the departure of a leave one vehicle behind and so
// send nothing.
TEST_F(Occupancy, TheOutsideProgramHearsOfTracksAndSections)
{
    read(straight("t1@s", rail_head));
    auto& t1 = track("t1");
    auto& s = section("s");
    Global.multiplayer = 1;
    Global.isolatedtrainnumber = true;
    // The underscore is sent as a space, so the report reads "IC 5100".
    TAIDriver driver{.train_name = "IC_5100"};
    TDynamicObject a{"a", &driver, nullptr, true};
    TDynamicObject b{"b"};

    t1.AddOccupant(&a);
    s.ChangeOccupancy(+1, &a);
    t1.AddOccupant(&b);
    s.ChangeOccupancy(+1, &b);
    t1.RemoveOccupant(&a);
    s.ChangeOccupancy(-1, &a);
    t1.RemoveOccupant(&b);
    s.ChangeOccupancy(-1, &b);
    EXPECT_EQ(sent.take(), (std::vector<report>{{8, "t1"}, {11, "s:IC 5100"}, {9, "t1"}, {10, "s"}}));
}

TEST_F(Occupancy, ABusyReportCarriesTheTrainNameWhenAskedAndKnown)
{
    TAIDriver marked{.train_name = "IC_5100"};
    TAIDriver controlling{.train_name = "RE 7"};
    // The literal is split because a hex escape takes in every hex digit that follows it, and "d"
    // would be read as part of the one before.
    TAIDriver polish{.train_name = "\xA3\xF3"
                                   "d\x9F"};
    // "none" counts as having no train name, so the report holds the section's name alone.
    TAIDriver unnamed{.train_name = "none"};
    struct busy_case
    {
        char const* what;
        TDynamicObject vehicle;
        bool train_number;
        std::string text;
    };
    std::vector<busy_case> const cases{
        {"the marked own driver's train", {"v", &marked, &controlling, true}, true, "s:IC 5100"},
        {"an own driver without the mark gives way", {"v", &marked, &controlling, false}, true, "s:RE 7"},
        {"no driver at all", {"v", &marked, nullptr, false}, true, "s"},
        {"transliterated", {"v", &polish, nullptr, true}, true, "s:Lodz"},
        {"a train named none", {"v", &unnamed, nullptr, true}, true, "s"},
        {"with isolatedtrainnumber off", {"v", &marked, &controlling, true}, false, "s"},
    };
    Global.multiplayer = 1;
    auto& s = section("s");
    // Taken by value: the cases are const, while the loop hands out the address of a vehicle it
    // may change.
    for (auto test : cases)
    {
        Global.isolatedtrainnumber = test.train_number;
        s.ChangeOccupancy(+1, &test.vehicle);
        // Returns the count to 0, so that the next case again starts with an empty section and
        // gets its own busy report.
        s.ChangeOccupancy(-1, &test.vehicle);
        EXPECT_EQ(sent.take(), (std::vector<report>{{11, test.text}, {10, "s"}})) << test.what;
    }
    // Without a vehicle there is no train to name, even if a case before it had one.
    s.ChangeOccupancy(+1, nullptr);
    EXPECT_EQ(sent.take(), (std::vector<report>{{11, "s"}}));
}

TEST_F(Occupancy, TheOccupantsOfATrack)
{
    // A track called "none" ends up with an empty name, which is how it is found further down.
    read(straight("t1", rail_head, "overhead 1") + straight("none", rail_head) + straight("*buffer", rail_head));
    Global.multiplayer = 1;
    auto& t1 = track("t1");
    TDynamicObject a{"a"};
    TDynamicObject b{"b"};
    TDynamicObject c{"c"};
    a.has_unit_bit = true;
    for (auto* vehicle : {&a, &b, &c})
    {
        EXPECT_TRUE(t1.AddOccupant(vehicle));
        EXPECT_EQ(vehicle->current_track, &t1);
    }
    // Occupants are kept in order of arrival, and removing one from the middle leaves the order of
    // the others unchanged.
    EXPECT_EQ(t1.occupants, (std::deque<TDynamicObject*>{&a, &b, &c}));
    EXPECT_TRUE(t1.HasOccupant(&b));
    // only a vehicle with a unit bit tells its driver of the wire
    EXPECT_EQ(a.unit_mask_values, std::vector<float>{1.f});
    EXPECT_TRUE(b.unit_mask_values.empty());

    t1.RadioStopVehicles();
    t1.UpdateVehicleSounds();
    for (auto* vehicle : {&a, &b, &c})
    {
        EXPECT_EQ(vehicle->radio_stops, 1);
        EXPECT_EQ(vehicle->sound_updates, 1);
    }

    EXPECT_TRUE(t1.RemoveOccupant(&b));
    EXPECT_EQ(t1.occupants, (std::deque<TDynamicObject*>{&a, &c}));
    EXPECT_TRUE(t1.RemoveOccupant(&c));
    // b has already left, so this returns false. It sends nothing either, because a still stands
    // on the track.
    EXPECT_FALSE(t1.RemoveOccupant(&b));
    EXPECT_FALSE(t1.HasOccupant(&b));
    EXPECT_TRUE(t1.RemoveOccupant(&a));
    // a vehicle that was not on it still reports the empty track free
    EXPECT_FALSE(t1.RemoveOccupant(&a));
    // One 8 for the first of three arrivals, one 9 when a leaves last, and a second 9 for the
    // repeated removal from the empty track.
    EXPECT_EQ(sent.take(), (std::vector<report>{{8, "t1"}, {9, "t1"}, {9, "t1"}}));

    // a track without a name keeps its occupants and reports nothing
    auto& unnamed = **std::find_if(simulation::path_table.begin(), simulation::path_table.end(),
                                   [](auto const& Track) { return Track->name().empty(); });
    unnamed.AddOccupant(&a);
    EXPECT_EQ(unnamed.occupants.size(), 1u);
    unnamed.RemoveOccupant(&a);
    EXPECT_TRUE(sent.take().empty());

    // a buffer end keeps none, and the vehicle is on no track
    auto& buffer = track("*buffer");
    // Sets the buffer end flag by hand on an ordinary track, leaving its other category bits as
    // they were.
    buffer.category |= category_buffer_end;
    // The call still reports success, although the vehicle is not stored.
    EXPECT_TRUE(buffer.AddOccupant(&b));
    EXPECT_TRUE(buffer.occupants.empty());
    EXPECT_EQ(b.current_track, nullptr);
    EXPECT_TRUE(sent.take().empty());
}

// Track t1 lies in both sections and t2 only in "evented". One of the two events is enough to rule
// a section out: "evented" has just a free event, so t1 answers "plain" and t2 an empty name.
TEST_F(Occupancy, TheFirstSectionWithoutBusyOrFreeEventsNamesTheTrack)
{
    read(straight("t1@plain", rail_head, "isolated evented") + straight("t2", rail_head, "isolated evented") +
         "event evented:free probe 0 none endevent\n");
    section("evented");
    section("plain");
    EXPECT_EQ(track("t1").FirstPlainIsolatedName(), "plain");
    EXPECT_EQ(track("t2").FirstPlainIsolatedName(), "");
}

// The outside program's requests about tracks and sections, through the simulation's view of them.
std::vector<std::uint8_t> request(std::int32_t Code, std::string const& Name = {})
{
    std::vector<std::uint8_t> record{'K', 'Q', '2', '9'};
    // The code is written lowest byte first, the order in which outside_reports reads it: 8
    // becomes 08 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
    {
        record.push_back(static_cast<std::uint8_t>(Code >> shift));
    }
    // A request without a name ends after the eight header bytes.
    if (!Name.empty())
    {
        // The length is a single byte, so a name may have at most 255 characters. It doesn't count
        // the closing NUL: a request for "first" takes 8 + 1 + 5 + 1 = 15 bytes.
        record.push_back(static_cast<std::uint8_t>(Name.size()));
        record.insert(record.end(), Name.begin(), Name.end());
        record.push_back(0);
    }
    return record;
}

TEST_F(Occupancy, TheOutsideProgramAsksForTracksAndSections)
{
    read(straight("t1@first", rail_head) + straight("t2@second", rail_head) + straight("none", rail_head));
    TDynamicObject a{"a"};
    // Puts the same vehicle on all three tracks, including the unnamed one. Sections are not
    // counted by this, so "first" is made busy separately below.
    for (auto const& track : simulation::path_table)
    {
        track->AddOccupant(&a);
    }
    track("t2").RemoveOccupant(&a);
    section("first").ChangeOccupancy(+1, &a);
    TIsolated::FindOrCreate("third");

    // the answers go out whether the link is on or not
    external_messaging::receive(request(8));
    // Code 8 lists the occupied tracks. t2 has been freed, and the unnamed track is left out
    // although it is occupied.
    EXPECT_EQ(sent.take(), (std::vector<report>{{8, "t1"}}));
    external_messaging::receive(request(9));
    // Code 9 answers for every section, the latest created first, with 11 for busy and 10 for
    // free, and closes with a record named "none".
    EXPECT_EQ(sent.take(), (std::vector<report>{{10, "third"}, {10, "second"}, {11, "first"}, {10, "none"}}));
    external_messaging::receive(request(10, "first"));
    external_messaging::receive(request(10, "second"));
    external_messaging::receive(request(10, "fourth"));
    // A section nobody has created is answered as free instead of being passed over.
    EXPECT_EQ(sent.take(), (std::vector<report>{{11, "first"}, {10, "second"}, {10, "fourth"}}));
    // a track is asked after by name: a free one is answered with its name
    external_messaging::receive(request(4, "t2"));
    external_messaging::receive(request(4, "t1"));
    external_messaging::receive(request(4, "nowhere"));
    // The occupied t1 and the unknown name both get no answer, so the asker can't tell them apart.
    EXPECT_EQ(sent.take(), (std::vector<report>{{4, "t2"}}));
}

} // namespace
