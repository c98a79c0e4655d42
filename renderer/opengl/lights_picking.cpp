// The lights of a colour pass (the sun, the nearest vehicle headlights with their mask projections, the fog) and
// the three picks under the cursor: the cab control, the scenery node and the world position. A pick is answered
// from a pixel read back asynchronously, one or more frames after it was asked.
#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/vao.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/viewports.h"
#include "simulation/world_environment.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

namespace
{

// Fills the light and fog uniforms from the simulation, and turns the pixel under the cursor into
// a control, a node or a position. The renderer_opengl functions hold the plain arithmetic:
// decoding a pixel, scaling the cursor, undoing the projection. The renderer methods around them
// own the request queues, read-back buffers and GL state. A control or node pick needs its resolve
// method called repeatedly: one call draws the pick pass and starts a read, a later one decodes
// the pixel and runs the callbacks. The position pick returns a stored camera-relative point at
// once and refreshes it when a depth arrives.
bool offers_clip_control()
{
    return epoxy_has_gl_extension("GL_ARB_clip_control") || epoxy_has_gl_extension("GL_EXT_clip_control");
}

constexpr int pick_buffer_size = 1024;
// lights farther than this from the camera take no slot
constexpr double light_reach = 1000.0;

// Takes the same amount off the three channels and stops at black, so a lamp fades out in bright
// daylight instead of going negative: (1.0, 0.9, 0.6) less 0.7 gives (0.3, 0.2, 0).
glm::vec3 less_daylight(glm::vec3 const& colour, float daylight)
{
    return glm::max(colour - glm::vec3(daylight), glm::vec3(0.f));
}

// Where the headlight mask of the light falls, from the view space of the colour pass: a narrow camera behind the
// vehicle looking along the light.
glm::mat4 headlight_projection(simulation::vehicle_light const& light, glm::dvec3 const& view_origin,
                               glm::mat4 const& camera_view, bool clip_control)
{
    glm::dvec3 origin = light.position;
    glm::dvec3 front{0.0};
    double size = 0.0;
    double length = 0.0;
    if (light.owner != nullptr)
    {
        origin = light.owner->Position;
        front = light.owner->VectorFront;
        if (light.owner->Physics)
        {
            size = 0.5 * std::max(light.owner->Physics->W, light.owner->Physics->H);
            length = light.owner->Physics->L;
        }
    }
    glm::dvec3 const direction(light.direction);
    // The camera stands 75 units behind the owner's centre, or behind the light itself when there
    // is no owner; size and front are then zero and drop out.
    glm::dvec3 const position = origin - 75.0 * direction + size * front;
    glm::dvec3 const target = position + 1000.0 * direction - front;
    // a light straight up or down looks with another up vector
    glm::dvec3 up(0.0, 1.0, 0.0);
    // lookAt normalises the cross product of these two vectors; for parallel ones that is a
    // division by zero, which would fill the matrix with NaN.
    if (glm::length(glm::cross(glm::normalize(target - position), up)) < 1e-6)
    {
        up = glm::dvec3(0.0, 0.0, 1.0);
    }
    // The eye sits at the origin and the target is given relative to it in doubles, so large world
    // coordinates never reach the float matrix. The eye's own offset comes in with the translation
    // below.
    glm::mat4 const view(glm::lookAt(glm::dvec3(0.0), target - position, up));

    // Half of a 5 degree cone. At the 75 units of set-back it spans about 3.3 units to either side
    // of the axis.
    float const spread = std::tan(glm::radians(2.5f));
    viewport_config::screen_corners screen;
    screen.pa = glm::vec3(-spread, -spread, -1.f);
    screen.pb = glm::vec3(spread, -spread, -1.f);
    screen.pc = glm::vec3(-spread, spread, -1.f);
    screen.pe = glm::vec3(0.f);
    // Cuts off the vehicle's own length in front of the camera. A length of 16 gives 8 + 75 - 0.25
    // = 82.75; without an owner it is 74.75, just short of the light.
    float const znear = static_cast<float>(0.5 * length + 75.0 - 0.25);
    auto const projection = renderer_opengl::perspective_projection(screen, znear, 1000.f, clip_control).second;

    // Read from right to left: view space back to camera-centred world axes, then relative to the
    // mask camera, then through its view and projection. The difference of the two positions is
    // taken in doubles before it is narrowed to float.
    return renderer_opengl::light_bias_matrix(clip_control) * projection * view *
           glm::translate(glm::mat4(1.f), glm::vec3(view_origin - position)) * glm::inverse(camera_view);
}

} // namespace

// --- rules ---

std::uint32_t renderer_opengl::pick_index(std::array<std::uint8_t, 4> const& pixel)
{
    // Red is the high byte and alpha is ignored: (0, 1, 4) gives 256 + 4 = 260.
    return (static_cast<std::uint32_t>(pixel[0]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[2];
}

// Splits one 24-bit value between two kinds of answer. 1 to controls is a one-based control; above
// that, red counts surfaces down from 255 while green and blue carry the place on the surface.
// With two surfaces, (254, 128, 64) is surface 1 at about (0.50, 0.25). Controls are tested first,
// so their count must stay below the values the surfaces use.
renderer_opengl::control_pick_answer renderer_opengl::decode_control_pick(std::array<std::uint8_t, 4> const& pixel,
                                                                          std::size_t controls, std::size_t surfaces)
{
    control_pick_answer answer;
    auto const index = pick_index(pixel);
    if (index >= 1 && index <= controls)
    {
        answer.control = static_cast<int>(index - 1);
        return answer;
    }
    // An empty pixel has to leave here: its red of 0 would otherwise count as surface 255.
    if (index == 0)
    {
        return answer;
    }
    auto const surface = static_cast<std::size_t>(255 - pixel[0]);
    if (surface < surfaces)
    {
        answer.surface = static_cast<int>(surface);
        answer.position = glm::vec2(pixel[1], pixel[2]) / 255.f;
    }
    return answer;
}

// Ids in the pixel are one-based because 0 means nothing was drawn. Both 0 and an id past the end
// of the list give -1.
int renderer_opengl::decode_node_pick(std::array<std::uint8_t, 4> const& pixel, std::size_t nodes)
{
    auto const index = pick_index(pixel);
    return index >= 1 && index <= nodes ? static_cast<int>(index - 1) : -1;
}

// Scales a cursor counted from the top left of the window to a target pixel counted from the
// bottom left, as GL does. Cursor (960, 270) in a 1920x1080 window on a 1024x1024 target gives x =
// 512 and y = 810 * 1024 / 1080 = 768. An empty window or target gives no pixel, which also keeps
// the divisions below from dividing by zero.
std::optional<glm::ivec2> renderer_opengl::cursor_pixel(glm::ivec2 const& cursor, glm::ivec2 const& window,
                                                        glm::ivec2 const& target)
{
    if (window.x <= 0 || window.y <= 0 || target.x <= 0 || target.y <= 0)
    {
        return std::nullopt;
    }
    auto const x = static_cast<long long>(cursor.x) * target.x / window.x;
    auto const y = static_cast<long long>(window.y - cursor.y) * target.y / window.y;
    // A cursor on the top edge scales to y = target.y, one past the last row, so the clamp is
    // needed even inside the window.
    return glm::ivec2(static_cast<int>(std::clamp<long long>(x, 0, target.x - 1)),
                      static_cast<int>(std::clamp<long long>(y, 0, target.y - 1)));
}

// Undoes the projection for one pixel, giving a point in the space projection_view starts from. A
// depth of 0 means nothing was drawn there; the negated comparison turns away NaN as well.
std::optional<glm::vec3> renderer_opengl::unprojected_depth(glm::ivec2 const& pixel, glm::ivec2 const& target,
                                                            float depth, glm::mat4 const& projection_view,
                                                            bool clip_control)
{
    // the depth is cleared to 0 and grows towards the camera
    if (!(depth > 0.f) || target.x <= 0 || target.y <= 0)
    {
        return std::nullopt;
    }
    // With clip control the stored depth already is the device z; without it, 0..1 has to be
    // stretched back to -1..1, so 0.75 becomes 0.5.
    glm::vec4 const device(static_cast<float>(pixel.x) / static_cast<float>(target.x) * 2.f - 1.f,
                           static_cast<float>(pixel.y) / static_cast<float>(target.y) * 2.f - 1.f,
                           clip_control ? depth : 2.f * depth - 1.f, 1.f);
    auto const point = glm::inverse(projection_view) * device;
    if (point.w == 0.f)
    {
        return std::nullopt;
    }
    return glm::vec3(point) / point.w;
}

// --- lights ---

void opengl33_renderer::Update_Lights()
{
    Update_Lights(simulation::Lights);
}

// Reorders the caller's array in place, then copies the first usable lights to m_lights and to the
// uniform block. It reads the camera position and view of m_renderpass, so these must be set for
// the pass beforehand.
void opengl33_renderer::Update_Lights(simulation::light_array& lights)
{
    if (m_commontextures[4] > null_texture_handle)
    {
        bind_texture(gl::headlightmap_unit, m_commontextures[4]);
    }

    auto const camera = m_renderpass.camera_position;
    // Stable, so lights that compare equal keep their slots from one call to the next.
    std::stable_sort(lights.data.begin(), lights.data.end(),
                     [&](simulation::vehicle_light const& a, simulation::vehicle_light const& b)
                     { return light_comes_first(a, b, camera); });

    bool const clip_control = offers_clip_control();
    glm::mat3 const rotation(m_renderpass.view);
    auto const& config = m_headlightconfig;
    // Entry 0 is the sun's, so count runs one ahead of slot: the first headlight goes to
    // m_lights[0] and to uniform entry 1.
    std::uint32_t count = 1;
    auto slot = m_lights.begin();
    for (auto const& light : lights.data)
    {
        if (slot == m_lights.end() || count >= gl::max_lights)
        {
            break;
        }
        // Ends the loop rather than skipping the light, which counts on the sort placing unlit
        // lights last.
        if (light.intensity == 0.f)
        {
            break;
        }
        if (glm::length(light.position - camera) > light_reach)
        {
            continue;
        }
        auto daylight = static_cast<float>(Global.daylight_level);
        // Shade around the owner weakens the daylight, so its lamps show more. Daylight 0.8 with
        // shade 0.25 takes only 0.2 off the colour. A shade of 0 means no scaling, not darkness.
        if (light.owner != nullptr && light.owner->EnvironmentShade > 0.f)
        {
            daylight *= light.owner->EnvironmentShade;
        }
        slot->position = glm::vec3(light.position - camera);
        slot->direction = light.direction;
        slot->ambient = glm::vec4(less_daylight(light.color, daylight), 1.f);
        slot->diffuse = glm::vec4(less_daylight(light.color * light.intensity, daylight), 1.f);
        // Two lamps make full strength and one makes half; dimming halves that again.
        slot->intensity = static_cast<float>(light.count) * 0.5f;
        if (light.owner != nullptr && light.owner->HeadlightsDimmed)
        {
            slot->intensity *= 0.5f;
        }

        auto& entry = m_lightubodata.lights[count];
        // The position is already relative to the camera, so the rotation part of the view is
        // enough to reach view space.
        entry.pos = rotation * slot->position;
        entry.dir = rotation * slot->direction;
        entry.type = gl::light_headlights;
        entry.in_cutoff = config.in_cutoff;
        entry.out_cutoff = config.out_cutoff;
        entry.linear = config.falloff_linear / 10.f;
        entry.quadratic = config.falloff_quadratic / 100.f;
        entry.intensity = config.intensity;
        entry.ambient = config.ambient;
        entry.color = glm::vec3(slot->ambient) * slot->intensity;
        entry.headlight_projection = headlight_projection(light, camera, glm::mat4(rotation), clip_control);
        entry.headlight_weights = glm::vec4(light.states, 0.f);
        ++count;
        ++slot;
    }

    // Counts the sun too, so it is 1 when no headlight is in use. Entries past it keep old values
    // and are not to be read.
    m_lightubodata.lights_count = count;
    m_lightubodata.ambient = glm::vec3(m_sunlight.ambient) * m_sunlight.intensity;
    auto& sun = m_lightubodata.lights[0];
    sun.type = gl::light_dir;
    sun.dir = rotation * m_sunlight.direction;
    sun.color = glm::vec3(m_sunlight.diffuse) * m_sunlight.intensity * simulation::Environment.light_source_factor;
    sun.intensity = 1.f;
    m_lightubodata.fog_color = Global.fog_colour;

    // the fog: visibility thinned by the overcast
    if (Global.fog_end > 0.f)
    {
        // An overcast up to 0.5 changes nothing. At 1.5 the range is a third: a fog_end of 1500
        // becomes 500, a density of 0.002.
        m_fogrange = Global.fog_end / std::max(2.f * Global.overcast, 1.f);
        m_modelubodata.fog_density = 1.f / m_fogrange;
    }
    else
    {
        m_modelubodata.fog_density = 0.f;
    }

    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    light_ubo->update(&m_lightubodata, 0, sizeof(m_lightubodata));
}

// --- picking ---

void opengl33_renderer::request_control_pick(control_pick_callback callback)
{
    // With no cab drawn the callback runs before this method returns; otherwise it waits for
    // resolve_control_pick.
    if (!Global.rendercab)
    {
        callback(nullptr, glm::vec2(0.f));
        return;
    }
    m_controlpickrequests.push_back(std::move(callback));
}

void opengl33_renderer::request_node_pick(node_pick_callback callback)
{
    m_nodepickrequests.push_back(std::move(callback));
}

namespace
{

// the pick buffer's pixel under the cursor; the centre with a VR back-end
std::optional<glm::ivec2> pick_pixel(bool vr)
{
    if (vr)
    {
        return glm::ivec2(513, 513);
    }
    return renderer_opengl::cursor_pixel({Global.cursor_position[0], Global.cursor_position[1]},
                                         {Global.width, Global.height}, {pick_buffer_size, pick_buffer_size});
}

} // namespace

// Does two steps in order: hand out a finished read, then start the next one if requests wait.
// While a read is under way it does nothing, so the item lists used for decoding stay those of the
// pass that drew the pixel. Requests added during that time share its answer.
void opengl33_renderer::resolve_control_pick()
{
    if (!m_picking_pbo || m_picking_pbo->is_busy())
    {
        return;
    }
    std::array<std::uint8_t, 4> pixel{};
    if (m_picking_pbo->read_data(1, 1, pixel.data(), 4))
    {
        auto const answer =
            renderer_opengl::decode_control_pick(pixel, m_pickcontrolsitems.size(), m_picksurfaceitems.size());
        TSubModel* control = nullptr;
        if (answer.control >= 0)
        {
            control = m_pickcontrolsitems[static_cast<std::size_t>(answer.control)];
        }
        else if (answer.surface >= 0)
        {
            control = m_picksurfaceitems[static_cast<std::size_t>(answer.surface)];
        }
        m_lastpickedcontrol = control;
        // The queue is emptied before the callbacks run, so one that asks for another pick adds to
        // the fresh queue instead of the one being walked. The new request is then taken up
        // further down in this same call.
        auto requests = std::move(m_controlpickrequests);
        m_controlpickrequests.clear();
        for (auto& callback : requests)
        {
            callback(control, answer.position);
        }
    }
    if (m_controlpickrequests.empty() || m_viewports.empty())
    {
        return;
    }
    auto const target = pick_pixel(m_vr != nullptr);
    if (!target)
    {
        // a minimised window shows nothing to pick
        auto requests = std::move(m_controlpickrequests);
        m_controlpickrequests.clear();
        for (auto& callback : requests)
        {
            callback(nullptr, glm::vec2(0.f));
        }
        return;
    }
    // The pass must be drawn before the read is requested, and the pick framebuffer must be bound
    // for it, as the read takes its pixel from the current binding.
    Render_pass(*m_viewports.front(), rendermode::pickcontrols);
    m_pick_fb->bind();
    m_picking_pbo->request_read(target->x, target->y, 1, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    unbind_framebuffer();
}

// Works like resolve_control_pick with its own queue, buffer and item list. Both read from
// m_pick_fb, so the read is requested right after the pass, before the other pick can draw over
// it.
void opengl33_renderer::resolve_node_pick()
{
    if (!m_picking_node_pbo || m_picking_node_pbo->is_busy())
    {
        return;
    }
    std::array<std::uint8_t, 4> pixel{};
    if (m_picking_node_pbo->read_data(1, 1, pixel.data(), 4))
    {
        auto const index = renderer_opengl::decode_node_pick(pixel, m_picksceneryitems.size());
        scene::basic_node* node = index >= 0 ? m_picksceneryitems[static_cast<std::size_t>(index)] : nullptr;
        m_lastpickednode = node;
        auto requests = std::move(m_nodepickrequests);
        m_nodepickrequests.clear();
        for (auto& callback : requests)
        {
            callback(node);
        }
    }
    if (m_nodepickrequests.empty() || m_viewports.empty())
    {
        return;
    }
    auto const target = pick_pixel(m_vr != nullptr);
    if (!target)
    {
        auto requests = std::move(m_nodepickrequests);
        m_nodepickrequests.clear();
        for (auto& callback : requests)
        {
            callback(nullptr);
        }
        return;
    }
    Render_pass(*m_viewports.front(), rendermode::pickscenery);
    m_pick_fb->bind();
    m_picking_node_pbo->request_read(target->x, target->y, 1, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    unbind_framebuffer();
}

// Never waits for the GPU: it takes the depth of an earlier read if one is ready, requests the
// next and returns the best point known. Framebuffer binding is put back before returning.
glm::dvec3 opengl33_renderer::resolve_mouse_world_position()
{
    // The stored point is relative to the camera, so the camera position is added at the moment of
    // answering.
    auto const answer = [this] { return glm::dvec3(m_worldmousecoordinates) + m_colorpass.camera_position; };
    if (!m_depth_pointer_pbo || m_depth_pointer_pbo->is_busy() || m_viewports.empty())
    {
        return answer();
    }
    glm::ivec2 const target(Global.gfx_framebuffer_width, Global.gfx_framebuffer_height);
    auto const pixel = renderer_opengl::cursor_pixel({Global.cursor_position[0], Global.cursor_position[1]},
                                                     {Global.width, Global.height}, target);
    if (!pixel)
    {
        // a minimised window keeps the last position
        return answer();
    }

    bool const clip_control = offers_clip_control();
    std::optional<float> depth;
    // OpenGL ES cannot read a depth buffer back directly, so there the depth comes as an integer
    // colour scaled to 65535, in four 32-bit channels of which the first counts.
    if (Global.gfx_usegles)
    {
        std::array<std::uint32_t, 4> value{};
        if (m_depth_pointer_pbo->read_data(1, 1, value.data(), 16))
        {
            depth = static_cast<float>(value[0]) / 65535.f;
        }
    }
    else
    {
        float value = 0.f;
        if (m_depth_pointer_pbo->read_data(1, 1, &value, 4))
        {
            depth = value;
        }
    }

    // the next read: the depth of what the colour pass drew
    GLint bound = 0;
    // This may run between other drawing, so the GL binding and the cache's record of it are both
    // saved, and restored together at the end. Restoring only one would leave the cache
    // disagreeing with GL.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    auto const* cached = gl_binding_cache::current().framebuffer;
    auto& main = *m_viewports.front();
    // Null stands for the window's own framebuffer, used when the pipeline is skipped.
    gl::framebuffer* source = Global.gfx_skippipeline ? nullptr : main.msaa_fb.get();
    if (Global.gfx_usegles)
    {
        if (m_depth_pointer_fb && m_depth_pointer_fb2 && m_depthpointer_shader)
        {
            // The depth is copied first, then a full rectangle is drawn through the shader into
            // the second framebuffer, whose integer colour can be read.
            gl::framebuffer::blit(source, m_depth_pointer_fb.get(), 0, 0, target.x, target.y, GL_DEPTH_BUFFER_BIT,
                                  GL_COLOR_ATTACHMENT0);
            m_depth_pointer_fb2->bind();
            glViewport(0, 0, target.x, target.y);
            // the copy's rectangle winds the other way from the scenery's front faces
            GLboolean const culling = glIsEnabled(GL_CULL_FACE);
            glDisable(GL_CULL_FACE);
            glDisable(GL_DEPTH_TEST);
            m_depth_pointer_tex->bind(0);
            m_depthpointer_shader->bind();
            m_empty_vao->bind();
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            gl::vao::unbind();
            unbind_program();
            glEnable(GL_DEPTH_TEST);
            if (culling == GL_TRUE)
            {
                glEnable(GL_CULL_FACE);
            }
            // Texture unit 0 was taken over above, so remembered bindings are dropped; otherwise a
            // later material could skip binding its own texture.
            opengl_texture::reset_unit_cache();
            forget_material_units();
            m_depth_pointer_pbo->request_read(pixel->x, pixel->y, 1, 1, 16, GL_RGBA_INTEGER, GL_UNSIGNED_INT);
        }
    }
    else if (Global.multisampling == 0 || !m_depth_pointer_fb)
    {
        if (source != nullptr)
        {
            source->bind();
        }
        else
        {
            unbind_framebuffer();
        }
        m_depth_pointer_pbo->request_read(pixel->x, pixel->y, 1, 1, 4, GL_DEPTH_COMPONENT, GL_FLOAT);
    }
    else
    {
        // glReadPixels fails on a multisampled framebuffer, so the one depth value is resolved
        // into a plain one first.
        gl::framebuffer::blit(source, m_depth_pointer_fb.get(), pixel->x, pixel->y, 1, 1, GL_DEPTH_BUFFER_BIT,
                              GL_COLOR_ATTACHMENT0);
        m_depth_pointer_fb->bind();
        m_depth_pointer_pbo->request_read(0, 0, 1, 1, 4, GL_DEPTH_COMPONENT, GL_FLOAT);
    }
    gl::framebuffer::bind_id(static_cast<std::uint32_t>(bound));
    gl_binding_cache::current().framebuffer = cached;

    if (depth)
    {
        // Where nothing was drawn, such as open sky, there is no point and the previous one stays.
        if (auto const point = renderer_opengl::unprojected_depth(*pixel, target, *depth,
                                                                  m_colorpass.projection * m_colorpass.view,
                                                                  clip_control))
        {
            m_worldmousecoordinates = *point;
        }
    }
    return answer();
}
