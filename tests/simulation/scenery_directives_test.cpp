// The directives of a scenery text, each read through the scenery reader from a file of its own.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/random.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "scene/grouping_registry.h"
#include "scene/node_record.h"
#include "scene/scratch_data.h"
#include "simulation/state_serializer.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"
#include "track/isolated.h"

namespace
{

using ::testing::Contains;

TEST(ScratchData, OriginsAccumulateAndOnlyTheVerticalAngleTurnsAPoint)
{
    scene::scratch_data scratchpad;
    // Two triples for the two calls that follow, each of which reads its own three numbers. The
    // origins add up: 10 and 5 make 15, so a point at x 1 lands at 16, and at 11 once the inner
    // origin is closed.
    cParser input("10 0 0 5 0 0", cParser::buffer_TEXT);
    scratchpad.open_origin(input);
    scratchpad.open_origin(input);
    // Compared with a tolerance because the sine and cosine of a turn of 90 degrees are not exact
    // in floating point.
    auto const near = [](glm::dvec3 const& A, glm::dvec3 const& B)
    { return std::abs(A.x - B.x) < 1e-9 && std::abs(A.y - B.y) < 1e-9 && std::abs(A.z - B.z) < 1e-9; };
    EXPECT_TRUE(near(scratchpad.transform({1.0, 0.0, 0.0}), {16.0, 0.0, 0.0}));
    scratchpad.close_origin(input);
    EXPECT_TRUE(near(scratchpad.transform({1.0, 0.0, 0.0}), {11.0, 0.0, 0.0}));
    scratchpad.close_origin(input);

    // Again one triple per call: a turn of 90 degrees about the vertical now, and one of 45 about
    // x for the second call further down.
    cParser turn("0 90 0 45 0 0", cParser::buffer_TEXT);
    scratchpad.read_rotation(turn);
    // The quarter turn carries the x axis onto negative z, so 10 along x becomes -10 along z.
    EXPECT_TRUE(near(scratchpad.transform({10.0, 0.0, 0.0}), {0.0, 0.0, -10.0}));
    // the turn goes first, the origin after it
    scratchpad.origins.push_back({1.0, 2.0, 3.0});
    // Turned first, the point is (0, 0, -10), and the origin then makes it (1, 2, -7). With the
    // origin added first, the result would be (3, 2, -11).
    EXPECT_TRUE(near(scratchpad.transform({10.0, 0.0, 0.0}), {1.0, 2.0, -7.0}));
    scratchpad.origins.clear();
    scratchpad.read_rotation(turn);
    EXPECT_EQ(scratchpad.rotation, glm::vec3(45.f, 0.f, 0.f)) << "a rotation replaces the previous one";
    // The 45 degrees about x are stored but do not move the point; only the vertical angle, now 0,
    // takes part.
    EXPECT_TRUE(near(scratchpad.transform({3.0, 4.0, 5.0}), {3.0, 4.0, 5.0}));
}

TEST(ScratchData, AnEndoriginWithNoOriginOpenIsReportedAndChangesNothing)
{
    scene::scratch_data scratchpad;
    // The text holds line breaks only. Reading a word from it moves the parser past the first
    // line, so the line in the report comes from the parser's position and not from its starting
    // value.
    cParser input("\n\n", cParser::buffer_TEXT);
    input.readString();
    log_lines log;
    scratchpad.close_origin(input);
    // The file name in the report is empty because the parser reads from a text and not from a
    // file.
    EXPECT_THAT(log.take(), Contains("Bad origin: endorigin instruction with empty origin stack in file \"\" (line " +
                                     std::to_string(input.currentLine() - 1) + ")"));
    EXPECT_TRUE(scratchpad.origins.empty());
}

TEST_F(SceneryReader, CameraRecordsFillThePresetsInTurn)
{
    // The seventh number picks the slot. Without it, or with -1, the record takes the next free
    // one, so the four records go to slot 0, slot 1, nowhere and slot 2. The angles are given in
    // degrees and kept in radians: 90 becomes pi / 2.
    load_text("camera 1 2 3 0 90 0 endcamera\n"
              "camera 4 5 6 0 0 180 -1 endcamera\n"
              "camera 7 8 9 0 0 0 12 endcamera\n"
              "camera 7 8 endcamera\n");
    EXPECT_EQ(Global.freefly_positions[0], glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_NEAR(Global.freefly_angles[0].y, std::numbers::pi / 2.0, 1e-12);
    EXPECT_EQ(Global.freefly_positions[1], glm::dvec3(4.0, 5.0, 6.0));
    EXPECT_NEAR(Global.freefly_angles[1].z, std::numbers::pi, 1e-12);
    // index 12 stores nothing; fewer than six numbers take the next slot
    EXPECT_EQ(Global.freefly_positions[2], glm::dvec3(7.0, 8.0, 0.0));
    EXPECT_EQ(Global.freefly_last, 2);
    // The slots left over must still be zero, which also shows that the record with index 12 did
    // not land in one of them.
    for (std::size_t slot = 3; slot < Global.freefly_positions.size(); ++slot)
    {
        EXPECT_EQ(Global.freefly_positions[slot], glm::dvec3(0.0)) << slot;
    }
}

TEST_F(SceneryReader, ACameraRecordCutOffByTheEndOfTheTextEndsTheRead)
{
    // The record has neither its angles nor its closing word. The reader must take the end of the
    // text as the end of the record, or it would go on waiting for endcamera.
    EXPECT_EQ(load_text("camera 1 2 3"), 1);
}

TEST_F(SceneryReader, TheTimeRecordSetsTheStartAndTheOffsetToTheOverride)
{
    // The offset is the override less the start of the record, in hours: 14.5 - 8.5 = 6.
    Global.scenario_time_override = 14.5f;
    load_text("time 8:30 0:00 endtime\n");
    EXPECT_EQ(scenario_clock_instance().hour, 8);
    EXPECT_EQ(scenario_clock_instance().minute, 30);
    EXPECT_FLOAT_EQ(Global.scenario_time_offset, 6.f);
}

TEST_F(SceneryReader, WithoutAnOverrideTheTimeRecordLeavesTheOffset)
{
    // A value that is neither zero nor a result of the record's time, so a reader that reset or
    // recomputed the offset would show.
    Global.scenario_time_offset = 1.25f;
    load_text("time 8:30 endtime\n");
    EXPECT_FLOAT_EQ(Global.scenario_time_offset, 1.25f);
}

TEST_F(SceneryReader, TheCurrentTimeSettingTakesTheUtcTimeOfTheStart)
{
    Global.scenario_time_current = true;
    Global.scenario_time_override = 3.f;                 // not used while the current time is asked for
    // The three whole days drop out and only the time of day counts: 17.75 - 9.25 = 8.5. Had the
    // override of 3 been used, the offset would be -6.25.
    Global.start_time = 86400 * 3 + 17 * 3600 + 45 * 60; // 17:45 UTC
    load_text("time 9:15 endtime\n");
    EXPECT_FLOAT_EQ(Global.scenario_time_offset, 8.5f);
}

TEST_F(SceneryReader, AtmoDrawsTheFogAndANegativeOvercastFromTheSimulationEngine)
{
    // The engine is seeded right before the load and again before the draws below, so both take
    // the same sequence. The reader must draw the fog before the overcast, or the two values would
    // not match.
    Global.simulation_random.seed(77);
    Global.fog_end = 1000.f;
    load_text("atmo 0 0 0 300 900 0.5 0.5 0.5 -0.5 endatmo\n");
    // the same draws from the same seed: the fog first, then the overcast
    Global.simulation_random.seed(77);
    double const fog = random_between(300.0, 900.0);
    // An overcast of -0.5 stands for a draw between 0 and 0.5, so the result is never negative.
    double const overcast = random_between(0.0, 0.5);
    EXPECT_FLOAT_EQ(Global.fog_end, static_cast<float>(fog));
    EXPECT_FLOAT_EQ(Global.overcast, static_cast<float>(overcast));
    EXPECT_GE(Global.overcast, 0.f);
    EXPECT_LE(Global.overcast, 0.5f);
}

// The cases in turn: a range of 5 to 5 is raised to the lower limit 10; one beyond 25000, here
// with its ends reversed, is cut to 25000; nan and inf leave the fog as it was; 1e60 does not fit
// a float and leaves the overcast; a record with no overcast number leaves it too.
TEST_F(SceneryReader, AtmoKeepsTheFogWithinItsRangeAndAnythingButANumberChangesNothing)
{
    struct atmo_case
    {
        char const* text;
        float fog;
        float overcast;
    };
    Global.fog_end = 1000.f;
    for (auto const& c : {atmo_case{"atmo 0 0 0 5 5 0 0 0 0.25 endatmo", 10.f, 0.25f},
                          atmo_case{"atmo 0 0 0 90000 80000 0 0 0 1.5 endatmo", 25000.f, 1.5f},
                          atmo_case{"atmo 0 0 0 nan 200 0 0 0 nan endatmo", 1000.f, 0.7f},
                          atmo_case{"atmo 0 0 0 inf 200 0 0 0 1e60 endatmo", 1000.f, 0.7f},
                          atmo_case{"atmo 0 0 0 200 200 0 0 0 endatmo", 200.f, 0.7f}})
    {
        SCOPED_TRACE(c.text);
        // Both values are set again for each case, since "unchanged" can only be told from a known
        // start and the case before may have altered them.
        Global.fog_end = 1000.f;
        Global.overcast = 0.7f;
        log_lines log;
        load_text(std::string(c.text) + "\n");
        EXPECT_FLOAT_EQ(Global.fog_end, c.fog);
        EXPECT_FLOAT_EQ(Global.overcast, c.overcast);
        // Were a record left half read, its remaining words would be taken for directives and
        // reported.
        EXPECT_EQ(log.count_starting_with("Bad scenario"), 0u) << "the record was read to its end";
    }
}

// The d before the last letter is written as \x64 because a hex escape takes in every hex digit
// after it, so a plain d would join the escape before it.
TEST_F(SceneryReader, AssignmentsKeepTheFirstTextOfALanguageWithoutPolishLetters)
{
    // "jed\xbf do \xb3\xf3\x64\x9f" is "jedź do łódź" in windows-1250
    write("a.scn", "assignment pl jed\xbf_do_\xb3\xf3\x64\x9f en go pl second endassignment\n");
    // Driven by hand because the assignments are read from the scratchpad, which belongs to the
    // state returned here.
    auto state = simulation::Serializer.deserialize_begin("a.scn");
    while (simulation::Serializer.deserialize_continue(state))
    {
    }
    // The second text for pl is dropped, not put over the first, and the underscores stay as they
    // are.
    std::map<std::string, std::string> const expected{{"en", "go"}, {"pl", "jedz_do_lodz"}};
    EXPECT_EQ(state->scratchpad.trainset.assignments, expected);
}

TEST_F(SceneryReader, ASmallScenarioFileMayIncludeAsMuchAsTheTokenizerEverAllows)
{
    // a reading of other small files stops at 64 MiB of included files; a scenery often includes more
    write("a.scn", "include big.scm end\n");
    // Only begun, never continued: the bound is already set on the parser at this point, so
    // big.scm need not exist.
    auto state = simulation::Serializer.deserialize_begin("a.scn");
    EXPECT_EQ(state->input.includedBytesBound(), cParser::max_included_bytes);
    // Keeps the check above meaningful: the bound that goes by the size of so small a file is
    // lower than the maximum, so the two cannot be mixed up.
    EXPECT_GT(cParser::max_included_bytes, cParser::includedBytesBoundFor(state->input.size()));
}

TEST_F(SceneryReader, AnUnknownTrackOfAnIsolatedSectionIsReported)
{
    log_lines log;
    // The unknown track is reported and skipped, and the reader goes on: the area record after it
    // still has to link both blocks to their parent.
    load_text("isolated block_a nowhere endisolated\n"
              "area parent block_a block_b endarea\n");
    EXPECT_THAT(log.take(), Contains("Bad scenario: track \"nowhere\" not found"));
    // The lookup makes a section when the name is unknown, but one made here would not have this
    // parent, so a record that was not read still fails the checks.
    auto* parent = TIsolated::FindOrCreate("parent");
    EXPECT_EQ(TIsolated::FindOrCreate("block_a")->parent, parent);
    EXPECT_EQ(TIsolated::FindOrCreate("block_b")->parent, parent);
}

TEST_F(SceneryReader, SkyConfigAndTheSkippedBlocks)
{
    Global.skyenabled = "1";
    log_lines log;
    // The words inside the skipped blocks are no directives. A block not skipped up to its closing
    // word would leave them to be reported as unknown.
    load_text("description any words at all enddescription\n"
              "light 1 2 3 endlight\n"
              "test whatever endtest\n"
              "config endconfig\n"
              "sky skydome.t3d endsky\n");
    EXPECT_EQ(Global.skyenabled, "skydome.t3d");
    EXPECT_EQ(log.count_starting_with("Bad scenario"), 0u);
}

TEST_F(SceneryReader, EveryDirectiveOfTheFixtureTakesEffect)
{
    // The scenery reader opens its files from the scenery folder of the test's own tree, so the
    // fixture files are copied there before the read begins.
    for (auto const* name : {"directives.scn", "directives.inc", "directives.lua"})
    {
        std::filesystem::copy_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / name,
                                   std::filesystem::path("scenery") / name);
    }
    log_lines log;
    // The state is kept after the loop because the checks at the end look at what the reader left
    // in its scratchpad.
    auto state = simulation::Serializer.deserialize_begin("directives.scn");
    while (simulation::Serializer.deserialize_continue(state))
    {
    }
    auto const lines = log.take();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](std::string const& Line) { return Line.starts_with("Bad "); }), 0)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(scenario_clock_instance().hour, 7);
    EXPECT_EQ(scenario_clock_instance().minute, 45);
    // The fog is drawn at random within the range of the record, so it is only checked against the
    // two ends.
    EXPECT_GE(Global.fog_end, 500.f);
    EXPECT_LE(Global.fog_end, 800.f);
    EXPECT_FLOAT_EQ(Global.overcast, 0.3f);
    EXPECT_EQ(Global.skyenabled, "skydome.t3d");
    EXPECT_EQ(Global.freefly_positions[0], glm::dvec3(10.0, 2.0, -5.0));
    EXPECT_EQ(Global.freefly_positions[4], glm::dvec3(20.0, 2.0, -5.0));
    EXPECT_EQ(Global.freefly_last, 4);
    // the include's events took its parameter and joined the group around it
    auto* red = simulation::Events.find_event("signal_a:red");
    ASSERT_NE(red, nullptr);
    EXPECT_NE(simulation::Events.find_event("signal_a:green"), nullptr);
    // Group 0 stands for no group, so any other number shows that the event joined one.
    EXPECT_NE(red->group(), 0u);
    // The origins are a stack and must all be closed again by the end, while a rotation is a
    // single value that stays until another replaces it.
    EXPECT_TRUE(state->scratchpad.origins.empty());
    EXPECT_EQ(state->scratchpad.rotation, glm::vec3(0.f, 90.f, 0.f));
    EXPECT_EQ(TIsolated::FindOrCreate("block_1")->parent, TIsolated::FindOrCreate("station"));
    EXPECT_EQ(state->scratchpad.trainset.assignments.at("pl"), "jedz");
    EXPECT_TRUE(state->scratchpad.initialized);
}

} // namespace
