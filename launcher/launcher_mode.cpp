/*
 * Creates the launcher's layer, marks the simulation as not ready on entry and forwards key events
 * to the layer.
 */
#include "launcher/launcher_mode.h"

#include "application/application.h"
#include "core/globals.h"
#include "launcher/launcher_ui.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>

namespace launcher
{

launcher_mode::launcher_mode()
{
    m_userinterface = std::make_shared<launcher_ui>();
}

void launcher_mode::enter()
{
    Application.set_cursor_mode(GLFW_CURSOR_NORMAL);
    simulation::is_ready = false;
    Application.set_title(Global.app_title);
}

void launcher_mode::on_key(int key, int, int action, int mods)
{
    // Stored before the key is passed on, because the keymapper reads both flags while it forms a
    // binding.
    Global.shift_state = (mods & GLFW_MOD_SHIFT) != 0;
    Global.ctrl_state = (mods & GLFW_MOD_CONTROL) != 0;
    layer().on_key(key, action);
}

launcher_ui& launcher_mode::layer() const
{
    // The cast holds because the constructor puts a launcher_ui into this pointer.
    return static_cast<launcher_ui&>(*m_userinterface);
}

} // namespace launcher
