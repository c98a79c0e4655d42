// The frame of the scenery reader: stray tokens, the slices of a long read with their progress, the post-load steps,
// the region cache decision, the text read before the file, and a second load in one process.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/application.h"
#include "application/application_mode.h"
#include "application/standin_modes.h"
#include "application/ui_layer.h"
#include "events/event_scheduler.h"
#include "events/lua_host.h"
#include "events/memcell.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"
#include "track/isolated.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// Counts matching lines, not matches: a line that holds the text twice adds one, so a result of 1
// means a single report.
std::size_t lines_containing(std::vector<std::string> const& Lines, std::string const& Text)
{
    return std::count_if(Lines.begin(), Lines.end(),
                         [&](std::string const& Line) { return Line.find(Text) != std::string::npos; });
}

TEST_F(SceneryReader, StrayWordsAreReportedWithTheirFileAndTheLineBeforeTheParsersAndReadingGoesOn)
{
    write("part.inc", "\n\nalien (p1)\nendorigin\n");
    log_lines log;
    load_text("// a scenario\n"
              "stray\n"
              "include part.inc second end\n"
              "event after multiple 0 none endevent\n");
    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("Bad scenario: unexpected token \"stray\" defined in file \"scenery/test.scn\" "
                                "(line 2)"));
    // one less than the parser's line: the line before for a word that ends its line, its own line less one
    // otherwise
    EXPECT_THAT(lines, Contains("Bad scenario: unexpected token \"alien\" defined in file \"scenery/part.inc\" "
                                "(line 2)"));
    EXPECT_THAT(lines, Contains("Bad scenario: unexpected token \"second\" defined in file \"scenery/part.inc\" "
                                "(line 3)"));
    EXPECT_THAT(lines, Contains("Bad origin: endorigin instruction with empty origin stack in file "
                                "\"scenery/part.inc\" (line 4)"));
    EXPECT_NE(simulation::Events.find_event("after"), nullptr) << "reading went on past the include";
}

TEST_F(SceneryReader, AnEmptyFileEndsInTheFirstStepWithTheEndOfLoadStepsRun)
{
    // Must be set before the load, because the offset is worked out while the load ends: an
    // override of 10 hours against a clock at 8:00 gives 10 - 8 = 2.
    Global.scenario_time_override = 10.f;
    scenario_clock_instance().hour = 8;
    scenario_clock_instance().minute = 0;
    // load() starts its count at 1 and adds one for each step that leaves more to read, so 1 means
    // the very first step reported the end.
    EXPECT_EQ(load_text(""), 1);
    // firstinit ran: without a "time" record the offset follows the override
    EXPECT_FLOAT_EQ(Global.scenario_time_offset, 2.f);
    // the scenario's group was closed
    EXPECT_EQ(scene::Groups.open_count(), 0u);
    // the system cells were made
    EXPECT_NE(simulation::Memory.find("__simulation.weather"), nullptr);
    EXPECT_NE(simulation::Memory.find("__simulation.time"), nullptr);
    EXPECT_NE(simulation::Memory.find("__simulation.date"), nullptr);
}

TEST_F(SceneryReader, AnEarlyFirstinitBindsWhatCameBeforeItOnce)
{
    log_lines log;
    load_text("event early multiple 0 none missing_one endevent\n"
              "firstinit\n"
              "event late multiple 0 none missing_two endevent\n"
              "firstinit\n");
    auto const lines = log.take();
    // Exactly one report shows that neither the second firstinit nor the end of the load binds the
    // early event again.
    EXPECT_EQ(lines_containing(lines, "can't find event \"missing_one\""), 1u);
    EXPECT_EQ(lines_containing(lines, "missing_two"), 0u) << "records after firstinit are not bound";
    EXPECT_NE(simulation::Events.find_event("late"), nullptr);
}

TEST_F(SceneryReader, TheRegionCacheIsWrittenWhenAbsentAndUsedWhenPresent)
{
    // The fixture switches this off for every test, so a test about the cache has to turn it on;
    // the fixture's guard gives the old value back.
    Global.file_binary_terrain = true;
    write("terrain_ter.scm", "terrainword\n");
    write("cached.scn", "include terrain_ter.scm end\n");
    {
        log_lines log;
        load("cached.scn");
        auto const lines = log.take();
        EXPECT_THAT(lines, Contains("SBT absent"));
        // The word is no valid record, so its report proves that the include was really read; in
        // the second load the missing report proves that it was left out.
        EXPECT_THAT(lines, Contains(HasSubstr("unexpected token \"terrainword\"")));
        EXPECT_FALSE(Global.region_cache_loaded);
    }
    // The second load has something to find only if the first one wrote the cache, so the test
    // stops here otherwise.
    ASSERT_TRUE(fs::exists("scenery/cached.sbt"));
    {
        log_lines log;
        load("cached.scn");
        auto const lines = log.take();
        EXPECT_THAT(lines, Contains("SBT present"));
        EXPECT_THAT(lines, Contains("SBT found, ignoring: terrain_ter.scm"));
        EXPECT_THAT(lines, Not(Contains(HasSubstr("terrainword"))));
    }
}

TEST_F(SceneryReader, TheMadeUpScenarioNeitherLooksForNorWritesACache)
{
    Global.file_binary_terrain = true;
    write("$.scn", "");
    // Text that is no cache serves as a marker: if it is unchanged after the load, nothing was
    // written over it, and "SBT absent" shows that it was not picked up either.
    write(".sbt", "not a cache");
    log_lines log;
    load("$.scn");
    EXPECT_THAT(log.take(), Contains("SBT absent"));
    EXPECT_EQ(read_file("scenery/.sbt"), "not a cache");
    EXPECT_FALSE(Global.region_cache_loaded);
}

TEST_F(SceneryReader, ThePrependedTextIsReadBeforeTheFile)
{
    // Both words are stray tokens, so each is reported when it is met and the order of the log
    // lines gives the order of reading.
    Global.prepend_scn = "fromsettings\n";
    log_lines log;
    load_text("fromfile\n");
    auto const lines = log.take();
    auto const first = std::find_if(lines.begin(), lines.end(),
                                    [](std::string const& Line) { return Line.find("fromsettings") != Line.npos; });
    auto const second = std::find_if(lines.begin(), lines.end(),
                                     [](std::string const& Line) { return Line.find("fromfile") != Line.npos; });
    // Both must be found before they are compared: a missing "fromfile" would leave second at the
    // end of the list, and first < second would still hold.
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    EXPECT_LT(first, second);
}

TEST_F(SceneryReader, AFileThatDoesNotOpenOrLeavesTheTreeIsNoScenery)
{
    write("inside.scn", "");
    fs::create_directories("elsewhere");
    // This file exists, so "../elsewhere/outside.scn", taken from the scenery folder, is refused
    // for where it lies and not for being absent.
    write_file("elsewhere/outside.scn", "");
    for (std::string const name :
         {"missing.scn", "../elsewhere/outside.scn", "/etc/passwd", "..\\elsewhere\\outside.scn"})
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(simulation::Serializer.deserialize_begin(name), simulation::invalid_scenery_exception);
    }
    EXPECT_STREQ(simulation::invalid_scenery_exception().what(), "cannot load scenery");
    // A proper scenario still loads after the four refusals, so a failed begin does not block the
    // next one.
    EXPECT_NO_THROW(load("inside.scn"));
}

TEST_F(SceneryReader, AScenarioThatALinkLeadsOutOfTheTreeIsNoSceneryOneLinkedInsideIsRead)
{
    temp_folder outside{"kq29-scenario-outside-"};
    write_file(outside.path() / "secret.scn", "");
    fs::create_directories("scenery/parts");
    write("parts/real.scn", "");
    fs::create_symlink(outside.path() / "secret.scn", "scenery/out.scn");
    // A relative link target is resolved from the folder of the link, so this one leads to
    // scenery/parts/real.scn.
    fs::create_symlink("parts/real.scn", "scenery/in.scn");
    EXPECT_THROW(simulation::Serializer.deserialize_begin("out.scn"), simulation::invalid_scenery_exception);
    EXPECT_NO_THROW(load("in.scn"));
}

// A layer whose progress is read back after every step of the reader: the values it was given, in percent, kept
// when the step set any.
class progress_layer : public ui_layer
{
public:
    // Has to run after each step: zero stands for "nothing set", so both values are cleared once
    // they are read, and a step that posts nothing adds no entry.
    void sample()
    {
        if (progress != 0.f || subtask_progress != 0.f)
        {
            posted.push_back({progress * 100.f, subtask_progress * 100.f});
        }
        progress = subtask_progress = 0.f;
    }

    std::vector<std::pair<float, float>> posted;
};

// A mode that does nothing but show the layer.
class progress_mode : public standin::idle_mode
{
public:
    explicit progress_mode(std::shared_ptr<ui_layer> Layer) { m_userinterface = std::move(Layer); }
};

// The editor's slot of the program's application holds the recording mode while a test runs. The application
// keeps a mode it made, so every use shares the one layer.
class progress_on_screen
{
public:
    progress_on_screen()
    {
        // The layer is shared by all uses and would still hold the entries of an earlier one.
        m_layer->posted.clear();
        // The factory has to be in place before the push, which may need it to make the mode. The
        // lambda captures nothing because the layer is static.
        register_mode_factory(mode_id::editor, []() { return std::make_shared<progress_mode>(m_layer); });
        Application.push_mode(mode_id::editor);
    }
    ~progress_on_screen()
    {
        // Undone in the reverse order of the constructor: the mode leaves the screen first, then
        // the slot's factory is emptied.
        Application.pop_mode();
        register_mode_factory(mode_id::editor, {});
    }
    progress_on_screen(progress_on_screen const&) = delete;
    progress_on_screen& operator=(progress_on_screen const&) = delete;

    std::vector<std::pair<float, float>> const& posted() const { return m_layer->posted; }
    void sample() { m_layer->sample(); }

private:
    // Only the pointer is const; the layer behind it is cleared and filled by each use.
    static inline std::shared_ptr<progress_layer> const m_layer = std::make_shared<progress_layer>();
};

// The lengths of the slices of reading the scenario that ended in more text, in order.
std::vector<std::chrono::nanoseconds> read_in_slices(std::string const& Name, progress_on_screen& Screen)
{
    auto state = simulation::Serializer.deserialize_begin(Name);
    std::vector<std::chrono::nanoseconds> slices;
    for (bool more = true; more;)
    {
        auto const start = std::chrono::steady_clock::now();
        more = simulation::Serializer.deserialize_continue(state);
        Screen.sample();
        // The last step may end early because the text ran out, so its length says nothing about
        // slices and is dropped. It is still sampled, so progress posted by it would make the
        // posted count differ from the slice count.
        if (more)
        {
            slices.push_back(std::chrono::steady_clock::now() - start);
        }
    }
    return slices;
}

TEST_F(SceneryReader, ALargeSceneryIsReadInSlicesOfAtLeast200msEachPostingItsProgress)
{
    // events enough for a few slices on this machine: the count doubles until the read takes three
    std::vector<std::chrono::nanoseconds> slices;
    std::unique_ptr<progress_on_screen> screen;
    int events = 25000;
    // At most seven rounds, from 25000 events to 1600000. Two recorded slices are enough, since
    // the last step is not among them.
    for (; slices.size() < 2 && events <= 1'600'000; events *= 2)
    {
        write("large.scn", idle_events_text(events));
        // The old screen must go before the new one is made. With a plain assignment the new one
        // would push its mode first, and the destructor of the old one would then pop it and empty
        // the factory.
        screen.reset();
        screen = std::make_unique<progress_on_screen>();
        slices = read_in_slices("large.scn", *screen);
    }
    ASSERT_GE(slices.size(), 2u) << "the text takes several slices";
    for (auto const slice : slices)
    {
        // In nanoseconds: more than 199999999 means at least 200 ms.
        EXPECT_GT(slice.count(), 199'999'999);
    }
    // each slice that leaves more text posts its progress; the last step, which ends the text, posts nothing
    auto const& posted = screen->posted();
    ASSERT_EQ(posted.size(), slices.size());
    for (std::size_t step = 0; step < posted.size(); ++step)
    {
        EXPECT_GT(posted[step].first, 0.f);
        EXPECT_LT(posted[step].first, 100.f);
        EXPECT_EQ(posted[step].second, posted[step].first) << "no include is open";
        if (step > 0)
        {
            EXPECT_GT(posted[step].first, posted[step - 1].first);
        }
    }
    // The loop doubles the count once more after its last round, so events / 2 is the number
    // written. If 50000 events sufficed, events is 100000 here and the last name is e49999.
    EXPECT_NE(simulation::Events.find_event("e" + std::to_string(events / 2 - 1)), nullptr);
}

TEST_F(SceneryReader, ASecondLoadMeetsNothingOfTheFirst)
{
    write("marker.lua", "local marker = 42\n");
    // Leaves as much behind as it can: two groups and an origin that are never closed, an event, a
    // script and an isolated section.
    write("first.scn", "group\n"
                       "event only_first multiple 0 none endevent\n"
                       "lua marker.lua\n"
                       "isolated first_section endisolated\n"
                       "origin 5 0 0\n"
                       "group\n");
    write("second.scn", "event only_second multiple 0 none only_first endevent\n");
    load("first.scn");
    // The first load must have made these; otherwise their absence after the second load would
    // prove nothing.
    ASSERT_NE(simulation::Events.find_event("only_first"), nullptr);
    ASSERT_NE(TIsolated::First(), nullptr);
    auto const scripts = Lua.generation();

    log_lines log;
    load("second.scn");
    EXPECT_EQ(simulation::Events.find_event("only_first"), nullptr);
    EXPECT_NE(simulation::Events.find_event("only_second"), nullptr);
    // The second scenario names the first one's event, so this report shows that binding does not
    // reach it either.
    EXPECT_THAT(log.take(), Contains(HasSubstr("can't find event \"only_first\"")));
    EXPECT_EQ(TIsolated::First(), nullptr);
    EXPECT_EQ(simulation::Memory.size(), 3u) << "only the second load's system cells";
    EXPECT_EQ(scene::Groups.open_count(), 0u);
    EXPECT_GT(Lua.generation(), scripts) << "the scripts run in a new state";
}

} // namespace
