#pragma once

// The program's installs: the install() of each top folder the program links, in subsystem order, each calling those
// of the folders it needs first (core/installs.h). The program's main runs them before it reads the settings; the
// test of the program's installs runs the same. A folder that the program comes to link adds its call here, and its
// library to the program (target_link_libraries(kq29 PRIVATE ...) in its CMakeLists.txt).
//
// Only the program's main and its test include this file: the application library itself links none of these.

#include "launcher/install.h"
#include "network/install.h"
#include "python/install.h"
#include "renderer/d3d12/install.h"
#include "renderer/opengl/install.h"
#include "simulation/install.h"
#include "ui/install.h"
#include "vehicle/install.h"

inline void install_program_folders()
{
    vehicle::install();
    simulation::install();
    ui::install();
    renderer_opengl::install();
    renderer_d3d12::install();
    network::install();
    launcher::install();
    python::install();
}
