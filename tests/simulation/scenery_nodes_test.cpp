// The node records of a scenery text read through the scenery reader: every kind into its table, its group and the
// region, the placement by origin and rotation, terrain containers and skipped geometry, and the models and
// launchers made while the simulation runs.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/sound_source.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "scene/sound_table.h"
#include "tests/scene/region_content.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/wave_file.h"
#include "track/track.h"
#include "track/traction.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// The scenery reader with the null renderer, the fixtures' files in the data tree and a short sound.
class SceneryNodes : public SceneryReader
{
protected:
    SceneryNodes()
        : m_renderer(std::move(current_renderer)), m_traction(Global.loadtraction),
          m_trackbeds(Global.createswitchtrackbeds)
    {
        current_renderer = std::make_unique<null_renderer>();
        // the models are kept by name for the rest of the run, with the geometry of the renderer of their test: each
        // test reads the house under a name of its own, which no other test of the program gives a model (the
        // generated lines have houses 0 to 3)
        static int tests = 0;
        house = "nodeshouse" + std::to_string(++tests);
        fs::path const data(KQ29_TEST_DATA_DIR);
        fs::create_directories("models");
        fs::copy_file(data / "models" / "house.t3d", "models/" + house + ".t3d");
        auto nodes = read_file(data / "nodes.scn");
        nodes.replace(nodes.find("house.t3d"), 5, house);
        write("nodes.scn", nodes);
        fs::create_directories("sounds");
        write_file("sounds/horn.wav", wave_file(1, 1, 22050, 16, std::string(4410, '\0')));
    }
    ~SceneryNodes() override
    {
        simulation::release_scenario();
        Global.loadtraction = m_traction;
        Global.createswitchtrackbeds = m_trackbeds;
        current_renderer = std::move(m_renderer);
    }

    // The cell of the region that holds the point.
    static scene::cell& cell_at(glm::dvec3 const& Point)
    {
        return simulation::Region->section_at(Point).cell_at(Point);
    }
    template <typename Item>
    static bool holds(std::vector<Item*> const& List, Item const* Wanted)
    {
        return std::find(List.begin(), List.end(), Wanted) != List.end();
    }

    std::string house;

private:
    std::unique_ptr<gfx_renderer> m_renderer;
    bool m_traction;
    bool m_trackbeds;
};

TEST_F(SceneryNodes, EveryKindFillsItsTableItsGroupAndItsCell)
{
    log_lines log;
    load("nodes.scn");
    auto const lines = log.take();

    auto* t1 = simulation::path_table.find("t1");
    ASSERT_NE(t1, nullptr);
    EXPECT_TRUE(holds(cell_at({0.0, 0.0, 30.0}).paths, static_cast<TTrack const*>(t1)));
    // the track without a name is in its table and its group, but cannot be found
    EXPECT_EQ(simulation::path_table.size(), 2u);
    EXPECT_EQ(simulation::path_table.find("none"), nullptr);
    auto const* unnamed = std::next(simulation::path_table.begin())->get();
    // (its own group, with one member, dissolved into the scenario's)
    EXPECT_NE(unnamed->group(), 0u);

    auto* wire = simulation::Traction.find("w1");
    ASSERT_NE(wire, nullptr);
    EXPECT_TRUE(holds(cell_at({0.0, 5.0, 25.0}).traction, static_cast<TTraction const*>(wire)));
    EXPECT_NE(simulation::Powergrid.find("ps1"), nullptr);

    // the second cell of a name is the one found; the first stays in the table
    auto* cell = simulation::Memory.find("c1");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text(), "second");
    EXPECT_THAT(lines, Contains("Bad scenario: duplicate memory cell name \"c1\" defined in file "
                                "\"scenery/nodes.scn\" (line 9)"));
    EXPECT_EQ(simulation::Memory.size(), 3u + 2u) << "the system cells and both c1";
    EXPECT_TRUE(holds(cell_at({4.0, 5.0, 6.0}).memorycells, static_cast<TMemCell const*>(cell)));

    auto* launcher = simulation::Events.basic_launchers().find("l1");
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(holds(cell_at({10.0, 0.0, 10.0}).eventlaunchers, static_cast<TEventLauncher const*>(launcher)));
    EXPECT_NE(launcher->first_event(), nullptr) << "bound after loading";
    auto* clock = simulation::Events.basic_launchers().find("lg");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->IsGlobal());
    EXPECT_EQ(clock->group(), 0u) << "a global launcher joins no group";
    EXPECT_FALSE(holds(cell_at({0.0, 0.0, 0.0}).eventlaunchers, static_cast<TEventLauncher const*>(clock)));

    auto* sound = simulation::Sounds.find("s1");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(holds(cell_at({10.0, 2.0, -5.0}).sounds, static_cast<sound_source const*>(sound)));

    auto* house = simulation::Instances.find("house");
    ASSERT_NE(house, nullptr);
    auto const& here = cell_at({20.0, 0.0, 20.0});
    EXPECT_TRUE(holds(here.instances_opaque, static_cast<TAnimModel const*>(house)) ||
                holds(here.instances_translucent, static_cast<TAnimModel const*>(house)));

    region_content const content(*simulation::Region);
    EXPECT_EQ(content.shapes.size(), 1u);
    EXPECT_EQ(content.lines.size(), 1u);

    // the unknown kind makes nothing; its body is met token by token
    for (auto const* token : {"1", "2", "3", "endteleporter"})
    {
        EXPECT_THAT(lines, Contains(HasSubstr("unexpected token \"" + std::string(token) + "\"")));
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& Line) { return Line.starts_with("Bad scenario: duplicate"); }),
              1);
}

TEST_F(SceneryNodes, ATurnAboutTheVerticalPlacesACellButATrackTakesTheOriginOnly)
{
    load_text("origin 100 0 0\n"
              "rotate 0 90 0\n"
              "node -1 0 turned memcell 10 0 0 x 0 0 none endmemcell\n"
              "node -1 0 straight track normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 "
              "0 0 0 0 0 0 0 0 0 0 0 0 60 0 0 endtrack\n"
              "endorigin\n");
    auto* cell = simulation::Memory.find("turned");
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->area.center.x, 100.0, 1e-9);
    EXPECT_NEAR(cell->area.center.z, -10.0, 1e-9);
    auto* track = simulation::path_table.find("straight");
    ASSERT_NE(track, nullptr);
    auto const ends = track->EndPointList();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].x, 100.0, 1e-6);
    EXPECT_NEAR(ends[1].x, 100.0, 1e-6);
    EXPECT_NEAR(std::abs(ends[1].z - ends[0].z), 60.0, 1e-6) << "not turned";
}

TEST_F(SceneryNodes, ATerrainContainerBecomesShapesWithoutACacheAndIsSkippedWithOne)
{
    Global.file_binary_terrain = true;
    write("land_ter.scm", "node -1 -1 land model 0 0 0 0 " + house + " none endmodel\n");
    write("terrain.scn", "include land_ter.scm end\n");
    load("terrain.scn");
    // body and roof, the top sub-model and its child; the chimney lies deeper
    EXPECT_EQ(region_content(*simulation::Region).shapes.size(), 2u);
    EXPECT_TRUE(simulation::Instances.empty());
    ASSERT_TRUE(fs::exists("scenery/terrain.sbt"));

    // with the cache the include is left out, and a terrain model read directly is skipped whole
    write("terrain.scn", "include land_ter.scm end\nnode -1 -1 again model 0 0 0 0 " + house + " none endmodel\n");
    fs::last_write_time("scenery/terrain.sbt", fs::last_write_time("scenery/terrain.scn") + std::chrono::seconds(1));
    log_lines log;
    load("terrain.scn");
    EXPECT_THAT(log.take(), Contains("SBT present"));
    EXPECT_EQ(region_content(*simulation::Region).shapes.size(), 2u) << "the cache's shapes only";
    EXPECT_TRUE(simulation::Instances.empty());
}

TEST_F(SceneryNodes, ADamagedRegionCacheCountsAsNoneAndIsWrittenAnew)
{
    // terrain in three sections and a lines node, read from text on a fresh start
    Global.file_binary_terrain = true;
    write("land_ter.scm", "node -1 0 ground triangles grass\n"
                          "600 1 600 0 1 0 0 0 end 610 1 600 0 1 0 1 0 end 600 1 610 0 1 0 0 1 endtri\n"
                          "node -1 0 field triangles grass\n"
                          "-1400 0 600 0 1 0 0 0 end -1390 0 600 0 1 0 1 0 end -1400 0 610 0 1 0 0 1 endtri\n"
                          "node -1 0 hill triangles stone\n"
                          "5600 9 -2400 0 1 0 0 0 end 5610 9 -2400 0 1 0 1 0 end 5600 9 -2390 0 1 0 0 1 endtri\n"
                          "node 100 0 none lines 255 0 0 2 800 3 800 810 3 800 endline\n");
    write("land.scn", "include land_ter.scm end\n");
    load("land.scn");
    std::string fresh;
    simulation::Region->write_cache(fresh);
    ASSERT_EQ(region_content(*simulation::Region).shapes.size(), 3u);
    auto const good = read_file("scenery/land.sbt");
    ASSERT_EQ(good, fresh);

    // the head stays whole in every cut; the scenery file stays older than the cache
    for (std::size_t const cut : {std::size_t(10), good.size() / 4, good.size() / 2, good.size() - 1})
    {
        SCOPED_TRACE(cut);
        write_file("scenery/land.sbt", good.substr(0, cut));
        {
            log_lines log;
            load("land.scn");
            auto const lines = log.take();
            EXPECT_THAT(lines, Contains(HasSubstr("\"scenery/land.sbt\" is damaged")));
            EXPECT_THAT(lines, Contains("SBT absent"));
            EXPECT_THAT(lines, Not(Contains(HasSubstr("SBT found, ignoring"))));
            std::string world;
            simulation::Region->write_cache(world);
            EXPECT_EQ(world, fresh) << "the same world as a fresh start";
            EXPECT_EQ(read_file("scenery/land.sbt"), good) << "the cache written anew";
        }
        log_lines log;
        load("land.scn");
        auto const lines = log.take();
        EXPECT_THAT(lines, Contains("SBT present"));
        EXPECT_THAT(lines, Contains("SBT found, ignoring: land_ter.scm"));
        EXPECT_THAT(lines, Not(Contains(HasSubstr("is damaged"))));
        std::string world;
        simulation::Region->write_cache(world);
        EXPECT_EQ(world, fresh) << "the world from the cache";
    }
}

TEST_F(SceneryNodes, SwitchTrackbedTrianglesAreSkippedOnlyWhileTheTracksBuildTheirOwn)
{
    std::string const triangle = "node -1 0 bed triangles grass\n0 0 0 0 1 0 0 0 end\n10 0 0 0 1 0 1 0 end\n"
                                 "0 0 10 0 1 0 0 1 endtri\n";
    write("zwr_bed.inc", triangle);
    write("other.inc", triangle);
    write("beds.scn", "include zwr_bed.inc end\ninclude other.inc end\n");
    for (bool const own_beds : {true, false})
    {
        SCOPED_TRACE(own_beds);
        Global.createswitchtrackbeds = own_beds;
        load("beds.scn");
        EXPECT_EQ(region_content(*simulation::Region).shapes.size(), own_beds ? 1u : 2u);
    }
}

TEST_F(SceneryNodes, WithoutTractionNoWireOrPowerSourceIsMade)
{
    Global.loadtraction = false;
    log_lines log;
    load("nodes.scn");
    EXPECT_TRUE(simulation::Traction.empty());
    EXPECT_TRUE(simulation::Powergrid.empty());
    EXPECT_THAT(log.take(), Not(Contains(HasSubstr("unexpected token \"ps1\""))));
    EXPECT_NE(simulation::path_table.find("t1"), nullptr) << "the rest is read";
}

TEST_F(SceneryNodes, ModelsAndLaunchersMadeWhileRunningAreMarkedAndPlaced)
{
    load_text("event go multiple 0 none endevent\n");
    auto* model = simulation::Serializer.create_model("node 500 0 1 2 3 45 " + house + " none endmodel", "made_model",
                                                      {300.0, 0.0, 400.0});
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(simulation::Instances.find("made_model"), model);
    EXPECT_EQ(model->area.center, glm::dvec3(300.0, 0.0, 400.0));
    auto const& cell = cell_at({300.0, 0.0, 400.0});
    EXPECT_TRUE(holds(cell.instances_opaque, static_cast<TAnimModel const*>(model)) ||
                holds(cell.instances_translucent, static_cast<TAnimModel const*>(model)));

    auto* launcher = simulation::Serializer.create_eventlauncher(
        "node 50 0 ignored eventlauncher 1 2 3 10 a -10000 go none end", "made_launcher", {-200.0, 0.0, 100.0});
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->dirty());
    EXPECT_EQ(launcher->first_event(), simulation::Events.find_event("go"));
    EXPECT_EQ(simulation::Events.basic_launchers().find("made_launcher"), launcher);
    EXPECT_TRUE(holds(cell_at({-200.0, 0.0, 100.0}).eventlaunchers, static_cast<TEventLauncher const*>(launcher)));
}

} // namespace
