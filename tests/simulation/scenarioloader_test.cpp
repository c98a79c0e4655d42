// The scenario loader mode on the program's application: waiting for the start values, a load of one slice and of
// several, and a scenario that does not load.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/application.h"
#include "application/standin_modes.h"
#include "core/scenario_clock.h"
#include "simulation/scenarioloader_mode.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

// The loader on top of the program's application while the test runs, the driving mode a stand-in that records
// being entered; the settings the loader reads given back afterwards.
class ScenarioLoader : public SceneryReader
{
protected:
    ScenarioLoader()
        : m_ready(Global.start_time_ready), m_seed(Global.randomseed), m_start(Global.start_time),
          m_file(Global.sceneryfile)
    {
        register_mode_factory(mode_id::driver, [this]() { return std::make_shared<driver_probe>(*this); });
        Global.start_time_ready = true;
        Global.randomseed = 1234;
        Global.start_time = 86400 * 40; // 10 February 1970
    }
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

    scenarioloader_ui const& screen() const
    {
        return dynamic_cast<scenarioloader_ui const&>(*Application.current_mode()->ui());
    }

    int driver_entered{0};

private:
    struct driver_probe : standin::idle_mode
    {
        explicit driver_probe(ScenarioLoader& Test) : test(Test) {}
        void enter() override { ++test.driver_entered; }
        ScenarioLoader& test;
    };

    bool m_ready;
    std::uint32_t m_seed;
    std::int64_t m_start;
    std::string m_file;
};

TEST_F(ScenarioLoader, BeforeTheStartValuesNothingHappens)
{
    Global.start_time_ready = false;
    write("a.scn", "");
    Global.sceneryfile = "a.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
    EXPECT_EQ(screen().progress, 0.f);
    EXPECT_EQ(screen().subtask_progress, 0.f);
    EXPECT_EQ(screen().progress_text, "Loading scenery");
    EXPECT_FALSE(Application.current_mode()->processes_commands());
    log_lines log;
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(Application.current_mode()->update());
    }
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(Application.current_mode_id(), mode_id::scenarioloader);
}

TEST_F(ScenarioLoader, AOneSliceLoadLogsItsStepsAndHandsOverToTheDrivingMode)
{
    write("a.scn", "");
    Global.sceneryfile = "a.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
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
    EXPECT_EQ(scenario_clock_instance().month, 2);
    EXPECT_EQ(scenario_clock_instance().day, 10);
}

TEST_F(ScenarioLoader, AMissingScenarioIsReportedAndTheLoaderLeaves)
{
    Global.sceneryfile = "missing.scn";
    ASSERT_TRUE(Application.push_mode(mode_id::scenarioloader));
    log_lines log;
    EXPECT_TRUE(Application.current_mode()->update());
    EXPECT_THAT(log.take(), Contains("Bad init: scenario loading failed"));
    EXPECT_EQ(Application.mode_stack_depth(), 0u);
    EXPECT_EQ(driver_entered, 0);
}

} // namespace
