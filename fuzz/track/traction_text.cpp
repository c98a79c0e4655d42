// Scenery text with the "traction" and "tractionpowersource" node kinds: every input is read as a whole scenery, its
// wire pieces and power sources made, placed in the region and bound into an overhead network (sources and sections
// tied, ends joined, feeders carried along the pieces and across the gaps, parallel rings closed). Then every piece
// builds its lines into a geometry bank and gives its colours, a few steps of loads are drawn from every piece with
// the sources' fuses working, everything is written back as text, and the pieces and sources are let go. The null
// renderer keeps the lines; a new one for each input keeps its stores small.

#include <sstream>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/support/scenery_text_fuzz.h"
#include "tests/track/traction_kind.h"
#include "track/traction.h"

namespace
{

void draw_and_load(scene::scratch_data&)
{
    auto const bank = current_renderer->create_geometry_bank();
    for (auto const& wire : simulation::Traction)
    {
        wire->BuildRenderGeometry(bank);
        wire->BuildRenderGeometry(bank);
        for (bool const debug : {false, true})
        {
            debug_traction = debug;
            wire->WireColor();
        }
    }
    debug_traction = false;
    // loads of every kind: none, a short, feeding back, a vehicle at no voltage
    double const loads[][2] = {{3000.0, 300.0}, {3000.0, 0.0}, {0.0, 300.0}, {3000.0, -150.0}, {1e-300, 1e300}};
    for (int step = 0; step < 6; ++step)
    {
        for (auto const& wire : simulation::Traction)
        {
            auto const& load = loads[step % 5];
            wire->PantographVoltage(load[0], load[1]);
        }
        simulation::Powergrid.update(0.5);
    }
    std::ostringstream text;
    for (auto const& source : simulation::Powergrid)
    {
        source->export_as_text(text);
    }
    for (auto const& wire : simulation::Traction)
    {
        wire->export_as_text(text);
    }
}

[[maybe_unused]] bool const renderer_installed = []()
{
    current_renderer = std::make_unique<null_renderer>();
    return true;
}();

scenery_text::post_load_step const network_used{scenery_text::step_traction + 1, &draw_and_load};

scenery_text::after_input const wires_released{[]()
                                               {
                                                   // the region has gone already; nothing points at the pieces
                                                   simulation::Traction.clear();
                                                   simulation::Powergrid.clear();
                                                   current_renderer = std::make_unique<null_renderer>();
                                               }};

} // namespace
