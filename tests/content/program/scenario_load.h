// The start of the demo programs: the program's own log files in the working folder, the AI drivers and the
// simulation installed, the null renderer, and the scenario read slice after slice as the loader mode reads it (a
// program that draws reads it into a renderer of its own with `read_scenario`).
#pragma once

#include <cstdio>
#include <memory>

#include "ai/install.h"
#include "core/globals.h"
#include "core/log.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"

// Reads the scenario of the settings into the current renderer; false, with the reason on stderr, when it cannot be
// loaded.
inline bool read_scenario()
{
    try
    {
        auto load = simulation::Serializer.deserialize_begin(Global.sceneryfile);
        while (simulation::Serializer.deserialize_continue(load))
        {
        }
    }
    catch (simulation::invalid_scenery_exception const& failure)
    {
        std::fprintf(stderr, "%s\n", failure.what());
        log_service_drain();
        return false;
    }
    return true;
}

// Loads the scenario for the player's vehicle; false, with the reason on stderr, when it cannot be loaded.
inline bool load_scenario(char const* Scenario, char const* Vehicle)
{
    Global.debuglog = 1; // log.txt and errors.txt in the working folder, nothing on the terminal
    log_service_start();
    Global.sceneryfile = Scenario;
    Global.humanctrlvehicle = Vehicle;
    ai::install();
    simulation::install();
    current_renderer = std::make_unique<null_renderer>();
    return read_scenario();
}
