/*
 * Checks how track definitions in scenery text turn into track objects, and how those objects
 * answer queries once they are built. Most tests hand text or a data file to the fixture's reader,
 * which also runs the binding step, then look the tracks up in the shared path table and compare
 * fields, segments, isolated sections, region cells and log lines. Since the region, the table and
 * the section list are global, tests that read several sceneries in a loop empty them between
 * rounds. The tests without the fixture build a track or a switch extension directly and touch no
 * table. Settings, the renderer and the hook that a test replaces are put back before the next
 * test needs them.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "scene/region.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_fixture.h"
#include "tests/track/track_kind.h"
#include "tests/support/saved_value.h"
#include "tests/support/idle_texture.h"
#include "track/isolated.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// One definition text with the check to run on the single track it must produce. The check
// receives the track itself, so a case may give its piece whatever name it likes.
struct reader_case
{
    char const* what;
    std::string text;
    std::function<void(TTrack&)> check;
};

// Every case goes through the same loop at the end: read the text, require exactly one track, run
// the check, empty the tables. A new case therefore has to define one piece, no more and no fewer.
TEST_F(TrackReader, EdgeCasesOfTheDefinitionText)
{
    // Pinned because the step lengths expected further down are stated for this fidelity.
    saved_value const fidelity{Global.splinefidelity, 1.f};
    std::vector<reader_case> const cases{
        {"a switch's sound distance is always 10",
         "node -1 0 t track switch 30 1.435 0.15 25 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 30 0 0 "
         "0 0 0 0 0 0 10 0 0 -10 2 0 30 0 300 endtrack",
         [](TTrack& t) { EXPECT_EQ(t.sound_distance, 10.f); }},
        {"a plain piece keeps its sound distance", straight("t", "normal 60 1.435 0.15 25 20 0 flat unvis"),
         [](TTrack& t) { EXPECT_EQ(t.sound_distance, 25.f); }},
        {"damage 128 closes the track", straight("t", "normal 60 1.435 0.15 -1 20 128 flat unvis", "velocity 60"),
         [](TTrack& t)
         {
             // Closing a track does not overwrite its velocity: the 60 from the text stays in the
             // field, while SpeedLimit() answers 0 and the closed flag is set. Code that needs the
             // limit in force has to ask the method, not read the field.
             EXPECT_EQ(t.SpeedLimit(), 0.0);
             EXPECT_EQ(t.velocity, 60.0);
             EXPECT_NE(t.flags & flag_closed, 0u);
         }},
        {"damage 129 closes the track", straight("t", "normal 60 1.435 0.15 -1 20 129 flat unvis", "velocity 60"),
         [](TTrack& t) { EXPECT_EQ(t.SpeedLimit(), 0.0); }},
        {"damage 255 closes the track", straight("t", "normal 60 1.435 0.15 -1 20 255 flat unvis", "velocity 60"),
         [](TTrack& t) { EXPECT_EQ(t.SpeedLimit(), 0.0); }},
        {"damage 64 leaves the track open", straight("t", "normal 60 1.435 0.15 -1 20 64 flat unvis", "velocity 60"),
         [](TTrack& t)
         {
             // 64 lies below the 128 that closes a track, so the limit passes through unchanged
             // and the number is merely kept in damage_flags.
             EXPECT_EQ(t.SpeedLimit(), 60.0);
             EXPECT_EQ(t.damage_flags, 64);
             EXPECT_EQ(t.flags & flag_closed, 0u);
         }},
        {"a texture length of 0 becomes 4",
         straight("t", "normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 0 none 0.2 0.5 1.1"),
         [](TTrack& t) { EXPECT_EQ(t.texture_length, 4.f); }},
        {"a texture length of 0.005 becomes 4",
         straight("t", "normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 0.005 none 0.2 0.5 1.1"),
         [](TTrack& t) { EXPECT_EQ(t.texture_length, 4.f); }},
        {"a texture length of 0.01 stays",
         straight("t", "normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 0.01 none 0.2 0.5 1.1"),
         [](TTrack& t) { EXPECT_EQ(t.texture_length, 0.01f); }},
        {"a river's bed height is negated", straight("t", "river 60 5 0.5 -1 20 0 flat vis water.dds 8 none 0.5 1 3"),
         [](TTrack& t)
         {
             // The text ends its head with 0.5 1 3: height, width and slope width of the bed. For
             // a river only the height changes sign, to -0.5; the two widths are taken as written.
             EXPECT_EQ(t.bed_height, -0.5f);
             EXPECT_EQ(t.category, category_river);
             EXPECT_EQ(t.bed_width, 1.f);
             EXPECT_EQ(t.bed_slope_width, 3.f);
         }},
        {"a road's bed height is not", straight("t", "road 60 7 0.4 -1 20 0 flat vis asphalt.dds 8 none 0.5 1 3"),
         [](TTrack& t)
         {
             // The same three numbers as for the river, so the category alone accounts for the
             // different sign.
             EXPECT_EQ(t.bed_height, 0.5f);
             EXPECT_EQ(t.category, category_road);
         }},
        {"the name before \"@\" is the track's, the rest its isolated section", straight("a@b", rail_head),
         [](TTrack& t)
         {
             EXPECT_EQ(t.name(), "a");
             ASSERT_EQ(t.isolated_sections.size(), 1u);
             EXPECT_EQ(t.isolated_sections[0]->name, "b");
         }},
        {"only the first \"@\" splits, after the sections of the properties",
         straight("a@b@c", rail_head, "isolated first"),
         [](TTrack& t)
         {
             // From "a@b@c" the name takes "a" and everything after the first "@" is a single
             // section name, "b@c". It is appended after the name has been through the properties,
             // which is why "first" sits at index 0.
             EXPECT_EQ(t.name(), "a");
             ASSERT_EQ(t.isolated_sections.size(), 2u);
             EXPECT_EQ(t.isolated_sections[0]->name, "first");
             EXPECT_EQ(t.isolated_sections[1]->name, "b@c");
         }},
        {"radius 300 gives steps of 6 m", straight("t", rail_head, "", 60.0, 300.0),
         [](TTrack& t)
         {
             // 60 m of track in steps of 6 m makes the 10 steps checked next. The radius is a
             // separate number in the text, so it sets the step even though this piece is
             // straight.
             EXPECT_DOUBLE_EQ(t.segment->step(), 6.0);
             EXPECT_EQ(t.segment->step_count(), 10);
             EXPECT_EQ(t.radius, 300.0);
         }},
        {"radius 50 gives steps of 2 m", straight("t", rail_head, "", 60.0, -50.0),
         [](TTrack& t)
         {
             // The text gives -50, and the sign must not reach the step calculation.
             EXPECT_DOUBLE_EQ(t.segment->step(), 2.0);
             EXPECT_EQ(t.radius, 50.0); // absolute
         }},
        {"radius 1000 gives steps of 10 m", straight("t", rail_head, "", 60.0, 1000.0),
         [](TTrack& t) { EXPECT_DOUBLE_EQ(t.segment->step(), 10.0); }},
        {"a straight piece without a radius has steps of 10 m", straight("t", rail_head, "", 60.0),
         [](TTrack& t) { EXPECT_DOUBLE_EQ(t.segment->step(), 10.0); }},
        {"a curve without a radius steps by a tenth of its chord, at least 2 m",
         "node -1 0 t track normal 0 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 3 0 0 -3 1 0 15 0 0 endtrack",
         [](TTrack& t)
         {
             // The text's control vector (0, 0, 3) is relative to the start, whereas control_out()
             // is an absolute point. It therefore includes the start's 0.18 lift onto the rails.
             EXPECT_EQ(t.segment->control_out(), glm::dvec3(0.0, 0.18, 3.0));
             // a tenth of 15 m of chord is 1.5, raised to 2; the steps then even out over the length
             EXPECT_EQ(t.segment->step_count(), static_cast<int>(std::ceil(t.segment->length() / 2.0)));
         }},
        {"capitals read as lower case, event names too",
         "node -1 0 T_Big track NORMAL 60 1.435 0.15 -1 20 0 FLAT UNVIS 0 0 0 0 0 0 0 0 0 0 0 0 60 0 0 "
         "EVENT1 Ev_Start VELOCITY 40 ENDTRACK",
         [](TTrack& t)
         {
             // The node name, the type word, the keywords and the event name all go through the
             // same lowering, so a lookup in the table has to use the lower-case form.
             EXPECT_EQ(t.name(), "t_big");
             EXPECT_EQ(t.type, track_normal);
             ASSERT_EQ(t.event1.size(), 1u);
             EXPECT_EQ(t.event1[0].name, "ev_start");
             // Reading keeps the name alone; with no such event in the scenery the pointer is
             // still null after the binding step.
             EXPECT_EQ(t.event1[0].event, nullptr);
             EXPECT_EQ(t.velocity, 40.0);
         }},
        {"a visibility word that only begins with \"vis\" reads no textures",
         straight("t", "normal 60 1.435 0.15 -1 20 0 flat visible"),
         [](TTrack& t)
         {
             // Had "visible" been taken for "vis", the reader would have consumed the first
             // numbers of the point set as texture data. The correct end point below shows that it
             // did not, and the texture length and bed height keep their defaults of 4 and 0.6.
             EXPECT_FALSE(t.visible);
             EXPECT_EQ(t.texture_length, 4.f);
             EXPECT_EQ(t.bed_height, 0.6f);
             EXPECT_EQ(t.segment->end_point(), glm::dvec3(0.0, 0.18, 60.0));
         }},
        {"\"unvis\" reads no textures", straight("t", "normal 60 1.435 0.15 -1 20 0 flat unvis"),
         [](TTrack& t)
         {
             // As above, the point set follows the visibility word directly, and the full 60 m
             // show that no number was lost.
             EXPECT_FALSE(t.visible);
             EXPECT_EQ(t.segment->length(), 60.0);
         }},
        {"a first control vector of exactly a third of the chord makes a straight piece",
         "node -1 0 t track normal 30 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 10 5 0 -7 0 0 30 0 0 endtrack",
         [](TTrack& t)
         {
             // a straight has its control points at a third and two thirds of the chord
             EXPECT_EQ(t.segment->control_out(), glm::dvec3(0.0, 0.18, 10.0));
             // The chord is 30 m, so a first vector of 10 triggers the straight form. The second
             // vector of the text, (5, 0, -7), would have put this point at (5, 0.18, 23); the
             // straight form ignores it and uses 20.
             EXPECT_EQ(t.segment->control_in(), glm::dvec3(0.0, 0.18, 20.0));
             // the point set keeps the text
             EXPECT_EQ(t.point_sets[0].control_vector_2, glm::dvec3(5.0, 0.0, -7.0));
         }},
        {"a rail piece runs on the rails' top; the point set keeps the text and the origin",
         "origin 10 1 20 " + straight("t", rail_head) + " endorigin",
         [](TTrack& t)
         {
             // The origin (10, 1, 20) is added to the points as they are read: the end at z 60
             // becomes z 80. The 0.18 lift goes to the segment only, so the height here stays 1
             // while the segment starts at 1.18.
             EXPECT_EQ(t.point_sets[0].start, glm::dvec3(10.0, 1.0, 20.0));
             EXPECT_EQ(t.point_sets[0].end, glm::dvec3(10.0, 1.0, 80.0));
             EXPECT_EQ(t.segment->start_point(), glm::dvec3(10.0, 1.18, 20.0));
             // the centre is the mean of the ends and the middle
             EXPECT_NEAR(t.area.center.z, 50.0, 1e-9);
             // All three averaged points lie on the lifted segment, so the height of the centre is
             // 1.18 and not the 1 of the point set.
             EXPECT_NEAR(t.area.center.y, 1.18, 1e-9);
         }},
        {"a piece may reach the region's edge",
         "origin -250000 0 249990 " + straight("t", rail_head, "", 10.0) + "endorigin",
         [](TTrack& t) { EXPECT_EQ(t.segment->end_point(), glm::dvec3(-250000.0, 0.18, 250000.0)); }},
        {"a road is not raised", straight("t", "road 60 7 0.4 -1 20 0 flat unvis"),
         [](TTrack& t) { EXPECT_EQ(t.segment->start_point(), glm::dvec3(0.0)); }},
        {"a velocity of 0.5 on a switch leaves the piece's own limit unset",
         "node -1 0 t track switch 30 1.435 0.15 25 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 30 0 0 "
         "0 0 0 0 0 0 10 0 0 -10 2 0 30 0 300 velocity 0.5 endtrack",
         [](TTrack& t)
         {
             // The track's own field takes any value read, but 0.5 is too small to become the
             // extension's limit, which keeps its initial -1 for no limit.
             EXPECT_EQ(t.velocity, 0.5);
             EXPECT_EQ(t.switch_extension->velocity, -1.f);
         }},
        {"a velocity of 40 on a switch sets its own limit too",
         "node -1 0 t track switch 30 1.435 0.15 25 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 30 0 0 "
         "0 0 0 0 0 0 10 0 0 -10 2 0 30 0 300 velocity 40 endtrack",
         [](TTrack& t)
         {
             // Both places get the value: the track's velocity can later be changed by
             // SetSpeedLimit(), while the extension's copy stays as the bound for it.
             EXPECT_EQ(t.velocity, 40.0);
             EXPECT_EQ(t.switch_extension->velocity, 40.f);
         }},
        {"a roll marks the geometry",
         "node -1 0 t track normal 60 1.435 0.15 -1 20 0 flat unvis 0 0 0 3 0 0 0 0 0 0 0 0 60 0 0 endtrack",
         [](TTrack& t)
         {
             EXPECT_EQ(t.geometry_flags, 1u);
             // the start's lift raised the bed
             EXPECT_GT(t.height_offset, 0.f);
             // 0.6 is the default height, since an "unvis" piece reads no bed numbers. The lift
             // caused by the roll is added on top of it, and the same amount is remembered in
             // height_offset.
             EXPECT_FLOAT_EQ(t.bed_height, 0.6f + t.height_offset);
         }},
        {"a definition cut short keeps what was read",
         "node -1 0 t track normal 60 1.6 0.2 -1 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 60 0 0 velocity 30",
         [](TTrack& t)
         {
             // The text stops after "velocity 30" with no "endtrack". The reader must finish there
             // without waiting for the closing word and still put the piece into the table.
             EXPECT_EQ(t.width, 1.6f);
             EXPECT_EQ(t.velocity, 30.0);
         }},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.what);
        auto const summary = read(test.text);
        // If a definition were read too short, its remaining words would fall to the scenery
        // reader and be counted here. Zero shows that the track reader stopped exactly at the end
        // of its own record.
        EXPECT_EQ(summary.unexpected_tokens, 0);
        // An ASSERT, because the next line dereferences the first entry and would be undefined on
        // an empty table.
        ASSERT_EQ(simulation::path_table.size(), 1u);
        // The table's iterator yields an owning pointer, hence the two dereferences. Going by
        // position instead of by name lets the cases use different names.
        auto& t = **simulation::path_table.begin();
        test.check(t);
        // The fixture empties the tables only around the whole test, so each case does it for the
        // next one. The region goes first, as its cells hold plain pointers to tracks that the
        // table owns.
        simulation::Region.reset();
        simulation::path_table.clear();
        TIsolated::DeleteAll();
    }
}

// Reads a scenery file with one piece of each main kind and compares nearly every stored field.
// The numbers expected below come from that file, so the two have to be changed together.
TEST_F(TrackReader, ReadsEveryPropertyOfThePieces)
{
    auto const summary = scenery_text::read_file("pieces.scn", KQ29_TEST_DATA_DIR "/");
    EXPECT_EQ(summary.nodes, 8);
    EXPECT_EQ(summary.unexpected_tokens, 0);
    EXPECT_EQ(simulation::path_table.size(), 8u);

    auto& line = track("line_1");
    // The range is kept squared, so it can be compared with a squared distance; this piece is
    // visible up to 2000 m.
    EXPECT_EQ(line.range_squared_max, 2000.0 * 2000.0);
    EXPECT_EQ(line.point_sets[0].start, glm::dvec3(1000.0, 0.0, 2000.0));
    EXPECT_EQ(line.point_sets[0].end, glm::dvec3(1000.0, 0.0, 2060.0));
    EXPECT_EQ(line.width, 1.435f);
    EXPECT_EQ(line.width_2, 1.435f);
    EXPECT_EQ(line.friction, 0.15f);
    EXPECT_EQ(line.quality, 20);
    EXPECT_EQ(line.environment, environment_flat);
    EXPECT_TRUE(line.visible);
    ASSERT_EQ(line.event0.size(), 1u);
    EXPECT_EQ(line.event0[0].name, "stop_here");
    ASSERT_EQ(line.eventall1.size(), 2u);
    EXPECT_EQ(line.eventall1[1].name, "pass_2");
    ASSERT_EQ(line.event2.size(), 1u);
    // Only the lists named in the file are filled; a keyword sorted into the wrong list would show
    // up here.
    EXPECT_TRUE(line.event1.empty() && line.eventall0.empty() && line.eventall2.empty());
    // Event names alone do not raise the flag: none of them was bound to an event.
    EXPECT_FALSE(line.has_events);
    EXPECT_EQ(line.velocity, 80.0);
    ASSERT_EQ(line.isolated_sections.size(), 2u);
    EXPECT_EQ(line.isolated_sections[0]->name, "block_b");
    EXPECT_EQ(line.isolated_sections[1]->name, "block_a");
    EXPECT_EQ(line.overhead, 5.6f);
    // Compared as a whole and not masked, so that any further flag set by mistake fails the test.
    // The cast matches the type of the field.
    EXPECT_EQ(line.flags, static_cast<std::uint32_t>(flag_overhead));
    EXPECT_EQ(line.vertical_radius, 2000.f);
    EXPECT_EQ(line.rail_profile_name, "s49");
    EXPECT_EQ(line.rail_profile, 0); // no such file: the default
    EXPECT_EQ(line.friction_cell_name, "rail_wet");
    // An unknown cell keeps its name and leaves the pointer null, in which case
    // EffectiveFriction() falls back to the plain friction.
    EXPECT_EQ(line.friction_cell, nullptr);

    auto& curve = track("curve_1");
    EXPECT_TRUE(curve.segment->is_curve());
    EXPECT_EQ(curve.environment, environment_mountains);
    EXPECT_EQ(curve.geometry_flags, 1u);
    EXPECT_EQ(curve.texture_length, 5.f);

    auto& street = track("street");
    // A road has the same type as a plain rail piece; the category is what tells them apart.
    EXPECT_EQ(street.type, track_normal);
    EXPECT_EQ(street.category, category_road);
    EXPECT_EQ(street.environment, environment_bank);
    EXPECT_EQ(street.texture_length, 4.f);
    EXPECT_EQ(street.rail_profile_name, "");
    EXPECT_EQ(track("stream").environment, environment_canyon);

    auto& points = track("points");
    EXPECT_EQ(points.type, track_switch);
    EXPECT_EQ(points.environment, environment_tunnel);
    EXPECT_EQ(points.flags, static_cast<std::uint32_t>(flag_two_point_sets));
    ASSERT_TRUE(points.switch_extension);
    auto& extension = *points.switch_extension;
    // The track's own segment is the same object as the extension's current branch and not a copy.
    // The radius follows the same rule: it equals radius_1, 0, while the 190 of branch 1 waits in
    // radius_2.
    EXPECT_EQ(points.segment, extension.segments[0]); // branch 0 is current
    EXPECT_EQ(points.radius_1, 0.0);
    EXPECT_EQ(points.radius_2, 190.0);
    EXPECT_EQ(points.radius, 0.0);
    // The minus sign must survive in both fields, because a negative own limit applies to branch 1
    // only. With -40, branch 0 is not bound by it and branch 1 is bound by 40.
    EXPECT_EQ(extension.velocity, -40.f);
    EXPECT_EQ(points.velocity, -40.0);
    EXPECT_TRUE(extension.right_hand);
    EXPECT_EQ(extension.trackbed_material, 0); // no renderer
    EXPECT_EQ(points.point_sets.size(), 2u);
    EXPECT_TRUE(extension.segments[1]->is_curve());
    // a switch divides its segments into a fixed number of steps
    EXPECT_EQ(extension.segments[1]->step_count(), 6);
    EXPECT_EQ(extension.segments[2], nullptr);

    auto& turntable = track("turntable_1");
    EXPECT_EQ(turntable.type, track_turntable);
    EXPECT_FALSE(turntable.visible);
    ASSERT_TRUE(turntable.switch_extension && turntable.segment);
    // A turntable has a segment of its own beside the extension's, unlike a switch, where both are
    // one object. At rest the two end at the same point.
    EXPECT_NE(turntable.segment, turntable.switch_extension->segments[0]);
    EXPECT_EQ(turntable.switch_extension->segments[0]->end_point(), turntable.segment->end_point());
    EXPECT_NE(turntable.switch_extension->segments[1], nullptr); // made but unused
    EXPECT_EQ(turntable.switch_extension->segments[2], nullptr);
    EXPECT_EQ(turntable.flags, 0u);

    auto& crossing = track("crossing_1");
    EXPECT_EQ(crossing.type, track_crossing);
    EXPECT_EQ(crossing.category, category_road);
    EXPECT_EQ(crossing.environment, environment_bridge);
    ASSERT_TRUE(crossing.switch_extension);
    // Indexes 0 and 1 hold the two roads as drawn in the text. The arms that join neighbouring
    // ends start at index 2 and run round the crossing: (400, 10), (410, 0), (400, -10), (390, 0)
    // and back to (400, 10) in x and z.
    auto const& arms = crossing.switch_extension->segments;
    EXPECT_EQ(crossing.switch_extension->arm_count, 4);
    // the arms between the four ends, each a curve
    EXPECT_EQ(arms[2]->start_point(), glm::dvec3(400.0, 0.0, 10.0));
    EXPECT_EQ(arms[2]->end_point(), glm::dvec3(410.0, 0.0, 0.0));
    EXPECT_EQ(arms[3]->end_point(), glm::dvec3(400.0, 0.0, -10.0));
    EXPECT_EQ(arms[4]->end_point(), glm::dvec3(390.0, 0.0, 0.0));
    EXPECT_EQ(arms[5]->start_point(), glm::dvec3(390.0, 0.0, 0.0));
    EXPECT_EQ(arms[5]->end_point(), glm::dvec3(400.0, 0.0, 10.0));
    EXPECT_TRUE(arms[5]->is_curve());
    EXPECT_TRUE(crossing.switch_extension->surface_points.empty());

    // two start points at one place: three arms
    auto& junction = track("junction");
    // With two of the four ends in one place, only three different ends are left to join, so there
    // is one arm fewer than at a full crossing.
    EXPECT_EQ(junction.switch_extension->arm_count, 3);
    EXPECT_EQ(junction.switch_extension->segments[2]->end_point(), glm::dvec3(520.0, 0.0, 0.0));
    // A length of -1 marks a segment that was created with the extension but never given points,
    // so a null check alone does not tell whether an arm is usable.
    EXPECT_EQ(junction.switch_extension->segments[3]->length(), -1.0); // made, never set up
}

// The second point set runs from (-10, 0, 0) to (10, 0, 0), yet the segment is built backwards.
// Its first control point is the text's end plus the second vector, (10, 0, 0) + (-5, 0, -1) = (5,
// 0, -1). The other is the start plus the first vector, (-10, 0, 0) + (5, 0, 1) = (-5, 0, 1).
TEST_F(TrackReader, ACurvedSecondArmOfACrossingRunsFromItsEnd)
{
    saved_value const rollfix{Global.rollfix, false}; // the points as given
    read("node -1 0 x track cross 20 7 0.4 -1 20 0 flat unvis "
         "0 0 -10 0 0 0 0 0 0 0 0 0 10 0 0 "
         "-10 0 0 1 5 0 1 -5 0 -1 10 0 0 2 0 endtrack");
    auto const& arm = *track("x").switch_extension->segments[1];
    EXPECT_TRUE(arm.is_curve());
    EXPECT_EQ(arm.start_point(), glm::dvec3(10.0, 0.0, 0.0));
    EXPECT_EQ(arm.control_out(), glm::dvec3(5.0, 0.0, -1.0));
    EXPECT_EQ(arm.control_in(), glm::dvec3(-5.0, 0.0, 1.0));
    EXPECT_EQ(arm.end_point(), glm::dvec3(-10.0, 0.0, 0.0));
    // and so do its rolls, in radians
    EXPECT_NEAR(arm.roll_start(), 2.0 * 0.0174533, 1e-6);
    // The text gives roll 1 at its start and 2 at its end; with the direction turned round, the 2
    // degrees come first and the 1 degree last.
    EXPECT_NEAR(arm.roll_end(), 1.0 * 0.0174533, 1e-6);
}

// Both files are read into the same tables, one after the other, so the four switches stand side
// by side and their names must differ. Each hand is tested on a north and a south switch, so the
// result cannot rest on the sign of a coordinate alone.
TEST_F(TrackReader, RightHandMarksTheSwitchesThatTurnOffToTheRight)
{
    scenery_text::read_file("switch_right.scn", KQ29_TEST_DATA_DIR "/");
    scenery_text::read_file("switch_left.scn", KQ29_TEST_DATA_DIR "/");
    for (auto const* name : {"right_north", "right_south"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(track(name).switch_extension->right_hand);
    }
    for (auto const* name : {"left_north", "left_south"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(track(name).switch_extension->right_hand);
    }
}

TEST_F(TrackReader, ReportsAnUnknownPropertyAndAnUnknownEnvironmentAndGoesOn)
{
    // Has to exist before the reading starts, since it collects the lines written while it lives.
    log_lines log;
    read(straight("t1", "normal 60 1.435 0.15 -1 20 0 swamp unvis", "foo velocity 50 bar"));
    auto const lines = log.take();
    // Compares whole lines, so the quoted word and the track's name are checked along with the
    // message.
    auto const has = [&](std::string const& Line)
    { return std::find(lines.begin(), lines.end(), Line) != lines.end(); };
    EXPECT_TRUE(has("Bad track: unknown property: \"foo\" defined for track \"t1\""));
    EXPECT_TRUE(has("Bad track: unknown property: \"bar\" defined for track \"t1\""));
    EXPECT_TRUE(has("Unknown track environment: \"swamp\""));
    auto& t1 = track("t1");
    // An unknown environment word does not drop the piece: it is still built and marked as
    // unknown, and the reader carries on with the next word.
    EXPECT_EQ(t1.environment, environment_unknown);
    EXPECT_EQ(t1.velocity, 50.0); // the word after an unknown keyword is read as a keyword
}

// Each case defines a piece "t1" that must be reported and left out, followed by a good piece
// "next" that must still arrive.
TEST_F(TrackReader, LeavesOutPiecesWithoutAShape)
{
    struct dropped
    {
        char const* what;
        std::string text;
        // Start of the log line expected for the dropped piece; whatever follows it in the log is
        // not compared.
        std::string line;
    };
    // The limits are tested on the points after the origin and the control vectors have been
    // added, not on the numbers as written. With the origin at z -200000, the vector of -60000
    // gives a control point at -260000, beyond the edge at -250000, although both ends lie inside.
    // Sums past the range of a double are reported as not finite instead.
    std::vector<dropped> const cases{
        {"an unknown type", straight("t1", "siding 60 1.435 0.15 -1 20 0 flat unvis", "velocity 40"),
         "Bad track: unknown track type: \"siding\" defined for track \"t1\""},
        {"a tributary",
         "node -1 0 t1 track tributary 50 5 0.5 -1 20 0 flat vis water.dds 8 none 0.5 1 3 "
         "0 0 0 0 0 0 0 0 0 0 0 0 50 0 0 0 0 0 0 0 0 0 0 0 0 20 0 50 0 0 endtrack\n",
         "Bad track: unsupported track type: \"tributary\" defined for track \"t1\""},
        // an origin and a point that are each finite add up to more than a double holds
        {"a point past the largest double",
         "origin 1e308 0 0\n"
         "node -1 0 t1 track normal 0 1.435 0.15 -1 20 0 flat unvis 1e308 0 0 0 0 0 0 0 0 0 0 0 10 0 0 endtrack\n"
         "endorigin\n",
         "Bad track: a number that is not finite defined for track \"t1\""},
        // a piece of such size would ask its segment for billions of steps
        {"a chord of the largest doubles",
         "node -1 0 t1 track normal 0 1.435 0.15 -1 20 0 flat unvis -1e308 0 0 0 0 0 0 0 0 0 1e308 0 0 0 0 endtrack\n",
         "Bad track: a point outside the region defined for track \"t1\""},
        {"an end point past the region",
         "node -1 0 t1 track normal 0 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 250001 0 0 0 endtrack\n",
         "Bad track: a point outside the region defined for track \"t1\""},
        {"a control point past the region, under an origin",
         "origin 0 0 -200000\n"
         "node -1 0 t1 track switch 0 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 10 0 0 "
         "0 0 0 0 0 0 -60000 0 0 0 0 0 10 0 0 endtrack\n"
         "endorigin\n",
         "Bad track: a point outside the region defined for track \"t1\""},
        {"a control point past the largest double",
         "node -1 0 t1 track switch 0 1.435 0.15 -1 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 10 0 0 "
         "1e308 0 0 0 1e308 0 0 0 0 0 0 0 10 0 0 endtrack\n",
         "Bad track: a number that is not finite defined for track \"t1\""},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.what);
        log_lines log;
        // the record after the dropped one is read as usual: the dropped definition was read to its end
        auto const summary = read(test.text + straight("next", rail_head));
        EXPECT_EQ(summary.unexpected_tokens, 0);
        EXPECT_EQ(find("t1"), nullptr);
        EXPECT_NE(find("next"), nullptr);
        EXPECT_EQ(simulation::path_table.size(), 1u);
        // One line for each dropped piece, even when several of its points are bad, as with the
        // chord whose two ends both lie outside.
        EXPECT_EQ(log.count_starting_with(test.line), 1u);
        // None of these texts names an isolated section, so resetting the region and the table is
        // enough between cases.
        simulation::Region.reset();
        simulation::path_table.clear();
    }
}

TEST_F(TrackReader, EchoesTheTypeWordAndUnvisWithDebuglog4)
{
    log_lines log; // it sets debuglog to 0 for itself
    // Must come after the log object, which would otherwise set the level back to 0. On leaving,
    // the two are undone in reverse order, so each restores the value it found.
    saved_value<std::atomic<int>> debuglog{Global.debuglog, 4};
    read(straight("t", "road 60 7 0.4 -1 20 0 flat unvis"));
    auto const lines = log.take();
    // The echo is a line holding nothing but the word, so comparing whole lines keeps other
    // messages that contain "road" out of the count.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "road"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "unvis"), 1);
}

// Two pieces share a name but lie far apart, the switch around (300, 0, 300) and the plain piece
// at the origin. A taken name is reported, yet both pieces stay in the table and both are placed
// in the region.
TEST_F(TrackReader, PlacesTracksInTheRegionAndReportsTakenNames)
{
    log_lines log;
    read(straight("dup", rail_head) +
         "node -1 0 dup track switch 30 1.435 0.15 25 20 0 flat unvis 300 0 300 0 0 0 0 0 0 0 300 0 330 0 0 "
         "300 0 300 0 0 0 10 0 0 -10 302 0 330 0 300 endtrack\n");
    EXPECT_EQ(log.count_starting_with("Bad scenario: duplicate track name \"dup\" defined in file"), 1u);
    ASSERT_EQ(simulation::path_table.size(), 2u);
    // The table keeps the order of reading, so the first entry is the plain piece, which a lookup
    // by name no longer reaches.
    auto* plain = simulation::path_table.begin()->get();
    auto& points = track("dup"); // the newest of the name
    EXPECT_EQ(points.type, track_switch);

    auto& region = *simulation::Region;
    // A piece belongs to the cell that contains the centre of its area: first the section is found
    // from that point, then the cell within it.
    auto& home = region.section_at(points.area.center).cell_at(points.area.center);
    EXPECT_EQ(points.render_origin, home.area.center);
    EXPECT_EQ(points.switch_extension->owner_cell, &home);
    ASSERT_EQ(home.paths.size(), 1u);
    EXPECT_EQ(home.paths[0], &points);
    // The list holds the track once although four of its ends fall into this cell, so a walk over
    // it does not meet the same piece repeatedly.
    EXPECT_EQ(home.path_ends, std::vector<TTrack*>{&points}); // all four ends lie in its cell
    // the plain piece from (0, 0.18, 0) to (0, 0.18, 60) lies in one cell with both its ends
    auto& other = region.section_at(plain->area.center).cell_at(plain->area.center);
    EXPECT_EQ(plain->render_origin, other.area.center);
    EXPECT_NE(&other, &home);
    EXPECT_EQ(other.path_ends, std::vector<TTrack*>{plain});

    // Two point sets with two ends each. The common start of both branches is not merged, so the
    // same place appears twice.
    EXPECT_EQ(points.EndPointList().size(), 4u);
    EXPECT_EQ(plain->EndPointList(), (std::vector<glm::dvec3>{{0.0, 0.18, 0.0}, {0.0, 0.18, 60.0}}));
}

// A section is looked up by name before a new one is made, whether the name came from a property
// or from behind an "@". Track "a" creates s1; "b" then creates s2 through its property and finds
// the existing s1 through its name.
TEST_F(TrackReader, IsolatedSectionsAreSharedByName)
{
    read(straight("a", rail_head, "isolated s1") + straight("b@s1", rail_head, "isolated s2"));
    auto& a = track("a");
    auto& b = track("b");
    ASSERT_EQ(b.isolated_sections.size(), 2u);
    EXPECT_EQ(a.isolated_sections[0], b.isolated_sections[1]);
    // newest first
    EXPECT_EQ(TIsolated::First(), b.isolated_sections[0]);
    EXPECT_EQ(TIsolated::First()->next, a.isolated_sections[0]);
    // Two sections in the list and no third: the second use of s1 added no entry.
    EXPECT_EQ(TIsolated::First()->next->next, nullptr);
}

// Gives the same profile keyword to a rail piece and a road; only the rail piece may store the
// name.
TEST_F(TrackReader, RailProfilesOnlyForRailTracks)
{
    read(straight("rail", rail_head, "railprofile s49") +
         straight("street", "road 60 7 0.4 -1 20 0 flat unvis", "railprofile s49 velocity 30"));
    EXPECT_EQ(track("rail").rail_profile_name, "s49");
    EXPECT_EQ(track("street").rail_profile_name, "");
    EXPECT_EQ(track("street").velocity, 30.0); // the profile's name was taken with its keyword
}

// Speed limits as the events and the turntables set them on a switch of each own limit, in either state.
TEST(TrackSpeedLimit, ThePieceOwnLimitBoundsWhatIsSet)
{
    // One row: the switch's own limit, the branch it is set to, the limit handed to
    // SetSpeedLimit() and the velocity that must result.
    struct limit_case
    {
        float own;
        int state;
        float set;
        double result;
    };
    // -1 stands for no limit on either side. Where both sides give one, the smaller wins: own 40
    // with 60 set gives 40, and with 30 set gives 30. An own limit of -40 is skipped in state 0,
    // so 60 stays 60, and counts as 40 in state 1. An own limit of 0 bounds nothing, so 20 stays
    // 20.
    std::vector<limit_case> const cases{
        {-1.f, 0, 60.f, 60.0},  // no own limit
        {-1.f, 1, -1.f, -1.0},  //
        {40.f, 0, 60.f, 40.0},  // the smaller
        {40.f, 0, 30.f, 30.0},  //
        {40.f, 0, -1.f, 40.0},  // -1 is no limit: the own one wins
        {-40.f, 0, 60.f, 60.0}, // a negative own limit holds only for branch 1
        {-40.f, 1, 60.f, 40.0}, //
        {-40.f, 1, -1.f, 40.0}, //
        {0.f, 0, 20.f, 20.0},   //
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "own " << test.own << " state " << test.state << " set " << test.set);
        TTrack track(scene::node_data{});
        track.type = track_switch;
        // The extension has to be there before the next two lines write through it.
        track.CreateExtension();
        track.switch_extension->velocity = test.own;
        track.switch_extension->state = test.state;
        track.SetSpeedLimit(test.set);
        EXPECT_EQ(track.velocity, test.result);
        EXPECT_EQ(track.switch_extension->velocity, test.own); // its own limit stays as read
    }
    // Without an extension there is no own limit to compare with, so the value set is the value in
    // force.
    TTrack plain(scene::node_data{});
    plain.SetSpeedLimit(25.f);
    EXPECT_EQ(plain.velocity, 25.0);
    EXPECT_EQ(plain.SpeedLimit(), 25.0);
}

TEST(TrackQueries, HalfWidthFrictionAndBedRaise)
{
    TTrack track(scene::node_data{});
    track.width = 1.435f;
    track.width_2 = 1.524f;
    // Half the sum of the two widths: (1.435 + 1.524) / 2 = 1.4795.
    EXPECT_NEAR(track.HalfWidth(), 1.4795, 1e-6);
    track.category = category_road;
    track.width = track.width_2 = 6.f;
    track.bed_width = -1.f;
    // The road's 6 m grow by 2 although the bed width is given as -1. The bed height is still at
    // its positive default here, and that makes the road a raised one; the next step turns it
    // negative and the extra 2 m vanish.
    EXPECT_NEAR(track.HalfWidth(), 8.0, 1e-6); // verges on a raised road
    track.bed_height = -0.1f;
    EXPECT_NEAR(track.HalfWidth(), 6.0, 1e-6);

    track.RaiseBed(0.25f);
    track.RaiseBed(0.5f);
    // Raising adds up: -0.1 + 0.25 + 0.5 = 0.65. The offset counts only the raises, 0.75, and not
    // the height the bed started from.
    EXPECT_FLOAT_EQ(track.bed_height, 0.65f);
    EXPECT_FLOAT_EQ(track.height_offset, 0.75f);

    // the bound cell's values scale and shift the friction, within 0 .. 1
    EXPECT_EQ(track.EffectiveFriction(), 0.15f);
    // Static, so the lambda can read it without a capture; assigning to it later changes what the
    // next call of the hook returns. The first value multiplies the friction and the second is
    // added: 0.15 * 2 + 0.1 = 0.4.
    static std::array<double, 2> values{2.0, 0.1};
    track_hooks::installed().memcell_values = [](TMemCell const&) { return values; };
    track.friction_cell = reinterpret_cast<TMemCell*>(&track); // only its address is handed on
    EXPECT_FLOAT_EQ(track.EffectiveFriction(), 0.4f);
    // 0.15 * 10 = 1.5 is cut to 1, and further down 0.15 * 1 - 1 = -0.85 is raised to 0.
    values = {10.0, 0.0};
    EXPECT_FLOAT_EQ(track.EffectiveFriction(), 1.f);
    values = {1.0, -1.0};
    EXPECT_FLOAT_EQ(track.EffectiveFriction(), 0.f);
    // The hook is shared by the whole program and must not outlive this test. Without it the
    // friction is the plain 0.15 again, even though the track still has a cell.
    track_hooks::installed().memcell_values = nullptr;
    EXPECT_EQ(track.EffectiveFriction(), 0.15f);
}

// A renderer whose materials have one texture each, of a size chosen by the material's name.
class sized_renderer : public null_renderer
{
public:
    struct fake_texture : idle_texture
    {
        int w = 0;
        int h = 0;
        int width() const override { return w; }
        int height() const override { return h; }
    };
    struct fake_material : opengl_material
    {
        texture_handle own = 0;
        // Only slot 0 has a texture; the other slots answer 0, the handle for none.
        texture_handle texture(int slot) const override { return slot == 0 ? own : 0; }
    };

    // Each call makes a new material and texture, even for a name seen before, and records the
    // name. Handles count from 1, being the size of the list after the addition, so 0 stays free
    // to mean no material.
    material_handle fetch_material(std::string const& Name, bool) override
    {
        names.push_back(Name);
        auto& made = m_materials.emplace_back(std::make_unique<fake_material>());
        auto& image = m_textures.emplace_back();
        // "wide.dds" 512 x 256, "flat.dds" 256 x 0, anything else 64 x 64
        image.w = Name == "wide.dds" ? 512 : Name == "flat.dds" ? 256 : 64;
        image.h = Name == "wide.dds" ? 256 : Name == "flat.dds" ? 0 : 64;
        made->own = static_cast<texture_handle>(m_textures.size());
        return static_cast<material_handle>(m_materials.size());
    }
    // Undoes the counting from 1. For handle 0 the index is out of range and at() throws, so a
    // lookup of a material that does not exist fails the test with an exception.
    IMaterial const& material(material_handle Handle) const override { return *m_materials.at(Handle - 1); }
    ITexture const& texture_const(texture_handle Handle) const override { return m_textures.at(Handle - 1); }

    std::vector<std::string> names;

private:
    std::vector<std::unique_ptr<fake_material>> m_materials;
    // A deque keeps references to its elements valid while it grows at the end, so a texture
    // already handed out survives later fetches. The materials get the same from being held by
    // pointer.
    std::deque<fake_texture> m_textures;
};

// The pieces are read in one go, so the recorded names follow the order of the text and the
// handles can be predicted: the street's two materials come first and get 1 and 2.
TEST_F(TrackReader, MaterialsAndTheTextureAspectOfRoads)
{
    // The renderer is global, so the one in place is kept aside and moved back on the last line of
    // the test.
    auto previous = std::move(current_renderer);
    current_renderer = std::make_unique<sized_renderer>();
    auto& renderer = static_cast<sized_renderer&>(*current_renderer);
    read(straight("street", "road 60 7 0.4 -1 20 0 flat vis Wide.dds 4 roads\\kerb.dds 0.2 1 2") +
         straight("flat", "road 60 7 0.4 -1 20 0 flat vis flat.dds 4 none 0.2 1 2") +
         straight("stream", "river 60 7 0.4 -1 20 0 flat vis wide.dds 4 wide.dds 0.2 1 2") +
         "node -1 0 points track switch 30 1.435 0.15 25 20 0 flat unvis 0 0 0 0 0 0 0 0 0 0 0 0 30 0 0 "
         "0 0 0 0 0 0 10 0 0 -10 2 0 30 0 300 trackbed none endtrack\n");
    auto& street = track("street");
    EXPECT_EQ(renderer.names[0], "wide.dds");
    EXPECT_EQ(renderer.names[1], "roads/kerb.dds"); // backslashes become slashes
    EXPECT_EQ(street.material_1, 1);
    EXPECT_EQ(street.material_2, 2);
    // Width over height of the material's texture: 512 / 256 = 2. The name reached the renderer in
    // lower case, otherwise "Wide.dds" would have got the 64 x 64 default and an aspect of 1.
    EXPECT_FLOAT_EQ(street.texture_aspect_1, 2.f);
    EXPECT_FLOAT_EQ(street.texture_aspect_2, 1.f); // 64 x 64
    auto& flat = track("flat");
    EXPECT_EQ(flat.material_2, 0);         // "none"
    EXPECT_EQ(flat.texture_aspect_1, 1.f); // a texture of height 0 is not measured
    auto& stream = track("stream");
    EXPECT_EQ(stream.texture_aspect_1, 1.f); // only roads
    // a switch's bed material is fetched as written, "none" included
    EXPECT_EQ(renderer.names.back(), "none");
    // The switch stands last in the text and each fetch adds one material, so its handle equals
    // the number of names.
    EXPECT_EQ(track("points").switch_extension->trackbed_material, static_cast<material_handle>(renderer.names.size()));
    current_renderer = std::move(previous);
}

// The constructor makes as many segments as asked for, but never fewer than two: a count of 1
// gives branches 0 and 1, a count of 4 gives 0 to 3. The remaining slots stay null, so code that
// walks all six has to check each one.
TEST(SwitchExtension, MakesTheSegmentsOfItsBranchCount)
{
    TTrack owner(scene::node_data{0.0, -1.0, "owner", "track"});
    for (int count : {1, 2, 3, 4, 5, 6})
    {
        SCOPED_TRACE(count);
        TSwitchExtension extension(owner, count);
        for (int branch = 0; branch < 6; ++branch)
        {
            EXPECT_EQ(extension.segments[branch] != nullptr, branch < std::max(count, 2));
            if (extension.segments[branch])
            {
                // Every segment must point back to the track that was passed in, so that track has
                // to outlive the extension.
                EXPECT_EQ(extension.segments[branch]->owner(), &owner);
            }
        }
        // The starting values do not depend on the count. Offset and target begin equal, and the
        // velocity of -1 means the switch sets no limit of its own.
        EXPECT_EQ(extension.blade_offset, -0.05f);
        EXPECT_EQ(extension.blade_target, -0.05f);
        EXPECT_EQ(extension.blade_offset_1, -0.05f);
        EXPECT_EQ(extension.blade_offset_2, 0.f);
        EXPECT_EQ(extension.blade_speed, 0.1f);
        EXPECT_EQ(extension.velocity, -1.f);
        EXPECT_EQ(extension.state, 0);
    }
}

// A track that was made but never read has no segment, and after the type is changed by hand it
// still has no extension. The end point list has to come back empty in both situations instead of
// following a null pointer.
TEST(Track, APieceWithoutAShapeHasNoEndPoints)
{
    TTrack track(scene::node_data{0.0, -1.0, "t", "track"});
    EXPECT_TRUE(track.EndPointList().empty());
    track.type = track_switch;
    EXPECT_TRUE(track.EndPointList().empty());
    EXPECT_EQ(track.SpeedLimit(), -1.0); // no limit
}

} // namespace
