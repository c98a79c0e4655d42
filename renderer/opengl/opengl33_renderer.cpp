// The OpenGL 3.3 renderer's object and its start. `init` runs, in order:
//  1. GL debug output when asked for and offered;
//  2. the version and extension checks, which cap the texture, shadow and light settings;
//  3. the common shader text, the matrix stacks without fixed-function mirroring;
//  4. the daylight colour and the light records;
//  5. the common textures;
//  6. the billboard quad and 7. the empty vertex array;
//  8-9. the programs and the material "invalid" (a shader that fails ends the start);
// 10. the uniform blocks; 11. multisampling; 12. the post-processing passes; 13. the placeholder cube map;
// 14-15. the main viewport (and the eyes of a VR back-end) with their targets;
// 16-21. the shadow, environment, pick and depth pointer targets; 22. the GPU frame timer.
#include "renderer/opengl/opengl33_renderer.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/gl/binding_cache.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/opengl/context_helpers.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/imgui_opengl3.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/shader_programs.h"
#include "scene/shape.h"

namespace
{

using renderer_opengl::clear_depth_zero;
using renderer_opengl::error_line;
using renderer_opengl::log_line;
using renderer_opengl::make_current;
using renderer_opengl::render_buffer;
using renderer_opengl::render_target;

// Takes the full name with its GL_ prefix and needs a current context. The loops in
// check_capabilities keep shorter names for the log and add the prefix before they call this.
bool has_extension(char const* name)
{
    return epoxy_has_gl_extension(name);
}

} // namespace

std::unique_ptr<gfx_renderer> opengl33_renderer::create()
{
    return std::make_unique<opengl33_renderer>();
}

opengl33_renderer::~opengl33_renderer() = default;

// --- start ---

bool opengl33_renderer::init(GLFWwindow* window)
{
    // Debug output is core from desktop OpenGL 4.3 on, so either the extension or that version is
    // enough. It is set up before the checks, so messages from the rest of the start are reported
    // too.
    if (Global.gfx_gldebug && (has_extension("GL_KHR_debug") || (epoxy_is_desktop_gl() && epoxy_gl_version() >= 43)))
    {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that caused the message, so a
        // breakpoint in debug_message shows the offending caller on the stack.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        // Zero ids with a null list address every message that matches the other arguments. The
        // two calls silence notifications of any type and performance messages of any severity;
        // the rest reaches debug_message.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
        glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_PERFORMANCE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageCallback(reinterpret_cast<GLDEBUGPROC>(&opengl33_renderer::debug_message), nullptr);
    }
    m_window = window;
    // Has to come before the steps below, because they use the values it settles: the number of
    // lights, the shadow map size and the framebuffer size, which may still be -1 until then.
    if (!check_capabilities())
    {
        return false;
    }

    log_line("preparing renderer..");
    // A core profile has no fixed-function matrices, so glMatrixMode and glLoadMatrixf would only
    // raise errors. From here on a stack's top reaches the shaders through the model block that
    // draw and draw_range upload.
    OpenGLMatrices.mirrored = false;
    gl::glsl_common_setup();

    Global.daylight.diffuse = glm::vec4(1.f, 242.f / 255.f, 231.f / 255.f, 1.f);
    Global.daylight.directional = true;
    m_sunlight.ambient = glm::vec4(0.f, 0.f, 0.f, 1.f);
    m_sunlight.directional = true;
    // Number 0 belongs to the sun, which matches lights[0] in setup_sunlight_intensity. The other
    // records therefore count from 1; with dynamiclights at its cap of 7 they are numbered 1 to 7.
    m_sunlight.number = 0;
    m_lights.clear();
    for (int light = 1; light <= Global.dynamiclights; ++light)
    {
        opengl33_light record;
        record.number = light;
        m_lights.push_back(record);
    }

    log_line("Loading common gfx data...");
    // A texture's place in this list is its index in m_commontextures, so reordering the names
    // changes which texture each index yields.
    std::array<char const*, 5> const common{"fx/lightglare", "fx/sun", "fx/moon", "fx/smoke", "fx/headlights:st"};
    for (std::size_t index = 0; index < common.size(); ++index)
    {
        m_commontextures[index] = fetch_texture(common[index], true, texture_format_srgb_alpha);
    }
    log_line("...gfx data pre-loading done");

    {
        auto const bank = create_geometry_bank();
        // The corners come in triangle strip order: top left, top right, bottom left, bottom
        // right. The quad is 2.5 units wide and high around the origin, and u runs from 1 on the
        // left to 0 on the right. It goes straight to the store instead of through
        // insert_geometry, so no tangents are calculated for it.
        gfx::vertex_array quad{
            {{-1.25f, 1.25f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f}},
            {{1.25f, 1.25f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f}},
            {{-1.25f, -1.25f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 0.f}},
            {{1.25f, -1.25f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f}},
        };
        gfx::userdata_array none;
        m_billboardgeometry = m_geometry.create_chunk(quad, none, bank, GL_TRIANGLE_STRIP);
    }
    // A core profile refuses to draw without a bound vertex array, even when the shaders read no
    // vertex attributes.
    m_empty_vao = std::make_unique<gl::vao>();

    try
    {
        // fetch_shader links this shader into the program of each material shader it builds and
        // dereferences the pointer unchecked, so it must exist before fetch_shader runs.
        m_vertex_shader = std::make_unique<gl::shader>("vertex.vert");
        m_line_shader = make_program("traction.vert", "traction.frag");
        m_freespot_shader = make_program("freespot.vert", "freespot.frag");
        m_stars_shader = make_program("stars.vert", "stars.frag");
        m_shadow_shader = make_program("simpleuv.vert", "shadowmap.frag");
        m_alpha_shadow_shader = make_program("simpleuv.vert", "alphashadowmap.frag");
        m_pick_shader = make_program("vertexonly.vert", "pick.frag");
        m_pick_surface_shader = make_program("simpleuv.vert", "pick_surface.frag");
        m_billboard_shader = make_program("simpleuv.vert", "billboard.frag");
        m_celestial_shader = make_program("celestial.vert", "celestial.frag");
        m_hiddenarea_shader = make_program("hiddenarea.vert", "hiddenarea.frag");
        m_copy_shader = make_program("quad.vert", "copy.frag");
        if (Global.gfx_usegles)
        {
            m_depthpointer_shader = make_program("quad.vert", "gles_depthpointer.frag");
        }
        // bind_material falls back to this material for null handles and for materials that are
        // not ready. Until it is fetched, such a bind does nothing.
        m_invalid_material = fetch_material("invalid", true);
    }
    catch (gl::shader_exception const& error)
    {
        error_line("invalid shader: " + std::string(error.what()));
        return false;
    }

    // Each buffer is made for the fixed binding point of its block. The model block gets the
    // stream hint because every draw and draw_range call rewrites it.
    scene_ubo = std::make_unique<gl::ubo>(static_cast<std::ptrdiff_t>(sizeof(gl::scene_ubo_data)),
                                          gl::scene_ubo_binding, GL_DYNAMIC_DRAW);
    model_ubo = std::make_unique<gl::ubo>(static_cast<std::ptrdiff_t>(sizeof(gl::model_ubo_data)),
                                          gl::model_ubo_binding, GL_STREAM_DRAW);
    light_ubo = std::make_unique<gl::ubo>(static_cast<std::ptrdiff_t>(sizeof(gl::light_ubo_data)),
                                          gl::light_ubo_binding, GL_DYNAMIC_DRAW);
    m_lightubodata = gl::light_ubo_data{};
    m_modelubodata = gl::model_ubo_data{};
    m_sceneubodata = gl::scene_ubo_data{};
    // Uploading the fresh blocks at once makes the buffers agree with the copies in memory before
    // anything is drawn.
    light_ubo->update(&m_lightubodata, 0, sizeof(m_lightubodata));
    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));

    // The setting is an exponent: 0 gives 1 sample and leaves this off, 3 gives 8. The clamp keeps
    // the shift within the range of int and turns negative settings into 0. OpenGL ES 3.0 has no
    // such switch.
    if (!Global.gfx_usegles && (1 << std::clamp(Global.multisampling, 0, 30)) > 1)
    {
        glEnable(GL_MULTISAMPLE);
    }

    // a post-processing shader that fails ends the start like the others
    try
    {
        m_pfx_motionblur.emplace("motionblur");
        m_pfx_tonemapping.emplace("tonemapping");
        m_pfx_chromaticaberration.emplace("chromaticaberration");
    }
    catch (gl::shader_exception const& error)
    {
        error_line("invalid shader: " + std::string(error.what()));
        return false;
    }

    m_empty_cubemap = std::make_unique<gl::cubemap>();
    m_empty_cubemap->alloc(Global.gfx_format_color, 16, 16, GL_RGB, GL_FLOAT);

    {
        // The main viewport is the first entry, and the code below relies on that when it takes
        // front(). It is only described here; its targets are made by init_viewport further down,
        // after VR may have changed its size.
        auto viewport = std::make_unique<viewport_config>();
        viewport->width = Global.gfx_framebuffer_width;
        viewport->height = Global.gfx_framebuffer_height;
        viewport->main = true;
        viewport->draw_range = 1.f;
        viewport->shadow = true;
        viewport->window = m_window;
        viewport->real_window = true;
        viewport->proj_type = 0;
        m_viewports.push_back(std::move(viewport));
    }
    if (Global.vr_enabled)
    {
        m_vr = vr_backend_factory::get_instance().create(Global.vr_backend);
        // A back-end that can't be created leaves the pointer null, and the start goes on with the
        // window's viewport alone.
        if (m_vr)
        {
            auto const size = m_vr->target_size();
            log_line("using vr rendertarget: ivec2(" + std::to_string(size.x) + ", " + std::to_string(size.y) + ")");
            // With VR the main viewport gives up the window's size for the back-end's target size
            // and draws to a custom back buffer. The second viewport gets the same size, so both
            // have equal targets.
            auto& main = *m_viewports.front();
            main.width = size.x;
            main.height = size.y;
            main.custom_backbuffer = true;
            main.proj_type = 2;
            auto eye = std::make_unique<viewport_config>();
            eye->width = size.x;
            eye->height = size.y;
            eye->window = m_window;
            eye->real_window = false;
            eye->custom_backbuffer = true;
            eye->proj_type = 3;
            eye->draw_range = 1.f;
            eye->shadow = true;
            m_viewports.push_back(std::move(eye));
            if (!init_viewport(*m_viewports.back()))
            {
                return false;
            }
        }
    }
    // Comes after the VR block because the size, the back buffer and the projection type have to
    // be final before the targets are built.
    if (!init_viewport(*m_viewports.front()))
    {
        return false;
    }
    // Framebuffer objects are not shared between contexts, so the main window's context has to be
    // current before init_targets creates its own.
    make_current(m_window);
    gl::vao::unbind();
    gl::buffer::unbind_all();

    if (!init_targets())
    {
        return false;
    }
    log_line("picking objects created");
    log_line("Gfx Renderer: setup complete");
    return true;
}

// Builds the targets that do not belong to a viewport. It stops with false at the first
// framebuffer that is checked and found incomplete, which ends init; on success framebuffer 0 is
// bound. It relies on the sizes settled by check_capabilities and on m_empty_cubemap being
// allocated.
bool opengl33_renderer::init_targets()
{
    if (Global.gfx_shadowmap_enabled)
    {
        m_shadow_fb = std::make_unique<gl::framebuffer>();
        // One square layer for each cascade, with the side length check_capabilities capped to the
        // driver's texture limit.
        m_shadow_tex = render_target(Global.gfx_format_depth, GL_DEPTH_COMPONENT, m_shadowbuffersize,
                                     m_shadowbuffersize, static_cast<int>(gl::max_cascades));
        // the depth is reversed: a point is lit where its depth is at least the nearest to the sun
        m_shadow_tex->bind(gl::shadowmap_unit);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
        // The layers share one size and format, so attaching layer 0 is enough for the
        // completeness check. There is no colour attachment, hence the zero colour outputs below.
        m_shadow_fb->attach_layer(*m_shadow_tex, GL_DEPTH_ATTACHMENT, 0);
        m_shadow_fb->setup_drawing(0);
        if (!m_shadow_fb->is_complete())
        {
            error_line("shadow framebuffer setup failed");
            return false;
        }
        log_line("shadows enabled");
    }
    if (Global.gfx_envmap_enabled)
    {
        m_env_rb = render_buffer(Global.gfx_format_depth, 1024, 1024);
        m_env_tex = std::make_unique<gl::cubemap>();
        m_env_tex->alloc(Global.gfx_format_color, 1024, 1024, GL_RGB, GL_FLOAT);
        if (Global.gfx_usegles)
        {
            // no mipmaps of a half-float map on OpenGL ES: level 0 alone makes the map complete
            glBindTexture(GL_TEXTURE_CUBE_MAP, m_env_tex->id());
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
        m_env_fb = std::make_unique<gl::framebuffer>();
        glClearColor(0.f, 0.f, 0.f, 1.f);
        // The new framebuffer is first borrowed to clear the six faces of the placeholder cube map
        // to black. The placeholder is then detached, and only the depth buffer, as large as a
        // face of m_env_tex, stays attached.
        for (int face = 0; face < 6; ++face)
        {
            m_env_fb->attach_cubemap_face(*m_empty_cubemap, face, GL_COLOR_ATTACHMENT0);
            m_env_fb->clear(GL_COLOR_BUFFER_BIT);
        }
        m_env_fb->detach(GL_COLOR_ATTACHMENT0);
        m_env_fb->attach_renderbuffer(*m_env_rb, GL_DEPTH_ATTACHMENT);
        log_line("envmap enabled");
    }

    // Eight bits for each of three channels hold exactly the 24 bits that pick_color spreads over
    // red, green and blue. A format with fewer bits would merge neighbouring indices.
    m_pick_tex = render_target(GL_RGB8, GL_RGB, 1024, 1024);
    m_pick_rb = render_buffer(Global.gfx_format_depth, 1024, 1024);
    m_pick_fb = std::make_unique<gl::framebuffer>();
    m_pick_fb->attach_texture(*m_pick_tex, GL_COLOR_ATTACHMENT0);
    m_pick_fb->attach_renderbuffer(*m_pick_rb, GL_DEPTH_ATTACHMENT);
    if (!m_pick_fb->is_complete())
    {
        error_line("pick framebuffer setup failed");
        return false;
    }
    m_picking_pbo = std::make_unique<gl::pbo>();
    m_picking_node_pbo = std::make_unique<gl::pbo>();

    // Starts from the configured format. With gfx_skippipeline set, the format that the default
    // framebuffer really has replaces it, and a bit count not listed below, such as 0, keeps the
    // configured one.
    auto depth_format = Global.gfx_format_depth;
    if (Global.gfx_skippipeline)
    {
        // The queries below ask about whatever is bound to GL_FRAMEBUFFER, so framebuffer 0 has to
        // be bound first; otherwise they would describe the pick framebuffer or another one.
        unbind_framebuffer();
        GLint bits = 0;
        GLint kind = 0;
        GLenum const attachment = epoxy_is_desktop_gl() ? GL_DEPTH : GL_DEPTH;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                              &kind);
        // Tested first because 32 bits can be float or integer: a float buffer of 32 bits becomes
        // GL_DEPTH_COMPONENT32F, while any other 32-bit kind falls through to
        // GL_DEPTH_COMPONENT32.
        if (kind == GL_FLOAT && bits == 32)
        {
            depth_format = GL_DEPTH_COMPONENT32F;
        }
        else if (bits == 16)
        {
            depth_format = GL_DEPTH_COMPONENT16;
        }
        else if (bits == 24)
        {
            depth_format = GL_DEPTH_COMPONENT24;
        }
        else if (bits == 32)
        {
            depth_format = GL_DEPTH_COMPONENT32;
        }
    }
    m_depth_pointer_pbo = std::make_unique<gl::pbo>();

    // Desktop OpenGL with multisampling gets a depth target of a single pixel, and OpenGL ES gets
    // targets of the full framebuffer size. Desktop OpenGL without multisampling gets no extra
    // target, so both framebuffer pointers stay as they were.
    if (!Global.gfx_usegles && Global.multisampling != 0)
    {
        m_depth_pointer_rb = render_buffer(depth_format, 1, 1);
        m_depth_pointer_fb = std::make_unique<gl::framebuffer>();
        m_depth_pointer_fb->attach_renderbuffer(*m_depth_pointer_rb, GL_DEPTH_ATTACHMENT);
        m_depth_pointer_fb->setup_drawing(0);
        if (!m_depth_pointer_fb->is_complete())
        {
            error_line("depth pointer framebuffer setup failed");
            return false;
        }
    }
    else if (Global.gfx_usegles)
    {
        m_depth_pointer_tex = render_target(static_cast<int>(depth_format), GL_DEPTH_COMPONENT,
                                            Global.gfx_framebuffer_width, Global.gfx_framebuffer_height);
        // the depth copy reads the depth values themselves, texel by texel
        glBindTexture(GL_TEXTURE_2D, m_depth_pointer_tex->id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The raw glBindTexture calls above went past the texture store, so its record of what the
        // units hold has to be dropped, or a later bind could be skipped wrongly.
        opengl_texture::reset_unit_cache();
        m_depth_pointer_fb = std::make_unique<gl::framebuffer>();
        m_depth_pointer_fb->attach_texture(*m_depth_pointer_tex, GL_DEPTH_ATTACHMENT);
        // Core OpenGL ES can't read depth values back with glReadPixels, so the copied depth goes
        // to a colour buffer of 16-bit unsigned integers with the same size. The first framebuffer
        // holds the depth texture, the second one this buffer.
        m_depth_pointer_rb =
            render_buffer(GL_R16UI, Global.gfx_framebuffer_width, Global.gfx_framebuffer_height);
        m_depth_pointer_fb2 = std::make_unique<gl::framebuffer>();
        m_depth_pointer_fb2->attach_renderbuffer(*m_depth_pointer_rb, GL_COLOR_ATTACHMENT0);
        if (!m_depth_pointer_fb->is_complete())
        {
            error_line("depth pointer framebuffer setup failed");
            return false;
        }
        if (!m_depth_pointer_fb2->is_complete())
        {
            error_line("depth pointer framebuffer2 setup failed");
            return false;
        }
    }

    if (!Global.gfx_usegles)
    {
        // The query is left running on return. OpenGL allows one active time query per target, so
        // it has to be ended before another is begun. Core OpenGL ES 3.0 has no timer queries,
        // hence the condition.
        m_gltimequery.reset();
        m_gltimequery.emplace(gl::query_target::time_elapsed);
        m_gltimequery->begin();
    }
    unbind_framebuffer();
    return true;
}

// Logs the driver's description, then turns its limits into the settings used by the rest of the
// start. Only the wrong kind of context or too low a version returns false; other shortcomings are
// logged or capped. It needs a current context.
bool opengl33_renderer::check_capabilities()
{
    // glGetString returns null on an error, and building a std::string from null is undefined, so
    // null becomes empty text.
    auto const text = [](GLenum what) {
        auto const* value = reinterpret_cast<char const*>(glGetString(what));
        return std::string(value != nullptr ? value : "");
    };
    log_line("Velmora OpenGL Renderer");
    log_line("Renderer: " + text(GL_RENDERER));
    log_line("Vendor: " + text(GL_VENDOR));
    log_line("GL version: " + text(GL_VERSION));
    log_line("--------");
    log_line("Supported extensions:");
    GLint extensions = 0;
    // A core profile no longer offers the extensions as one long string, so they are counted and
    // read one by one.
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint index = 0; index < extensions; ++index)
    {
        auto const* name = reinterpret_cast<char const*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
        log_line(name != nullptr ? name : "");
    }
    log_line("--------");

    if (Global.gfx_usegles)
    {
        // The version is ten times the major number plus the minor one, so 3.0 reads as 30 and 3.3
        // as 33. A desktop context is refused here even if its version is high enough, and the
        // other branch refuses an ES context in the same way.
        if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30)
        {
            error_line("requires OpenGL ES >= 3.0!");
            return false;
        }
        for (char const* name : {"EXT_texture_filter_anisotropic", "EXT_clip_control", "EXT_geometry_shader"})
        {
            if (has_extension((std::string("GL_") + name).c_str()))
            {
                log_line(std::string(name) + " supported!");
            }
        }
    }
    else
    {
        if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33)
        {
            error_line("requires OpenGL >= 3.3!");
            return false;
        }
        // These two are reported as errors but do not end the start; only the version check above
        // does.
        if (!has_extension("GL_EXT_texture_sRGB"))
        {
            error_line("EXT_texture_sRGB not supported!");
        }
        if (!has_extension("GL_EXT_texture_compression_s3tc"))
        {
            error_line("EXT_texture_compression_s3tc not supported!");
        }
        for (char const* name : {"ARB_texture_filter_anisotropic", "ARB_multi_bind", "ARB_direct_state_access",
                                 "ARB_clip_control"})
        {
            if (has_extension((std::string("GL_") + name).c_str()))
            {
                log_line(std::string(name) + " supported!");
            }
        }
    }

    // Decides how bind_material binds textures: one glBindTextures call for a run of units, or one
    // bind per unit through the texture store.
    m_multibind = epoxy_is_desktop_gl() && has_extension("GL_ARB_multi_bind");
    // OpenGL can hold several error flags at once. They are drained here so that the test after
    // glLineWidth sees only the result of that call.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Forward-compatible core contexts reject widths above 1 with an error, so trying one is the
    // test. The width goes back to 1 below whatever the outcome.
    glLineWidth(2.f);
    if (glGetError() != GL_NO_ERROR)
    {
        log_line("warning: wide lines not supported");
    }
    else
    {
        log_line("wide lines supported!");
        m_widelines_supported = true;
    }
    glLineWidth(1.f);
    log_line("--------");

    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // The driver's limit can only lower a setting: with a limit of 16384, a setting of 8192 stays
    // and one of 32768 becomes 16384.
    Global.maxtexturesize = std::min(Global.maxtexturesize, static_cast<int>(size));
    Global.maxcabtexturesize = std::min(Global.maxcabtexturesize, static_cast<int>(size));
    log_line("texture sizes capped at " + std::to_string(Global.maxtexturesize) + "p (" +
             std::to_string(Global.maxcabtexturesize) + "p for cab textures)");
    // Copied after the cap, so the general limit never exceeds what the driver accepts.
    Global.texture_size_limit = Global.maxtexturesize;
    m_shadowbuffersize = std::min(static_cast<int>(size), static_cast<int>(Global.shadowtune_size));
    log_line("shadows map size capped at " + std::to_string(m_shadowbuffersize) + "p");
    // Together with the sun, which is number 0, this keeps the light numbers between 0 and 7.
    Global.dynamiclights = std::min(Global.dynamiclights, 7);
    if (Global.multisampling != 0)
    {
        log_line("using multisampling x" + std::to_string(1 << std::clamp(Global.multisampling, 0, 30)));
    }
    // A size of -1 means that the size of the window's framebuffer is used. It has to be resolved
    // here, because init copies both values into the main viewport.
    if (Global.gfx_framebuffer_width == -1)
    {
        Global.gfx_framebuffer_width = Global.framebuffer_size[0];
    }
    if (Global.gfx_framebuffer_height == -1)
    {
        Global.gfx_framebuffer_height = Global.framebuffer_size[1];
    }
    log_line("main window size: " + std::to_string(Global.gfx_framebuffer_width) + "x" +
             std::to_string(Global.gfx_framebuffer_height));
    return true;
}

// OpenGL calls this through the pointer registered in init, inside the GL call concerned as the
// output is synchronous. The type matters only for the prefix of real errors; the id is logged in
// hexadecimal, and a null message is logged as empty text.
void opengl33_renderer::debug_message(std::uint32_t, std::uint32_t type, std::uint32_t id, std::uint32_t severity,
                                      int, char const* message, void const*)
{
    std::string severity_text;
    switch (severity)
    {
    case GL_DEBUG_SEVERITY_HIGH:
        severity_text = "high severity";
        break;
    case GL_DEBUG_SEVERITY_MEDIUM:
        severity_text = "medium severity";
        break;
    case GL_DEBUG_SEVERITY_LOW:
        severity_text = "low severity";
        break;
    case GL_DEBUG_SEVERITY_NOTIFICATION:
        severity_text = "notification";
        break;
    default:
        severity_text = "unknown";
        break;
    }
    std::string const prefix = type == GL_DEBUG_TYPE_ERROR ? "** GL ERROR ** " : "";
    error_line(prefix + "bad gfx code: " + to_hex_string(static_cast<int>(id), 4) + " (" + severity_text + ") " +
               (message != nullptr ? message : ""));
}

// --- geometry ---

gfx::geometry_handle opengl33_renderer::create_geometry_bank()
{
    return m_geometry.register_bank(std::make_unique<gfx::opengl33_vaogeometrybank>());
}

// The tangents go into the caller's vertices before the store gets them, so the caller's array is
// changed. The empty index list marks the vertices as not indexed.
gfx::geometry_handle opengl33_renderer::insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                                        gfx::geometry_handle bank, int type)
{
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.create_chunk(vertices, userdata, bank, type);
}

// The indices are passed to the tangent calculation as well, since they and not the vertex order
// say which vertices form a triangle.
gfx::geometry_handle opengl33_renderer::insert_indexed_geometry(gfx::index_array& indices,
                                                                gfx::vertex_array& vertices,
                                                                gfx::userdata_array& userdata,
                                                                gfx::geometry_handle bank, int type)
{
    gfx::calculate_tangents(vertices, indices, type);
    return m_geometry.create_indexed_chunk(indices, vertices, userdata, bank, type);
}

// The type serves only the tangent calculation and is not handed to the store, so it has to be the
// type the chunk was created with. The same holds for append_geometry.
bool opengl33_renderer::replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                         gfx::geometry_handle chunk, int type, std::size_t offset)
{
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.replace(vertices, userdata, chunk, offset);
}

bool opengl33_renderer::append_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                        gfx::geometry_handle chunk, int type)
{
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.append(vertices, userdata, chunk);
}

gfx::index_array const& opengl33_renderer::geometry_indices(gfx::geometry_handle chunk) const
{
    return m_geometry.indices(chunk);
}

gfx::vertex_array const& opengl33_renderer::geometry_vertices(gfx::geometry_handle chunk) const
{
    return m_geometry.vertices(chunk);
}

gfx::userdata_array const& opengl33_renderer::geometry_userdata(gfx::geometry_handle chunk) const
{
    return m_geometry.userdata(chunk);
}

// Draws with whatever the model block in the buffer holds at this moment. A caller that changed
// the matrix or the material needs draw instead, which uploads the block first.
void opengl33_renderer::Draw_Geometry(gfx::geometry_handle handle)
{
    m_geometry.draw(handle, gfx::stream::position | gfx::stream::normal | gfx::stream::texture);
}

void opengl33_renderer::Draw_Geometry_Range(std::vector<gfx::geometry_handle>::const_iterator first,
                                            std::vector<gfx::geometry_handle>::const_iterator last)
{
    m_geometry.draw(first, last, gfx::stream::position | gfx::stream::normal | gfx::stream::texture);
}

// Takes the top of the model-view stack and uploads the whole block, including the parameters,
// opacity and light level that bind_material left in memory. The material therefore has to be
// bound before this call, not after it.
void opengl33_renderer::draw(gfx::geometry_handle handle)
{
    update_model_block(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    Draw_Geometry(handle);
}

// The block is uploaded once for the whole range, so its chunks share one matrix and one set of
// material parameters.
void opengl33_renderer::draw_range(std::vector<gfx::geometry_handle>::const_iterator first,
                                   std::vector<gfx::geometry_handle>::const_iterator last)
{
    update_model_block(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    Draw_Geometry_Range(first, last);
}

void opengl33_renderer::update_model_block(glm::mat4 const& modelview)
{
    m_modelubodata.modelview = modelview;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling: a
    // scale of (2, 1, 1) gives normals a factor of (0.5, 1, 1). The matrix must be invertible, so
    // no axis may be scaled by zero. The 3x4 type pads each column to four floats, as std140 lays
    // out a 3x3 matrix.
    m_modelubodata.modelviewnormal = glm::mat3x4(glm::transpose(glm::inverse(glm::mat3(modelview))));
}

// Scales the sun's ambient colour into the light block and uploads the whole block at once: an
// ambient of 0.4 at intensity 0.5 arrives as 0.2. A later change of m_sunlight.ambient shows only
// after another call.
void opengl33_renderer::setup_sunlight_intensity(float intensity)
{
    m_sunlight.intensity = intensity;
    m_lightubodata.ambient = glm::vec3(m_sunlight.ambient) * intensity;
    m_lightubodata.lights[0].intensity = intensity;
    light_ubo->update(&m_lightubodata, 0, sizeof(m_lightubodata));
}

// Splits the low 24 bits of the index into bytes, the highest in red: 66051 is 1 * 65536 + 2 * 256
// + 3 and gives (1, 2, 3) / 255. Higher bits are dropped, so 16777216 gets the same colour as 0.
glm::vec3 opengl33_renderer::pick_color(std::size_t index)
{
    return glm::vec3(static_cast<float>((index >> 16) & 255) / 255.f, static_cast<float>((index >> 8) & 255) / 255.f,
                     static_cast<float>(index & 255) / 255.f);
}

void opengl33_renderer::Update_AnimModel(TAnimModel& model)
{
    model.Animate(m_framestamp);
}

// The cache's record is cleared together with the raw bind; otherwise it would go on naming a
// framebuffer that is no longer bound. unbind_program does the same for programs.
void opengl33_renderer::unbind_framebuffer()
{
    gl_binding_cache::current().framebuffer = nullptr;
    gl::framebuffer::bind_id(0);
}

void opengl33_renderer::unbind_program()
{
    gl_binding_cache::current().program = nullptr;
    gl::program::bind_id(0);
}

std::unique_ptr<gl::program> opengl33_renderer::make_program(std::string const& vertex, std::string const& fragment)
{
    return renderer_opengl::make_program(vertex, fragment);
}

// --- materials, shaders, textures ---

material_handle opengl33_renderer::fetch_material(std::string const& name, bool load_now)
{
    return m_materials.create(name, load_now);
}

IMaterial const& opengl33_renderer::material(material_handle material) const
{
    return m_materials.material(material);
}

// Prepares the next draw: parameters and opacity go into the model block in memory, while textures
// and program are bound at once. The block reaches the GPU only with draw or draw_range. Colours
// come from the lighting if given, else from the submodel, else they stay white.
void opengl33_renderer::bind_material(material_handle handle, TSubModel const* submodel,
                                      scene::lighting_data const* lighting)
{
    if (handle == null_material_handle)
    {
        if (m_invalid_material != null_material_handle)
        {
            bind_material(m_invalid_material);
        }
        return;
    }
    auto const& material = m_materials.material(handle);
    if (!material.ready)
    {
        // The first test stops the recursion: if the fallback material itself is not ready,
        // nothing is bound instead of calling this method for ever.
        if (handle != m_invalid_material && m_invalid_material != null_material_handle)
        {
            bind_material(m_invalid_material);
        }
        return;
    }
    // The material's own values fill every slot first, so the bindings below overwrite only the
    // components they name.
    for (std::size_t index = 0; index < gl::max_params; ++index)
    {
        m_modelubodata.param[index] = material.params[index];
    }
    for (auto const& binding : material.params_state)
    {
        glm::vec4 value(1.f);
        switch (binding.default_value)
        {
        case gl::param_ambient:
            value = lighting != nullptr ? lighting->ambient : submodel != nullptr ? submodel->ambient : value;
            break;
        case gl::param_diffuse:
            value = lighting != nullptr ? lighting->diffuse : submodel != nullptr ? submodel->diffuse : value;
            break;
        case gl::param_specular:
            value = lighting != nullptr ? lighting->specular : submodel != nullptr ? submodel->specular : value;
            break;
        case gl::param_glossiness:
            value = glm::vec4(material.glossiness);
            break;
        default:
            break;
        }
        // A binding without components, or with a slot beyond the block's array, is skipped so
        // that the write below stays in bounds.
        if (binding.size == 0 || binding.slot >= gl::max_params)
        {
            continue;
        }
        // A single component can't hold a colour, so it gets the brightest channel: (0.2, 0.7,
        // 0.4) becomes 0.7. Glossiness has equal channels and is not changed by this.
        if (binding.size == 1)
        {
            value = glm::vec4(std::max({value.r, value.g, value.b}));
        }
        // The value is read from its first component but written from the offset on, and whatever
        // would pass the fourth component is dropped: offset 2 with size 3 writes components 2 and
        // 3 only.
        for (std::size_t component = 0; component < binding.size && binding.offset + component < 4; ++component)
        {
            m_modelubodata.param[binding.slot][static_cast<int>(binding.offset + component)] =
                value[static_cast<int>(component)];
        }
    }
    // A material's own opacity is negated while blending is on, so 0.3 is stored as -0.3 then and
    // as 0.3 otherwise. Without an own value the block gets 0 while blending and 0.5 when not.
    auto const opaque_threshold = m_blendingenabled ? 0.f : 0.5f;
    m_modelubodata.opacity = material.m_opacity ? (m_blendingenabled ? -*material.m_opacity : *material.m_opacity)
                                                : opaque_threshold;
    m_modelubodata.alpha_mult = submodel != nullptr ? submodel->lightLevel : 1.f;

    if (m_multibind)
    {
        // Finds the highest unit whose texture differs from m_unitnames, so that one call can bind
        // units 0 up to it. If only unit 2 of four has changed, three names are bound and unit 3
        // is left alone.
        std::size_t last_changed = 0;
        bool changed = false;
        std::size_t unit = 0;
        // The first null texture ends the list, so a material's textures have to fill the units
        // from 0 without gaps.
        for (; unit < material.textures.size() && material.textures[unit] != null_texture_handle; ++unit)
        {
            auto& texture = m_textures.texture(material.textures[unit]);
            // A texture gets its GL name only when it is first needed. It has to be created before
            // the comparison below, which works on names.
            if (texture.native_handle() == opengl_texture::no_name)
            {
                texture.create();
            }
            auto const name = texture.native_handle();
            if (m_unitnames[unit] != name)
            {
                m_unitnames[unit] = name;
                last_changed = unit;
                changed = true;
            }
        }
        if (changed)
        {
            glBindTextures(0, static_cast<GLsizei>(last_changed + 1), m_unitnames.data());
            // the units hold what the store's per-unit record does not know
            opengl_texture::forget_unit_bindings();
        }
    }
    else
    {
        for (std::size_t unit = 0; unit < material.textures.size() && material.textures[unit] != null_texture_handle;
             ++unit)
        {
            m_textures.bind(static_cast<int>(unit), material.textures[unit]);
        }
    }
    // A material without a shader leaves the current program bound.
    if (material.shader)
    {
        material.shader->bind();
    }
}

// A material with a first texture gets the shader that reads it, so that its alpha can shape the
// shadow. Null handles and materials without that texture use the plain shader, and unit 0 is not
// touched.
void opengl33_renderer::bind_shadow_material(material_handle handle)
{
    if (handle != null_material_handle && m_materials.material(handle).textures[0] != null_texture_handle)
    {
        // The store now binds unit 0 outside the multi-bind path. A zero entry equals no created
        // texture's name, so the next bind_material sees the unit as changed and binds it again.
        m_unitnames[0] = 0;
        m_textures.bind(0, m_materials.material(handle).textures[0]);
        m_alpha_shadow_shader->bind();
        return;
    }
    m_shadow_shader->bind();
}

// Materials naming the same shader share one program: the name "x" builds mat_x.frag once, and
// later calls return the stored pointer. A shader that throws leaves the map as it was, so the
// next request tries again.
std::shared_ptr<gl::program> opengl33_renderer::fetch_shader(std::string const& name)
{
    if (auto const found = m_shaders.find(name); found != m_shaders.end())
    {
        return found->second;
    }
    gl::shader const fragment("mat_" + name + ".frag");
    auto program = std::make_shared<gl::program>(
        std::vector<std::reference_wrapper<gl::shader const>>{std::cref(*m_vertex_shader), std::cref(fragment)});
    m_shaders.emplace(name, program);
    return program;
}

texture_handle opengl33_renderer::fetch_texture(std::string const& name, bool load_now, int format_hint)
{
    return m_textures.create(name, load_now, format_hint);
}

// Units past the end of m_unitnames are bound too, only without a record. For the others the
// cleared entry makes the next bind_material through glBindTextures bind the unit again, even if
// the material's texture is the same as before.
void opengl33_renderer::bind_texture(std::size_t unit, texture_handle texture)
{
    // the unit no longer holds what the material binding last put there
    if (unit < m_unitnames.size())
    {
        m_unitnames[unit] = 0;
    }
    m_textures.bind(static_cast<int>(unit), texture);
    if (unit < m_unitnames.size())
    {
        m_unitnames[unit] = 0;
    }
}

ITexture& opengl33_renderer::texture(texture_handle texture)
{
    return m_textures.texture(texture);
}

ITexture const& opengl33_renderer::texture_const(texture_handle texture) const
{
    return m_textures.texture(texture);
}

// --- frame ---

void opengl33_renderer::shutdown()
{
    // Releases the VR back-end ahead of the renderer's own destruction; without VR the pointer is
    // null and this does nothing.
    m_vr.reset();
}

// Serves as setter and getter: an empty argument leaves the flag alone, and the state after the
// call is returned either way.
bool opengl33_renderer::debug_window_visible(std::optional<bool> visible)
{
    if (visible)
    {
        m_debugwindowvisible = *visible;
    }
    return m_debugwindowvisible;
}

// --- the user interface's drawing back-end ---

bool opengl33_renderer::opengl33_imgui_renderer::init()
{
    // The text opens the user interface's shaders. OpenGL ES defines no default float precision
    // for fragment shaders, so that version needs the extra precision line or they would not
    // compile.
    return renderer_opengl::imgui_gl3::ImGui_ImplOpenGL3_Init(Global.gfx_usegles
                                                                  ? "#version 300 es\nprecision highp float;"
                                                                  : "#version 330 core");
}

void opengl33_renderer::opengl33_imgui_renderer::shutdown()
{
    renderer_opengl::imgui_gl3::ImGui_ImplOpenGL3_Shutdown();
}

// Belongs before ImGui::NewFrame in each frame, as usual for an ImGui drawing back-end.
void opengl33_renderer::opengl33_imgui_renderer::begin_frame()
{
    renderer_opengl::imgui_gl3::ImGui_ImplOpenGL3_NewFrame();
}

// ImGui::Render has to have run in this frame, because only then does GetDrawData return the
// finished draw lists.
void opengl33_renderer::opengl33_imgui_renderer::render()
{
    gl::buffer::unbind(gl::buffer_target::array);
    renderer_opengl::imgui_gl3::ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
