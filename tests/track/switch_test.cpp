/*
 * Checks which branch, segment and neighbour a switch or crossing uses, and how switch blades
 * travel between branches. Tracks are read from scenery text and found by name, then driven
 * through calls such as SwitchTo, Neighbour and SetConnections, with the outcome read from the
 * track and its switch extension. Blade motion needs simulated frames: the timer gets a fixed time
 * step, then the cell moves the tracks on its chain. The region and the path table are shared
 * state, so tests that read the same names again in a loop empty both after each round.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/timer.h"
#include "scene/region.h"
#include "tests/support/log_lines.h"
#include "tests/track/track_fixture.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

using Switching = TrackReader;

// A switch at the origin: branch 0 straight along +z for 30 m, branch 1 turning off to the left.
std::string switch_text(std::string const& Name, std::string const& Properties = "")
{
    // The two radii, 0 and 300, differ so that a test can see from the track which branch is in
    // force. Properties go in just before the closing word.
    return "node -1 0 " + Name +
           " track switch 30 1.435 0.15 25 20 0 flat unvis "
           "0 0 0 0  0 0 0  0 0 0  0 0 30 0 0  "
           "0 0 0 0  0 0 10  0 0 -10  2 0 30 0 300 " +
           Properties + " endtrack\n";
}

// A road crossing of a piece along z and one along x; with Shared the second piece starts where the first does,
// which leaves three arms.
std::string crossing_text(std::string const& Name, bool Shared)
{
    // With Shared both pieces start at the origin, so the ends are (0, 0, 0), (0, 0, 20) and (10,
    // 0, 10); otherwise there are four separate ends.
    std::string const second =
        Shared ? "0 0 0 0  0 0 0  0 0 0  10 0 10 0 0 " : "-10 0 10 0  0 0 0  0 0 0  10 0 10 0 0 ";
    return "node -1 0 " + Name + " track cross 20 7 0.4 -1 20 0 flat unvis 0 0 0 0  0 0 0  0 0 0  0 0 20 0 0 " +
           second + "endtrack\n";
}

// One frame of Seconds of simulated time, in which the cell moves its chain of moving tracks.
void frame(scene::cell& Cell, double Seconds)
{
    // The count carries on across tests, so no two calls use the same number; a cell moves nothing
    // when it gets the number of its last frame again.
    static int number = 0;
    // The step length has to be in place before the timer update, and the cell moves last, so the
    // blades travel by this frame's time.
    timer_set_delta_override(Seconds);
    timer_update(false);
    Cell.update_animated_tracks(++number);
}

class BladeMovement : public Switching
{
protected:
    // The time step override is global and would otherwise stay in force for later tests. It runs
    // even when a test fails halfway.
    ~BladeMovement() override
    {
        timer_set_delta_override(-1.0);
        timer_reset();
    }
};

TEST_F(BladeMovement, TheBladesOfADrawnSwitchTakeTwoSecondsToTheOtherBranch)
{
    read(switch_text("points"));
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    auto& cell = *extension.owner_cell;
    cell.geometry_created = true; // the cell has been drawn

    EXPECT_TRUE(points.SwitchTo(1));
    EXPECT_FLOAT_EQ(extension.blade_target, 0.15f);
    EXPECT_EQ(extension.state, 1);
    // the shape and the links follow at once, the blades do not
    EXPECT_EQ(points.segment, extension.segments[1]);
    // Without the frames that follow, the blades would stay at their resting offset for branch 0.
    EXPECT_EQ(extension.blade_offset, -0.05f);
    EXPECT_EQ(cell.animation_chain, &points);

    // 0.1 of travel a second, from -0.05 to 0.15
    for (int step = 1; step <= 19; ++step)
    {
        // Each frame of 0.1 s moves 0.01, so the whole way of 0.2 takes 20 frames; the loop ends
        // one short, with the track still on the chain.
        frame(cell, 0.1);
        float const travel = -0.05f + 0.01f * static_cast<float>(step);
        EXPECT_NEAR(extension.blade_offset, travel, 1e-5) << step;
        // The first blade stops at 0.1 while the travel goes on, and the second waits until it
        // passes 0. At a travel of -0.02 they stand at -0.02 and 0, at 0.05 both stand at 0.05,
        // and at 0.12 they stand at 0.1 and 0.12.
        EXPECT_NEAR(extension.blade_offset_1, std::min(travel, 0.1f), 1e-5) << step;
        EXPECT_NEAR(extension.blade_offset_2, std::max(travel, 0.f), 1e-5) << step;
        EXPECT_EQ(cell.animation_chain, &points) << step;
    }
    // Twenty additions of a float step can end just below the target, so one more frame is allowed
    // for the arrival.
    for (int step = 0; step < 2 && cell.animation_chain != nullptr; ++step)
    {
        frame(cell, 0.1);
    }
    EXPECT_EQ(cell.animation_chain, nullptr);
    // On arrival the offset is set to the target itself, hence the exact comparison, and the track
    // leaves the chain.
    EXPECT_EQ(extension.blade_offset, 0.15f);
    EXPECT_EQ(extension.blade_offset_1, 0.1f);
    EXPECT_NEAR(extension.blade_offset_2, 0.15f, 1e-5);

    // a frame of the same number moves nothing; back to branch 0 at a speed and delay of the event's
    EXPECT_TRUE(points.SwitchTo(0, 0.2f, 0.1f));
    // The target for branch 0 is the negated delay, -0.1 here instead of the usual -0.05.
    EXPECT_FLOAT_EQ(extension.blade_target, -0.1f);
    EXPECT_EQ(points.segment, extension.segments[0]);
    frame(cell, 0.5);
    // Half a second at 0.2 a second is 0.1, which takes the blades from 0.15 back to 0.05.
    EXPECT_NEAR(extension.blade_offset, 0.05f, 1e-5);
    cell.update_animated_tracks(cell.animation_frame);
    EXPECT_NEAR(extension.blade_offset, 0.05f, 1e-5);
}

TEST_F(Switching, TheBladesOfASwitchNotDrawnYetJump)
{
    read(switch_text("points"));
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    EXPECT_TRUE(points.SwitchTo(1));
    // A jump ends at the same three values as the slow travel, with the same limits applied.
    EXPECT_EQ(extension.blade_offset, 0.15f);
    EXPECT_EQ(extension.blade_offset_1, 0.1f);
    EXPECT_EQ(extension.blade_offset_2, 0.15f);
    // The track is never put on the chain, as there is nothing left to move.
    EXPECT_EQ(extension.owner_cell->animation_chain, nullptr);
    EXPECT_TRUE(points.SwitchTo(0));
    EXPECT_EQ(extension.blade_offset, -0.05f);
    EXPECT_EQ(extension.blade_offset_1, -0.05f);
    EXPECT_EQ(extension.blade_offset_2, 0.f);
}

TEST_F(Switching, TheLowestBitOfTheStateChoosesTheBranch)
{
    read(switch_text("points") + crossing_text("crossing", false));
    auto& points = track("points");
    // 3 is binary 11 and gives branch 1, 2 is binary 10 and gives branch 0, and -1 has all bits
    // set and gives branch 1.
    for (auto const& [state, branch] : {std::pair{3, 1}, std::pair{2, 0}, std::pair{-1, 1}})
    {
        EXPECT_TRUE(points.SwitchTo(state));
        // The stored state is the branch number, not the value passed in.
        EXPECT_EQ(points.switch_extension->state, branch) << state;
        EXPECT_EQ(points.segment, points.switch_extension->segments[branch]) << state;
        EXPECT_EQ(points.radius, branch == 0 ? 0.0 : 300.0) << state;
    }
    auto& crossing = track("crossing");
    EXPECT_TRUE(crossing.SwitchTo(3));
    EXPECT_EQ(crossing.switch_extension->state, 1);
    EXPECT_EQ(crossing.segment, crossing.switch_extension->segments[1]);
    EXPECT_TRUE(crossing.SwitchTo(0));
    EXPECT_EQ(crossing.segment, crossing.switch_extension->segments[0]);
}

TEST_F(Switching, AnOwnVelocityOfMinus2OrLessLimitsOnlyBranch1)
{
    struct velocity_case
    {
        std::string property;
        double branch_1;
        double branch_0;
    };
    // At -2 or below the sign is dropped and the limit belongs to branch 1, while branch 0 stays
    // at -1: -40 gives 40 and -1. A value of -1.5 is kept on both branches, and 0.5 falls back to
    // -1 like a missing property.
    std::vector<velocity_case> const cases{
        {"velocity -40", 40.0, -1.0}, {"velocity -2", 2.0, -1.0},   {"velocity -1.5", -1.5, -1.5},
        {"velocity 40", 40.0, 40.0},  {"velocity 0.5", -1.0, -1.0}, {"", -1.0, -1.0},
    };
    for (auto const& test : cases)
    {
        read(switch_text("points", test.property));
        auto& points = track("points");
        // The velocity is read after each change because it follows the branch in force.
        points.SwitchTo(1);
        EXPECT_EQ(points.velocity, test.branch_1) << test.property;
        points.SwitchTo(0);
        EXPECT_EQ(points.velocity, test.branch_0) << test.property;
        // The next round reads a switch of the same name, so the old one has to go first or the
        // lookup could find it.
        simulation::Region.reset();
        simulation::path_table.clear();
    }
}

TEST_F(Switching, APlainRailTrackClosesAndOtherPiecesCannotBeSwitched)
{
    read(straight("rail", rail_head, "velocity 60") +
         straight("worn", "normal 60 1.435 0.15 -1 20 255 flat unvis", "velocity 60") +
         straight("street", "road 60 7 0.4 -1 20 0 flat unvis", "velocity 50") +
         straight("stream", "river 60 7 0.4 -1 20 0 flat unvis"));
    auto& rail = track("rail");
    log_lines log;
    // The return value is false even though the track does react: state 1 sets the bit worth 128,
    // which brings the speed limit to 0, and state 0 clears it.
    EXPECT_FALSE(rail.SwitchTo(1));
    EXPECT_EQ(rail.damage_flags, 128);
    EXPECT_EQ(rail.SpeedLimit(), 0.0);
    EXPECT_FALSE(rail.SwitchTo(0));
    EXPECT_EQ(rail.SpeedLimit(), 60.0);
    // the bits above the closing one go
    auto& worn = track("worn");
    EXPECT_FALSE(worn.SwitchTo(0));
    // 255 is 127 + 128, so clearing the closing bit leaves 127, and the damage that remains does
    // not lower the limit of 60.
    EXPECT_EQ(worn.damage_flags, 127);
    EXPECT_EQ(worn.SpeedLimit(), 60.0);
    EXPECT_EQ(log.count_starting_with("Cannot switch normal track"), 0u);

    auto& street = track("street");
    EXPECT_FALSE(street.SwitchTo(1));
    EXPECT_FALSE(track("stream").SwitchTo(1));
    EXPECT_EQ(street.damage_flags, 0);
    EXPECT_EQ(street.SpeedLimit(), 50.0);
    // One line each for the road and the river; the rail tracks above logged nothing.
    EXPECT_EQ(log.count_starting_with("Cannot switch normal track"), 2u);
}

// The four ends of a crossing joined to tracks named after their slots, with the links: branch 0's start point 0,
// its end point 1, branch 1's start point 1, its end point 0.
class CrossingEnds : public Switching
{
protected:
    void read_crossing(bool Shared)
    {
        read(crossing_text("crossing", Shared));
        auto& extension = *track("crossing").switch_extension;
        extension.prev_tracks = {&start_0, &start_1};
        extension.next_tracks = {&end_0, &end_1};
        extension.prev_links = {0, 1};
        extension.next_links = {1, 0};
        // Switching to branch 0 comes last, since it makes the links just stored for that branch
        // the current ones.
        track("crossing").SwitchTo(0);
    }

    // The neighbour past the end code and whether the direction turned: its name, with "~" when it did.
    std::string walk(int End)
    {
        // Starts positive, so a turn shows as a negative value. When there is no neighbour the
        // direction must come back untouched.
        double direction = 1.0;
        TTrack const* neighbour = track("crossing").Neighbour(End, direction);
        if (neighbour == nullptr)
        {
            EXPECT_EQ(direction, 1.0) << End;
            return "";
        }
        return neighbour->name() + (direction < 0.0 ? "~" : "");
    }

    // These tracks belong to the fixture and not to the region, so they survive the reset between
    // the rounds of a loop.
    static TTrack piece(std::string Name) { return TTrack(scene::node_data{0.0, -1.0, std::move(Name), "track"}); }

    TTrack start_0 = piece("P0");
    TTrack end_0 = piece("N0");
    TTrack start_1 = piece("P1");
    TTrack end_1 = piece("N1");
};

TEST_F(CrossingEnds, TheEndCodeChoosesTheNeighbourByTheArmCount)
{
    // Indexed by the end code plus 6, so -6 is the first entry and 0, which has no neighbour, the
    // seventh. Positive codes turn when the neighbour is joined by its end point (link 1),
    // negative ones when by its start point (link 0): code 1 reaches N0 by link 1 and turns, code
    // 2 reaches N1 by link 0 and doesn't.
    std::vector<std::string> const four{"N1~", "P0~", "P1",  "N0", "P1", "P0~", "",
                                        "N0~", "N1",  "P1~", "P0", "N1", "N0~"};
    // Differs from the four-arm list in one entry only: code 2 leads to P0 instead of N1.
    std::vector<std::string> const three{"N1~", "P0~", "P1",  "N0", "P1", "P0~", "",
                                         "N0~", "P0",  "P1~", "P0", "N1", "N0~"};
    for (bool const shared : {false, true})
    {
        read_crossing(shared);
        EXPECT_EQ(track("crossing").switch_extension->arm_count, shared ? 3 : 4);
        auto const& expected = shared ? three : four;
        for (int end = -6; end <= 6; ++end)
        {
            EXPECT_EQ(walk(end), expected[end + 6]) << "end " << end << (shared ? ", 3 arms" : ", 4 arms");
        }
        // Codes beyond 6 in either direction find nothing.
        EXPECT_EQ(walk(7), "");
        EXPECT_EQ(walk(-7), "");
        simulation::Region.reset();
        simulation::path_table.clear();
    }
}

TEST_F(CrossingEnds, TheRouteChoosesTheSegmentThrough)
{
    // route 1, 2 and 3 from the entries 0 to 3
    std::vector<std::vector<int>> const four{{5, 3, 4, 6}, {-4, -6, -3, -5}, {1, -1, 2, -2}};
    // With three arms entry 3 gives the same code as entry 0 on every route.
    std::vector<std::vector<int>> const three{{1, 3, 2, 1}, {-2, -1, -3, -2}, {1, -1, 2, 1}};
    for (bool const shared : {false, true})
    {
        read_crossing(shared);
        auto& crossing = track("crossing");
        auto const& segments = crossing.switch_extension->segments;
        auto const& expected = shared ? three : four;
        for (int route = 1; route <= 3; ++route)
        {
            for (int entry = 0; entry <= 3; ++entry)
            {
                int const code = expected[route - 1][entry];
                EXPECT_EQ(crossing.SelectCrossingBranch(entry, route), code) << route << "/" << entry;
                // The sign plays no part in which segment is chosen, so -4 and 4 both mean
                // segments[3].
                EXPECT_EQ(crossing.segment, segments[std::abs(code) - 1]) << route << "/" << entry;
            }
        }
        auto const current = crossing.segment;
        for (auto const& [entry, route] : {std::pair{0, 4}, std::pair{1, 0}, std::pair{4, 1}, std::pair{-1, 2}})
        {
            // An entry outside 0 to 3 or a route outside 1 to 3 gives 0, and the segment chosen
            // last stays.
            EXPECT_EQ(crossing.SelectCrossingBranch(entry, route), 0) << route << "/" << entry;
            EXPECT_EQ(crossing.segment, current);
        }
        simulation::Region.reset();
        simulation::path_table.clear();
    }
}

TEST_F(CrossingEnds, AVehicleOnACrossingTakesOnlyItsSegment)
{
    read_crossing(false);
    auto& crossing = track("crossing");
    auto const& extension = *crossing.switch_extension;
    // The number is an index from 0 here, unlike the codes of SelectCrossingBranch, which count
    // from 1.
    EXPECT_TRUE(crossing.ForceSwitchByVehicle(4, nullptr));
    EXPECT_EQ(crossing.segment, extension.segments[4]);
    // State and links stay those of branch 0: only the shape under the vehicle changes.
    EXPECT_EQ(extension.state, 0);
    EXPECT_EQ(crossing.next_track, &end_0);
    // The segments end at index 5, so 6 leaves the current one in place, yet the call still
    // returns true.
    EXPECT_TRUE(crossing.ForceSwitchByVehicle(6, nullptr));
    EXPECT_EQ(crossing.segment, extension.segments[4]);
}

TEST_F(Switching, AtAPlainEndTheLinkTellsWhetherTheDirectionTurns)
{
    read(straight("here", rail_head) + straight("there", rail_head) + crossing_text("crossing", false));
    auto& here = track("here");
    auto& there = track("there");
    struct end_case
    {
        TTrack* neighbour;
        int link;
        int end;
        bool turns;
    };
    // For a plain neighbour the direction turns with link 1 at the end point and with link 0 at
    // the start point, where two like ends meet. The crossing rows use these same links and must
    // not turn, and neither must a free end. End 0 counts as the start point.
    std::vector<end_case> const cases{
        {&there, 0, 1, false}, // onto its start point
        {&there, 1, 1, true},  // onto its end point
        {&there, 0, -1, true}, // from the start point onto its start point
        {&there, 1, 0, false}, // the same end, from its end point
        {&track("crossing"), 1, 1, false},
        {&track("crossing"), 0, -1, false},
        {nullptr, 1, 1, false},
        {nullptr, 0, -1, false},
    };
    for (auto const& test : cases)
    {
        (test.end > 0 ? here.next_track : here.prev_track) = test.neighbour;
        (test.end > 0 ? here.next_link : here.prev_link) = test.link;
        double direction = 1.0;
        EXPECT_EQ(here.Neighbour(test.end, direction), test.neighbour) << test.end << "/" << test.link;
        EXPECT_EQ(direction, test.turns ? -1.0 : 1.0) << test.end << "/" << test.link;
    }
}

TEST_F(Switching, SavingTheLinksOfABranch)
{
    read(switch_text("points") + straight("a", rail_head) + straight("b", rail_head) + straight("c", rail_head));
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    points.prev_track = &track("a");
    points.prev_link = 1;
    points.next_track = &track("b");
    points.next_link = 2;
    // Set directly instead of through SwitchTo, which would replace the links assigned above with
    // those stored for the branch.
    points.switch_extension->state = 1;
    EXPECT_TRUE(points.SetConnections(1));
    EXPECT_EQ(extension.next_tracks[1], &track("b"));
    EXPECT_EQ(extension.next_links[1], 2);
    // the start point is both branches'
    EXPECT_EQ(extension.prev_tracks[0], &track("a"));
    EXPECT_EQ(extension.prev_tracks[1], &track("a"));
    EXPECT_EQ(extension.prev_links[0], 1);
    // and the switch is back on branch 0, whose end is free
    EXPECT_EQ(extension.state, 0);
    // Nothing has been stored for this end yet, so going back to branch 0 leaves it empty instead
    // of keeping track b.
    EXPECT_EQ(points.next_track, nullptr);
    EXPECT_EQ(points.prev_track, &track("a"));

    points.next_track = &track("c");
    EXPECT_TRUE(points.SetConnections(0));
    EXPECT_EQ(extension.next_tracks[0], &track("c"));
    // Saving branch 0 leaves the end stored for branch 1 alone.
    EXPECT_EQ(extension.next_tracks[1], &track("b"));

    log_lines log;
    // A plain track has no branches to save links for, so the call fails with a log line.
    EXPECT_FALSE(track("a").SetConnections(0));
    EXPECT_EQ(log.count_starting_with("Cannot set connections"), 1u);
}

TEST_F(Switching, ATrackIsPutOnAChainOfMovingTracksOnce)
{
    read(switch_text("first") + switch_text("second") + switch_text("third") + straight("plain", rail_head));
    auto& first = track("first");
    auto& second = track("second");
    auto& third = track("third");
    auto chain = [&]()
    {
        std::vector<TTrack*> tracks;
        // Stops at ten tracks, so a chain that runs in a circle shows up as a wrong list and not
        // as an endless loop.
        for (auto* current = &first; current != nullptr && tracks.size() < 10;
             current = current->switch_extension->next_animated)
        {
            tracks.push_back(current);
        }
        return tracks;
    };
    TTrack::AppendToAnimationChain(&first, &second);
    TTrack::AppendToAnimationChain(&first, &second);
    // Linking the first track to itself would close the chain into a circle.
    TTrack::AppendToAnimationChain(&first, &first);
    // The link to the next track lives in the switch extension, so a plain track is left out of
    // the chain.
    TTrack::AppendToAnimationChain(&first, &track("plain"));
    EXPECT_EQ(chain(), (std::vector<TTrack*>{&first, &second}));
    TTrack::AppendToAnimationChain(&first, &third);
    // By now the second track is in the middle of the chain, so looking at the last one alone
    // would not find it.
    TTrack::AppendToAnimationChain(&first, &second);
    EXPECT_EQ(chain(), (std::vector<TTrack*>{&first, &second, &third}));
}

} // namespace
