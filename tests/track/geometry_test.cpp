/*
 * Builds tracks from their text form and checks the vertex chunks that BuildRenderGeometry hands
 * to the renderer, for rails, beds, roads, rivers, switches and crossings. The fixture installs a
 * null renderer as current_renderer; a test reads track text, builds into a new bank and reads the
 * vertices back through the handles the track keeps. Cross-sections are compared with worked-out
 * numbers, switch chunks with strips lofted here from the track's own profiles. The renderer's
 * counters tell a rebuild that replaces chunks from one that inserts new ones. The renderer, the
 * switch bed setting and the timer are shared globals, so the fixture puts them back after each
 * test.
 */
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/timer.h"
#include "gfx/null_renderer.h"
#include "scene/region.h"
#include "tests/track/track_fixture.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// The null renderer's geometry banks with materials whose size gives the length of their texture along the track,
// counting the chunks made and replaced.
class sized_material_renderer : public null_renderer
{
public:
    // Adds a new material on each call, even for a name fetched before, and returns its one-based
    // position: the first fetch gives 1, the second 2. Handle 0 is therefore never given out. A
    // name without an entry in lengths keeps the size a new opengl_material has.
    material_handle fetch_material(std::string const& Name, bool) override
    {
        auto& material = *m_materials.emplace_back(std::make_unique<opengl_material>());
        material.set_name(Name);
        if (auto const length = lengths.find(Name); length != lengths.end())
        {
            material.m_size = {1.f, length->second};
        }
        return static_cast<material_handle>(m_materials.size());
    }
    // Undoes the one-based numbering of fetch_material. Handle 0 has no material and makes at()
    // throw instead of reading outside the vector.
    IMaterial const& material(material_handle Material) const override { return *m_materials.at(Material - 1); }
    gfx::geometry_handle insert_geometry(gfx::vertex_array& Vertices, gfx::userdata_array& Userdata,
                                         gfx::geometry_handle Bank, int Type) override
    {
        ++inserted;
        types.push_back(Type);
        return null_renderer::insert_geometry(Vertices, Userdata, Bank, Type);
    }
    bool replace_geometry(gfx::vertex_array& Vertices, gfx::userdata_array& Userdata, gfx::geometry_handle Chunk,
                          int Type, std::size_t Offset) override
    {
        ++replaced;
        return null_renderer::replace_geometry(Vertices, Userdata, Chunk, Type, Offset);
    }

    // Texture length along the track by material name. An entry has to be there before its
    // material is fetched, because fetch_material looks it up once and stores the size in the
    // material.
    std::map<std::string, float> lengths;
    int inserted = 0;
    int replaced = 0;
    // Draw types in order of insertion, so back() is the type of the newest chunk. Replacements
    // are counted but leave no entry here.
    std::vector<int> types;

private:
    // Held by pointer so that a reference from material() stays valid when a later fetch makes the
    // vector grow.
    std::vector<std::unique_ptr<opengl_material>> m_materials;
};

class TrackGeometry : public TrackReader
{
protected:
    // The previous renderer is moved out before the body resets current_renderer, which would
    // otherwise destroy it. The new renderer is owned by current_renderer from the reset on; the
    // member renderer is just a typed reference to it for the counters and lengths.
    TrackGeometry()
        : m_previous(std::move(current_renderer)), m_trackbeds(Global.createswitchtrackbeds),
          renderer(*new sized_material_renderer)
    {
        current_renderer.reset(&renderer);
        renderer.lengths = {{"bed4.mat", 4.f}, {"bed5.mat", 5.f}};
        Global.createswitchtrackbeds = true;
    }
    ~TrackGeometry() override
    {
        // This assignment destroys the test's renderer, so the reference renderer must not be used
        // after it.
        current_renderer = std::move(m_previous);
        Global.createswitchtrackbeds = m_trackbeds;
        timer_set_delta_override(-1.0);
        timer_reset();
    }

    // Returns a reference, not a copy. A test that needs the vertices as they were before a
    // rebuild has to copy them first.
    static gfx::vertex_array const& chunk(gfx::geometry_handle Handle)
    {
        return current_renderer->geometry_vertices(Handle);
    }
    // A new bank, as a section makes for the tracks of its cells.
    static gfx::geometry_handle bank() { return current_renderer->create_geometry_bank(); }

    // The cross-section at the start of a track along +z: for each of the profile's points its start vertex in the
    // chunk, relative to the start point. The sweep lays profile x along -x there.
    static std::vector<gfx::basic_vertex> start_section(TTrack const& Track, gfx::geometry_handle Handle,
                                                        std::size_t Count)
    {
        auto const& vertices = chunk(Handle);
        // Chunk positions are relative to render_origin. The difference is taken in double
        // precision and narrowed to float afterwards, so that coordinates far from the world's
        // origin would not lose digits.
        glm::vec3 const start{Track.segment->start_point() - Track.render_origin};
        std::vector<gfx::basic_vertex> section;
        // A step of the strip holds two vertices per profile point, the start one at an even index
        // and the end one after it. For the 5 points of a bed, indices 0, 2, 4, 6 and 8 are read.
        // A chunk that is too short gives a shorter section, which the size check in
        // expect_section then reports.
        for (std::size_t k = 0; k < Count && 2 * k < vertices.size(); ++k)
        {
            auto vertex = vertices[2 * k];
            vertex.position -= start;
            // Mirrors x back into profile coordinates, for the normal as well as the position.
            // This holds just for tracks that start along +z, as those compared here do.
            vertex.position.x = -vertex.position.x;
            vertex.normal.x = -vertex.normal.x;
            section.push_back(vertex);
        }
        return section;
    }

private:
    std::unique_ptr<gfx_renderer> m_previous;
    bool m_trackbeds;

protected:
    sized_material_renderer& renderer;
};

// One expected profile point: position across and above the track, texture coordinate across it,
// and normal. The normal defaults to straight up, so flat points in the tables leave it out.
struct section_point
{
    float x, y, u;
    float nx = 0.f, ny = 1.f;
};

void expect_section(std::vector<gfx::basic_vertex> const& Section, std::vector<section_point> const& Expected)
{
    // A failed ASSERT leaves this helper alone, not the calling test. It keeps the loop from
    // indexing past a section that came out too short.
    ASSERT_EQ(Section.size(), Expected.size());
    for (std::size_t k = 0; k < Expected.size(); ++k)
    {
        EXPECT_NEAR(Section[k].position.x, Expected[k].x, 1e-4) << k;
        EXPECT_NEAR(Section[k].position.y, Expected[k].y, 1e-4) << k;
        EXPECT_NEAR(Section[k].texture.x, Expected[k].u, 1e-4) << k;
        EXPECT_NEAR(Section[k].normal.x, Expected[k].nx, 1e-4) << k;
        EXPECT_NEAR(Section[k].normal.y, Expected[k].ny, 1e-4) << k;
    }
}

// A switch at the origin with its two materials: branch 0 straight along +z for 30 m, branch 1 turning off to the
// side of Side (x at its end).
std::string switch_text(std::string const& Name, std::string const& Side, std::string const& Properties = "")
{
    // Both branches start at the same point. The first path has zero control vectors and is
    // straight; the second has controls 10 m long along z, so it leaves and arrives parallel to
    // the first, Side metres across. The 4 after rail.mat is the texture length that
    // expected_switch_chunks uses too.
    return "node -1 0 " + Name +
           " track switch 30 1.435 0.15 25 20 0 flat vis rail.mat 4 rail2.mat 0.2 0.5 1.1 "
           "0 0 0 0  0 0 0  0 0 0  0 0 30 0 0  "
           "0 0 0 0  0 0 10  0 0 -10  " +
           Side + " 0 30 0 300 " + Properties + " endtrack\n";
}

TEST_F(TrackGeometry, TheBedCrossSectionForBedTextureLengthsFourAndFive)
{
    // Length of the bed's side, which runs 0.9 m outwards and 0.6 m down. It gives the side's
    // share of the texture and scales its normal: (0.6, 0.9) / 1.0817 is about (0.555, 0.832).
    float const slope = std::hypot(0.9f, 0.6f); // 1.0817
    // Normal of the 4 m layout's sides, 75 degrees above the horizontal: about (0.259, 0.966).
    float const steep_x = std::cos(75.f * 0.017453292f);
    float const steep_y = std::sin(75.f * 0.017453292f);
    struct case_
    {
        std::string material;
        std::vector<section_point> expected;
    };
    std::vector<case_> const cases{
        // the texture made for 4 m of bed: its own layout and steeper normals
        {"bed4.mat",
         {{2.5175f, -0.78f, 0.f, steep_x, steep_y},
          {1.6175f, -0.18f, 0.33f, steep_x, steep_y},
          {0.f, -0.17f, 0.5f},
          {-1.6175f, -0.18f, 0.67f, -steep_x, steep_y},
          {-2.5175f, -0.78f, 1.f, -steep_x, steep_y}}},
        {"bed5.mat",
         {{2.5175f, -0.78f, 0.5f - (1.6175f + slope) / 5.f, 0.6f / slope, 0.9f / slope},
          {1.6175f, -0.18f, 0.5f - 1.6175f / 5.f, 0.6f / slope, 0.9f / slope},
          {0.f, -0.17f, 0.5f},
          {-1.6175f, -0.18f, 0.5f + 1.6175f / 5.f, -0.6f / slope, 0.9f / slope},
          {-2.5175f, -0.78f, 0.5f + (1.6175f + slope) / 5.f, -0.6f / slope, 0.9f / slope}}},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.material);
        // Both cases name their track bed, so the table is emptied before the second one is read
        // and looked up by that name.
        simulation::path_table.clear();
        read(straight("bed", "normal 60 1.435 0.15 -1 20 0 flat vis rail.mat 4 " + test.material + " 0.6 0.9 0.9"));
        auto& bed = track("bed");
        gfx::vertex_array profile;
        bed.BallastProfile(profile, bed.prev_track, bed.next_track);
        EXPECT_EQ(profile.size(), 5u); // plain form
        bed.BuildRenderGeometry(bank());
        ASSERT_EQ(bed.geometry_2.size(), 1u);
        // a strip of 2 vertices per point and step
        EXPECT_EQ(chunk(bed.geometry_2[0]).size(), static_cast<std::size_t>(bed.segment->step_count()) * 5u * 2u);
        expect_section(start_section(bed, bed.geometry_2[0], 5), test.expected);
        // the rails: one strip each, A on the positive side
        ASSERT_EQ(bed.geometry_1.size(), 2u);
        // A rail profile has 12 points. With half the gauge at 0.7175, the first point of A lies
        // at 0.8285 and its mirror image is the last point of B, at -0.8285.
        auto const a = start_section(bed, bed.geometry_1[0], 12);
        auto const b = start_section(bed, bed.geometry_1[1], 12);
        ASSERT_EQ(a.size(), 12u);
        EXPECT_NEAR(a[0].position.x, 0.7175f + 0.111f, 1e-4);
        EXPECT_NEAR(a[0].position.y, -0.18f, 1e-4);
        // the mirrored rail in reverse order
        EXPECT_NEAR(b[11].position.x, -(0.7175f + 0.111f), 1e-4);
        EXPECT_NEAR(b[0].position.x, -(0.7175f - 0.039f), 1e-4);
    }
}

TEST_F(TrackGeometry, RoadSidewalksAndRiverBanks)
{
    // The last three numbers of a road are the sidewalk's negated height, its right width and its
    // left width. For the river the last two are the flat part and the slope of both banks: 5 m of
    // half width plus 2 gives 7, plus 3 gives 10.
    read(straight("walk", "road 60 7 0.4 -1 20 0 flat vis road.mat 4 walk.mat -0.15 0 2") +
         straight("kerb", "road 60 7 0.4 -1 20 0 flat vis road.mat 4 walk.mat -0.15 0 0.03") +
         straight("stream", "river 60 10 0.4 -1 20 0 flat vis water.mat 4 bank.mat -1 2 3"));
    for (auto const* name : {"walk", "kerb", "stream"})
    {
        track(name).BuildRenderGeometry(bank());
    }
    // a sidewalk wider than the kerb face (0.15 / 3.75 = 0.04) is raised by the kerb; no right sidewalk of no width
    auto& walk = track("walk");
    ASSERT_EQ(walk.geometry_1.size(), 1u);
    ASSERT_EQ(walk.geometry_2.size(), 1u);
    expect_section(start_section(walk, walk.geometry_1[0], 2), {{3.5f, 0.f, 0.5f - 3.5f / 4.f}, {-3.5f, 0.f, 1.375f}});
    // The kerb face takes 0.04 m, from 3.5 to 3.54, and its lower point has a normal facing the
    // road. The 2 m of sidewalk cover 2 / 4 = 0.5 of the texture.
    expect_section(start_section(walk, walk.geometry_2[0], 3),
                   {{5.5f, 0.15f, 0.515625f + 0.5f}, {3.54f, 0.15f, 0.515625f}, {3.5f, 0.f, 0.5f, -1.f, 0.f}});
    // one narrower stays at the road's level
    auto& kerb = track("kerb");
    ASSERT_EQ(kerb.geometry_2.size(), 1u);
    // With a width of 0.03 the outer edge, 3.53, falls inside the end of the kerb face at 3.54,
    // and the points are expected in that order all the same.
    expect_section(start_section(kerb, kerb.geometry_2[0], 3),
                   {{3.53f, 0.f, 0.515625f + 0.03f / 4.f}, {3.54f, 0.f, 0.515625f}, {3.5f, 0.f, 0.5f, -1.f, 0.f}});

    // a river's banks (its text's height is negated into the bed height): the surface, then the left and right bank
    auto& stream = track("stream");
    ASSERT_EQ(stream.geometry_1.size(), 1u);
    ASSERT_EQ(stream.geometry_2.size(), 2u);
    expect_section(start_section(stream, stream.geometry_1[0], 2), {{5.f, 0.f, -0.75f}, {-5.f, 0.f, 1.75f}});
    expect_section(start_section(stream, stream.geometry_2[0], 3),
                   {{10.f, -1.f, 0.f, 1.f, 0.f}, {7.f, 0.f, 0.5f}, {5.f, 0.f, 1.f}});
    expect_section(start_section(stream, stream.geometry_2[1], 3),
                   {{-5.f, 0.f, 1.f}, {-7.f, 0.f, 0.5f}, {-10.f, -1.f, 0.f, -1.f, 0.f}});
    // The renderer is new for this test, so types covers the chunks of all three tracks.
    for (int type : renderer.types)
    {
        EXPECT_EQ(type, 5); // strips
    }
}

// The chunks of one branch of a switch as the side mark orders them: the blade over steps 0..h thickening into the
// moving rail over h..n, the rest of that rail, the other rail whole.
std::vector<gfx::vertex_array> expected_switch_chunks(TTrack& Switch, int Branch)
{
    // The result depends on the blade offsets at the time of the call, so after an animation step
    // it has to be asked for again. Branch must be 0 or 1, and the step numbers below hold for a
    // switch of six steps.
    auto const& extension = *Switch.switch_extension;
    gfx::vertex_array a, b, blade_a, blade_b;
    Switch.RailProfiles(a, b);
    Switch.BladeProfiles(blade_a, blade_b);
    float const o1 = extension.blade_offset_1;
    float const o2 = extension.blade_offset_2;
    struct row
    {
        bool right_hand;
        int branch;
        bool moving_a; // the moving rail and its blade are A, the other rail B
        float offset;
    };
    // The rows of the left-hand switch mirror those of the right-hand one: A and B change places
    // and the offset changes its sign. The four rows cover both sides with both branches, so found
    // is always set for a valid Branch.
    std::vector<row> const table{
        {true, 0, true, o2},
        {true, 1, false, o1 - 0.1f},
        {false, 0, false, -o2},
        {false, 1, true, 0.1f - o1},
    };
    row found{};
    for (auto const& entry : table)
    {
        if (entry.right_hand == extension.right_hand && entry.branch == Branch)
        {
            found = entry;
        }
    }
    auto const& segment = *extension.segments[static_cast<std::size_t>(Branch)];
    float const length = 4.f;
    gfx::vertex_array first, second, third;
    // Both lofts go into the same chunk, blade first. The sideways offset halves by step 2 and is
    // gone at step 4: an offset of 0.1 would run from 0.1 to 0.05 under the blade and from 0.05 to
    // 0 under the rail, so the two parts meet at step 2.
    segment.RenderLoft(first, Switch.render_origin, found.moving_a ? blade_a : blade_b, true, length, 1.f, 0, 2,
                       found.offset, found.offset / 2.f);
    segment.RenderLoft(first, Switch.render_origin, found.moving_a ? a : b, false, length, 1.f, 2, 4,
                       found.offset / 2.f, 0.f);
    // An end step of 0 stands for the end of the segment, so this covers the last two of the six
    // steps.
    segment.RenderLoft(second, Switch.render_origin, found.moving_a ? a : b, false, length, 1.f, 4, 0);
    segment.RenderLoft(third, Switch.render_origin, found.moving_a ? b : a, false, length);
    return {first, second, third};
}

void expect_same_vertices(gfx::vertex_array const& Actual, gfx::vertex_array const& Expected)
{
    // Leaves this helper alone on failure. Without it, the loop could read past the end of
    // Expected.
    ASSERT_EQ(Actual.size(), Expected.size());
    for (std::size_t index = 0; index < Actual.size(); ++index)
    {
        EXPECT_NEAR(glm::length(Actual[index].position - Expected[index].position), 0.f, 1e-5) << index;
        EXPECT_NEAR(glm::length(Actual[index].normal - Expected[index].normal), 0.f, 1e-5) << index;
        EXPECT_NEAR(glm::length(Actual[index].texture - Expected[index].texture), 0.f, 1e-5) << index;
    }
}

TEST_F(TrackGeometry, ASwitchOfSixStepsHasThreeStripsPerMaterialAsItsSideMarkOrdersThem)
{
    read(switch_text("left", "2") + switch_text("right", "-2"));
    EXPECT_NE(track("left").switch_extension->right_hand, track("right").switch_extension->right_hand);
    for (auto const* name : {"left", "right"})
    {
        SCOPED_TRACE(name);
        auto& points = track(name);
        // Guards the steps 2 and 4 written into expected_switch_chunks; another step count would
        // make that comparison meaningless.
        ASSERT_EQ(points.switch_extension->segments[0]->step_count(), 6); // n = 4, h = 2
        points.BuildRenderGeometry(bank());
        ASSERT_EQ(points.geometry_1.size(), 3u);
        ASSERT_EQ(points.geometry_2.size(), 3u);
        // 12 points of the blade over 2 steps and of the rail over 2, the rail's 12 over the last 2, over all 6
        EXPECT_EQ(chunk(points.geometry_1[0]).size(), 2u * 2u * 12u + 2u * 2u * 12u);
        EXPECT_EQ(chunk(points.geometry_1[1]).size(), 2u * 2u * 12u);
        EXPECT_EQ(chunk(points.geometry_1[2]).size(), 6u * 2u * 12u);
        for (int branch = 0; branch < 2; ++branch)
        {
            auto const expected = expected_switch_chunks(points, branch);
            // geometry_1 holds the chunks of branch 0 and geometry_2 those of branch 1, both in
            // the order blade, rest of the moving rail, other rail.
            auto const& chunks = branch == 0 ? points.geometry_1 : points.geometry_2;
            for (std::size_t index = 0; index < 3; ++index)
            {
                SCOPED_TRACE("branch " + std::to_string(branch) + " chunk " + std::to_string(index + 1));
                expect_same_vertices(chunk(chunks[index]), expected[index]);
            }
        }
        // no bed material anywhere: an empty bed chunk
        EXPECT_EQ(points.switch_extension->trackbed_geometry.chunk, 0u);
    }
}

TEST_F(TrackGeometry, TheBladeAnimationReplacesTheFirstChunkOfEachMaterialAtEachStep)
{
    read(switch_text("points", "2"));
    auto& points = track("points");
    auto& extension = *points.switch_extension;
    points.BuildRenderGeometry(bank());
    auto& cell = *extension.owner_cell;
    // The test built the geometry itself and not through the cell, so it sets the cell's flag by
    // hand.
    cell.geometry_created = true;
    // Copies of the four chunks that the blades do not reach, compared again after the animation.
    std::vector<gfx::vertex_array> const fixed{chunk(points.geometry_1[1]), chunk(points.geometry_1[2]),
                                               chunk(points.geometry_2[1]), chunk(points.geometry_2[2])};
    int const inserted = renderer.inserted;

    ASSERT_TRUE(points.SwitchTo(1));
    for (int step = 1; step <= 5; ++step)
    {
        SCOPED_TRACE(step);
        int const replaced = renderer.replaced;
        // The override has to be set before timer_update, and that before the cell's update, for
        // the blades to move by 0.3 s. At 0.1 a second this is 0.03 per pass.
        timer_set_delta_override(0.3);
        timer_update(false);
        cell.update_animated_tracks(step);
        // One replacement per branch: its first chunk, the part with the moving blade.
        EXPECT_EQ(renderer.replaced, replaced + 2);
        EXPECT_EQ(renderer.inserted, inserted);
        expect_same_vertices(chunk(points.geometry_1[0]), expected_switch_chunks(points, 0)[0]);
        expect_same_vertices(chunk(points.geometry_2[0]), expected_switch_chunks(points, 1)[0]);
    }
    // still on the way: from -0.05 at 0.1 a second
    EXPECT_NEAR(extension.blade_offset, 0.1f, 1e-5f);
    EXPECT_EQ(cell.animation_chain, &points);
    expect_same_vertices(chunk(points.geometry_1[1]), fixed[0]);
    expect_same_vertices(chunk(points.geometry_1[2]), fixed[1]);
    expect_same_vertices(chunk(points.geometry_2[1]), fixed[2]);
    expect_same_vertices(chunk(points.geometry_2[2]), fixed[3]);
}

TEST_F(TrackGeometry, UpdateModeReplacesTheThreeChunksOfAPlainRailTrackAndCreatesNone)
{
    read(straight("plain", "normal 60 1.435 0.15 -1 20 0 flat vis rail.mat 4 bed5.mat 0.6 0.9 0.9") +
         straight("street", "road 60 7 0.4 -1 20 0 flat vis road.mat 4 walk.mat 0.2 1 1", "", 60.0));
    auto& plain = track("plain");
    auto& street = track("street");
    plain.BuildRenderGeometry(bank());
    street.BuildRenderGeometry(bank());
    // Three chunks for the rail track, its bed and two rails, and three for the road, its surface
    // and two sidewalks.
    EXPECT_EQ(renderer.inserted, 3 + 3);
    auto const handles = std::vector{plain.geometry_2[0], plain.geometry_1[0], plain.geometry_1[1]};
    std::vector<gfx::vertex_array> before;
    for (auto handle : handles)
    {
        // Copies the vertices, since the rebuild below changes the chunks behind these same
        // handles.
        before.push_back(chunk(handle));
    }
    // the piece turns a little, as a turntable does
    auto const start = plain.segment->start_point();
    // The start stays and the end moves 3 m sideways. The new length, about 59.97 m, is nearly the
    // old 60 m and the step is kept, so the vertex count is expected to stay the same for a
    // replacement in place.
    plain.segment->InitStraight(start, start + glm::dvec3(3.0, 0.0, 59.9), plain.segment->step(), 0.f, 0.f);

    // A null bank asks for an update of existing chunks. The count of 3 below shows that the rail
    // track's chunks are replaced while the road's are left alone.
    plain.BuildRenderGeometry(gfx::null_handle);
    street.BuildRenderGeometry(gfx::null_handle);
    EXPECT_EQ(renderer.inserted, 6);
    EXPECT_EQ(renderer.replaced, 3);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((std::vector{plain.geometry_2[0], plain.geometry_1[0], plain.geometry_1[1]}), handles);
    EXPECT_EQ(plain.geometry_1.size() + plain.geometry_2.size(), 3u);
    for (std::size_t index = 0; index < handles.size(); ++index)
    {
        auto const& now = chunk(handles[index]);
        ASSERT_EQ(now.size(), before[index].size());
        // Compares the last vertex because it lies at the end that moved; the start point is the
        // same as before.
        EXPECT_NE(now.back().position, before[index].back().position) << index;
    }
    // a second build with a bank makes nothing new either
    plain.BuildRenderGeometry(bank());
    EXPECT_EQ(renderer.inserted, 6);
}

std::string crossing_text(std::string const& Name, std::string const& Look)
{
    // Two straight 20 m paths, one from z = 0 to 20 and one from x = -10 to 10, that cross at (0,
    // 0, 10). Look holds everything from the first material to the sidewalk widths.
    return "node -1 0 " + Name + " track cross 20 7 0.4 -1 20 0 flat vis " + Look +
           " 0 0 0 0  0 0 0  0 0 0  0 0 20 0 0 -10 0 10 0  0 0 0  0 0 0  10 0 10 0 0 endtrack\n";
}

TEST_F(TrackGeometry, ACrossingCollectsItsOutlineOnceAndDrawsItsSurfaceAsAFan)
{
    read(crossing_text("crossing", "road.mat 4 walk.mat 0.2 1 1"));
    auto& crossing = track("crossing");
    auto& extension = *crossing.switch_extension;
    ASSERT_EQ(extension.arm_count, 4);
    crossing.BuildRenderGeometry(bank());
    // one sidewalk strip per arm, then the fan
    EXPECT_EQ(crossing.geometry_2.size(), 4u);
    ASSERT_EQ(crossing.geometry_1.size(), 1u);
    EXPECT_EQ(renderer.types.back(), 6);
    ASSERT_TRUE(extension.surface_ready);
    // Segments 2 to 5 are the kerb lines of the four arms. A line of s steps has s + 1 points, so
    // the total is the sum of the steps plus 4.
    std::size_t points = 4;
    for (int arm = 2; arm < 6; ++arm)
    {
        points += static_cast<std::size_t>(extension.segments[arm]->step_count());
    }
    ASSERT_EQ(extension.surface_points.size(), points);
    // each arm's kerb line starts where the previous one ended, more or less: no point stays at the origin
    glm::vec3 const origin{-crossing.render_origin};
    for (auto const& point : extension.surface_points)
    {
        EXPECT_GT(glm::length(point - origin), 1.f);
    }
    auto const& fan = chunk(crossing.geometry_1[0]);
    // The fan is the centre, the first outline point, then the outline from its last point
    // backwards, and the first point again to close it. With n outline points this gives n + 2
    // vertices.
    ASSERT_EQ(fan.size(), points + 2);
    EXPECT_EQ(fan[1].position, extension.surface_points.front());
    EXPECT_EQ(fan.back().position, extension.surface_points.front());
    EXPECT_EQ(fan[2].position, extension.surface_points.back());
    EXPECT_EQ(fan[0].texture, glm::vec2(0.5f));
    for (auto const& vertex : fan)
    {
        EXPECT_EQ(vertex.normal, glm::vec3(0.f, 1.f, 0.f));
    }

    // a second build leaves the outline as it is
    auto marked = extension.surface_points;
    // Puts a point where no outline would have it, so that collecting the outline a second time
    // would show.
    marked[0] = glm::vec3(123.f);
    extension.surface_points = marked;
    crossing.BuildRenderGeometry(bank());
    EXPECT_EQ(extension.surface_points, marked);
}

TEST_F(TrackGeometry, ACrossingWithoutSidewalksDrawsNoSurface)
{
    // One crossing has no sidewalk material, the other has one but a height of -0.15 and a zero
    // width. In both the outline does not become ready, so neither strips nor a fan may be made.
    read(crossing_text("bare", "road.mat 4 none 0.2 1 1") + crossing_text("flush", "road.mat 4 walk.mat -0.15 0 1"));
    for (auto const* name : {"bare", "flush"})
    {
        SCOPED_TRACE(name);
        auto& crossing = track(name);
        crossing.BuildRenderGeometry(bank());
        EXPECT_TRUE(crossing.geometry_1.empty());
        EXPECT_TRUE(crossing.geometry_2.empty());
        EXPECT_FALSE(crossing.switch_extension->surface_ready);
    }
}

TEST_F(TrackGeometry, TheBedSearchEndsInARingOfSwitchesWithoutABedMaterial)
{
    read(switch_text("ring0", "2") + switch_text("ring1", "2") + switch_text("ring2", "2"));
    std::vector<TTrack*> const ring{&track("ring0"), &track("ring1"), &track("ring2")};
    for (std::size_t index = 0; index < ring.size(); ++index)
    {
        auto& extension = *ring[index]->switch_extension;
        // Links the three switches in a circle by hand: index 0 gets 1 as next and 2 as previous,
        // index 2 gets 0 and 1. The links are set in the extension and in the track itself, so a
        // search finds the ring by either.
        extension.next_tracks[0] = ring[(index + 1) % ring.size()];
        extension.prev_tracks[0] = ring[(index + 2) % ring.size()];
        ring[index]->next_track = extension.next_tracks[0];
        ring[index]->prev_track = extension.prev_tracks[0];
    }
    for (auto* points : ring)
    {
        // No switch in the ring has a bed material, so the search has to notice that it has come
        // round; following the links alone would not end.
        EXPECT_EQ(points->FindBedMaterial(nullptr), null_material_handle);
        points->BuildRenderGeometry(bank());
        EXPECT_EQ(points->switch_extension->trackbed_geometry.chunk, 0u);
    }
}

TEST_F(TrackGeometry, ASwitchTakesTheBedOfThePlainTrackBeforeItAndBedsBothBranches)
{
    // The lead ends at (0, 0, 0), where the switch starts, which is what lets the binding join the
    // two.
    read("node -1 0 lead track normal 60 1.435 0.15 -1 20 0 flat vis rail.mat 4 bed5.mat 0.6 0.9 0.9 "
         "0 0 -60 0  0 0 0  0 0 0  0 0 0 0 0 endtrack\n" +
         switch_text("points", "2"));
    auto& lead = track("lead");
    auto& points = track("points");
    ASSERT_EQ(points.prev_track, &lead);
    // the binding found it
    EXPECT_EQ(points.switch_extension->trackbed_material, lead.material_2);
    points.BuildRenderGeometry(bank());
    auto const& bed = chunk(points.switch_extension->trackbed_geometry);
    // 5 points at both ends of 6 steps, both branches
    ASSERT_EQ(bed.size(), 6u * 10u * 2u);
    gfx::vertex_array profile;
    points.BallastProfile(profile, points.switch_extension->prev_tracks[0], points.switch_extension->next_tracks[0]);
    // the start of the first step: branch 0's point 1 sunk (the side mark is set), branch 1's point 3
    bool const right_hand = points.switch_extension->right_hand;
    glm::vec3 const start{points.switch_extension->segments[0]->start_point() - points.render_origin};
    // Point k starts at index 2k, so point 1 is at 2 and point 3 at 6, with 10 more for branch 1.
    // The sunk point lies 0.025 below the profile, on opposite sides for the two branches, and a
    // left-hand switch swaps them.
    EXPECT_NEAR(bed[right_hand ? 2 : 6].position.y - start.y, profile[right_hand ? 1 : 3].position.y - 0.025f, 1e-5);
    EXPECT_NEAR(bed[10 + (right_hand ? 6 : 2)].position.y - start.y, profile[right_hand ? 3 : 1].position.y - 0.025f,
                1e-5);
    // The outer point 0 of branch 0 is not sunk and keeps the profile's height.
    EXPECT_NEAR(bed[0].position.y - start.y, profile[0].position.y, 1e-5);
}

} // namespace
