// The scenario loader mode on the program's application: waiting for the start values, a load of one slice and of
// several, and a scenario that does not load.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/application.h"
#include "application/standin_modes.h"
#include "core/scenario_clock.h"
#include "events/event_scheduler.h"
#include "simulation/scenarioloader_mode.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/restored.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

// The loader on top of the program's application while the test runs, the driving mode a stand-in that records
// being entered; the settings the loader reads given back afterwards.
class ScenarioLoader : public SceneryReader
{
protected:
    // The initialisers copy the four settings before the body changes them, so the destructor can
    // put back what stood there. The body then sets the state most tests start from: start values
    // ready, a fixed seed and a fixed date, which the log checks compare with literal numbers.
    ScenarioLoader()
        : m_ready(Global.start_time_ready), m_seed(Global.randomseed), m_start(Global.start_time),
          m_file(Global.sceneryfile)
    {
        // The counter is static and outlives each fixture, so it is zeroed here; without that, a
        // driving mode entered in one test would count in the next.
        driver_entered = 0;
        // A load that succeeds hands over to whatever this factory makes, so the probe is
        // registered before any test pushes the loader.
        register_mode_factory(mode_id::driver, []() { return std::make_shared<driver_probe>(); });
        Global.start_time_ready = true;
        Global.randomseed = 1234;
        Global.start_time = 86400 * 40; // 10 February 1970
    }
    // The order matters: the modes leave the stack first, while the factory and the settings they
    // were started with still stand, and only then is the factory emptied and each setting given
    // back.
    ~ScenarioLoader() override
    {
        while (Application.mode_stack_depth() > 0)
        {
            Application.pop_mode();
        }
        register_mode_factory(mode_id::driver, {});
        Global.start_time_ready = m_ready;
        Global.randomseed = m_seed;
        Global.start_time = m_start;
        Global.sceneryfile = m_file;
    }

    // Valid only while the loader is on top of the stack. The cast is to a reference, so a
    // different screen there throws std::bad_cast instead of giving a null to test for.
    scenarioloader_ui const& screen() const
    {
        return dynamic_cast<scenarioloader_ui const&>(*Application.current_mode()->ui());
    }

    // counted for the whole program: the application keeps the first driving mode it made for later pushes
    static inline int driver_entered{0};

private:
    // Does nothing as a mode except count its entries, so a test can tell a handover (1) from a
    // failed load (0).
    struct driver_probe : standin::idle_mode
    {
        void enter() override { ++driver_entered; }
    };

    bool m_ready;
    std::uint32_t m_seed;
    std::int64_t m_start;
    std::string m_file;
};

TEST_F(ScenarioLoader, BeforeTheStartValuesNothingHappens)
{
    // Undoes the constructor's true before the push, so the loader starts out waiting.
    Global.start_time_ready = false;
    write("a.scn", "");
    Global.sceneryfile = "a.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
    EXPECT_EQ(screen().progress, 0.f);
    EXPECT_EQ(screen().subtask_progress, 0.f);
    EXPECT_EQ(screen().progress_text, "Loading scenery");
    EXPECT_FALSE(Application.current_mode()->processes_commands());
    log_lines log;
    // Several updates, not one: waiting must be repeatable, with each update returning true,
    // nothing logged and the loader still on top.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(Application.current_mode()->update());
    }
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(Application.current_mode_id(), mode_id::scenarioloader);
}

TEST_F(ScenarioLoader, AOneSliceLoadLogsItsStepsAndHandsOverToTheDrivingMode)
{
    // An empty scenario leaves nothing to spread over frames, so the single update below both
    // starts and finishes the load.
    write("a.scn", "");
    Global.sceneryfile = "a.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
    // Opened after the push, so the lines checked are those of the update.
    log_lines log;
    EXPECT_TRUE(Application.current_mode()->update());
    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("using simulation seed: 1234"));
    EXPECT_THAT(lines, Contains("using simulation starting timestamp: 3456000"));
    EXPECT_THAT(lines, Contains("\nLoading scenario \"a.scn\"..."));
    EXPECT_THAT(lines, Contains("Scenario loading time: 0 seconds"));
    EXPECT_EQ(Application.current_mode_id(), mode_id::driver);
    EXPECT_EQ(driver_entered, 1);
    // the clock took the date of the starting timestamp as it left
    EXPECT_EQ(scenario_clock_instance().year, 1970);
    // 3456000 seconds are 40 whole days after 1 January 1970: 31 of them use up January, and the 9
    // left lead from 1 February to the 10th.
    EXPECT_EQ(scenario_clock_instance().month, 2);
    EXPECT_EQ(scenario_clock_instance().day, 10);
}

TEST_F(ScenarioLoader, ALoadOfSeveralSlicesLeavesOneRisingPairOfProgressValuesPerSlice)
{
    // events enough for a few frames of loading on this machine: the count doubles until the load takes three
    std::vector<std::pair<float, float>> shown;
    int events = 25000;
    // At most seven rounds, from 25000 to 25000 * 64 = 1600000 events. A round that leaves fewer
    // than two pairs is thrown away and tried again with twice the events, so the test does not
    // depend on the speed of the machine.
    for (; shown.size() < 2 && events <= 1'600'000; events *= 2)
    {
        write("large.scn", idle_events_text(events));
        Global.sceneryfile = "large.scn";
        ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
        shown.clear();
        // The last update replaces the loader with the driving mode, whose screen is not the
        // loader's, so the values are read only after the mode has been checked again. A load of
        // three updates therefore leaves two pairs.
        while (Application.current_mode_id() == mode_id::scenarioloader)
        {
            ASSERT_TRUE(Application.current_mode()->update());
            if (Application.current_mode_id() == mode_id::scenarioloader)
            {
                shown.emplace_back(screen().progress, screen().subtask_progress);
            }
        }
        ASSERT_EQ(Application.current_mode_id(), mode_id::driver);
        // Takes the driving mode off, so that the next round pushes its loader onto the stack as
        // the first round found it.
        Application.pop_mode();
    }
    ASSERT_GE(shown.size(), 2u) << "the scenario takes several slices";
    for (std::size_t slice = 0; slice < shown.size(); ++slice)
    {
        // Strict bounds: a pair is recorded only between slices, when some of the text has been
        // read and some is still to come.
        EXPECT_GT(shown[slice].first, 0.f);
        EXPECT_LT(shown[slice].first, 100.f);
        if (slice > 0)
        {
            EXPECT_GT(shown[slice].first, shown[slice - 1].first);
            EXPECT_GT(shown[slice].second, shown[slice - 1].second);
        }
    }
    // The loop doubles the count once more before it stops, so half of it is the size of the last
    // load. After a last load of 50000 events the variable holds 100000, and the event looked for
    // is e49999, the last one if the names count from e0.
    EXPECT_NE(simulation::Events.find_event("e" + std::to_string(events / 2 - 1)), nullptr);
}

// The loader's one update over a missing scenario, launched from the launcher or not; the lines it logged.
std::vector<std::string> load_missing_scenario(bool FromLauncher)
{
    restored<bool> const launched(simulation::launched_from_launcher);
    simulation::launched_from_launcher = FromLauncher;
    Global.sceneryfile = "missing.scn";
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns the lines cannot do.
    EXPECT_TRUE(Application.push_mode(mode_id::scenarioloader));
    log_lines log;
    EXPECT_TRUE(Application.current_mode()->update());
    return log.take();
}

TEST_F(ScenarioLoader, AMissingScenarioLaunchedFromTheLauncherIsReportedAndTheLoaderGoesBackToTheLauncher)
{
    // With the flag set, the failed loader is replaced by the launcher, so one mode stays on the
    // stack.
    auto const lines = load_missing_scenario(true);
    EXPECT_THAT(lines, Contains("Bad init: scenario loading failed"));
    EXPECT_THAT(lines, Contains("Scenario loading failed, back to the launcher"));
    EXPECT_EQ(Application.mode_stack_depth(), 1u);
    EXPECT_EQ(Application.current_mode_id(), mode_id::launcher);
    EXPECT_EQ(driver_entered, 0);
}

TEST_F(ScenarioLoader, AMissingScenarioAskedForOnTheCommandLineLeavesNoModeAndSaysTheProgramEnds)
{
    // The counterpart of the test above: the same failure with the flag clear leaves the stack
    // empty, with no launcher put in the loader's place.
    auto const lines = load_missing_scenario(false);
    EXPECT_THAT(lines, Contains("Bad init: scenario loading failed"));
    EXPECT_THAT(lines, Contains("Scenario loading failed, the program ends"));
    EXPECT_EQ(Application.mode_stack_depth(), 0u);
    EXPECT_EQ(driver_entered, 0);
}

TEST_F(ScenarioLoader, InANetworkRoleAMissingScenarioLeavesNoMode)
{
    // A single entry in the server list is enough for the network role. The list is given back
    // when the test ends, since the fixture does not keep it.
    restored<std::vector<std::pair<std::string, std::string>>> const server(Global.network_server);
    Global.network_server = {{"tcp", "127.0.0.1:0"}};
    Global.sceneryfile = "missing.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
    EXPECT_TRUE(Application.current_mode()->update());
    EXPECT_EQ(Application.mode_stack_depth(), 0u);
    EXPECT_EQ(driver_entered, 0);
}

} // namespace
