/*
 * Tests how tracks are tied into a network: first the matching of ends after loading, then the
 * binding of events, memory cells and sections, last the tracks created past an open end. Each
 * test hands scenery text to read, which empties the tables and loads it, then looks the tracks up
 * by name and checks them. Events, cells and models come from the fixture's neighbours and must
 * exist before read, because the binding looks them up by name. A link is a small number for the
 * end of the neighbour that is met: bit 0 for an end point, bit 1 for the second branch.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "scene/region.h"
#include "tests/support/log_lines.h"
#include "tests/track/network_fixture.h"
#include "tests/support/saved_value.h"
#include "track/isolated.h"
#include "track/rail_profiles.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// --- end matching after loading -------------------------------------------------------------------------------------

// A track "t" with one end at a point of the other piece "o", and the links the binding must leave on both.
struct end_case
{
    char const* what;
    std::string other; // the scenery text of "o"
    bool at_end;       // t meets o with its end point, else with its start point
    glm::dvec3 point;  // where
    bool road;         // t is a road (to meet a crossing at its height)
    // The number is twice the branch, plus 1 for an end point: a crossing's segment 1 start gives
    // 2, a switch's branch 1 end gives 3.
    int t_link;        // t's link at that end
    // From 0 on it is a switch's branch or a crossing's segment, and the links of o are then read
    // from its switch extension instead of the track itself.
    int o_branch;      // -1: o is a plain track
    bool o_end_point;  // the end of o that t meets: its (branch's) end point, else its start point
    // Since t is a plain track, this is 0 when its start point meets o and 1 when its end point
    // does, in step with at_end.
    int o_link;        // o's link there
};

// Each case loads o together with t and checks the joint from both sides, since a link set on one
// track alone would lead a vehicle across but not back.
TEST_F(Network, EveryEndCodeGivesItsLinks)
{
    // All three shapes start at the origin, so the points in the cases follow from the builders:
    // the switch ends at z 30 with x 0 or 2, the crossing's segment 0 runs from z 0 to 20 and its
    // segment 1 from x -10 to 10 at z 10.
    std::string const plain = piece("o", {0, 0, 0}, {0, 0, 30});
    std::string const points = switch_piece("o", {0, 0, 0});
    std::string const crossing = crossing_piece("o", {0, 0, 0});
    std::vector<end_case> const cases{
        {"start to start", plain, false, {0, 0, 0}, false, 0, -1, false, 0},
        {"start to end", plain, false, {0, 0, 30}, false, 1, -1, true, 0},
        {"start to a switch's start", points, false, {0, 0, 0}, false, 0, 0, false, 0},
        {"start to a switch's branch 0 end", points, false, {0, 0, 30}, false, 1, 0, true, 0},
        {"start to a switch's branch 1 end", points, false, {2, 0, 30}, false, 3, 1, true, 0},
        {"start to a crossing's segment 0 start", crossing, false, {0, 0, 0}, true, 0, 0, false, 0},
        {"start to a crossing's segment 1 start", crossing, false, {-10, 0, 10}, true, 2, 1, false, 0},
        {"start to a crossing's segment 1 end", crossing, false, {10, 0, 10}, true, 3, 1, true, 0},
        {"end to start", plain, true, {0, 0, 0}, false, 0, -1, false, 1},
        {"end to end", plain, true, {0, 0, 30}, false, 1, -1, true, 1},
        {"end to a switch's start", points, true, {0, 0, 0}, false, 0, 0, false, 1},
        {"end to a switch's branch 0 end", points, true, {0, 0, 30}, false, 1, 0, true, 1},
        {"end to a switch's branch 1 end", points, true, {2, 0, 30}, false, 3, 1, true, 1},
        {"end to a crossing's segment 0 end", crossing, true, {0, 0, 20}, true, 1, 0, true, 1},
        {"end to a crossing's segment 1 start", crossing, true, {-10, 0, 10}, true, 2, 1, false, 1},
        {"end to a crossing's segment 1 end", crossing, true, {10, 0, 10}, true, 3, 1, true, 1},
    };
    for (auto const& test : cases)
    {
        // t leads away from the point, clear of everything else
        glm::dvec3 const far = test.point + glm::dvec3(-40, 0, -40);
        // Rail ends are lifted by the rail's height of 0.18 above the written y and road ends are
        // not, so a rail track written at the crossing's height would miss it by far more than the
        // 2 cm allowed.
        std::string const head =
            test.road ? "road 10 7 0.4 -1 20 0 flat unvis" : "normal 10 1.435 0.15 -1 20 0 flat unvis";
        read(test.other + (test.at_end ? piece("t", far, test.point, head) : piece("t", test.point, far, head)));
        auto& t = track("t");
        auto& o = track("o");
        EXPECT_EQ(test.at_end ? t.next_track : t.prev_track, &o) << test.what;
        EXPECT_EQ(test.at_end ? t.next_link : t.prev_link, test.t_link) << test.what;
        // The other end lies 40 m off on x and on z and must stay free, which shows that the joint
        // was made at the stated end.
        EXPECT_EQ(test.at_end ? t.prev_track : t.next_track, nullptr) << test.what;
        if (test.o_branch < 0)
        {
            EXPECT_EQ(test.o_end_point ? o.next_track : o.prev_track, &t) << test.what;
            EXPECT_EQ(test.o_end_point ? o.next_link : o.prev_link, test.o_link) << test.what;
        }
        else
        {
            auto const& extension = *o.switch_extension;
            auto const& tracks = test.o_end_point ? extension.next_tracks : extension.prev_tracks;
            auto const& links = test.o_end_point ? extension.next_links : extension.prev_links;
            EXPECT_EQ(tracks[test.o_branch], &t) << test.what;
            EXPECT_EQ(links[test.o_branch], test.o_link) << test.what;
            // A switch met at its start fills the start of both branches: with o_branch 0 the
            // other index is 1 - 0 = 1. A crossing's segments start at different points, so it is
            // left out.
            if (o.type == track_switch && !test.o_end_point)
            {
                // the branches share the start point
                EXPECT_EQ(extension.prev_tracks[1 - test.o_branch], &t) << test.what;
            }
            // every switch and crossing ends the binding at branch 0
            EXPECT_EQ(extension.state, 0) << test.what;
            // segment is the branch in use and has to agree with state; meeting a branch 1 end may
            // not leave the switch lying on segments[1].
            EXPECT_EQ(o.segment, extension.segments[0]) << test.what;
        }
    }
}

TEST_F(Network, AJointAtABranch1StartIsRecordedWithTheSecondBranchBit)
{
    // a switch's branch 1 start is its branch 0 start, found first; joined straight at code 4 a switch gets no bit
    read(switch_piece("points", {0, 0, 0}) + crossing_piece("crossing", {100, 0, 0}) +
         piece("a", {50, 0, 50}, {60, 0, 60}) + piece("b", {150, 0, 50}, {160, 0, 60}));
    // Loading joins neither a nor b, as their ends lie some 50 m from the other pieces, so both
    // joints come from the calls below.
    auto& a = track("a");
    auto& b = track("b");
    // Both calls name the same end code, and the kind of the neighbour decides the link: the
    // switch gives 0, as for its common start, the crossing gives 2, bit 1 for its segment 1.
    a.JoinAtEndCode(end_start, track("points"), end_branch_1_start);
    b.JoinAtEndCode(end_end, track("crossing"), end_branch_1_start);
    EXPECT_EQ(a.prev_link, 0);
    EXPECT_EQ(b.next_link, 2);
    EXPECT_EQ(track("points").switch_extension->prev_tracks[1], &a);
    EXPECT_EQ(track("points").switch_extension->prev_tracks[0], &a);
    EXPECT_EQ(track("crossing").switch_extension->prev_tracks[1], &b);
    // b meets the crossing with its end point, hence 1. The state stays 0 although the joint is at
    // segment 1.
    EXPECT_EQ(track("crossing").switch_extension->prev_links[1], 1);
    EXPECT_EQ(track("crossing").switch_extension->state, 0);
}

// The axes are compared one by one, not by distance: an offset of 0.015 on all three is about
// 0.026 m away and still joins, while 0.025 on a single axis does not.
TEST_F(Network, EndsMeetWithin2CentimetresOnEachAxis)
{
    struct tolerance_case
    {
        glm::dvec3 offset;
        bool joined;
    };
    std::vector<tolerance_case> const cases{
        {{0.015, 0.015, 0.015}, true}, {{-0.015, -0.015, -0.015}, true}, {{0.025, 0, 0}, false},
        {{0, 0.025, 0}, false},        {{0, 0, -0.025}, false},
    };
    for (auto const& test : cases)
    {
        read(piece("a", {0, 0, 0}, {0, 0, 30}) + piece("b", glm::dvec3(0, 0, 30) + test.offset, {0, 0, 60}));
        EXPECT_EQ(track("a").next_track, test.joined ? &track("b") : nullptr) << test.offset.x << test.offset.z;
        EXPECT_EQ(track("b").prev_track, test.joined ? &track("a") : nullptr) << test.offset.x << test.offset.z;
    }
}

// The value 2 in geometry_flags marks the transition, and of two joined tracks it goes to the one
// whose end point is at the joint: with b's end on a's start it is b. Where two starts or two ends
// meet, neither carries it.
TEST_F(Network, TheTrackWhoseEndPointMeetsANewCrossSectionEndsWithATransition)
{
    // normal and broad differ just in the second number, 1.435 against 1.524, so nothing else can
    // cause a mark. hidden has the same number as broad but is unvis, and shows that a neighbour
    // that is not drawn brings no transition.
    std::string const normal = "normal 10 1.435 0.15 -1 20 0 flat vis none 4 none 0.2 0.5 1.1";
    std::string const broad = "normal 10 1.524 0.15 -1 20 0 flat vis none 4 none 0.2 0.5 1.1";
    std::string const hidden = "normal 10 1.524 0.15 -1 20 0 flat unvis";
    struct section_case
    {
        char const* what;
        std::string text;
        bool a_marked;
        bool b_marked;
    };
    std::vector<section_case> const cases{
        {"end to start", piece("a", {0, 0, 0}, {0, 0, 30}, normal) + piece("b", {0, 0, 30}, {0, 0, 60}, broad), true,
         false},
        {"start to end", piece("a", {0, 0, 30}, {0, 0, 60}, normal) + piece("b", {0, 0, 0}, {0, 0, 30}, broad), false,
         true},
        {"start to start", piece("a", {0, 0, 0}, {0, 0, 30}, normal) + piece("b", {0, 0, 0}, {0, 0, -30}, broad), false,
         false},
        {"end to end", piece("a", {0, 0, 0}, {0, 0, 30}, normal) + piece("b", {0, 0, 60}, {0, 0, 30}, broad), false,
         false},
        {"the same cross-section",
         piece("a", {0, 0, 0}, {0, 0, 30}, normal) + piece("b", {0, 0, 30}, {0, 0, 60}, normal), false, false},
        {"an invisible neighbour",
         piece("a", {0, 0, 0}, {0, 0, 30}, normal) + piece("b", {0, 0, 30}, {0, 0, 60}, hidden), false, false},
    };
    for (auto const& test : cases)
    {
        read(test.text);
        // Unjoined tracks would have no mark either, so the cases that expect none prove something
        // only once the joint is there.
        ASSERT_TRUE(track("a").next_track != nullptr || track("a").prev_track != nullptr) << test.what;
        EXPECT_EQ((track("a").geometry_flags & 2) != 0, test.a_marked) << test.what;
        EXPECT_EQ((track("b").geometry_flags & 2) != 0, test.b_marked) << test.what;
    }
}

// Both ends decide: *stop and *backwards have their end joined and their start free, *between has
// both joined and *alone neither. line has no star.
TEST_F(Network, AStarNamedTrackWithOnlyItsEndJoinedIsABufferEnd)
{
    // *backwards runs from z 150 down to 120, so its end point meets the end point of after; the
    // rule goes by the track's own start and end, not by the direction of the line.
    read(piece("*stop", {0, 0, 0}, {0, 0, 30}) + piece("line", {0, 0, 30}, {0, 0, 60}) +
         piece("*between", {0, 0, 60}, {0, 0, 90}) + piece("after", {0, 0, 90}, {0, 0, 120}) +
         piece("*backwards", {0, 0, 150}, {0, 0, 120}) + piece("*alone", {500, 0, 0}, {500, 0, 30}));
    EXPECT_EQ(track("*stop").category, category_rail | category_buffer_end);
    EXPECT_EQ(track("*between").category, category_rail);
    // its end point is joined, its start point free
    EXPECT_EQ(track("*backwards").category, category_rail | category_buffer_end);
    EXPECT_EQ(track("*alone").category, category_rail);
    EXPECT_EQ(track("line").category, category_rail);
}

TEST_F(Network, ATurntableJoinsItsTracksOnlyWithItsModel)
{
    // The model carries the turntable's name and the events begin with it. The binding looks for
    // them while read runs, so they are defined first.
    neighbours.model("table");
    auto* done = neighbours.event("table:done");
    auto* joined = neighbours.event("table:joined");
    std::string const lines = piece("in", {0, 0, -30}, {0, 0, -10}) + piece("out", {0, 0, 10}, {0, 0, 30}) +
                              piece("in2", {100, 0, -30}, {100, 0, -10}) + piece("out2", {100, 0, 10}, {100, 0, 30});
    // bare touches in2 and out2 just as table touches in and out, but no model has its name, so
    // its ends stay open.
    read(lines + piece("table", {0, 0, -10}, {0, 0, 10}, "turn 20 1.435 0.15 -1 20 0 flat unvis") +
         piece("bare", {100, 0, -10}, {100, 0, 10}, "turn 20 1.435 0.15 -1 20 0 flat unvis"));
    auto& table = track("table");
    EXPECT_EQ(table.switch_extension->model, neighbours.models["table"].get());
    EXPECT_EQ(table.switch_extension->event_minus, done);
    EXPECT_EQ(table.switch_extension->event_plus, joined);
    // The event in event_minus is also handed to the model, which queues it when its animation
    // arrives.
    EXPECT_EQ(neighbours.models["table"]->end_event, done);
    EXPECT_EQ(table.prev_track, &track("in"));
    EXPECT_EQ(table.next_track, &track("out"));
    EXPECT_EQ(track("in").next_track, &table);
    // in meets the table's start point, hence 0, and out its end point, hence 1.
    EXPECT_EQ(track("in").next_link, 0);
    EXPECT_EQ(track("out").prev_link, 1);

    auto& bare = track("bare");
    EXPECT_EQ(bare.switch_extension->model, nullptr);
    EXPECT_EQ(bare.prev_track, nullptr);
    EXPECT_EQ(bare.next_track, nullptr);
    // The refusal holds from the neighbours' side too: the matching of their own ends must not
    // join the table either.
    EXPECT_EQ(track("in2").next_track, nullptr);
    EXPECT_EQ(track("out2").prev_track, nullptr);
}

TEST_F(Network, ATurnedTurntableJoinsOnlyPlainEndsAgain)
{
    // Loading and turning back join by different rules: after read the table's end point is tied
    // to the start of the crossing's segment 0, after SwitchTo(0) it is left open because that end
    // belongs to a branch.
    neighbours.model("table");
    // the crossing lies at the height of the rails
    read(piece("in", {0, 0, -30}, {0, 0, -10}) + crossing_piece("crossing", {0, 0.18, 10}) +
         piece("table", {0, 0, -10}, {0, 0, 10}, "turn 20 1.435 0.15 -1 20 0 flat unvis"));
    auto& table = track("table");
    auto& in = track("in");
    // the binding joins branch ends too
    EXPECT_EQ(table.prev_track, &in);
    EXPECT_EQ(table.next_track, &track("crossing"));
    // Turning away has to cut the joint on the neighbour as well, or in would still lead onto a
    // table that no longer lines up with it.
    EXPECT_TRUE(table.SwitchTo(1));
    EXPECT_EQ(in.next_track, nullptr);
    // The result is true even though one end of the table finds no plain track to join.
    EXPECT_TRUE(table.SwitchTo(0));
    EXPECT_EQ(table.prev_track, &in);
    // The table's start meets the end point of in, hence 1.
    EXPECT_EQ(table.prev_link, 1);
    EXPECT_EQ(in.next_track, &table);
    EXPECT_EQ(in.next_link, 0);
    EXPECT_EQ(table.next_track, nullptr);
    EXPECT_EQ(table.velocity, 6.0);
}

// --- events, cells and sections ------------------------------------------------------------------------------------

TEST_F(Network, BindingReportsWhatItCannotFind)
{
    // Of the names used below, found and slippery exist; missing, lost and dry are defined
    // nowhere, and dry is asked for by two tracks, which makes four messages. The name none stands
    // for an unnamed track.
    neighbours.event("found");
    neighbours.cell("slippery");
    log_lines log;
    read(piece("t1", {0, 0, 0}, {0, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis",
               "event1 found eventall2 missing friction slippery") +
         piece("none", {100, 0, 0}, {100, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis",
               "event0 lost friction dry") +
         piece("t2", {200, 0, 0}, {200, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis", "friction dry"));
    auto const lines = log.take();
    auto has = [&](std::string const& Line) { return std::find(lines.begin(), lines.end(), Line) != lines.end(); };
    EXPECT_TRUE(has("Bad track: \"t1\" can't find assigned event \"missing\""));
    EXPECT_TRUE(has("Bad track: unnamed track can't find assigned event \"lost\""));
    EXPECT_TRUE(has("Bad track: unnamed track can't find assigned memory cell \"dry\""));
    EXPECT_TRUE(has("Bad track: \"t2\" can't find assigned memory cell \"dry\""));
    EXPECT_EQ(log.count_starting_with("Bad track: "), 4u);

    auto& t1 = track("t1");
    EXPECT_EQ(t1.event1[0].event, neighbours.events["found"].get());
    // An entry whose event is not found stays in its list with a null event, so code that walks
    // the lists has to expect null.
    EXPECT_EQ(t1.eventall2[0].event, nullptr);
    // One found event is enough for the flag, although the entry in the other list has none.
    EXPECT_TRUE(t1.has_events);
    EXPECT_EQ(t1.friction_cell, neighbours.cells[0].get());
    EXPECT_EQ(track("t2").friction_cell, nullptr);
    // named entries all found or not
    EXPECT_FALSE(t1.AssignEvents());
    // t2 states no event, so none can be missing and the result is true, although its memory cell
    // was not found.
    EXPECT_TRUE(track("t2").AssignEvents());
    EXPECT_FALSE(track("t2").has_events);
}

TEST_F(Network, HiddenEventsAreTheOnesNamedAfterTheTrackAndAList)
{
    // With hiddenevents at 1 a track also gets the events called by its name, a colon and the name
    // of a list, such as t1:event2; with 0 it keeps to the stated ones.
    for (int const hidden : {1, 0})
    {
        saved_value const hiding{Global.hiddenevents, hidden};
        // In the second pass this replaces the events of the first and destroys them, so the
        // pointers held by the first pass's track are stale until read builds a new one.
        neighbours.event("t1:event2");
        neighbours.event("t1:eventall0");
        neighbours.event("stated");
        log_lines log;
        read(piece("t1", {0, 0, 0}, {0, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis", "event2 stated"));
        auto& t1 = track("t1");
        if (hidden == 1)
        {
            ASSERT_EQ(t1.event2.size(), 2u);
            EXPECT_EQ(t1.event2[0].name, "stated");
            // The hidden entry comes after the stated one and has an empty name, by which the two
            // can be told apart.
            EXPECT_EQ(t1.event2[1].name, "");
            EXPECT_EQ(t1.event2[1].event, neighbours.events["t1:event2"].get());
            ASSERT_EQ(t1.eventall0.size(), 1u);
            EXPECT_EQ(t1.eventall0[0].event, neighbours.events["t1:eventall0"].get());
        }
        else
        {
            EXPECT_EQ(t1.event2.size(), 1u);
            EXPECT_TRUE(t1.eventall0.empty());
        }
        // the lists without an event of that name stay as they were, without a message
        EXPECT_TRUE(t1.event0.empty());
        EXPECT_EQ(log.count_starting_with("Bad track: "), 0u);
    }
}

TEST_F(Network, SwitchesAndSectionsGetTheirEventsAndCells)
{
    // The binding goes by the name of the track or section, a colon and a suffix: forced+ fills
    // event_plus, forced- event_minus, and busy the busy event of a section.
    auto* plus = neighbours.event("points:forced+");
    auto* minus = neighbours.event("points:forced-");
    auto* busy = neighbours.event("s1:busy");
    auto* kept = neighbours.cell("s1");
    read(switch_piece("points", {0, 0, 0}) + switch_piece("plain", {100, 0, 0}) +
         piece("t", {200, 0, 0}, {200, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis", "isolated s1 isolated s2"));
    EXPECT_EQ(track("points").switch_extension->event_plus, plus);
    EXPECT_EQ(track("points").switch_extension->event_minus, minus);
    EXPECT_EQ(track("plain").switch_extension->event_plus, nullptr);

    // Loading has made both sections already, as the track names them, so the calls return those
    // with the events and cells bound to them.
    auto* s1 = TIsolated::FindOrCreate("s1");
    auto* s2 = TIsolated::FindOrCreate("s2");
    EXPECT_EQ(s1->busy_event, busy);
    EXPECT_EQ(s1->memory_cell, kept);
    // a section without a cell of its own gets one that the scenery export leaves out
    ASSERT_NE(s2->memory_cell, nullptr);
    EXPECT_EQ(s2->memory_cell->name, "s2");
    // The fixture's make_memcell hook sets exportable to false and its cell method sets it to
    // true, so the flag shows that s2's cell was made through the hook.
    EXPECT_FALSE(s2->memory_cell->exportable);
    // One cell was defined for s1 and one made for s2; a third would mean that s1's own cell had
    // been overlooked.
    EXPECT_EQ(neighbours.cells.size(), 2u);
    // and the rail profiles have their default
    EXPECT_FALSE(rail_profiles.empty());
}

TEST_F(Network, TheListsQueueTheirBoundEventsInOrder)
{
    // The delays fall from 0.0 to -2.5. The second entry of the list, missing, is not defined and
    // must be passed over without ending the walk through the rest.
    neighbours.event("first", 0.0);
    neighbours.event("early", -1.0);
    neighbours.event("earlier", -2.5);
    read(piece("t", {0, 0, 0}, {0, 0, 30}, "normal 10 1.435 0.15 -1 20 0 flat unvis",
               "event1 first event1 missing event1 early event1 earlier"));
    auto& t = track("t");
    TDynamicObject vehicle{"v"};
    t.QueueEvents(t.event1, &vehicle);
    using queue = std::vector<std::pair<std::string, TDynamicObject*>>;
    EXPECT_EQ(neighbours.queued, (queue{{"first", &vehicle}, {"early", &vehicle}, {"earlier", &vehicle}}));
    neighbours.queued.clear();
    // The limit itself counts: the delay -1.0 is taken along with -2.5, while 0.0 is not.
    t.QueueEventsBelow(t.event1, &vehicle, -1.0);
    EXPECT_EQ(neighbours.queued, (queue{{"early", &vehicle}, {"earlier", &vehicle}}));
}

TEST_F(Network, AskingASwitchForItsEndsSwitchesNothing)
{
    read(switch_piece("points", {0, 0, 0}, "velocity -40") + piece("a", {0, 0, -30}, {0, 0, 0}));
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    // The switch is set before its geometry counts as created, so this change is not animated and
    // an entry in animation_chain at the end could come only from the questions below.
    points.SwitchTo(1);
    extension.owner_cell->geometry_created = true; // drawn: a switching would move the blades over time
    float const target = extension.blade_target;
    double const velocity = points.velocity;

    // Both branch ends are found while the switch lies on branch 1. The points are at y 0.18
    // because the rails are lifted above the written 0.
    EXPECT_EQ(points.EndAtPoint({0, 0.18, 30}), end_branch_0_end);
    EXPECT_EQ(points.EndAtPoint({2, 0.18, 30}), end_branch_1_end);
    EXPECT_EQ(points.EndAtPoint({0, 0.18, 0}), end_none); // joined to a
    EXPECT_EQ(points.EndAtPoint({5, 0.18, 5}), end_none);
    EXPECT_EQ(extension.state, 1);
    EXPECT_EQ(points.segment, extension.segments[1]);
    EXPECT_EQ(extension.blade_target, target);
    EXPECT_EQ(points.velocity, velocity);
    EXPECT_EQ(extension.owner_cell->animation_chain, nullptr);
    EXPECT_TRUE(neighbours.queued.empty());
}

// --- automatic tracks ----------------------------------------------------------------------------------------------

TEST_F(Network, PastAnOpenRailEndComesAClosedStraight)
{
    // The roll of 5 degrees is at the start of the line, so the two ends differ: the track made at
    // the end point begins with roll 0, the one at the start point with -5, because it leads the
    // opposite way and left and right change places.
    read(piece("line", {0, 0, 0}, {0, 0, 60}, "normal 10 1.435 0.15 -1 20 0 flat unvis", "", 5.f));
    auto& line = track("line");
    for (int const end : {1, 0})
    {
        // The second argument picks the open end of the line, 1 for its end point and 0 for its
        // start point.
        auto* made = TTrack::CreateAutoTrack(line, end);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->name(), "auto_null");
        EXPECT_FALSE(made->visible);
        EXPECT_EQ(made->category, category_rail | category_automatic);
        EXPECT_EQ(made->SpeedLimit(), 0.0);
        EXPECT_EQ(made->damage_flags, damage_closed);
        // The length puts the far end at 60 + 450 = 510 past the end point and at 0 - 450 = -450
        // past the start point, with the centre half way, at 285 and -225.
        EXPECT_NEAR(made->segment->length(), 450.0, 1.0); // the far end rises by the lift of its roll
        glm::dvec3 const from = end == 1 ? line.segment->end_point() : line.segment->start_point();
        // a roll at the start lifts it a little
        EXPECT_EQ(made->segment->start_point().x, from.x);
        EXPECT_EQ(made->segment->start_point().z, from.z);
        EXPECT_NEAR(made->segment->start_point().y, from.y, 0.1);
        // away from the line along its direction
        EXPECT_NEAR(made->segment->end_point().z, end == 1 ? 510.0 : -450.0, 1e-9);
        EXPECT_NEAR(glm::degrees(made->segment->roll_start()), end == 1 ? 0.0 : -5.0, 1e-4);
        EXPECT_EQ(made->prev_track, &line);
        // The new track has its own start at the joint in both cases, so the line's link to it is
        // 0, while its link back is the number of the line's end.
        EXPECT_EQ(made->prev_link, end);
        EXPECT_EQ(end == 1 ? line.next_track : line.prev_track, made);
        EXPECT_EQ(end == 1 ? line.next_link : line.prev_link, 0);
        EXPECT_NEAR(made->area.center.z, end == 1 ? 285.0 : -225.0, 1.0);
        // Both new tracks get the same name, and the lookup gives the latest one; the count of 3
        // after the loop shows that the first stays in the table.
        EXPECT_EQ(simulation::path_table.find("auto_null"), made);
        auto& cell = simulation::Region->section_at(made->area.center).cell_at(made->area.center);
        EXPECT_NE(std::find(cell.paths.begin(), cell.paths.end(), made), cell.paths.end());
        // no end search finds it
        EXPECT_EQ(std::find(cell.path_ends.begin(), cell.path_ends.end(), made), cell.path_ends.end());
    }
    EXPECT_EQ(simulation::path_table.size(), 3u);
}

// A vehicle on the tracks: it walks each track it is on to the end its direction leads to and goes on to the
// neighbour there.
struct walker
{
    TTrack* track;
    double direction; // +1 towards the end point

    glm::dvec3 exit_point() const
    {
        return direction > 0 ? track->segment->end_point() : track->segment->start_point();
    }
    // direction belongs to the current track, so after a step this is the place where the vehicle
    // came onto the new one.
    glm::dvec3 entry_point() const
    {
        return direction > 0 ? track->segment->start_point() : track->segment->end_point();
    }
    bool step()
    {
        // Neighbour changes direction through its second argument to fit the track it returns.
        // step does not set it itself, and the loop tests rely on its sign turning.
        auto* next = track->Neighbour(direction > 0 ? 1 : -1, direction);
        // At an open end the walker stays on its track.
        if (next == nullptr)
        {
            return false;
        }
        track = next;
        return true;
    }
};

TEST_F(Network, PastAnOpenRoadEndALoopLeadsBack)
{
    read(piece("street", {0, 0, 0}, {0, 0, 60}, "road 10 7 0.4 -1 20 0 flat unvis", "velocity 50"));
    auto& street = track("street");
    auto* start = TTrack::CreateAutoTrack(street, 1);
    ASSERT_NE(start, nullptr);
    // The call returns the first half of the loop; the other half is reached by its name, the
    // street's name with :loopfinish.
    auto* finish = simulation::path_table.find("street:loopfinish");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(start, simulation::path_table.find("street:loopstart"));
    // The halves do not follow one another: both run from the open end at z 60 to z 100, so the
    // way back drives finish against its direction. Their height stays at the written 0, as roads
    // are not lifted.
    for (auto* loop : {start, finish})
    {
        EXPECT_EQ(loop->SpeedLimit(), 20.0);
        EXPECT_EQ(loop->radius, 20.0);
        EXPECT_FALSE(loop->visible);
        EXPECT_EQ(loop->category, category_road | category_automatic);
        EXPECT_EQ(loop->segment->start_point(), glm::dvec3(0, 0, 60));
        EXPECT_EQ(loop->segment->end_point(), glm::dvec3(0, 0, 100));
        EXPECT_EQ(loop->area.center, glm::dvec3(0, 0, 80));
    }
    // they bulge to either side
    EXPECT_LT(start->segment->PointAt(0.5).x * finish->segment->PointAt(0.5).x, 0.0);

    // a vehicle driving off the end goes round and comes back onto the street, the other way
    walker vehicle{&street, 1.0};
    std::vector<TTrack*> visited{&street};
    // Four entries make the whole round. One more step would ask for a neighbour at the street's
    // open start, and the assertion would fail.
    while (visited.size() < 4)
    {
        glm::dvec3 const left_at = vehicle.exit_point();
        ASSERT_TRUE(vehicle.step());
        EXPECT_EQ(vehicle.entry_point(), left_at) << vehicle.track->name();
        visited.push_back(vehicle.track);
    }
    EXPECT_EQ(visited, (std::vector<TTrack*>{&street, start, finish, &street}));
    EXPECT_EQ(vehicle.direction, -1.0);
    // The loop's limit of 20 must not spill over to the street.
    EXPECT_EQ(street.SpeedLimit(), 50.0);
}

TEST_F(Network, ALoopPastTheStartOfARiverTurnsAsWell)
{
    // The stream runs along +x, so the loop past its start point reaches back to x -40.
    read(piece("stream", {0, 0, 0}, {60, 0, 0}, "river 10 7 0.4 -1 20 0 flat unvis"));
    auto& stream = track("stream");
    auto* start = TTrack::CreateAutoTrack(stream, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(stream.prev_track, start);
    // The stream's start meets the start point of the loop's first half, hence 0.
    EXPECT_EQ(stream.prev_link, 0);
    EXPECT_EQ(start->segment->end_point(), glm::dvec3(-40, 0, 0));
    walker vehicle{&stream, -1.0};
    std::vector<std::string> visited{stream.name()};
    // A missing neighbour ends the walk early here, and the comparison of the names then shows how
    // far the vehicle came.
    while (visited.size() < 4 && vehicle.step())
    {
        visited.push_back(vehicle.track->name());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"stream", "stream:loopstart", "stream:loopfinish", "stream"}));
    EXPECT_EQ(vehicle.direction, 1.0);
}

} // namespace
