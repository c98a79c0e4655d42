// What the passes draw of the world: the sky, the scenery of the sections and cells, the vehicles, the cab and the
// weather, and the lights they are lit by. Until the world's drawing is written these draw nothing; the lights hold
// the sun and the fog.
#include <algorithm>

#include <epoxy/gl.h>
#include <imgui.h>

#include "core/globals.h"
#include "renderer/opengl/opengl33_renderer.h"

void opengl33_renderer::Render_environment() {}

void opengl33_renderer::Render_region() {}

void opengl33_renderer::Render_translucent_cells() {}

void opengl33_renderer::Render_cab(bool) {}

void opengl33_renderer::Render_interior(bool) {}

void opengl33_renderer::Render_vehicle_translucent() {}

void opengl33_renderer::Render_vr_models() {}

void opengl33_renderer::Render_precipitation() {}

void opengl33_renderer::Render_cab_controls() {}

std::optional<glm::vec3> opengl33_renderer::camera_vehicle_displacement() const
{
    return std::nullopt;
}

void opengl33_renderer::Update_Lights()
{
    // the fog: visibility thinned by the overcast
    if (Global.fog_end > 0.f)
    {
        m_fogrange = Global.fog_end / std::max(2.f * Global.overcast, 1.f);
        m_modelubodata.fog_density = 1.f / m_fogrange;
    }
    else
    {
        m_modelubodata.fog_density = 0.f;
    }

    m_lightubodata.lights_count = 1;
    m_lightubodata.ambient = glm::vec3(m_sunlight.ambient) * m_sunlight.intensity;
    auto& sun = m_lightubodata.lights[0];
    sun.type = gl::light_dir;
    sun.dir = glm::mat3(m_renderpass.view) * m_sunlight.direction;
    sun.color = glm::vec3(m_sunlight.diffuse) * m_sunlight.intensity;
    sun.intensity = 1.f;
    m_lightubodata.fog_color = Global.fog_colour;

    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    light_ubo->update(&m_lightubodata, 0, sizeof(m_lightubodata));
}

void opengl33_renderer::debug_ui()
{
    if (!m_debugwindowvisible || ImGui::GetCurrentContext() == nullptr)
    {
        return;
    }
}
