// Frame presentation and the renderer's once-a-second upkeep: the buffer swap with the timing and statistics texts
// the debug panel shows, the pending picks, the draw range that follows the frame rate, the seasonal materials, the
// resource sweep and the GL error queue.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <epoxy/gl.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/globals.h"
#include "core/timer.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/vao.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"

namespace renderer_opengl
{

namespace
{

// Ends each frame and keeps the renderer tuned between frames. swap_buffers presents the windows,
// then gathers stopwatch means and pass counters into structures that the pure text functions turn
// into the debug panel's strings. update resolves pending picks on every call, but lets the rest
// through about once a second: it feeds the frame rate to adapted_draw_range, whose factor returns
// to the pass set-up as Global.heightbase, and drains the GL error queue. debug_ui draws its
// tuning windows from the renderer's own state.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// n right-aligned in 7 characters
std::string field(std::int64_t value)
{
    char text[32];
    // Seven is a minimum width: longer numbers are printed whole and push the column out.
    std::snprintf(text, sizeof(text), "%7lld", static_cast<long long>(value));
    return text;
}

std::string three(std::uint32_t colour, std::uint32_t shadows)
{
    // One operand is widened before adding, so two large 32-bit counters cannot wrap in the sum.
    return field(colour) + " +" + field(shadows) + " =" + field(static_cast<std::int64_t>(colour) + shadows);
}

} // namespace

std::string frame_timing_text(frame_timings const& timings)
{
    // The total includes the shadow time even when the shadow line below is left out.
    std::string text = "cpu frame total: " + fixed(timings.colour + timings.shadows + timings.swap, 2) + " ms\n" +
                       " color: " + fixed(timings.colour, 2) + " ms (" + std::to_string(timings.sections) +
                       " sectors)\n";
    if (timings.shadowmap)
    {
        text += " shadows: " + fixed(timings.shadows, 2) + " ms\n";
    }
    text += " swap: " + fixed(timings.swap, 2) + " ms\n";
    if (!timings.gles && timings.gpu_nanoseconds != 0)
    {
        // The whole-number division drops anything below a microsecond first: 16666999 ns becomes
        // 16666 and prints as 16.666, not 16.667.
        text += "gpu frame total: " + fixed(static_cast<double>(timings.gpu_nanoseconds / 1000) / 1000.0, 3) + " ms\n";
    }
    text += "uilayer: " + fixed(timings.user_interface, 2) + " ms\n";
    text += timings.textures;
    return text;
}

// Traction, lines and particles show the colour pass alone; the rows built by three() also add the
// shadow count and the sum.
std::string frame_stats_text(std::int64_t triangles, draw_stats const& colour, draw_stats const& shadows)
{
    return "triangles: " + field(triangles) + "\n" + "vehicles:  " + three(colour.dynamics, shadows.dynamics) + "\n" +
           "models:    " + three(colour.models, shadows.models) + "\n" + "drawcalls: " +
           three(colour.drawcalls, shadows.drawcalls) + "\n" + " submodels:" +
           three(colour.submodels, shadows.submodels) + "\n" + " paths:    " + three(colour.paths, shadows.paths) +
           "\n" + " shapes:   " + three(colour.shapes, shadows.shapes) + "\n" + " traction: " +
           field(colour.traction) + "\n" + " lines:    " + field(colour.lines) + "\n" + "particles: " +
           field(colour.particles);
}

float adapted_draw_range(float factor, float framerate, float target, float average, float deviation,
                         float factor_max)
{
    // A non-zero target takes precedence over the average. At a target of 60, 55 frames lower a
    // factor of 1.0 to 0.95 and 60 or more raise it to 1.05, up to factor_max.
    if (target != 0.f)
    {
        if (target - framerate > 0.f)
        {
            // a factor already below the floor stays where it is
            return factor > 0.5f ? std::max(factor - 0.05f, 0.5f) : factor;
        }
        return std::min(factor + 0.05f, factor_max);
    }
    if (average != 0.f)
    {
        // Within the deviation on either side the factor rests, which stops it swinging back and
        // forth. With an average of 60 and a deviation of 5, 50 frames lower it towards 1 and 70
        // raise it towards 3, both capped by factor_max.
        auto const difference = framerate - average;
        if (difference < -deviation)
        {
            return factor > 1.f ? std::min(std::max(factor - 0.05f, 1.f), factor_max) : factor;
        }
        if (difference > deviation)
        {
            return std::min(std::min(factor + 0.05f, 3.f), factor_max);
        }
    }
    // Reached inside the band, or when neither a target nor an average is set.
    return factor;
}

std::string gl_error_text(std::uint32_t code)
{
    char const* name = "";
    switch (code)
    {
    case 0x0500:
        name = "GL_INVALID_ENUM";
        break;
    case 0x0501:
        name = "GL_INVALID_VALUE";
        break;
    case 0x0502:
        name = "GL_INVALID_OPERATION";
        break;
    case 0x0505:
        name = "GL_OUT_OF_MEMORY";
        break;
    case 0x0506:
        name = "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
    default:
        break;
    }
    // The code is printed in decimal: 0x0502 reads "1282 (GL_INVALID_OPERATION)".
    return std::to_string(code) + " (" + name + ")";
}

} // namespace renderer_opengl

void opengl33_renderer::swap_buffers()
{
    stopwatches::gfx_swap.start();
    for (auto const& viewport : m_viewports)
    {
        // Viewports without a window of their own have nothing to swap.
        if (viewport->real_window && viewport->window != nullptr)
        {
            glfwSwapBuffers(viewport->window);
        }
    }
    if (m_vr)
    {
        m_vr->finish_frame();
    }
    // Stopped before the averages are read, with the headset's frame end still inside the measured
    // span.
    stopwatches::gfx_swap.stop();

    renderer_opengl::frame_timings timings;
    timings.colour = stopwatches::gfx_color.average();
    timings.shadows = stopwatches::gfx_shadows.average();
    timings.swap = stopwatches::gfx_swap.average();
    timings.user_interface = stopwatches::gfx_gui.average();
    timings.sections = m_sectionqueue.size();
    timings.gpu_nanoseconds = m_gllasttime;
    timings.shadowmap = Global.gfx_shadowmap_enabled;
    timings.gles = Global.gfx_usegles;
    if (debugmode)
    {
        timings.textures = m_textures.info();
    }
    m_frametimingtext = renderer_opengl::frame_timing_text(timings);
    draw_stats shadows;
    for (auto const& cascade : m_shadowpass)
    {
        // The cascades are summed so that the statistics need only one shadow column.
        shadows += cascade.draw_stats;
    }
    m_framestatstext = renderer_opengl::frame_stats_text(m_geometry.primitives_count(), m_colorpass.draw_stats, shadows);
}

void opengl33_renderer::update(double dt)
{
    gl::vao::unbind();
    gl::buffer::unbind_all();
    // The picks are resolved before the one-second gate, so an answer does not wait for the
    // upkeep.
    resolve_control_pick();
    resolve_node_pick();

    m_updateaccumulator += dt;
    if (m_updateaccumulator < 1.0)
    {
        return;
    }
    // Set to zero instead of reduced by one, so a single long step of 3.5 seconds runs the upkeep
    // once and not three times.
    m_updateaccumulator = 0.0;

    auto const frame_time = stopwatches::mainloop_total.average();
    // Turns milliseconds into frames per second, 16 ms giving 62.5. Zero stands for no measurement
    // and avoids the division.
    m_framerate = frame_time > 0.f ? 1000.f / frame_time : 0.f;
    Global.heightbase = renderer_opengl::adapted_draw_range(Global.heightbase, m_framerate, Global.targetfps,
                                                            Global.fpsaverage, Global.fpsdeviation,
                                                            Global.gfx_drawrange_factor_max);

    if (Global.update_item_materials)
    {
        auto seen = std::make_pair(Global.weather, Global.season);
        // After the swap, seen holds the previous weather and season and the member holds the
        // current ones. An empty previous value means nothing was recorded yet, so the first run
        // announces no change.
        std::swap(seen, m_weatherseason);
        if (m_weatherseason.second != seen.second && !seen.second.empty())
        {
            m_materials.on_season_change();
        }
        if (m_weatherseason.first != seen.first && !seen.first.empty())
        {
            m_materials.on_weather_change();
        }
    }

    if (Global.gfx_resource_sweep && simulation::is_ready)
    {
        m_geometry.update();
        m_textures.update();
    }

    // the hover picks keep what is under the cursor current for the user interface
    if (Global.cab_control_mouse_mode)
    {
        if (!freefly)
        {
            // The callback is empty because the request itself is what refreshes the pick. Being
            // past the gate, it is made at most once a second.
            request_control_pick([](TSubModel*, glm::vec2) {});
        }
        if (debugmode && freefly)
        {
            request_node_pick([](scene::basic_node*) {});
        }
    }

    // glGetError hands out one recorded error per call, so the loop runs until none is left. Only
    // the last text is kept.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        Global.last_gl_error = renderer_opengl::gl_error_text(error);
    }
}

void opengl33_renderer::debug_ui()
{
    // The ImGui calls below need a current context. The window's close button clears the same
    // flag, which hides both windows from the next call on.
    if (!m_debugwindowvisible || ImGui::GetCurrentContext() == nullptr)
    {
        return;
    }
    if (ImGui::Begin("Headlight config", &m_debugwindowvisible))
    {
        ImGui::SetWindowSize(ImVec2(0.f, 0.f));
        auto& config = m_headlightconfig;
        ImGui::SliderFloat("in_cutoff", &config.in_cutoff, 0.9f, 1.1f, "%.3f");
        ImGui::SliderFloat("out_cutoff", &config.out_cutoff, 0.9f, 1.1f, "%.3f");
        // The last argument bends the slider's scale, giving finer control near zero, where
        // falloff values matter most.
        ImGui::SliderFloat("falloff_linear", &config.falloff_linear, 0.f, 1.f, "%.3f", 2.f);
        ImGui::SliderFloat("falloff_quadratic", &config.falloff_quadratic, 0.f, 1.f, "%.3f", 2.f);
        ImGui::SliderFloat("ambient", &config.ambient, 0.f, 3.f, "%.3f");
        ImGui::SliderFloat("intensity", &config.intensity, 0.f, 10.f, "%.3f");
    }
    // ImGui requires End after every Begin, even when Begin returned false, so it stands outside
    // the condition.
    ImGui::End();

    auto const side = 400.f * Global.ui_scale;
    ImGui::SetNextWindowSize(ImVec2(side, side));
    // Begin comes first in the condition so that it runs even without a pick texture and matches
    // the End below.
    if (ImGui::Begin("Pickbuffer") && m_pick_tex)
    {
        auto const id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_pick_tex->id));
        // The vertical texture coordinates are swapped because GL stores the bottom row first
        // while ImGui draws from the top.
        ImGui::Image(id, ImGui::GetContentRegionAvail(), ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
    }
    ImGui::End();
}
