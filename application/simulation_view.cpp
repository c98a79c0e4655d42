/*
 * Keeps one pointer to the installed view, without owning it, and falls back to an empty world
 * whose reports go straight to the outside program.
 */
#include "application/simulation_view.h"

#include "application/external_messaging.h"
#include "core/installs.h"

namespace
{

simulation_view*& installed_view()
{
    static simulation_view* view = nullptr;
    return view;
}

} // namespace

void empty_simulation_view::report_vehicles(bool)
{
    external_messaging::send_text("none", 6);
}

void empty_simulation_view::report_isolated(std::string const& name)
{
    external_messaging::send_text(name, 10);
}

void empty_simulation_view::report_all_isolated()
{
    external_messaging::send_text("none", 10);
}

void set_simulation_view(simulation_view* view)
{
    installed_view() = view;
}

simulation_view& simulation_tables()
{
    static empty_simulation_view standin;
    static installs::fillers const filled_by{"track", "simulation"};
    filled_by.check();
    // Looked up on every call, so a change of view shows at the next call, but not through a
    // reference kept from before.
    simulation_view* const view = installed_view();
    return view != nullptr ? *view : standin;
}
