// One frame of the OpenGL 3.3 renderer: the prologue, a colour pass for every viewport and the epilogue. The colour
// pass of the main viewport runs the shadow cascades and, when due, the environment cube map from inside itself,
// then draws the sky, the opaque scenery, the translucent cells farthest first, smoke and precipitation, the cab,
// the post-processing chain, and last the renderer's debug windows and the user interface.
#include <algorithm>
#include <cmath>
#include <new>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "gfx/frame_passes.h"
#include "gfx/gl/binding_cache.h"
#include "model/particles.h"
#include "renderer/opengl/context_helpers.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/view_cameras.h"

namespace
{

using renderer_opengl::clear_depth_zero;
using renderer_opengl::make_current;

// the debugger's string marker, where the driver offers it
void marker(char const* label)
{
    // The extension is asked for once, at the first call, and the static keeps the answer for
    // every later one, so a context must be current by then.
    static bool const offered = epoxy_has_gl_extension("GL_GREMEDY_string_marker");
    if (offered)
    {
        std::string const text = std::string("opengl33renderer: ") + label;
        // A length of 0 tells the driver that the string ends at its null character.
        glStringMarkerGREMEDY(0, text.c_str());
    }
}

void unbind_arrays_and_buffers()
{
    gl::vao::unbind();
    gl::buffer::unbind_all();
}

void set_framebuffer_srgb(bool enabled)
{
    // With either setting on, the switch is never touched, and the paired calls in the colour pass
    // and in post_process do nothing.
    if (Global.gfx_usegles || Global.gfx_shadergamma)
    {
        return;
    }
    if (enabled)
    {
        glEnable(GL_FRAMEBUFFER_SRGB);
    }
    else
    {
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

} // namespace

// Returns true once the whole frame is drawn. Only a failed allocation becomes false; any other
// exception goes on to the caller.
bool opengl33_renderer::render()
{
    try
    {
        render_frame();
    }
    catch (std::bad_alloc const&)
    {
        // a geometry bank that cannot grow: the main loop leaves as after a failed draw
        renderer_opengl::error_line("out of memory while drawing a frame");
        return false;
    }
    return true;
}

void opengl33_renderer::render_frame()
{
    stopwatches::gfx_total.start();
    if (!Global.gfx_usegles && m_gltimequery)
    {
        // The earlier measurement is fetched before begin() starts the next one. While there is no
        // result, m_gllasttime keeps the last value it was given.
        if (auto const result = m_gltimequery->result())
        {
            m_gllasttime = *result;
        }
        m_gltimequery->begin();
    }

    // The sun is copied once, ahead of all viewports, so every pass of the frame starts from the
    // same light. The direction kept here is the quantized one, not that of the settings.
    if (simulation::is_ready)
    {
        auto const& daylight = Global.daylight;
        m_sunlight.ambient = daylight.ambient;
        m_sunlight.diffuse = daylight.diffuse;
        m_sunlight.specular = daylight.specular;
        m_sunlight.position = daylight.position;
        m_sunlight.direction = renderer_opengl::quantize_sun_direction(daylight.direction);
        m_sunlight.directional = daylight.directional;
        m_sunlight.intensity = daylight.intensity;
    }

    // Nothing is assumed about the texture units at the start of a frame: both records are
    // dropped, so the first binds are not skipped on stale knowledge.
    opengl_texture::reset_unit_cache();
    forget_material_units();
    // the statistics count the triangles of one frame
    m_geometry.reset_primitives_count();
    m_renderpass.draw_mode = rendermode::none;
    m_renderpass.draw_stats = {};

    for (auto& viewport : m_viewports)
    {
        Render_pass(*viewport, rendermode::color);
    }

    // A viewport may have left its own window's context current, so the main window's comes back
    // before anything is unbound.
    make_current(m_window);
    unbind_arrays_and_buffers();
    unbind_framebuffer();
    m_current_viewport = m_viewports.empty() ? nullptr : m_viewports.front().get();

    if (!Global.gfx_usegles && m_gltimequery)
    {
        m_gltimequery->end();
    }
    ++m_framestamp;
    stopwatches::gfx_total.stop();
}

// Fills m_renderpass for the mode over the full 0 to 1 range, then branches on it. The shadow and
// reflection modes are entered from inside the colour pass and overwrite the same m_renderpass, so
// the colour pass has to put its own copy back after them.
void opengl33_renderer::Render_pass(viewport_config& viewport, rendermode mode)
{
    setup_pass(viewport, m_renderpass, mode, 0.f, 1.f, false);
    switch (mode)
    {
    case rendermode::color:
        render_colour_pass(viewport);
        break;
    case rendermode::shadows:
        render_shadow_pass(viewport);
        break;
    case rendermode::reflections:
        render_reflection_pass();
        break;
    case rendermode::pickcontrols:
        // a pass with nothing to draw still clears the target: its read answers no control
        prepare_pick_target();
        // The lists are emptied even when no train is there to draw, so that they match the
        // cleared target and hold no items of an earlier pick.
        m_pickcontrolsitems.clear();
        m_picksurfaceitems.clear();
        if (simulation::is_ready && player_train() != nullptr)
        {
            marker("rendermode::pickcontrols");
            frame_passes::begin("picking");
            setup_matrices();
            setup_drawing(false);
            m_sceneubodata.projection = m_renderpass.projection;
            scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
            Render_cab_controls();
            unbind_framebuffer();
            marker("rendermode::pickcontrols end");
        }
        break;
    case rendermode::pickscenery:
        prepare_pick_target();
        m_picksceneryitems.clear();
        // Unlike the controls, the scenery can be picked without a player's train; a loaded
        // simulation is enough.
        if (simulation::is_ready)
        {
            frame_passes::begin("picking");
            setup_matrices();
            setup_drawing(false);
            m_sceneubodata.projection = m_renderpass.projection;
            scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
            Render_region();
        }
        break;
    default:
        break;
    }
}

// Binds and clears the 1024 by 1024 picking target. Both clear values are set ahead of the clear,
// which reads them from the context's state.
void opengl33_renderer::prepare_pick_target()
{
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, 1024, 1024);
    m_pick_fb->bind();
    glClearColor(0.f, 0.f, 0.f, 1.f);
    clear_depth_zero();
    m_pick_fb->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void opengl33_renderer::draw_user_interface(viewport_config const& viewport)
{
    if (!viewport.main)
    {
        return;
    }
    // The interface draws with buffers and a program of its own, so none of the scene's may stay
    // bound where it could alter them.
    unbind_arrays_and_buffers();
    unbind_program();
    debug_ui();
    Application.render_ui();
    // the user interface binds its own textures
    opengl_texture::reset_unit_cache();
    forget_material_units();
}

// Draws one viewport from its context switch to its interface. The nested shadow and environment
// passes come first because the scene samples their maps; they change the framebuffer, viewport,
// culling and m_renderpass, which is why all of these are set again before the sky. Opaque parts
// go before translucent ones, which blend over what is already there.
void opengl33_renderer::render_colour_pass(viewport_config& viewport)
{
    marker("rendermode::color");
    marker("context switch");
    make_current(viewport.window);
    // Vertex array objects belong to a single context, so the bindings are dropped after the
    // switch and not before it.
    unbind_arrays_and_buffers();
    m_current_viewport = &viewport;

    // With no scene to show, the window is cleared to black and only the interface is drawn.
    if (!simulation::is_ready || Global.gfx_skiprendering)
    {
        unbind_framebuffer();
        glViewport(0, 0, output_size(viewport).x, output_size(viewport).y);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        clear_depth_zero();
        // glClear leaves the depth buffer alone while depth writes are off, and an earlier
        // translucent pass may have turned them off.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_user_interface(viewport);
        return;
    }

    // This copy is what m_renderpass is restored from after the shadow and environment passes.
    m_colorpass = m_renderpass;
    m_sceneubodata.time = static_cast<float>(timer_sim_total());
    m_sceneubodata.projection = m_renderpass.projection;
    // Going through mat3 drops any translation, so the inverse holds only the rotation from view
    // space back to the world's axes.
    m_sceneubodata.inv_view = glm::inverse(glm::mat4(glm::mat3(m_renderpass.view)));
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
    if (m_widelines_supported)
    {
        glLineWidth(1.f);
    }
    // OpenGL ES has no polygon mode. Set this early, wireframe also holds for the nested passes,
    // until the mode returns to fill ahead of post-processing.
    if (!Global.gfx_usegles)
    {
        glPolygonMode(GL_FRONT_AND_BACK, Global.wireframe ? GL_LINE : GL_FILL);
    }
    // A texture must not be sampled while it is being drawn into. The shadow unit is emptied and
    // the empty cube map stands in until both maps are ready.
    opengl_texture::unbind(gl::shadowmap_unit);
    m_empty_cubemap->bind(GL_TEXTURE0 + gl::envmap_unit);

    // shadow map
    if (Global.gfx_shadowmap_enabled && viewport.main && m_shadow_fb)
    {
        marker("render shadowmap start");
        frame_passes::begin("shadows");
        stopwatches::gfx_shadows.start();
        m_renderpass.draw_stats = {};
        Render_pass(viewport, rendermode::shadows);
        // The pass has left the settings of its last cascade in m_renderpass.
        m_renderpass = m_colorpass;
        stopwatches::gfx_shadows.stop();
        marker("render shadowmap end");
    }

    // environment map
    if (Global.gfx_envmap_enabled && viewport.main && m_env_fb)
    {
        m_renderpass.draw_stats = {};
        auto const interval = Global.gfx_reflections_framerate;
        auto const now = timer_real_total();
        auto const travelled = glm::length(m_renderpass.camera_position - m_environmentupdatelocation);
        // The first map is drawn whatever the interval says. After that the elapsed time and the
        // distance the camera has moved since the last update decide.
        if (renderer_opengl::environment_map_due(interval, now - m_environmentupdatetime, travelled) ||
            !m_environmentdrawn)
        {
            // Time and place are noted before the faces are drawn, so an attempt with no complete
            // face also waits until the next update is due.
            m_environmentdrawn = true;
            m_environmentupdatetime = now;
            m_environmentupdatelocation = m_renderpass.camera_position;
            frame_passes::begin("environment map");
            // The size is set once for all six faces; render_reflection_pass relies on it and sets
            // none itself.
            glViewport(0, 0, 1024, 1024);
            bool drawn = false;
            for (m_environmentcubetextureface = 0; m_environmentcubetextureface < 6; ++m_environmentcubetextureface)
            {
                m_env_fb->attach_cubemap_face(*m_env_tex, m_environmentcubetextureface, GL_COLOR_ATTACHMENT0);
                if (m_env_fb->is_complete())
                {
                    Render_pass(viewport, rendermode::reflections);
                    drawn = true;
                }
            }
            // The loop leaves 6 here, one past the last face.
            m_environmentcubetextureface = 0;
            // OpenGL ES makes no mipmaps of a half-float format (its map samples level 0 only); a map none of
            // whose faces could be drawn into keeps its levels
            if (drawn && !Global.gfx_usegles)
            {
                m_env_tex->generate_mipmaps();
            }
            m_env_fb->detach(GL_COLOR_ATTACHMENT0);
            m_renderpass = m_colorpass;
        }
        // This is done on frames without an update too: the scene then reflects the map drawn
        // earlier.
        m_env_tex->bind(GL_TEXTURE0 + gl::envmap_unit);
    }

    frame_passes::begin("sky");
    glClearColor(0.f, 0.f, 0.f, 0.f);
    // m_blendingenabled mirrors the blend switch and must change along with it. Back faces are
    // culled again because the shadow pass culls front ones.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    m_blendingenabled = false;
    glCullFace(GL_BACK);

    auto const output = output_size(viewport);
    // Without the pipeline the scene goes straight to the window at output size, with sRGB
    // conversion on from the start. Otherwise it goes to the multisampled target at the viewport's
    // own size, and post_process turns the conversion on later.
    if (Global.gfx_skippipeline)
    {
        set_framebuffer_srgb(true);
        unbind_framebuffer();
        glViewport(0, 0, output.x, output.y);
        clear_depth_zero();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    else
    {
        // Motion blur needs a second colour target beside the image; post_process resolves the two
        // separately.
        viewport.msaa_fb->setup_drawing(Global.gfx_postfx_motionblur_enabled ? 2 : 1);
        glViewport(0, 0, viewport.width, viewport.height);
        clear_depth_zero();
        viewport.msaa_fb->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    stopwatches::gfx_color.start();

    setup_matrices();
    setup_drawing(true);
    m_renderpass.draw_stats = {};
    m_modelubodata.future = glm::mat4(1.f);
    // the scenery moves against the vehicle the camera rides in
    glm::mat4 const scenery_motion = scenery_future_matrix();

    Update_Lights();

    marker("render environment");
    m_sceneubodata.projection = OpenGLMatrices.data(opengl_matrix_stacks::projection);
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
    Render_environment();
    setup_shadow_bind_map();
    setup_drawing(false);

    bool const cab_shown = !freefly && Global.rendercab;
    // The opaque cab is drawn in one of two places. At an overcast of 1.0 it comes here, ahead of
    // the scenery, and hides what lies behind it by depth; at 1.2 it waits until after the
    // precipitation.
    if (cab_shown && Global.overcast <= 1.f)
    {
        marker("render opaque cab");
        frame_passes::begin("cab");
        m_modelubodata.future = glm::mat4(1.f);
        Render_cab(false);
    }

    marker("render opaque region");
    frame_passes::begin("scenery");
    // The cab keeps an identity matrix since it travels with the camera; the scenery gets the
    // motion worked out above.
    m_modelubodata.future = scenery_motion;
    Render_region();
    Render_vr_models();

    marker("render translucent region");
    frame_passes::begin("translucent");
    setup_drawing(true);
    Render_translucent_cells();
    // The smoke is placed relative to the camera, so the plain model-view matrix is uploaded for
    // it in place of the last model's.
    update_model_block(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    bind_texture(0, m_commontextures[3]);
    {
        effect_camera camera;
        camera.position = m_renderpass.camera_position;
        camera.culling = &m_renderpass.pass_camera;
        camera.rotation = glm::mat3(m_renderpass.view);
        m_smokerenderer.update(camera, 1.f);
        // the particles face the camera whichever way their corners wind
        glDisable(GL_CULL_FACE);
        m_renderpass.draw_stats.particles += static_cast<std::uint32_t>(m_smokerenderer.render());
        glEnable(GL_CULL_FACE);
    }
    Render_precipitation();

    if (cab_shown)
    {
        m_modelubodata.future = glm::mat4(1.f);
        frame_passes::begin("cab");
        if (Global.overcast > 1.f)
        {
            marker("render opaque cab");
            setup_drawing(false);
            Render_cab(false);
            Render_interior(false);
            // Both ways into the translucent cab need the translucent state: this call restores it
            // after the opaque parts, while at a lower overcast it still holds from the
            // translucent cells.
            setup_drawing(true);
            Render_interior(true);
        }
        marker("render translucent cab");
        Render_cab(true);
        if (Global.overcast > 1.f)
        {
            Render_vehicle_translucent();
        }
    }

    stopwatches::gfx_color.stop();
    // The counts were reset just before the sky, so they cover the scene alone, without the shadow
    // and environment passes.
    m_colorpass.draw_stats = m_renderpass.draw_stats;
    opengl_texture::unbind(gl::shadowmap_unit);
    m_empty_cubemap->bind(GL_TEXTURE0 + gl::envmap_unit);
    if (!Global.gfx_usegles)
    {
        // In line mode the rectangles of the post-processing would show only their edges.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if (!Global.gfx_skippipeline)
    {
        frame_passes::begin("post-processing");
        post_process(viewport, output);
    }
    // Either path may have turned the conversion on; the interface's colours are written without
    // it.
    set_framebuffer_srgb(false);

    marker("uilayer render");
    frame_passes::begin("user interface");
    stopwatches::gfx_gui.start();
    draw_user_interface(viewport);
    stopwatches::gfx_gui.stop();
    scene_ubo->bind_uniform();
    marker("rendermode::color end");
}

// Resolves the multisampled scene and brings it to the screen. With or without motion blur the
// image ends up in main2, which the tone mapping reads; only the last pass runs at output size, so
// any scaling happens there.
void opengl33_renderer::post_process(viewport_config& viewport, glm::ivec2 const& output)
{
    // the passes' rectangles wind against the scene's front faces
    glDisable(GL_CULL_FACE);
    if (Global.gfx_postfx_motionblur_enabled)
    {
        viewport.main_fb->clear(GL_COLOR_BUFFER_BIT);
        viewport.main_fb->setup_drawing(2);
        // A blit reads a single colour attachment, so image, second target and depth are copied
        // one by one.
        viewport.msaa_fb->blit_to(viewport.main_fb.get(), viewport.width, viewport.height, GL_COLOR_BUFFER_BIT,
                                  GL_COLOR_ATTACHMENT0);
        viewport.msaa_fb->blit_to(viewport.main_fb.get(), viewport.width, viewport.height, GL_COLOR_BUFFER_BIT,
                                  GL_COLOR_ATTACHMENT1);
        viewport.msaa_fb->blit_to(viewport.main_fb.get(), viewport.width, viewport.height, GL_DEPTH_BUFFER_BIT,
                                  GL_COLOR_ATTACHMENT0);
        // The shutter time becomes a share of a frame: 0.01 at 50 frames a second gives 0.5, at 25
        // it gives 0.25. The block must be uploaded before the effect runs.
        m_modelubodata.param[0].x = m_framerate * Global.gfx_postfx_motionblur_shutter;
        model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
        glViewport(0, 0, viewport.width, viewport.height);
        m_pfx_motionblur->apply({*viewport.main_tex, *viewport.main_texv, *viewport.main_texd}, viewport.main2_fb.get());
    }
    else
    {
        viewport.main2_fb->clear(GL_COLOR_BUFFER_BIT);
        viewport.msaa_fb->blit_to(viewport.main2_fb.get(), viewport.width, viewport.height, GL_COLOR_BUFFER_BIT,
                                  GL_COLOR_ATTACHMENT0);
    }

    set_framebuffer_srgb(true);
    // A null target stands for the window's own framebuffer.
    gl::framebuffer* target = viewport.custom_backbuffer ? viewport.backbuffer_fb.get() : nullptr;
    if (Global.gfx_postfx_chromaticaberration_enabled)
    {
        glViewport(0, 0, viewport.width, viewport.height);
        // The blur has finished with main_fb, so it serves again as the step between the two
        // effects. It goes back to one colour target, as the blur path set two.
        viewport.main_fb->setup_drawing(1);
        m_pfx_tonemapping->apply_single(*viewport.main2_tex, viewport.main_fb.get());
        glViewport(0, 0, output.x, output.y);
        m_pfx_chromaticaberration->apply_single(*viewport.main_tex, target);
    }
    else
    {
        glViewport(0, 0, output.x, output.y);
        m_pfx_tonemapping->apply_single(*viewport.main2_tex, target);
    }
    if (target == nullptr)
    {
        // The window's framebuffer was the last target, and the binding record is made to say so.
        gl_binding_cache::current().framebuffer = nullptr;
    }

    if (viewport.custom_backbuffer && viewport.real_window)
    {
        glViewport(0, 0, output.x, output.y);
        viewport.backbuffer_tex->bind(0);
        m_copy_shader->bind();
        // The strip's four vertices use no buffer, yet a core profile draws nothing unless some
        // vertex array is bound.
        m_empty_vao->bind();
        unbind_framebuffer();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        opengl_texture::unbind(0);
        gl::vao::unbind();
    }
    glEnable(GL_CULL_FACE);
    opengl_texture::reset_unit_cache();
    forget_material_units();
}

// Draws the casters once per cascade, each into its own layer of the shadow texture. m_renderpass
// is rebuilt for every cascade and left at the last one, so the caller restores it.
void opengl33_renderer::render_shadow_pass(viewport_config& viewport)
{
    if (!simulation::is_ready || !m_shadow_fb)
    {
        return;
    }
    marker("rendermode::shadows");
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    m_blendingenabled = false;
    // Storing the depth of the faces turned away from the light keeps lit surfaces from shadowing
    // themselves.
    glCullFace(GL_FRONT);
    glViewport(0, 0, m_shadowbuffersize, m_shadowbuffersize);

    // There is one more split than there are cascades: cascade 0 reaches from splits[0] to
    // splits[1], cascade 1 from splits[1] to splits[2].
    auto const splits = renderer_opengl::shadow_splits(static_cast<std::uint32_t>(m_shadowbuffersize),
                                                       Global.shadowtune_range);
    // A white shadow darkens nothing. The layers are still cleared and their matrices and ends
    // still set, but no casters are drawn.
    bool const empty = m_shadowcolor == glm::vec4(1.f);
    for (int cascade = 0; cascade < static_cast<int>(m_shadowpass.size()); ++cascade)
    {
        m_shadow_fb->attach_layer(*m_shadow_tex, GL_DEPTH_ATTACHMENT, cascade);
        clear_depth_zero();
        m_shadow_fb->clear(GL_DEPTH_BUFFER_BIT);
        setup_pass(viewport, m_renderpass, rendermode::shadows, splits[static_cast<std::size_t>(cascade)],
                   splits[static_cast<std::size_t>(cascade) + 1], false);
        // The copy is taken before anything is drawn, so it holds the cascade's camera and
        // matrices but not its draw counts.
        m_shadowpass[static_cast<std::size_t>(cascade)] = m_renderpass;
        setup_matrices();
        m_sceneubodata.projection = OpenGLMatrices.data(opengl_matrix_stacks::projection);
        m_sceneubodata.cascade_end[cascade] = renderer_opengl::cascade_end_squared(splits, cascade);
        scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
        if (empty)
        {
            continue;
        }
        Render_region();
        // Only the nearest cascade takes the cab, whose opaque and translucent parts both cast
        // shadows.
        if (cascade == 0 && !freefly && Global.rendercab)
        {
            Render_cab(false);
            Render_cab(true);
        }
    }
    unbind_framebuffer();
    marker("rendermode::shadows end");
}

// Draws the sky and scenery into the cube face that render_colour_pass has already attached to
// m_env_fb. The cab, smoke and translucent cells are left out.
void opengl33_renderer::render_reflection_pass()
{
    if (!simulation::is_ready)
    {
        return;
    }
    marker("rendermode::reflections");
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    clear_depth_zero();
    m_env_fb->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The real environment map is the target here, so the empty one is sampled in its place.
    m_empty_cubemap->bind(GL_TEXTURE0 + gl::envmap_unit);
    setup_matrices();
    setup_drawing(true);
    opengl_texture::unbind(gl::shadowmap_unit);
    m_sceneubodata.projection = OpenGLMatrices.data(opengl_matrix_stacks::projection);
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
    Render_environment();
    setup_drawing(false);
    setup_shadow_bind_map();
    // The block goes up a second time so that what has changed in it since the sky reaches the
    // scenery's shaders.
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
    Render_region();
    unbind_framebuffer();
    marker("rendermode::reflections end");
}

// The main viewport fills the window unless it has a back buffer of its own: drawn at 1280 by 720
// for a 1920 by 1080 framebuffer, it is put out at 1920 by 1080. Any other viewport keeps its own
// size.
glm::ivec2 opengl33_renderer::output_size(viewport_config const& viewport) const
{
    if (viewport.main && !viewport.custom_backbuffer)
    {
        return {Global.framebuffer_size[0], Global.framebuffer_size[1]};
    }
    return {viewport.width, viewport.height};
}

// Gives the matrix that moves scenery, in view space, against the vehicle's displacement; with no
// displacement to report it is the identity.
glm::mat4 opengl33_renderer::scenery_future_matrix() const
{
    auto const displacement = camera_vehicle_displacement();
    if (!displacement)
    {
        return glm::mat4(1.f);
    }
    auto const& top = OpenGLMatrices.data(opengl_matrix_stacks::modelview);
    // Read from the right: out of view space, back by the displacement, into view space again.
    // With an identity top and a displacement of (0, 0, 2), a point at z = 10 goes to z = 8.
    return top * glm::translate(glm::mat4(1.f), -*displacement) * glm::inverse(top);
}
