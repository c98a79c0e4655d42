#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/named_table.h"
#include "tests/scene/fake_kinds.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_text.h"
#include "tests/support/scratch_folder.h"

namespace
{

// A node kind of these tests: "node ... probe x y z endprobe", placed like a memory cell.
struct probe_table : simulation::named_table<TMemCell>
{
    std::vector<scene::node_data> heads;
};
probe_table probes;

void read_probe(scenery_text::node_record& Record)
{
    probes.heads.push_back(Record.data);
    auto probe = std::make_unique<TMemCell>(Record.data);
    probe->area.center = Record.scratchpad.transform(parser_read_dvec3(Record.input));
    Record.input.readString(); // "endprobe"
    auto* placed = probe.get();
    if (!probes.insert(std::move(probe)))
    {
        Record.report_duplicate("Bad scenario: duplicate probe name \"", placed->name());
    }
    Record.join_group(*placed);
    simulation::Region->insert(placed, *placed);
}

inline scenery_text::node_kind const probe_kind{"probe", &read_probe};

// A directive and two post-load steps of these tests, which record when they run.
std::vector<std::string> events;
inline scenery_text::directive const mark_directive{"mark", [](cParser& Input, scene::scratch_data&)
                                                    { events.push_back("mark " + Input.readString()); }};
inline scenery_text::post_load_step const late_step{scenery_text::step_memcells,
                                                    [](scene::scratch_data&) { events.push_back("memcells"); }};
inline scenery_text::post_load_step const early_step{scenery_text::step_tracks,
                                                     [](scene::scratch_data&) { events.push_back("tracks"); }};

TMemCell* probe(std::string const& Name)
{
    return probes.find(Name);
}

TEST(SceneryText, HandsTheNodeHeadToTheReaderOfItsKind)
{
    probes.heads.clear();
    auto const read = scenery_text::read("node 100 5 Signal_1 probe 1 2 3 endprobe\n"
                                         "node -1 0 none probe 4 5 6 endprobe\n"
                                         "node 2500 1 ;shunt; probe 7 8 9 endprobe\n");
    EXPECT_EQ(read.nodes, 3);
    ASSERT_EQ(probes.heads.size(), 3u);
    EXPECT_EQ(probes.heads[0].range_max, 100.0); // the upper range comes first
    EXPECT_EQ(probes.heads[0].range_min, 5.0);
    EXPECT_EQ(probes.heads[0].name, "signal_1"); // lower-cased
    EXPECT_EQ(probes.heads[0].type, "probe");
    EXPECT_EQ(probes.heads[1].name, ""); // "none" is no name
    EXPECT_EQ(probes.heads[1].range_max, -1.0);
    EXPECT_EQ(probes.heads[2].name, "shunt"); // ';' separates like a blank

    auto* signal = probe("signal_1");
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->area.center, glm::dvec3(1, 2, 3));
    EXPECT_EQ(signal->export_as_text_string(), "node 100 5 signal_1 fake\n");
    auto& cell = simulation::Region->section_at(signal->area.center).cell_at(signal->area.center);
    EXPECT_EQ(cell.memorycells.size(), 3u);
}

TEST(SceneryText, ReportsWhatBeginsNoRecord)
{
    log_lines log;
    auto const read = scenery_text::read("node 1 0 a nokind 12 endnokind\n"
                                         "stray\n"
                                         "node 1 0 b probe 0 0 0 endprobe\n");
    // an unknown kind makes nothing; the rest of its record is met token by token (the line is the loader's: one
    // less than the parser's, which has passed the line break after a line's last token)
    EXPECT_EQ(read.unknown_kinds, 1);
    EXPECT_EQ(read.unexpected_tokens, 3);
    EXPECT_EQ(read.nodes, 1);
    auto const lines = log.take();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Bad scenario: unexpected token \"12\" defined in file \"\" (line 0)",
                         "Bad scenario: unexpected token \"endnokind\" defined in file \"\" (line 1)",
                         "Bad scenario: unexpected token \"stray\" defined in file \"\" (line 2)",
                     }));
}

TEST(SceneryText, PlacesRecordsByTheOriginsAndTheRotation)
{
    log_lines log;
    scenery_text::read("origin 10 0 0 origin 5 0 0\n"
                       "node -1 0 o1 probe 1 0 0 endprobe\n"
                       "endorigin\n"
                       "node -1 0 o2 probe 1 0 0 endprobe\n"
                       "endorigin\n"
                       "rotate 0 90 0\n"
                       "node -1 0 r1 probe 10 0 0 endprobe\n"
                       "rotate 45 0 0\n"
                       "node -1 0 r2 probe 10 0 0 endprobe\n"
                       "endorigin\n");
    EXPECT_EQ(probe("o1")->area.center, glm::dvec3(16, 0, 0));
    EXPECT_EQ(probe("o2")->area.center, glm::dvec3(11, 0, 0));
    EXPECT_NEAR(probe("r1")->area.center.x, 0.0, 1e-12);
    EXPECT_EQ(probe("r1")->area.center.z, -10.0);
    // x and z angles never turn a placed point
    EXPECT_EQ(probe("r2")->area.center, glm::dvec3(10, 0, 0));
    EXPECT_EQ(log.take(), std::vector<std::string>{
                              "Bad origin: endorigin instruction with empty origin stack in file \"\" (line 10)"});
}

TEST(SceneryText, JoinsTheNodesToTheOpenGroup)
{
    scenery_text::read("node -1 0 g0 probe 0 0 0 endprobe\n"
                       "group\n"
                       "node -1 0 g1 probe 0 0 0 endprobe\n"
                       "node -1 0 g2 probe 0 0 0 endprobe\n"
                       "endgroup\n"
                       "group node -1 0 unclosed probe 0 0 0 endprobe\n");
    // as the loader reads: one group around the whole text, which the groups inside join
    auto const group = probe("g0")->group();
    EXPECT_NE(group, 0u);
    EXPECT_EQ(probe("g1")->group(), group);
    EXPECT_EQ(probe("unclosed")->group(), group);
    ASSERT_NE(scene::Groups.nodes(group), nullptr);
    EXPECT_EQ(scene::Groups.nodes(group)->size(), 4u);
    // the group left open by the text is closed with the read
    EXPECT_EQ(scene::Groups.open_count(), 0u);

    // a text of one node leaves no group behind
    scenery_text::read("node -1 0 single probe 0 0 0 endprobe\n");
    EXPECT_EQ(probe("single")->group(), 0u);
}

TEST(SceneryText, ReportsTakenNamesWithTheFileAndLineOfTheRecord)
{
    temp_folder folder;
    write_file(folder.path() / "main.scn", "node -1 0 twin probe 0 0 0 endprobe\n"
                                           "// a comment\n"
                                           "include part.inc end\n");
    write_file(folder.path() / "part.inc", "\n\nnode -1 0 twin probe 1 0 0 endprobe\n");
    log_lines log;
    auto const read = scenery_text::read_file("main.scn", folder.path().string() + "/");
    EXPECT_EQ(read.nodes, 2);
    // the name leads to the newer one
    EXPECT_EQ(probe("twin")->area.center, glm::dvec3(1, 0, 0));
    EXPECT_EQ(log.count_starting_with("Bad scenario: duplicate probe name \"twin\" defined in file \"" +
                                      folder.path().string() + "/part.inc\" (line 3)"),
              1u);
}

TEST(SceneryText, RunsDirectivesAndThePostLoadStepsOnce)
{
    events.clear();
    scenery_text::read("mark a\n");
    EXPECT_EQ(events, (std::vector<std::string>{"mark a", "tracks", "memcells"}));

    // "firstinit" runs them where it stands, and the end of the text does not run them again
    events.clear();
    scenery_text::read("mark b firstinit mark c\n");
    EXPECT_EQ(events, (std::vector<std::string>{"mark b", "tracks", "memcells", "mark c"}));
}

TEST(SceneryText, EveryReadStartsWithANewRegion)
{
    scenery_text::read("node -1 0 first probe 10 0 10 endprobe\n");
    auto* first = probe("first");
    EXPECT_EQ(simulation::Region->sections_in_radius(first->area.center, 0.f).size(), 1u);
    scenery_text::read("");
    EXPECT_NE(simulation::Region.get(), nullptr);
    EXPECT_TRUE(simulation::Region->sections_in_radius(first->area.center, 0.f).empty());
}

} // namespace
