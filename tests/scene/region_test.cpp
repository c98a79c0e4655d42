#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "application/subsystem_hooks.h"
#include "gfx/null_renderer.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "tests/scene/fake_kinds.h"

namespace
{

using scene::cell;
using scene::region;
using scene::section;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The operations of the kinds above the scene graph, installed for one test and taken back after it.
struct installed_hooks
{
    installed_hooks() : saved(scene::kind_hooks::installed()) {}
    ~installed_hooks() { scene::kind_hooks::installed() = saved; }
    scene::kind_hooks saved;
};

// A null renderer as the current one for one test.
struct null_renderer_installed
{
    null_renderer_installed() { current_renderer = std::make_unique<null_renderer>(); }
    ~null_renderer_installed() { current_renderer.reset(); }
};

int cell_index(section& Section, cell const& Cell)
{
    return static_cast<int>(&Cell - Section.cells.data());
}

struct location_case
{
    glm::dvec3 point;
    bool inside;
    glm::dvec3 section_center;
    int cell;
    glm::dvec3 cell_center;
};

TEST(Region, LocatesSectionsAndCells)
{
    // section centre = index * 1000 - 249500, cell centre = section centre - 375 + index * 250
    location_case const cases[] = {
        // the region's borders are outside, strictly
        {{250000.0, 0, 0}, false, {249500, 0, 500}, 3, {249875, 0, 125}},
        {{0, 0, -250000.0}, false, {500, 0, -249500}, 0, {125, 0, -249875}},
        {{-250000.0, 0, 0}, false, {-249500, 0, 500}, 0, {-249875, 0, 125}},
        // just inside: column 0, and the last column and row
        {{-249999.5, 0, 0}, true, {-249500, 0, 500}, 0, {-249875, 0, 125}},
        {{249999.9, 0, 249999.9}, true, {249500, 0, 249500}, 15, {249875, 0, 249875}},
        // a border belongs to the section and the cell on its positive side
        {{1000.0, 0, 0}, true, {1500, 0, 500}, 0, {1125, 0, 125}},
        {{999.999, 0, 0}, true, {500, 0, 500}, 3, {875, 0, 125}},
        {{-0.001, 0, 250.0}, true, {-500, 0, 500}, 7, {-125, 0, 375}},
        // the height is not tested
        {{10.0, -1e9, 10.0}, true, {500, 0, 500}, 0, {125, 0, 125}},
    };
    region region;
    for (auto const& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.point.x << ", " << test.point.y << ", " << test.point.z);
        EXPECT_EQ(region::contains(test.point), test.inside);
        auto& section = region.section_at(test.point);
        EXPECT_EQ(section.area.center, test.section_center);
        EXPECT_FLOAT_EQ(section.area.radius, 707.1068f);
        auto& cell = section.cell_at(test.point);
        EXPECT_EQ(cell_index(section, cell), test.cell);
        EXPECT_EQ(cell.area.center, test.cell_center);
        EXPECT_FLOAT_EQ(cell.area.radius, 176.7767f);
    }
}

TEST(Region, CellOffsetsAndPointsOutsideTheSectionGiveTheNearestCell)
{
    region region;
    auto& section = region.section_at({500, 0, 500}); // 0..1000 on both axes
    struct
    {
        glm::dvec3 point;
        glm::ivec2 offset;
        int cell;
    } const cases[] = {
        {{-1000, 0, 2000}, {0, 0}, 12}, // past the left and the far edge
        {{5000, 0, -5000}, {0, 0}, 3},
        {{300, 0, 300}, {1, 0}, 6},
        {{300, 0, 300}, {-1, 1}, 8},
        {{300, 0, 300}, {10, -10}, 3}, // an offset past the edge stops there
        {{nan, 0, inf}, {0, 0}, 12},   // broken coordinates give an edge cell, no overflow
        {{1e300, 0, -1e300}, {2000000000, 0}, 3},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.point.x << ", " << test.point.z << " + " << test.offset.x << ", "
                                        << test.offset.y);
        EXPECT_EQ(cell_index(section, section.cell_at(test.point, test.offset)), test.cell);
    }
}

TEST(Region, SectionsAreMadeOnFirstUseOnly)
{
    region region;
    EXPECT_EQ(region.section_in_slot(250 + 250 * 500), nullptr);
    auto& section = region.section_at({1, 0, 1});
    EXPECT_EQ(region.section_in_slot(250 + 250 * 500), &section);
    EXPECT_EQ(&region.section_at({999, 5, 999}), &section);
    // a point outside still gives the nearest edge section
    auto const* edge = &region.section_at({-1e12, 0, nan});
    EXPECT_EQ(edge, region.section_in_slot(0));
}

TEST(Region, SectionsInRadiusComeRowByRow)
{
    region region;
    // a 3 x 3 block around the origin's section, made in scrambled order, and one far away
    for (glm::dvec3 const point : {glm::dvec3{1500, 0, 1500},
                                   {-500, 0, -500},
                                   {500, 0, 500},
                                   {1500, 0, -500},
                                   {-500, 0, 1500},
                                   {500, 0, -500},
                                   {-500, 0, 500},
                                   {1500, 0, 500},
                                   {500, 0, 1500},
                                   {50500, 0, 500}})
    {
        region.section_at(point);
    }
    auto const& found = region.sections_in_radius({500, 0, 500}, 1000.f);
    ASSERT_EQ(found.size(), 9u);
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i]->area.center.x, -500.0 + 1000.0 * static_cast<double>(i % 3));
        EXPECT_EQ(found[i]->area.center.z, -500.0 + 1000.0 * static_cast<double>(i / 3));
    }
    // the list is the region's own and the next query overwrites it
    EXPECT_EQ(&region.sections_in_radius({50500, 0, 500}, 10.f), &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->area.center.x, 50500.0);
}

TEST(Region, SectionsInRadiusTestTheDistanceInThreeDimensions)
{
    region region;
    region.section_at({500, 0, 500});
    region.section_at({1500, 0, 500});
    // radius 0: the point's own section only, and only while the point lies within its radius
    EXPECT_EQ(region.sections_in_radius({500, 0, 500}, 0.f).size(), 1u);
    EXPECT_EQ(region.sections_in_radius({500, 700, 500}, 0.f).size(), 1u);
    EXPECT_TRUE(region.sections_in_radius({500, 1000, 500}, 0.f).empty());
    // a section not made is never returned
    EXPECT_TRUE(region.sections_in_radius({-500, 0, 500}, 0.f).empty());
    // reach 1: both sections, the far one only when its radius reaches the point
    EXPECT_EQ(region.sections_in_radius({900, 0, 500}, 1.f).size(), 2u);
    EXPECT_EQ(region.sections_in_radius({100, 0, 500}, 1.f).size(), 1u);
}

TEST(Region, SectionsInRadiusSurviveExtremeQueries)
{
    region region;
    region.section_at({-249999, 0, -249999});
    region.section_at({249999, 0, 249999});
    // past the region's edge a query still reaches the edge sections in range
    EXPECT_EQ(region.sections_in_radius({251000, 0, 249999}, 2000.f).size(), 1u);
    EXPECT_TRUE(region.sections_in_radius({1e15, 0, 1e15}, 1000.f).empty());
    // an unlimited radius covers the whole region without walking past it
    EXPECT_EQ(region.sections_in_radius({0, 0, 0}, std::numeric_limits<float>::infinity()).size(), 2u);
    EXPECT_EQ(region.sections_in_radius({0, 0, 0}, 1e30f).size(), 2u);
    EXPECT_TRUE(region.sections_in_radius({nan, 0, 0}, 1e30f).empty());
    EXPECT_TRUE(region.sections_in_radius({0, 0, 0}, std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_TRUE(region.sections_in_radius({0, 0, 0}, -5000.f).empty());
}

TEST(Region, TracksGrowTheirCellByTheirReachAndATrackMargin)
{
    region region;
    // cell (0, 0) of the section at the origin's corner is centred at (125, 0, 125)
    TTrack track({125 + 120, 0, 125}, 80.f, {{10, 0, 10}, {240, 0, 240}});
    auto* home = region.insert(&track, track, track.ends);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->area.center, glm::dvec3(125, 0, 125));
    EXPECT_FLOAT_EQ(home->area.radius, 120.f + 80.f + 25.f);
    EXPECT_TRUE(home->has_content);
    EXPECT_EQ(home->paths, std::vector<TTrack*>{&track});
    // the section holds the cell: distance of the cell centre plus the cell radius
    auto& section = region.section_at(track.area.center);
    EXPECT_FLOAT_EQ(section.area.radius, static_cast<float>(std::sqrt(2.0) * 375.0 + 225.0));
    // both ends lie in the same cell and list the track once; the radius is asked once and kept
    EXPECT_EQ(home->path_ends, std::vector<TTrack*>{&track});
    EXPECT_EQ(track.radius_computations, 1);

    // a short track near the centre leaves the radius alone
    TTrack short_track({125, 0, 125}, 10.f);
    region.insert(&short_track, short_track, {});
    EXPECT_FLOAT_EQ(home->area.radius, 225.f);
}

TEST(Region, EndPointsRegisterInTheirOwnCellsWhileInside)
{
    region region;
    // centre outside the region: not placed, yet its ends inside register
    TTrack track({250010, 0, 0}, 20.f, {{249995, 0, 0}, {250020, 0, 0}});
    EXPECT_EQ(region.insert(&track, track, track.ends), nullptr);
    auto& edge = region.section_at({249995, 0, 0}).cell_at({249995, 0, 0});
    EXPECT_TRUE(edge.paths.empty());
    EXPECT_EQ(edge.path_ends, std::vector<TTrack*>{&track});

    // a wire with its ends in two cells; a repeat that is not adjacent stays
    TTraction wire({250, 0, 125}, 130.f, {{10, 0, 125}, {490, 0, 125}});
    TTraction other({125, 0, 125}, 5.f, {{20, 0, 125}});
    auto* home = region.insert(&wire, wire, wire.ends);
    region.insert(&other, other, other.ends);
    region.insert(&wire, wire, std::vector<glm::dvec3>{{30, 0, 125}});
    auto& first = region.section_at({10, 0, 125}).cell_at({10, 0, 125});
    auto& second = region.section_at({490, 0, 125}).cell_at({490, 0, 125});
    EXPECT_EQ(first.traction_ends, (std::vector<TTraction*>{&wire, &other, &wire}));
    EXPECT_EQ(second.traction_ends, std::vector<TTraction*>{&wire});
    // a wire grows its cell like any enclosed node, without the track margin
    ASSERT_NE(home, nullptr);
    EXPECT_FLOAT_EQ(home->area.radius, 125.f + 130.f);
}

TEST(Region, MemoryCellsAndSoundsLeaveTheRadiusAlone)
{
    region region;
    TMemCell memcell({240, 0, 240}, 500.f);
    sound_source sound(sound_placement::external, 100.f);
    sound.offset({10, 0, 10});
    region.insert(&memcell, memcell);
    region.insert(&sound);
    auto& cell = region.section_at({10, 0, 10}).cell_at({10, 0, 10});
    EXPECT_EQ(cell.memorycells, std::vector<TMemCell*>{&memcell});
    EXPECT_EQ(cell.sounds, std::vector<sound_source*>{&sound});
    EXPECT_TRUE(cell.has_content);
    EXPECT_FLOAT_EQ(cell.area.radius, 176.7767f);
    EXPECT_FLOAT_EQ(region.section_at({10, 0, 10}).area.radius, 707.1068f);
    // the memory cell's radius was never asked for
    EXPECT_EQ(memcell.area.radius, -1.f);

    // a launcher encloses its area
    TEventLauncher launcher({125, 0, 125}, 300.f);
    region.insert(&launcher, launcher);
    EXPECT_EQ(cell.eventlaunchers, std::vector<TEventLauncher*>{&launcher});
    EXPECT_FLOAT_EQ(cell.area.radius, 300.f);
    EXPECT_FLOAT_EQ(region.section_at({10, 0, 10}).area.radius, static_cast<float>(std::sqrt(2.0) * 375.0 + 300.0));

    // nothing outside the region is placed, and no section is made for it
    TMemCell far_off({-300000, 0, 0}, 0.f);
    region.insert(&far_off, far_off);
    EXPECT_EQ(region.section_in_slot(0), nullptr);
}

TEST(Region, InstancesGoToTheListsTheirFlagsSelect)
{
    struct
    {
        std::uint32_t render;
        std::uint32_t skin;
        bool translucent;
        bool opaque;
    } const cases[] = {
        {0x10, 0x30300030, false, true},  // opaque parts only
        {0x20, 0x30300030, true, false},  // translucent parts only
        {0x30, 0x30300030, true, true},   // both
        {0x00, 0x30300030, false, false}, // neither test passes: in no list
        {0x10, 0x0f0f000f, false, false}, // the skin word turns the opaque bit off
        {0x01, 0x0f0f000f, true, false},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.render << " " << test.skin);
        region region;
        TAnimModel model({125, 0, 125}, 200.f);
        scene::instance_flags const flags{test.render, test.skin};
        region.insert(&model, model, flags);
        auto& cell = region.section_at(model.area.center).cell_at(model.area.center);
        EXPECT_EQ(cell.instances_translucent.size(), test.translucent ? 1u : 0u);
        EXPECT_EQ(cell.instances_opaque.size(), test.opaque ? 1u : 0u);
        EXPECT_TRUE(cell.has_content);
        EXPECT_FLOAT_EQ(cell.area.radius, 200.f);

        // removal takes every occurrence out of the same lists and keeps the rest in order
        TAnimModel other({125, 0, 125}, 0.f);
        region.insert(&other, other, flags);
        region.insert(&model, model, flags);
        region.erase(&model, model, flags);
        EXPECT_EQ(cell.instances_translucent.size(), test.translucent ? 1u : 0u);
        EXPECT_EQ(cell.instances_opaque.size(), test.opaque ? 1u : 0u);
        EXPECT_FLOAT_EQ(cell.area.radius, 200.f);
    }
}

TEST(Region, ErasingAMemoryCellKeepsTheOthersInOrder)
{
    region region;
    TMemCell a({1, 0, 1}, 0.f), b({2, 0, 2}, 0.f), c({3, 0, 3}, 0.f);
    for (auto* memcell : {&a, &b, &a, &c})
    {
        region.insert(memcell, *memcell);
    }
    region.erase(&a, a);
    auto& cell = region.section_at({1, 0, 1}).cell_at({1, 0, 1});
    EXPECT_EQ(cell.memorycells, (std::vector<TMemCell*>{&b, &c}));
    // erasing where no section was ever made makes none
    region.erase(&a, TMemCell({100000, 0, 0}, 0.f));
    EXPECT_EQ(region.section_in_slot(350 + 250 * 500), nullptr);
}

TEST(Region, SectionGeometryIsBuiltOnceWithTracksSortedByMaterial)
{
    installed_hooks hooks;
    null_renderer_installed renderer;
    static std::vector<scene::basic_node*> built;
    built.clear();
    scene::kind_hooks::installed().build_track_geometry = [](TTrack& Track, gfx::geometry_handle Bank)
    {
        EXPECT_NE(Bank, gfx::null_handle);
        built.push_back(&Track);
    };
    scene::kind_hooks::installed().build_traction_geometry = [](TTraction& Wire, gfx::geometry_handle)
    { built.push_back(&Wire); };
    scene::kind_hooks::installed().track_materials = [](TTrack const& Track) {
        return std::pair<material_handle, material_handle>{Track.materials[0], Track.materials[1]};
    };

    region region;
    TTrack a({10, 0, 10}, 1.f), b({20, 0, 20}, 1.f), c({30, 0, 30}, 1.f), d({40, 0, 40}, 1.f), e({300, 0, 10}, 1.f);
    a.materials[0] = 2;
    b.materials[0] = 1;
    b.materials[1] = 5;
    c.materials[0] = 1;
    c.materials[1] = 3;
    d.materials[0] = 2; // equal to a: keeps its place after a
    TTraction wire({30, 0, 30}, 1.f);
    for (auto* track : {&a, &b, &c, &d, &e})
    {
        region.insert(track, *track, {});
    }
    region.insert(&wire, wire, {});
    auto& section = region.section_at({10, 0, 10});
    auto& first = section.cell_at({10, 0, 10});
    auto& second = section.cell_at({300, 0, 10});
    EXPECT_FALSE(first.geometry_created);

    section.create_geometry();
    // cell by cell: its tracks in the order of insertion, then its wires
    EXPECT_EQ(built, (std::vector<scene::basic_node*>{&a, &b, &c, &d, &wire, &e}));
    EXPECT_EQ(first.paths, (std::vector<TTrack*>{&c, &b, &a, &d}));
    EXPECT_TRUE(section.geometry_created);
    EXPECT_TRUE(first.geometry_created);
    EXPECT_TRUE(second.geometry_created);
    EXPECT_FALSE(section.cells[15].geometry_created); // nothing in it
    EXPECT_NE(section.geometry_bank, gfx::null_handle);

    auto const bank = section.geometry_bank;
    section.create_geometry();
    EXPECT_EQ(built.size(), 6u);
    EXPECT_EQ(section.geometry_bank, bank);
}

TEST(Region, MovingTracksChainOnlyOnceTheCellIsDrawn)
{
    installed_hooks hooks;
    static std::vector<std::pair<TTrack*, TTrack*>> appended;
    static int steps;
    appended.clear();
    steps = 0;
    scene::kind_hooks::installed().append_animated_track = [](TTrack& First, TTrack& Track)
    { appended.emplace_back(&First, &Track); };
    scene::kind_hooks::installed().advance_animated_tracks = [](TTrack&) -> TTrack*
    {
        ++steps;
        return nullptr; // the chain has stopped moving
    };

    region region;
    TTrack a({10, 0, 10}, 1.f), b({20, 0, 20}, 1.f);
    region.insert(&a, a, {});
    auto& section = region.section_at({10, 0, 10});
    auto& cell = section.cell_at({10, 0, 10});
    // nothing drawn yet: the caller applies the change at once
    EXPECT_TRUE(cell.add_animated_track(&a));
    EXPECT_EQ(cell.animation_chain, nullptr);

    section.create_geometry();
    EXPECT_FALSE(cell.add_animated_track(&a));
    EXPECT_EQ(cell.animation_chain, &a);
    EXPECT_FALSE(cell.add_animated_track(&b));
    EXPECT_EQ(appended, (std::vector<std::pair<TTrack*, TTrack*>>{{&a, &b}}));

    // drawn twice in frame 7: one step
    cell.update_animated_tracks(7);
    cell.update_animated_tracks(7);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(cell.animation_chain, nullptr);
    EXPECT_EQ(cell.animation_frame, 7);
    cell.update_animated_tracks(8);
    EXPECT_EQ(steps, 1);
}

TEST(Region, MapGeometryIsOneChunkOfLinesPerSection)
{
    installed_hooks hooks;
    null_renderer_installed renderer;
    scene::kind_hooks::installed().create_track_map_geometry =
        [](TTrack& Track, gfx::vertex_array& Vertices, gfx::geometry_handle)
    {
        for (auto const& end : Track.ends)
        {
            gfx::basic_vertex vertex{};
            vertex.position = glm::vec3(end);
            Vertices.push_back(vertex);
        }
    };
    region region;
    TTrack a({10, 0, 10}, 1.f, {{0, 0, 0}, {20, 0, 20}}), b({300, 0, 10}, 1.f, {{300, 0, 0}, {310, 0, 0}});
    TTrack c({5000, 0, 10}, 1.f); // a section whose track has no map lines
    for (auto* track : {&a, &b, &c})
    {
        region.insert(track, *track, {});
    }
    region.create_map_geometry();
    EXPECT_NE(region.map_geometry_bank, gfx::null_handle);
    auto const& lines = region.section_at({10, 0, 10}).map_geometry;
    ASSERT_NE(lines, gfx::null_handle);
    EXPECT_EQ(current_renderer->geometry_vertices(lines).size(), 4u);
    EXPECT_EQ(region.section_at({5000, 0, 10}).map_geometry, gfx::null_handle);
}

TEST(Region, MapPointsAreOneChunkReplacedWhenTheObjectsChange)
{
    null_renderer_installed renderer;
    auto points = [](std::initializer_list<float> Xs)
    {
        gfx::vertex_array vertices;
        for (float const x : Xs)
        {
            gfx::basic_vertex vertex{};
            vertex.position = {x, 0.f, 1.f};
            vertices.push_back(vertex);
        }
        return vertices;
    };
    region region;
    EXPECT_EQ(region.map_points, gfx::null_handle);
    region.update_map_points(points({1.f, 2.f, 3.f}));
    auto const chunk = region.map_points;
    ASSERT_NE(chunk, gfx::null_handle);
    EXPECT_EQ(current_renderer->geometry_vertices(chunk).size(), 3u);
    // a new list of objects replaces the vertices of the same chunk
    region.update_map_points(points({4.f, 5.f}));
    EXPECT_EQ(region.map_points, chunk);
    auto const& replaced = current_renderer->geometry_vertices(chunk);
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].position, glm::vec3(4.f, 0.f, 1.f));
    EXPECT_EQ(replaced[1].position, glm::vec3(5.f, 0.f, 1.f));
}

TEST(Region, TheApplicationsShutdownReleasesTheRegion)
{
    simulation::Region = std::make_unique<region>();
    simulation::Region->section_at({0, 0, 0});
    app_hooks::release_region();
    EXPECT_EQ(simulation::Region, nullptr);
    app_hooks::release_region(); // and nothing when there is none
}

} // namespace
