// The viewports of the OpenGL 3.3 renderer: adding one, making its render targets, and the projection of a planar
// screen.
#include "renderer/opengl/viewports.h"

#include <cmath>

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/vao.h"
#include "renderer/opengl/context_helpers.h"
#include "renderer/opengl/opengl33_renderer.h"

namespace
{

using renderer_opengl::clear_depth_zero;
using renderer_opengl::error_line;
using renderer_opengl::log_line;
using renderer_opengl::make_current;
using renderer_opengl::render_buffer;
using renderer_opengl::render_target;

// Queries the current context, so one must be current. init_viewport tests the same two names when
// it switches the depth range; if the two disagreed, matrices made for depths of 0 to 1 would be
// drawn in a context still using -1 to 1.
bool offers_clip_control()
{
    return epoxy_has_gl_extension("GL_ARB_clip_control") || epoxy_has_gl_extension("GL_EXT_clip_control");
}

// the twelve numbers of the setting, in order: lower left, lower right, upper left corner and the eye offset
viewport_config::screen_corners corners_of(extraviewport_config const& config)
{
    std::array<float, 12> numbers{};
    for (std::size_t index = 0; index < numbers.size(); ++index)
    {
        // Reads the matrix as a flat list, four numbers to a column: index 5 is projection[1][1].
        // The corners cross column borders, so the second one takes projection[0][3], [1][0] and
        // [1][1].
        numbers[index] = config.projection[index / 4][static_cast<int>(index % 4)];
    }
    auto const at = [&](std::size_t first) { return glm::vec3(numbers[first], numbers[first + 1], numbers[first + 2]); };
    return {at(0), at(3), at(6), at(9)};
}

// a screen with edges of their own length, not parallel, and the eye off its plane
bool spans_a_screen(viewport_config::screen_corners const& screen)
{
    auto const right = screen.pb - screen.pa;
    auto const up = screen.pc - screen.pa;
    auto const normal = glm::cross(right, up);
    auto const area = glm::length(normal);
    // The negated greater-than tests reject a NaN coordinate too. The area is the product of the
    // edge lengths and the sine of their angle, so the limit concerns the angle and not the
    // screen's size: a 2 by 1 rectangle has area 2 against a limit of 0.000002.
    if (!(glm::length(right) > 0.f) || !(glm::length(up) > 0.f) ||
        !(area > 1e-6f * glm::length(right) * glm::length(up)))
    {
        return false;
    }
    // perspective_projection divides by this distance, so an eye in the screen's plane must not
    // get through.
    auto const distance = glm::dot(normal / area, screen.pa - screen.pe);
    return std::isfinite(distance) && std::abs(distance) > 1e-6f;
}

} // namespace

// --- VR back-ends ---

vr_backend_factory& vr_backend_factory::get_instance()
{
    // Built on the first call, so a back-end can register from a static initialiser in another
    // source file, whatever order those run in.
    static vr_backend_factory instance;
    return instance;
}

bool vr_backend_factory::register_backend(std::string const& name, create_method factory)
{
    // A second registration under a name replaces the first. The constant true lets the call serve
    // as the initialiser of a static variable.
    m_backends.insert_or_assign(name, std::move(factory));
    return true;
}

std::unique_ptr<vr_backend> vr_backend_factory::create(std::string const& name) const
{
    auto const found = m_backends.find(name);
    // An empty std::function under the name counts as not found, since calling one would throw.
    if (found == m_backends.end() || !found->second)
    {
        error_line("vr backend \"" + name + "\" not found!");
        return nullptr;
    }
    return found->second();
}

// --- projection ---

std::pair<glm::mat4, glm::mat4> renderer_opengl::perspective_projection(viewport_config::screen_corners const& screen,
                                                                        float znear, float zfar, bool clip_control)
{
    // Unit axes of the screen, with vn pointing to the viewer's side. For corners (-1,-1,-2),
    // (1,-1,-2), (-1,1,-2) and the eye at the origin they are the x, y and z axes, and d is 2.
    // Edges of no length would give NaN here; add_viewport filters them with spans_a_screen.
    auto const vr = glm::normalize(screen.pb - screen.pa);
    auto const vu = glm::normalize(screen.pc - screen.pa);
    auto const vn = glm::normalize(glm::cross(vr, vu));
    auto const va = screen.pa - screen.pe;
    auto const vb = screen.pb - screen.pe;
    auto const vc = screen.pc - screen.pe;
    auto const d = -glm::dot(vn, va);
    // Scales the screen's edges from its distance d to the near plane by similar triangles: in
    // that example, with znear 0.1, left is -1 * 0.1 / 2 = -0.05 and right is 0.05. An eye off the
    // centre makes their sizes differ.
    auto const left = glm::dot(vr, va) * znear / d;
    auto const right = glm::dot(vr, vb) * znear / d;
    auto const bottom = glm::dot(vu, va) * znear / d;
    auto const top = glm::dot(vu, vc) * znear / d;

    glm::mat4 rotation(1.f);
    for (int column = 0; column < 3; ++column)
    {
        // glm indexes columns first, so this lays the axes out as rows. That is the inverse of the
        // screen's rotation and turns camera coordinates into screen-aligned ones.
        rotation[column] = glm::vec4(vr[column], vu[column], vn[column], 0.f);
    }
    glm::mat4 translation(1.f);
    translation[3] = glm::vec4(-screen.pe, 1.f);

    glm::mat4 frustum(0.f);
    frustum[0][0] = 2.f * znear / (right - left);
    frustum[1][1] = 2.f * znear / (top - bottom);
    frustum[2] = glm::vec4((right + left) / (right - left), (top + bottom) / (top - bottom),
                           -(zfar + znear) / (zfar - znear), -1.f);
    frustum[3] = glm::vec4(0.f, 0.f, -2.f * zfar * znear / (zfar - znear), 0.f);
    // Culling keeps the finite far plane and the ordinary depth direction in both modes; the
    // changes below touch the drawing matrix alone.
    auto const culling = frustum * rotation * translation;

    glm::mat4 drawing = frustum;
    glm::mat4 reverse(1.f);
    if (clip_control)
    {
        // an infinite far plane; depth n / distance
        drawing[2][2] = -1.f;
        // At distance s the clip z is s - 2n and w is s; the reverse matrix then makes z 0.5s -
        // 0.5(s - 2n) = n. With n 0.1 the depth is 1 at distance 0.1 and 0.01 at distance 10.
        drawing[3][2] = -2.f * znear;
        reverse[2][2] = -0.5f;
        reverse[3][2] = 0.5f;
    }
    else
    {
        reverse[2][2] = -1.f;
    }
    return {culling, reverse * drawing * rotation * translation};
}

std::pair<glm::mat4, glm::mat4> opengl33_renderer::perspective_projection(
    viewport_config::screen_corners const& screen, float znear, float zfar) const
{
    return renderer_opengl::perspective_projection(screen, znear, zfar, offers_clip_control());
}

// --- viewports ---

bool opengl33_renderer::add_viewport(extraviewport_config const& config)
{
    auto const screen = corners_of(config);
    if (!spans_a_screen(screen))
    {
        error_line("viewport \"" + config.monitor + "\": its screen corners span no screen");
        return false;
    }
    viewport_config* viewport = nullptr;
    if (config.monitor == "MAIN")
    {
        // MAIN sets up the first viewport and opens no window, so the list must already hold one.
        viewport = m_viewports.front().get();
    }
    else
    {
        m_viewports.push_back(std::make_unique<viewport_config>());
        viewport = m_viewports.back().get();
        viewport->real_window = true;
        auto* monitor = application::find_monitor(config.monitor);
        viewport->window = Application.window(-1, true, config.width, config.height, monitor, false, true);
        if (viewport->window == nullptr)
        {
            error_line("viewport \"" + config.monitor + "\": no window");
            return false;
        }
    }
    viewport->width = config.width;
    viewport->height = config.height;
    viewport->screen = screen;
    viewport->draw_range = config.draw_range;
    viewport->proj_type = 1;
    auto const result = init_viewport(*viewport);
    // init_viewport can leave the viewport's own context current. The main window's context comes
    // back whether or not it succeeded, and the vertex array and buffers are unbound so that
    // nothing bound for the other context is taken as bound here.
    make_current(m_window);
    gl::vao::unbind();
    gl::buffer::unbind_all();
    return result;
}

bool opengl33_renderer::init_viewport(viewport_config& viewport)
{
    // The targets are made once; a later call changes neither them nor their size.
    if (viewport.initialized)
    {
        return true;
    }
    // The state set below belongs to the current GL context, so it has to be set again for each
    // window's context. The swap interval also applies to the current one.
    make_current(viewport.window);
    log_line("init viewport: " + std::to_string(viewport.width) + " x " + std::to_string(viewport.height));
    if (viewport.real_window)
    {
        glfwSwapInterval(Global.vsync ? 1 : 0);
    }
    // Rows are tightly packed: five RGB byte pixels take 15 bytes, where the default alignment of
    // 4 would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClearColor(0.2f, 0.4f, 0.33333334f, 1.f);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Goes with the reversed depth of perspective_projection: 0 is the farthest value and a nearer
    // fragment has the greater one. The clear value, the comparison and the matrices have to
    // change together.
    clear_depth_zero();
    glDepthFunc(GL_GEQUAL);
    if (epoxy_has_gl_extension("GL_ARB_clip_control"))
    {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    else if (epoxy_has_gl_extension("GL_EXT_clip_control"))
    {
        glClipControlEXT(GL_LOWER_LEFT_EXT, GL_ZERO_TO_ONE_EXT);
    }
    if (!Global.gfx_usegles)
    {
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
    // without vertex array objects the binding cache makes this context's one array on its first bind
    model_ubo->bind_uniform();
    scene_ubo->bind_uniform();
    light_ubo->bind_uniform();

    auto const width = viewport.width;
    auto const height = viewport.height;
    if (!Global.gfx_skippipeline)
    {
        // The setting is an exponent: 0 gives 1 sample and 2 gives 4. The clamp keeps the shift
        // within a positive int.
        auto const samples = 1 << std::clamp(Global.multisampling, 0, 30);
        viewport.msaa_rbc = render_buffer(Global.gfx_format_color, width, height, samples);
        viewport.msaa_rbd = render_buffer(Global.gfx_format_depth, width, height, samples);
        viewport.msaa_fb = std::make_unique<gl::framebuffer>();
        viewport.msaa_fb->attach_renderbuffer(*viewport.msaa_rbc, GL_COLOR_ATTACHMENT0);
        viewport.msaa_fb->attach_renderbuffer(*viewport.msaa_rbd, GL_DEPTH_ATTACHMENT);

        bool const motionblur = Global.gfx_postfx_motionblur_enabled;
        if (Global.gfx_postfx_chromaticaberration_enabled || motionblur)
        {
            viewport.main_tex = render_target(Global.gfx_format_color, GL_RGB, width, height);
            viewport.main_texd = render_target(Global.gfx_format_depth, GL_DEPTH_COMPONENT, width, height);
            viewport.main_fb = std::make_unique<gl::framebuffer>();
            viewport.main_fb->attach_texture(*viewport.main_tex, GL_COLOR_ATTACHMENT0);
            viewport.main_fb->attach_texture(*viewport.main_texd, GL_DEPTH_ATTACHMENT);
            if (motionblur)
            {
                viewport.main_texv = render_target(Global.gfx_postfx_motionblur_format, GL_RG, width, height);
                viewport.main_fb->attach_texture(*viewport.main_texv, GL_COLOR_ATTACHMENT1);
            }
            // checked with the velocity target too: a resolve target that cannot be drawn into fails here
            if (!viewport.main_fb->is_complete())
            {
                error_line("main framebuffer setup failed");
                return false;
            }
        }
        if (motionblur)
        {
            // The velocity buffer takes the sample count of the colour and depth buffers, because
            // a framebuffer with mixed counts is incomplete.
            viewport.msaa_rbv = render_buffer(Global.gfx_postfx_motionblur_format, width, height, samples);
            viewport.msaa_fb->attach_renderbuffer(*viewport.msaa_rbv, GL_COLOR_ATTACHMENT1);
            log_line("motion blur enabled");
        }
        if (!viewport.msaa_fb->is_complete())
        {
            error_line("msaa framebuffer setup failed");
            return false;
        }
        viewport.main2_tex = render_target(Global.gfx_format_color, GL_RGB, width, height);
        viewport.main2_fb = std::make_unique<gl::framebuffer>();
        viewport.main2_fb->attach_texture(*viewport.main2_tex, GL_COLOR_ATTACHMENT0);
        if (!viewport.main2_fb->is_complete())
        {
            return false;
        }
    }
    if (viewport.custom_backbuffer)
    {
        // OpenGL ES draws into no sRGB format without alpha
        viewport.backbuffer_tex = Global.gfx_usegles ? render_target(GL_SRGB8_ALPHA8, GL_RGBA, width, height)
                                                     : render_target(GL_SRGB8, GL_RGB, width, height);
        viewport.backbuffer_fb = std::make_unique<gl::framebuffer>();
        viewport.backbuffer_fb->attach_texture(*viewport.backbuffer_tex, GL_COLOR_ATTACHMENT0);
        if (!viewport.backbuffer_fb->is_complete())
        {
            return false;
        }
    }
    unbind_framebuffer();
    // Set last, so that a failed set-up stays marked as not done and the next call makes the
    // targets anew.
    viewport.initialized = true;
    return true;
}
