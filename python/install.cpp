/*
 * Hands the Python screens to the rest of the program as callbacks: a queue factory, a window
 * opener, a timetable export and a render hook. Apart from installing the AI first, install() only
 * registers them, and their bodies run when the hooks are called.
 */
#include "python/install.h"

#include <memory>
#include <string>

#include "ai/driver.h"
#include "ai/install.h"
#include "application/application.h"
#include "application/dictionary_source.h"
#include "application/script_screens.h"
#include "core/installs.h"
#include "gfx/opengl_texture.h"
#include "python/render_queue.h"
#include "python/screen_viewer.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace python
{

void install()
{
    installs::scope const scope("python");
    if (!scope.first())
    {
        return;
    }
    ai::install();
    set_script_screen_factory([] { return std::make_unique<python_render_queue>(); });
    script_screen_hooks::installed().open_window =
        [](std::shared_ptr<python_rt> const& Target, std::shared_ptr<std::vector<glm::vec2>> const& Touches,
           std::string const& Name) -> std::shared_ptr<void>
    {
        auto viewer = std::make_shared<python_screen_viewer>(Target, Touches, Name);
        // A viewer that opened no window is dropped here, and the caller gets null instead of a
        // handle.
        if (viewer->window_count() == 0)
        {
            return nullptr;
        }
        return viewer;
    };
    dictionary_hooks::installed().export_timetable = [](std::string const& Name, dictionary_source& Output)
    {
        TDynamicObject const* const vehicle = simulation::Vehicles.find(Name);
        // An unknown name or a vehicle without a driver adds nothing to Output.
        if (vehicle != nullptr && vehicle->OwnDriver)
        {
            vehicle->OwnDriver->Timetable.ExportToDictionary(Output);
        }
    };
    set_script_render_hook(
        [](script_render_order const& Order)
        {
            // The task gets its own shared dictionary and target, built from the order before it
            // is queued.
            return Application.queue_python_render({Order.renderer,
                                                    std::make_shared<dictionary_source>(Order.request),
                                                    std::make_shared<python_rt>(Order.owner)});
        });
}

} // namespace python
