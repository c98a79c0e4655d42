/*
 * Loads a scenario over many frames while the loading screen is shown. Updates do nothing until
 * the start values are ready; the next one creates the loading state, and from then on each update
 * reads a slice through it. When nothing is left, the mode pops itself and pushes the driving
 * mode. An invalid scenery drops the state, pops the mode and may bring back the launcher.
 */
#include "simulation/scenarioloader_mode.h"

#include <GLFW/glfw3.h>

#include <string>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/translation.h"
#include "simulation/state_serializer.h"
#include "simulation/world_environment.h"

namespace simulation
{
bool launched_from_launcher = false;
} // namespace simulation

namespace
{

void show_title()
{
    Application.set_title(Global.version_text + " (" + Global.sceneryfile + ")");
}

} // namespace

scenarioloader_mode::scenarioloader_mode() : m_ui(std::make_shared<scenarioloader_ui>())
{
    m_userinterface = m_ui;
}

void scenarioloader_mode::enter()
{
    Application.set_cursor_mode(GLFW_CURSOR_NORMAL);
    simulation::is_ready = false;
    m_ui->set_background("logo");
    show_title();
    m_ui->set_progress(0.f, 0.f);
    m_ui->progress_text = translation_table_instance().lookup("Loading scenery", false);
}

bool scenarioloader_mode::update()
{
    if (!Global.start_time_ready)
    {
        return true;
    }
    try
    {
        // A null state means that the load has not begun. Success and failure both reset it, so a
        // later load with this object starts afresh.
        if (m_state == nullptr)
        {
            write_log("using simulation seed: " + std::to_string(Global.randomseed));
            write_log("using simulation starting timestamp: " + std::to_string(Global.start_time));
            show_title();
            write_log("\nLoading scenario \"" + Global.sceneryfile + "\"...");
            m_start = std::chrono::steady_clock::now();
            m_state = simulation::deserialize_begin(Global.sceneryfile);
        }
        // True means that more remains; returning here lets a frame pass before the next slice.
        if (simulation::deserialize_continue(m_state))
        {
            return true;
        }
    }
    catch (simulation::invalid_scenery_exception const&)
    {
        m_state.reset();
        write_error_log("Bad init: scenario loading failed");
        // The pop has to come before the depth test, which asks whether another mode lies beneath
        // this one.
        Application.pop_mode();
        // a launch made from the launcher goes back to it; a load asked for on the command line (always so in a
        // network role, which has no launcher) leaves the stack empty, and the program ends with its failure
        if (Application.mode_stack_depth() == 0)
        {
            if (simulation::launched_from_launcher)
            {
                write_log("Scenario loading failed, back to the launcher");
                Application.push_mode(mode_id::launcher);
            }
            else
            {
                write_error_log("Scenario loading failed, the program ends");
            }
        }
        return true;
    }
    // Counts the frames between slices too and is cut to whole seconds: 59.9 is logged as 59.
    auto const seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count();
    write_log("Scenario loading time: " + std::to_string(seconds) + " seconds");
    m_state.reset();
    Application.pop_mode();
    Application.push_mode(mode_id::driver);
    return true;
}

void scenarioloader_mode::exit()
{
    scenario_clock_instance().init(Global.start_time);
    simulation::Environment.init();
}
