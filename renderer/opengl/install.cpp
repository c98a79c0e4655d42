#include "renderer/opengl/install.h"

#include "gfx/renderer.h"
#include "model/model_hooks.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"

namespace renderer_opengl
{

void install()
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;
    gfx_renderer_factory::get_instance().register_renderer("modern", &opengl33_renderer::create);
    model_hooks::modelview_top = []() { return OpenGLMatrices.data(opengl_matrix_stacks::modelview); };
    model_hooks::set_current_top = [](glm::mat4 const& matrix) { OpenGLMatrices.load_matrix(matrix); };
}

} // namespace renderer_opengl
