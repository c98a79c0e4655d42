/*
 * Reads scenery text into tracks and checks what those tracks give back: their exported text,
 * bounding radius, map lines, the highlight around a vehicle, and the nearest point. The fixture
 * puts a null renderer in place of the current one for each test, so materials and geometry can be
 * looked up without drawing. The tests fill the simulation's path table through read(), then find
 * tracks by name and compare whole texts or lists of geometry handles. The export tests share one
 * scenery text, while the highlight tests build chains of tracks and give them made-up handles.
 */
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/utilities.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "scene/region.h"
#include "tests/track/network_fixture.h"
#include "track/isolated.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// The tests draw on the null renderer, whose materials keep the names they were fetched by.
class TrackExport : public Network
{
protected:
    // The current renderer is moved out in the initialiser, before the body installs the null one;
    // the other way round, the program's own renderer would be destroyed by the assignment.
    TrackExport() : m_renderer(std::move(current_renderer)) { current_renderer = std::make_unique<null_renderer>(); }
    // The base's destructor runs after this body, when the null renderer is already gone, so the
    // tracks can't be left for it to clear.
    ~TrackExport() override
    {
        // the tracks go before the renderer that holds their materials
        simulation::Region.reset();
        simulation::path_table.clear();
        // This assignment destroys the null renderer, which is why it comes last.
        current_renderer = std::move(m_renderer);
    }

    // The scenery text of every track, in table order.
    static std::string exported()
    {
        // Appends the tracks with nothing in between: each one's text ends in its own "endtrack"
        // and line break, so the result can be passed to read() as it stands.
        std::ostringstream text;
        for (auto const& track : simulation::path_table)
        {
            track->export_as_text(text);
        }
        return text.str();
    }

private:
    std::unique_ptr<gfx_renderer> m_renderer;
};

// The material's name without the texture folder, which the text may give or leave out for the same texture.
std::string material_name(material_handle Material)
{
    // A null handle has no material to ask the renderer for, so it gets a word of its own.
    if (Material == null_material_handle)
    {
        return "(none)";
    }
    std::string name = current_renderer->material(Material).name();
    // "textures/" has 9 characters: "textures/rail.dds" gives "rail.dds", while "textures" without
    // the slash stays whole.
    return name.starts_with("textures/") ? name.substr(9) : name;
}

// The node's bounding radius (the track's own "radius" is its curve's).
float bounds(TTrack& Track)
{
    return static_cast<scene::basic_node&>(Track).radius();
}

// What the text gave a track, written out so that two tracks compare as two texts.
std::string fields(TTrack& Track)
{
    std::ostringstream text;
    // Nine significant digits tell any two different floats apart; doubles, such as the length and
    // the coordinates, are compared to nine digits only.
    text.precision(9);
    text << Track.name() << " type " << Track.type << " category " << Track.category << " length "
         << Track.segment->length() << " width " << Track.width << " friction " << Track.friction << " sound "
         << Track.sound_distance << " quality " << Track.quality << " damage " << Track.damage_flags << " environment "
         << Track.environment << " visible " << Track.visible << " materials " << material_name(Track.material_1) << ' '
         << material_name(Track.material_2) << " texture " << Track.texture_length << " bed " << Track.bed_height << ' '
         << Track.height_offset << ' ' << Track.bed_width << ' ' << Track.bed_slope_width << " velocity "
         << Track.velocity << " overhead " << Track.overhead << " flags " << Track.flags << " vradius "
         << Track.vertical_radius << " profile " << Track.rail_profile_name << " friction cell "
         << Track.friction_cell_name << " bounds " << bounds(Track) << " geometry flags " << Track.geometry_flags;
    for (auto const& points : Track.point_sets)
    {
        text << " points " << points.start.x << ' ' << points.start.y << ' ' << points.start.z << ' ' << points.roll_1
             << ' ' << points.control_vector_1.x << ' ' << points.control_vector_1.z << ' ' << points.control_vector_2.x
             << ' ' << points.control_vector_2.z << ' ' << points.end.x << ' ' << points.end.y << ' ' << points.end.z
             << ' ' << points.roll_2 << ' ' << points.radius;
    }
    // The word "list" is written for an empty list too, so an entry that moved from one list to
    // another changes the text even if its name stays the same.
    for (auto const* list :
         {&Track.event0, &Track.eventall0, &Track.event1, &Track.eventall1, &Track.event2, &Track.eventall2})
    {
        text << " list";
        for (auto const& entry : *list)
        {
            // Whether the event was found counts as a field: "e1" reads "[e1 bound]" when the
            // event exists and "[e1]" when it doesn't.
            text << " [" << entry.name << (entry.event != nullptr ? " bound" : "") << "]";
        }
    }
    for (auto const* section : Track.isolated_sections)
    {
        text << " section " << section->name;
    }
    // Only tracks with an extension have these fields. The limit kept here is separate from the
    // track's own velocity, written above.
    if (Track.switch_extension)
    {
        text << " own velocity " << Track.switch_extension->velocity << " trackbed "
             << material_name(Track.switch_extension->trackbed_material);
    }
    return text.str();
}

// Eight tracks which the export tests look up by name and compare by their written values, so a
// change here has to be followed there. They differ where the text can: materials with and without
// the folder, "none", a negative height for the river, a section given by "@s2" in the name or by
// "isolated", and a positive and a negative switch limit.
std::string const scenery =
    // a canted rail track, raised by "rollfix", with everything the text can give it
    piece("rail", {0, 0, 0}, {0, 0, 60},
          "normal 60 1.524 0.2 15 25 0 tunnel vis textures/rail.dds 5 tpbps.dds 0.2 0.5 1.1",
          "event0 e1 eventall1 e2 event2 missing velocity 80 isolated s1 overhead 3.5 vradius 2000 railprofile s49 "
          "friction dry",
          5.f) +
    piece("stream", {100, 0, 0}, {100, 0, 60}, "river 60 7 0.4 -1 20 0 bank vis water.dds 8 none 0.5 1 3") +
    piece("street", {200, 0, 0}, {200, 0, 60}, "road 60 7 0.4 -1 20 0 flat vis asphalt.dds 8 textures 0.1 1 0.5") +
    piece("*stop@s2", {400, 0, -40}, {400, 0, 0}, "normal 40 1.435 0.15 -1 20 128 bridge unvis") +
    switch_piece("points", {300, 0, 0}, "velocity 40 trackbed textures/ballast.dds") +
    switch_piece("narrow", {400, 0, 0}, "velocity -30") + crossing_piece("crossing", {500, 0, 0}) +
    piece("table", {600, 0, 0}, {600, 0, 20}, "turn 20 1.435 0.15 -1 20 0 flat unvis");

// A round trip: read, note the fields, export, read the export, compare. The fields catch what the
// export drops or alters, and the last check shows that a second export of the reread tracks
// changes nothing.
TEST_F(TrackExport, ReadExportedTracksHaveTheFieldsTheyWereExportedWith)
{
    // The events exist before the text is read, so that the names in it can be bound; "missing" is
    // given no event on purpose and has to survive as a bare name.
    neighbours.event("e1");
    neighbours.event("e2");
    // bound by its name: the export leaves its entry to the next binding
    neighbours.event("rail:event2");
    read(scenery);
    ASSERT_EQ(simulation::path_table.size(), 8u);
    std::vector<std::string> before;
    for (auto const& track : simulation::path_table)
    {
        before.push_back(fields(*track));
    }
    std::string const text = exported();

    read(text);
    // The count is still 8, so the second read replaced the tracks instead of adding to them. It
    // has to stop the test on failure, as the loop below indexes the noted fields by table
    // position.
    ASSERT_EQ(simulation::path_table.size(), before.size()) << text;
    std::size_t index = 0;
    for (auto const& track : simulation::path_table)
    {
        EXPECT_EQ(fields(*track), before[index++]) << text;
    }
    // and the text is written again the same
    EXPECT_EQ(exported(), text);
}

// Compares the text itself, which the round trip can't judge: a value written wrongly but read
// back the same way would pass there.
TEST_F(TrackExport, TheTextOfATrack)
{
    read(scenery);
    auto text = [](std::string const& Name) { return track(Name).export_as_text_string(); };
    // the height as the text gave it, whatever "rollfix" and the river's sign made of it
    EXPECT_GT(track("rail").height_offset, 0.f);
    // the length is the shape's own, as the curve's sampling measures it, to its last digit
    auto const length = to_string_shortest(track("rail").segment->length());
    // The numbers after the bed are the first point (0 0 0), its roll 5, two control vectors of
    // zeros for a straight track, the second point (0 0 60), its roll 0 and the radius 0.
    EXPECT_EQ(text("rail"), "node -1 0 rail track normal " + length +
                                " 1.524 0.2 15 25 0 tunnel vis rail.dds 5 tpbps.dds 0.2 0.5 "
                                "1.1 0 0 0 5 0 0 0 0 0 0 0 0 60 0 0 event0 e1 eventall1 e2 event2 missing velocity 80 "
                                "isolated s1 overhead 3.5 vradius 2000 railprofile s49 friction dry endtrack\n");
    // The expected text above takes its length from the track itself, so this check ties that
    // length to the 60 m between the end points.
    EXPECT_NEAR(track("rail").segment->length(), 60.0, 1e-3);
    EXPECT_NE(text("stream").find(" vis water.dds 8 none 0.5 1 3 "), std::string::npos);
    // a name of 8 characters keeps them all
    EXPECT_NE(text("street").find(" vis asphalt.dds 8 textures 0.1 1 0.5 "), std::string::npos);
    // a buffer end is still a plain rail track, its section written as a property
    EXPECT_EQ(track("*stop").category & category_buffer_end, category_buffer_end);
    EXPECT_EQ(text("*stop"),
              "node -1 0 *stop track normal 40 1.435 0.15 -1 20 128 bridge unvis 400 0 -40 0 0 0 0 0 0 0 "
              "400 0 0 0 0 isolated s2 endtrack\n");
    // the switch's own limit, once; its sound distance is a switch's
    auto const points = text("points");
    EXPECT_NE(points.find("track switch 30 1.435 0.15 10 20 0 flat unvis "), std::string::npos) << points;
    // The first and the last "velocity" are the same one, so the word occurs at most once; the
    // next check shows that it does occur.
    EXPECT_EQ(points.find("velocity"), points.rfind("velocity"));
    EXPECT_NE(points.find(" velocity 40 trackbed ballast.dds endtrack"), std::string::npos) << points;
    EXPECT_NE(text("narrow").find(" velocity -30 endtrack"), std::string::npos);
    EXPECT_NE(text("crossing").find("track cross 20 "), std::string::npos);
    EXPECT_NE(text("table").find("track turn 20 "), std::string::npos);
}

TEST_F(TrackExport, TheTextureFolderIsLeftOutOfLongerNames)
{
    // A material as the scenery gives it and the name the export has to write for it.
    struct name_case
    {
        std::string material;
        std::string written;
    };
    // Only the whole leading "textures/" is cut: not the bare word, not the similar "texture/",
    // and not the folder further inside a path.
    std::vector<name_case> const cases{
        {"textures/rail.dds", "rail.dds"},        {"textures/", ""}, {"textures", "textures"}, {"texture/", "texture/"},
        {"other/textures/a", "other/textures/a"},
    };
    for (auto const& test : cases)
    {
        read(piece("t", {0, 0, 0}, {0, 0, 60},
                   "normal 60 1.435 0.15 -1 20 0 flat vis " + test.material + " 4 none 0.2 0.5 1.1"));
        // The blanks on both sides pin the whole name. For "textures/" the name is empty, so the
        // text searched for is " vis  4 none " with two blanks in a row.
        EXPECT_NE(track("t").export_as_text_string().find(" vis " + test.written + " 4 none "), std::string::npos)
            << test.material;
    }
}

// --- bounds ----------------------------------------------------------------------------------------------------------

TEST_F(TrackExport, TheRadiusReachesTheFarthestEndPoint)
{
    read(piece("plain", {0, 0, 0}, {0, 0, 60}) + switch_piece("points", {100, 0, 0}) +
         crossing_piece("crossing", {200, 0, 0}));
    EXPECT_FLOAT_EQ(bounds(track("plain")), 30.f);
    // The centre lies halfway along the straight branch, at (100, 0, 15). The farthest end is that
    // of the diverging branch, (102, 0, 30), which is 2 m aside and 15 m along: the root of 229,
    // about 15.13 m.
    EXPECT_FLOAT_EQ(bounds(track("points")), static_cast<float>(std::sqrt(4.0 + 15.0 * 15.0)));
    // the ends of segments 0 and 1, all 10 m from the centre
    EXPECT_FLOAT_EQ(bounds(track("crossing")), 10.f);
    EXPECT_EQ(track("crossing").EndPointList().size(), 4u);
}

// --- map lines -------------------------------------------------------------------------------------------------------

TEST_F(TrackExport, RailTracksHaveMapLinesPerBranch)
{
    read(piece("plain", {0, 0, 0}, {0, 0, 60}) + switch_piece("points", {0, 0, 60}) +
         piece("street", {100, 0, 0}, {100, 0, 60}, "road 60 7 0.4 -1 20 0 flat unvis"));
    auto& region = *simulation::Region;
    region.create_map_geometry();
    auto& plain = track("plain");
    auto& points = track("points");
    ASSERT_NE(plain.map_geometry, gfx::null_handle);
    // The same polyline is made here with the same 0.5 setting, and only the numbers of vertices
    // are compared.
    gfx::vertex_array expected;
    plain.segment->MapPolyline(expected, 0.5f);
    EXPECT_EQ(current_renderer->geometry_vertices(plain.map_geometry).size(), expected.size());
    auto const& branches = points.switch_extension->branch_map_geometry;
    EXPECT_NE(branches[0], gfx::null_handle);
    EXPECT_NE(branches[1], gfx::null_handle);
    EXPECT_NE(branches[0], branches[1]);
    // A switch keeps its lines per branch and leaves the track's own handle null; the road has no
    // map lines at all.
    EXPECT_EQ(points.map_geometry, gfx::null_handle);
    EXPECT_EQ(track("street").map_geometry, gfx::null_handle);
    // the section's chunk holds the lines of all three
    auto& section = region.section_at({0, 0, 0});
    gfx::vertex_array branch_0;
    points.switch_extension->segments[0]->MapPolyline(branch_0, 0.5f);
    gfx::vertex_array branch_1;
    points.switch_extension->segments[1]->MapPolyline(branch_1, 0.5f);
    EXPECT_EQ(current_renderer->geometry_vertices(section.map_geometry).size(),
              expected.size() + branch_0.size() + branch_1.size());

    // a switch set to branch 1 shows branch 1, in the section's switch lines and as an occupied track
    std::vector<gfx::geometry_handle> switches;
    section.collect_switch_geometry(switches);
    EXPECT_EQ(switches, std::vector<gfx::geometry_handle>{branches[0]});
    points.SwitchTo(1);
    // Emptied so that the comparison sees the second collection alone.
    switches.clear();
    section.collect_switch_geometry(switches);
    EXPECT_EQ(switches, std::vector<gfx::geometry_handle>{branches[1]});
    TDynamicObject vehicle{"v"};
    points.AddOccupant(&vehicle);
    map_lists lists;
    points.CollectOccupiedMapGeometry(lists);
    EXPECT_EQ(lists.occupied, std::vector<gfx::geometry_handle>{branches[1]});
    // Of these three calls only the first adds a handle: there is no branch 2, and a plain track
    // has no branches. Branch 0 is given although the switch is set to 1, as this call goes by the
    // number asked for.
    points.CollectSwitchBranchGeometry(lists, 0);
    points.CollectSwitchBranchGeometry(lists, 2);
    track("plain").CollectSwitchBranchGeometry(lists, 0);
    EXPECT_EQ(lists.switch_branch, std::vector<gfx::geometry_handle>{branches[0]});
}

// Tracks named t0, t1, ... of the length, one after another along z from Start.
std::string chain(int Count, std::string const& Prefix = "t", double Start = 0.0, double Length = 60.0)
{
    std::string text;
    for (int index = 0; index < Count; ++index)
    {
        // Both ends are computed from the index, so the end of one track is exactly the start of
        // the next: chain(2) gives t0 from 0 to 60 and t1 from 60 to 120.
        text +=
            piece(Prefix + std::to_string(index), {0, 0, Start + Length * index}, {0, 0, Start + Length * (index + 1)});
    }
    return text;
}

// Chunk handles told apart by the index.
gfx::geometry_handle handle(int Index)
{
    // No geometry stands behind these handles; they serve tests that only compare which handles
    // were gathered and in what order.
    return {1u, static_cast<std::uint32_t>(Index + 1)};
}

// Both ends are included and the order follows the arguments: handles(2, 0) gives 2, 1, 0, the
// order in which a walk backwards from t3 meets the tracks.
std::vector<gfx::geometry_handle> handles(int From, int To)
{
    std::vector<gfx::geometry_handle> result;
    for (int index = From; From <= To ? index <= To : index >= To; index += From <= To ? 1 : -1)
    {
        result.push_back(handle(index));
    }
    return result;
}

// Each track of the chain gets the handle of its index as its map lines.
void number_chain(int Count)
{
    for (int index = 0; index < Count; ++index)
    {
        track("t" + std::to_string(index)).map_geometry = handle(index);
    }
}

TEST_F(TrackExport, TheHighlightCovers3000MetresEachWay)
{
    // The chain is 8400 m long and t60 begins at 4200 m, so over 4000 m lie on either side and the
    // distance ends the walk, not an open end.
    read(chain(120, "t", 0.0, 70.0));
    number_chain(120);
    TDynamicObject vehicle{"v"};
    track("t60").AddOccupant(&vehicle);
    map_lists lists;
    track("t60").CollectOccupiedMapGeometry(lists);
    EXPECT_EQ(lists.occupied, std::vector<gfx::geometry_handle>{handle(60)});
    // the 43 tracks of 70 m that reach 3000 m behind and ahead
    auto expected = handles(59, 17);
    // 42 tracks make 2940 m, still short of 3000, and the 43rd makes 3010, so the lists end at 60
    // - 43 = 17 and 60 + 43 = 103.
    auto const ahead = handles(61, 103);
    expected.insert(expected.end(), ahead.begin(), ahead.end());
    // The tracks behind come first, then those ahead, each side from the nearest outwards; the
    // occupied track itself is not among them.
    EXPECT_EQ(lists.highlight, expected);

    // a vehicle's tracks are gathered afresh every time
    map_lists again;
    track("t60").CollectOccupiedMapGeometry(again);
    EXPECT_EQ(again.highlight, expected);
    // a track without vehicles gathers nothing
    map_lists none;
    track("t30").CollectOccupiedMapGeometry(none);
    EXPECT_TRUE(none.occupied.empty());
    EXPECT_TRUE(none.highlight.empty());
}

TEST_F(TrackExport, TheHighlightStopsAtAnOpenEndAndAfterATurntable)
{
    neighbours.model("table");
    read(chain(6) + piece("table", {0, 0, 360}, {0, 0, 380}, "turn 20 1.435 0.15 -1 20 0 flat unvis") +
         chain(2, "after", 380));
    number_chain(6);
    track("table").map_geometry = handle(50);
    ASSERT_EQ(track("t5").next_track, &track("table"));
    // The table is joined to the track after it, so the highlight ending there is due to the
    // turntable and not to a gap in the line.
    ASSERT_EQ(track("table").next_track, &track("after0"));
    TDynamicObject vehicle{"v"};
    track("t3").AddOccupant(&vehicle);
    map_lists lists;
    track("t3").CollectOccupiedMapGeometry(lists);
    // Backwards the walk ends with t0, where the line begins; forwards it takes t4, t5 and the
    // table, but neither track after it.
    auto expected = handles(2, 0);
    for (auto const& ahead : {handle(4), handle(5), handle(50)})
    {
        expected.push_back(ahead);
    }
    EXPECT_EQ(lists.highlight, expected);
}

TEST_F(TrackExport, TheHighlightFollowsTheSetBranchOfASwitch)
{
    // The track p leads to the switch's start; q begins where the straight branch ends, at (0, 0,
    // 30), and r where the diverging one ends, at (2, 0, 30).
    read(piece("p", {0, 0, -60}, {0, 0, 0}) + switch_piece("s", {0, 0, 0}) + piece("q", {0, 0, 30}, {0, 0, 90}) +
         piece("r", {2, 0, 30}, {8, 0, 90}));
    track("p").map_geometry = handle(0);
    track("q").map_geometry = handle(1);
    track("r").map_geometry = handle(2);
    auto& s = track("s");
    s.switch_extension->branch_map_geometry = {handle(10), handle(11)};
    TDynamicObject vehicle{"v"};

    map_lists straight;
    track("p").AddOccupant(&vehicle);
    track("p").CollectOccupiedMapGeometry(straight);
    EXPECT_EQ(straight.highlight, (std::vector<gfx::geometry_handle>{handle(10), handle(1)}));

    s.SwitchTo(1);
    map_lists diverging;
    track("p").CollectOccupiedMapGeometry(diverging);
    EXPECT_EQ(diverging.highlight, (std::vector<gfx::geometry_handle>{handle(11), handle(2)}));

    // from a branch end back to the start
    map_lists back;
    track("r").AddOccupant(&vehicle);
    track("r").CollectOccupiedMapGeometry(back);
    // The switch is still set to branch 1 from above, the branch that r is joined to, so the walk
    // passes it and reaches p.
    EXPECT_EQ(back.highlight, (std::vector<gfx::geometry_handle>{handle(11), handle(0)}));
}

// --- the nearest point -----------------------------------------------------------------------------------------------

TEST_F(TrackExport, TheNearestPointOfAPlainTrackOrTheNearerBranch)
{
    read(piece("plain", {0, 0, 0}, {0, 0, 60}) + switch_piece("points", {100, 0, 0}) +
         crossing_piece("crossing", {200, 0, 0}) +
         piece("table", {300, 0, 0}, {300, 0, 20}, "turn 20 1.435 0.15 -1 20 0 flat unvis"));
    auto const on_plain = track("plain").NearestPoint({5, 0, 30});
    EXPECT_NEAR(on_plain.x, 0.f, 1e-4);
    EXPECT_NEAR(on_plain.z, 30.f, 1e-3);
    // The point is 3 m from the end of the straight branch but 1 m from that of the diverging one,
    // at x = 102, so the latter wins.
    auto const on_branch_1 = track("points").NearestPoint({103, 0.18, 30});
    EXPECT_NEAR(on_branch_1.x, 102.f, 1e-3);
    EXPECT_NEAR(on_branch_1.z, 30.f, 1e-3);
    auto const on_branch_0 = track("points").NearestPoint({99, 0.18, 20});
    EXPECT_NEAR(on_branch_0.x, 100.f, 1e-3);
    for (auto const* name : {"crossing", "table"})
    {
        auto const none = track(name).NearestPoint({200, 0, 10});
        // Crossings and turntables answer with NaN in all three coordinates. NaN is not equal even
        // to itself, so each one needs isnan.
        EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y) && std::isnan(none.z)) << name;
    }
}

} // namespace
