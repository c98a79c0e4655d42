/*
 * Registers the two OpenGL renderers with the factory and fills the model and map hook tables,
 * through which other code reaches the matrix stacks and the running renderer. The installers it
 * calls come first, and the hooks look up current_renderer when called, not when installed.
 */
#include "renderer/opengl/install.h"

#include "application/install.h"
#include "core/installs.h"
#include "gfx/install.h"
#include "gfx/renderer.h"
#include "model/install.h"
#include "model/model_hooks.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/opengl_renderer.h"
#include "ui/map_drawing.h"

namespace renderer_opengl
{

void install()
{
    installs::scope const scope("renderer_opengl");
    if (!scope.first())
    {
        return;
    }
    application::install();
    gfx::install();
    model::install();
    gfx_renderer_factory::get_instance().register_renderer("modern", &opengl33_renderer::create);
    gfx_renderer_factory::get_instance().register_renderer("legacy", &opengl_renderer::create);
    auto& hooks = model_hooks::installed();
    hooks.modelview_top = []() { return OpenGLMatrices.data(opengl_matrix_stacks::modelview); };
    hooks.set_current_top = [](glm::mat4 const& matrix) { OpenGLMatrices.load_matrix(matrix); };
    // the driver's map draws with this renderer's geometry banks
    auto& map = ui::map_drawing_hooks::installed();
    // The cast gives null for no renderer or another kind, so the answer follows whichever
    // renderer runs at that moment. The two draw hooks below cast unchecked and need a true answer
    // from here first.
    map.supported = []() { return dynamic_cast<opengl33_renderer*>(current_renderer.get()) != nullptr; };
    map.draw_geometry = [](gfx::geometry_handle handle)
    { static_cast<opengl33_renderer&>(*current_renderer).Draw_Geometry(handle); };
    map.draw_geometry_range = [](ui::map_drawing_hooks::handle_iterator first, ui::map_drawing_hooks::handle_iterator last)
    { static_cast<opengl33_renderer&>(*current_renderer).Draw_Geometry_Range(first, last); };
    map.update_model = [](TAnimModel& model)
    {
        // Tests the renderer itself, so calling it with another renderer does nothing.
        if (auto* modern = dynamic_cast<opengl33_renderer*>(current_renderer.get()))
        {
            modern->Update_AnimModel(model);
        }
    };
}

} // namespace renderer_opengl
