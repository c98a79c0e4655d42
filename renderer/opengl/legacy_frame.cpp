// The legacy renderer's frame outside its passes: the render slot that runs the colour pass and draws the user
// interface, the buffer swap with the timing and statistics texts, the once-a-frame and once-a-second upkeep, the
// three pick resolvers, and the vehicle lights placed in the fixed-function lights.
#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "application/application.h"
#include "core/globals.h"
#include "core/timer.h"
#include "gfx/frame_passes.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/legacy_framebuffers.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "renderer/opengl/view_cameras.h"
#include "simulation/world_environment.h"
#include "ui/view_camera.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

namespace renderer_opengl
{

float legacy_draw_range(float factor, float framerate, float target, float average, float deviation,
                        float factor_max)
{
    auto const lower = [&]() {
        // the floor holds a factor up, never lifts one that is already below it
        auto const lowered = factor > 1.f ? std::max(factor - 0.05f, 1.f) : factor;
        // A factor of 1.03 stops at 1 and one of 0.8 stays 0.8. The cap holds on the way down as
        // well: 2 with a factor_max of 1.5 gives 1.5, not 1.95.
        return std::min(lowered, factor_max);
    };
    auto const raise = [&]() { return std::min({factor + 0.05f, 3.f, factor_max}); };
    if (target != 0.f)
    {
        if (framerate < target - 0.5f)
        {
            return lower();
        }
        if (framerate > target + 0.5f)
        {
            return raise();
        }
        return factor;
    }
    if (average != 0.f)
    {
        if (framerate < average - deviation)
        {
            return lower();
        }
        if (framerate > average + deviation)
        {
            return raise();
        }
    }
    return factor;
}

// Packs the channels into 24 bits with red on top: (1, 2, 3) gives 65536 + 512 + 3 = 66051. Black
// gives 0, which the pick resolvers read as no item.
std::size_t pick_index(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return (static_cast<std::size_t>(red) << 16) | (static_cast<std::size_t>(green) << 8) | blue;
}

// Orders by squared distance over intensity, smallest first: intensity 2 at 14 units (196 / 2 =
// 98) comes before intensity 1 at 10 units (100). Dark lights go last, which also avoids dividing
// by zero. Two dark lights compare false both ways, as std::sort requires of equals.
bool legacy_light_first(simulation::vehicle_light const& a, simulation::vehicle_light const& b,
                        glm::dvec3 const& camera)
{
    if (a.intensity == 0.f)
    {
        return false;
    }
    if (b.intensity == 0.f)
    {
        return true;
    }
    auto const squared = [&](glm::dvec3 const& position) { return glm::dot(position - camera, position - camera); };
    return squared(a.position) / a.intensity < squared(b.position) / b.intensity;
}

} // namespace renderer_opengl

// Zero without a window, which the callers test before dividing. These are window coordinates and
// may differ from framebuffer pixels, hence the scaling in the pick code.
glm::ivec2 opengl_renderer::window_size() const
{
    glm::ivec2 size(0);
    if (m_window != nullptr)
    {
        glfwGetWindowSize(m_window, &size.x, &size.y);
    }
    return size;
}

glm::ivec2 opengl_renderer::framebuffer_size()
{
    return {Global.framebuffer_size[0], Global.framebuffer_size[1]};
}

// --- the frame ---

bool opengl_renderer::render()
{
    // Stopped and restarted at one spot, so it spans from one render() to the next and takes in
    // the swap and the updates between them.
    stopwatches::gfx_total.stop();
    stopwatches::gfx_total.start();
    stopwatches::gfx_color.start();

    // Until the simulation is ready m_sunlight keeps what it had.
    if (simulation::is_ready)
    {
        auto const& daylight = Global.daylight;
        m_sunlight.ambient = daylight.ambient;
        m_sunlight.diffuse = daylight.diffuse;
        m_sunlight.specular = daylight.specular;
        m_sunlight.position = daylight.position;
        m_sunlight.direction = renderer_opengl::quantize_sun_direction(daylight.direction);
        m_sunlight.directional = daylight.directional;
    }

    opengl_texture::reset_unit_cache();
    m_renderpass.draw_mode = rendermode::none;
    // The counts start again here, so swap_buffers() has to read them before the next render().
    m_renderpass.draw_stats = {};
    m_geometry.reset_primitives_count();

    Render_pass(rendermode::color);
    stopwatches::gfx_color.stop();

    // the user interface draws on the diffuse unit alone
    setup_units(true, false, false);

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(m_diffusetextureunit));
    // With a buffer still bound, GL would take an address given as an array pointer for an offset
    // into that buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    stopwatches::gfx_gui.start();
    frame_passes::begin("user interface");
    Application.render_ui();
    stopwatches::gfx_gui.stop();
    glPopClientAttrib();
    // the user interface bound textures and arrays behind the caches' back
    opengl_texture::reset_unit_cache();
    opengl_color_cache::reset();
    if (Global.usevbo)
    {
        gfx::opengl_vbogeometrybank::reset();
    }

    ++m_framestamp;
    return true;
}

void opengl_renderer::swap_buffers()
{
    stopwatches::gfx_swap.start();
    if (m_window != nullptr)
    {
        glfwSwapBuffers(m_window);
    }
    stopwatches::gfx_swap.stop();

    renderer_opengl::frame_timings timings;
    timings.colour = stopwatches::gfx_color.average();
    timings.shadows = stopwatches::gfx_shadows.average();
    timings.swap = stopwatches::gfx_swap.average();
    timings.user_interface = stopwatches::gfx_gui.average();
    timings.sections = m_sectionqueue.size();
    timings.shadowmap = Global.shadows;
    m_debugtimestext = renderer_opengl::frame_timing_text(timings);
    m_debugstatstext = renderer_opengl::frame_stats_text(m_geometry.primitives_count(), m_colorpass.draw_stats,
                                                         m_shadowpass.draw_stats);
}

void opengl_renderer::update(double dt)
{
    if (simulation::is_ready)
    {
        // Set up but never drawn: it supplies the camera position, the culling volume and the
        // rotation for the smoke quads.
        renderpass_config pass;
        setup_pass(pass, rendermode::color);
        auto& environment = simulation::Environment;
        sky_dome_lists lists;
        lists.vertices = environment.dome.vertices();
        lists.indices = environment.dome.indices();
        lists.colours = environment.dome.colours();
        // The drawer gets the flag's address so that it can lower the flag once the colours are
        // uploaded.
        lists.colours_changed = &environment.dome.dirty;
        m_skydomerenderer.update(lists);
        m_precipitationrenderer.update();
        effect_camera camera;
        camera.position = pass.camera_position;
        camera.culling = &pass.camera;
        camera.rotation = glm::mat3(pass.modelview);
        m_smokerenderer.update(camera);
    }

    // With steps of 0.4 the third call reaches 1.2 and counts as the second. The later reset to 0
    // drops the extra 0.2, so the interval is never shorter than a second of dt.
    m_updateaccumulator += dt;
    bool const second = m_updateaccumulator >= 1.0;

    // A pick costs a render pass, so it runs only on request or once a second. In the wrong mode
    // the item is forgotten, but waiting requests stay queued until the mode allows them.
    if (!Global.cab_control_mouse_mode || freefly)
    {
        m_pickcontrolitem = nullptr;
    }
    else if (!m_control_pick_requests.empty() || second)
    {
        resolve_control_pick();
    }
    if (!(Global.cab_control_mouse_mode && freefly && debugmode))
    {
        m_picksceneryitem = nullptr;
    }
    else if (!m_node_pick_requests.empty() || second)
    {
        resolve_node_pick();
    }

    if (!second)
    {
        return;
    }
    m_updateaccumulator = 0.0;

    auto const frame_time = stopwatches::gfx_total.average();
    // The average is in milliseconds, so 20 gives 50 frames a second; an average of 0 gives 0
    // instead of a division by zero.
    m_framerate = frame_time > 0.f ? 1000.f / frame_time : 0.f;
    Global.heightbase = renderer_opengl::legacy_draw_range(Global.heightbase, m_framerate, Global.targetfps,
                                                           Global.fpsaverage, Global.fpsdeviation,
                                                           Global.gfx_drawrange_factor_max);

    if (Global.update_item_materials)
    {
        auto weather = Global.weather;
        auto season = Global.season;
        // After the swaps the members hold the present values and the locals the previous ones.
        // The emptiness tests below thus look at the previous value, so a first value after an
        // empty one reloads nothing. While the setting is off the members stay as they were, and a
        // change is noticed once it is on again.
        std::swap(weather, m_weather);
        std::swap(season, m_season);
        if (m_season != season && !season.empty())
        {
            m_materials.on_season_change();
        }
        if (m_weather != weather && !weather.empty())
        {
            m_materials.on_weather_change();
        }
    }
    if (Global.gfx_resource_sweep && simulation::is_ready)
    {
        m_geometry.update();
        m_textures.update();
    }
    if (debugmode)
    {
        // swap_buffers() assigns this text anew, so the addition lasts only until the next swap.
        m_debugtimestext += m_textures.info();
    }
    // Read once a second, so the error may come from any GL call since the last read, not just
    // from this method.
    if (auto const error = glGetError(); error != GL_NO_ERROR)
    {
        Global.last_gl_error = std::to_string(error) + " ()";
    }
}

// --- picking ---

std::size_t opengl_renderer::picked_index() const
{
    auto const window = window_size();
    if (window.x <= 0 || window.y <= 0)
    {
        // a window with no area has nothing under the cursor
        return 0;
    }
    // The pass was drawn at the size of the pick target or, without framebuffer support, of the
    // window's framebuffer; the cursor has to be scaled to the same one.
    auto const target = m_framebuffersupport ? glm::ivec2(pick_target_size) : framebuffer_size();
    auto const cursor = glm::dvec2(Global.cursor_position[0], Global.cursor_position[1]);
    // In a window 2000 wide with a target 1000 wide, a cursor at 500 reads column 250. The row is
    // also flipped, since the window counts from the top and GL from the bottom. Positions off the
    // target give 0 rather than the nearest pixel.
    auto const x = static_cast<GLint>(cursor.x * target.x / window.x);
    auto const y = static_cast<GLint>((window.y - cursor.y) * target.y / window.y);
    if (x < 0 || y < 0 || x >= target.x || y >= target.y)
    {
        return 0;
    }
    // Starts at zero, so a read that fails counts as no item.
    std::uint8_t pixel[4]{};
    glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, pixel);
    // BGRA: blue first
    return renderer_opengl::pick_index(pixel[2], pixel[1], pixel[0]);
}

void opengl_renderer::resolve_control_pick()
{
    if (m_framebuffersupport)
    {
        legacy_framebuffers::bind(m_pickframebuffer);
    }
    Render_pass(rendermode::pickcontrols);
    // Has to be read while the pass's framebuffer is still bound. The index counts from 1, with 0
    // for nothing, and one beyond the list also gives null.
    auto const index = picked_index();
    m_pickcontrolitem =
        index > 0 && index <= m_pickcontrolsitems.size() ? m_pickcontrolsitems[index - 1] : nullptr;
    if (m_framebuffersupport)
    {
        legacy_framebuffers::bind(0);
    }
    // Taken out before the calls, so a request that queues another pick adds to the emptied member
    // and not to the vector being walked. The clear() is there because a moved-from vector has no
    // specified contents.
    auto requests = std::move(m_control_pick_requests);
    m_control_pick_requests.clear();
    for (auto& request : requests)
    {
        request(m_pickcontrolitem, glm::vec2(0.f));
    }
}

// Takes the same steps as resolve_control_pick(), with the scenery pass and list, and hands its
// requests the item alone.
void opengl_renderer::resolve_node_pick()
{
    if (m_framebuffersupport)
    {
        legacy_framebuffers::bind(m_pickframebuffer);
    }
    Render_pass(rendermode::pickscenery);
    auto const index = picked_index();
    m_picksceneryitem =
        index > 0 && index <= m_picksceneryitems.size() ? m_picksceneryitems[index - 1] : nullptr;
    if (m_framebuffersupport)
    {
        legacy_framebuffers::bind(0);
    }
    auto requests = std::move(m_node_pick_requests);
    m_node_pick_requests.clear();
    for (auto& request : requests)
    {
        request(m_picksceneryitem);
    }
}

glm::dvec3 opengl_renderer::resolve_mouse_world_position()
{
    auto const window = window_size();
    auto const buffer = framebuffer_size();
    if (window.x > 0 && window.y > 0 && buffer.x > 0 && buffer.y > 0)
    {
        // Clamped, unlike in picked_index(), so a cursor outside the window reads the nearest edge
        // pixel.
        auto const x = std::clamp(static_cast<int>(static_cast<double>(Global.cursor_position[0]) * buffer.x / window.x),
                                  0, buffer.x - 1);
        auto const y = std::clamp(
            buffer.y - static_cast<int>(static_cast<double>(Global.cursor_position[1]) * buffer.y / window.y), 0,
            buffer.y - 1);
        float depth = 1.f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // A depth of 1 is the far plane, where nothing was drawn; the last position found is then
        // kept.
        if (depth < 1.f)
        {
            // The mat3 drops the translation, so the result is relative to the camera. The camera
            // position is added at the end in double precision, which keeps detail far from the
            // world's origin.
            auto const inverse =
                glm::inverse(m_colorpass.projection * glm::mat4(glm::mat3(m_colorpass.modelview)));
            // Turns pixels and depth into the -1 to 1 range: column 480 of 1920 gives -0.5. The
            // division by w below undoes the perspective.
            glm::vec4 const device(2.f * x / buffer.x - 1.f, 2.f * y / buffer.y - 1.f, 2.f * depth - 1.f, 1.f);
            auto const world = inverse * device;
            m_worldmousecoordinates = glm::vec3(world) / world.w;
        }
    }
    return glm::dvec3(m_worldmousecoordinates) + m_colorpass.camera_position;
}

// --- lights ---

void opengl_renderer::Update_Lights(simulation::light_array& lights)
{
    auto const camera = m_renderpass.camera_position;
    // Reorders the caller's array, so that the limited slots go to the lights that matter most
    // from this camera.
    std::sort(lights.data.begin(), lights.data.end(),
              [&](simulation::vehicle_light const& a, simulation::vehicle_light const& b) {
                  return renderer_opengl::legacy_light_first(a, b, camera);
              });
    auto slot = m_lights.begin();
    for (auto const& light : lights.data)
    {
        // The dark lights are sorted to the end, so the first one ends the search.
        if (slot == m_lights.end() || light.intensity == 0.f)
        {
            break;
        }
        auto const offset = light.position - camera;
        if (glm::dot(offset, offset) > 1000.0 * 1000.0)
        {
            // Skips rather than stops: a bright light beyond 1000 units can be sorted ahead of a
            // weaker one within range.
            continue;
        }
        slot->position = glm::vec3(offset);
        slot->direction = light.direction;
        // the scene's brightness takes from the lights what it already gives
        auto const level = static_cast<float>(Global.daylight_level);
        // A colour of 0.9 at a level of 0.3 leaves 0.6, and from level 0.9 on nothing. The alpha
        // stays as it was.
        slot->ambient = glm::vec4(glm::max(light.color - level, glm::vec3(0.f)), slot->ambient.a);
        slot->diffuse = glm::vec4(glm::max(light.intensity * light.color - level, glm::vec3(0.f)), slot->diffuse.a);
        // A count of 2 gives 0.125, and dimmed headlights raise it to 0.15625, so the light fades
        // sooner with distance. The max() guards against a count of 0.
        auto attenuation = 0.25f / static_cast<float>(std::max(light.count, 1));
        if (light.owner != nullptr && light.owner->HeadlightsDimmed)
        {
            attenuation *= 1.25f;
        }
        glLightf(slot->id, GL_LINEAR_ATTENUATION, attenuation);
        glEnable(slot->id);
        slot->apply_intensity();
        slot->apply_position();
        ++slot;
    }
    // Slots left over are switched off, or they would go on shining with an earlier call's
    // settings.
    for (; slot != m_lights.end(); ++slot)
    {
        glDisable(slot->id);
    }
}
