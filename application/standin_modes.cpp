#include "application/standin_modes.h"

#include "application/application.h"
#include "application/pokeys.h"
#include "application/subsystem_hooks.h"
#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/timer.h"

#include <array>

namespace
{

std::array<mode_factory, mode_id::count>& installed_factories()
{
    static std::array<mode_factory, mode_id::count> factories;
    return factories;
}

std::shared_ptr<application_mode> make_standin(int id)
{
    switch (id)
    {
    case mode_id::launcher:
        return std::make_shared<standin::launcher_mode>();
    case mode_id::driver:
        return std::make_shared<standin::driver_mode>();
    case mode_id::editor:
        return std::make_shared<standin::editor_mode>();
    default:
        return nullptr;
    }
}

} // namespace

bool register_mode_factory(int id, mode_factory factory)
{
    if (id < 0 || id >= mode_id::count)
        return false;
    installed_factories()[static_cast<std::size_t>(id)] = std::move(factory);
    return true;
}

std::shared_ptr<application_mode> make_mode(int id)
{
    if (id < 0 || id >= mode_id::count)
        return nullptr;
    static installs::fillers const filled_by{"launcher", "simulation", "editor"};
    filled_by.check();
    if (auto const& factory = installed_factories()[static_cast<std::size_t>(id)])
        return factory();
    return make_standin(id);
}

namespace standin
{

driver_mode::driver_mode()
{
    // Decided once, at construction: on_event_poll() looks only at the pointer, so a later change
    // of the setting has no effect on this mode.
    if (Global.motiontelemetry.enable)
    {
        m_telemetry = std::make_unique<motion_telemetry>();
    }
    PoKeys::Init();
}

driver_mode::~driver_mode()
{
    m_uart.reset(); // its final frame puts the panel's outputs off
    PoKeys::Shutdown();
}

bool driver_mode::init()
{
    if (Global.uart.enable)
    {
        m_uart = std::make_unique<uart_link>();
        m_uart->load_bindings();
    }
    PoKeys::Open();
    return true;
}

bool driver_mode::update()
{
    simulation::is_ready = true;
    // The pause state is read before the poll below, so a pause that Poll sets holds the timer
    // from the next update on.
    timer_update(Global.pause_state != 0);
    app_hooks::update_simulation();
    PoKeys::Poll(timer_real_delta());
    m_pausewatch.update(timer_real_delta());
    return true;
}

void driver_mode::on_event_poll()
{
    if (m_telemetry)
    {
        m_telemetry->update();
    }
    if (m_uart)
    {
        m_uart->poll();
    }
}

bool editor_mode::update()
{
    simulation::is_ready = true;
    PoKeys::Poll(timer_real_delta());
    return true;
}

} // namespace standin
