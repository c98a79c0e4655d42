// The legacy renderer's passes: how each kind is described (reach, camera, projection), the matrices and drawing
// state it starts with, and the order in which the colour pass runs the cab shadow, shadow and reflection passes
// before it draws the sky, the cab, the scenery, the smoke and the precipitation.
//
// Every pass draws relative to its camera: the model-view holds the camera's rotation alone, and what is drawn is
// translated by its world position less the camera's.
#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/globals.h"
#include "core/timer.h"
#include "gfx/frame_passes.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/legacy_framebuffers.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "renderer/opengl/view_cameras.h"
#include "simulation/world_environment.h"
#include "ui/driver_mode.h"
#include "ui/view_camera.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

namespace
{

// Clears the window while the simulation is not ready or rendering is skipped, see
// render_colour_pass().
glm::vec4 const not_ready_colour{0.2f, 0.4f, 0.33333334f, 1.f};
// A shadow colour equal to this would multiply the lit colour by one and darken nothing, so the
// shadow passes are left out for it. It is also the plain drawing colour of the shadow and pick
// passes.
glm::vec4 const white{1.f};

// the sun's direction for the shadow cameras: held at least the angle below the horizon, normalised
glm::dvec3 shadow_light_direction(glm::vec3 const& sun, float angle_min)
{
    // The limit applies to the y component before normalising, and a lower sun is pressed down to
    // it. With a limit of -0.2, (0.98, -0.05, 0) becomes (0.98, -0.2, 0). A vector of no length
    // falls back to straight down instead of dividing by zero.
    glm::dvec3 direction(sun);
    direction.y = std::min(direction.y, static_cast<double>(angle_min));
    auto const length = glm::length(direction);
    return length > 0.0 ? direction / length : glm::dvec3(0.0, -1.0, 0.0);
}

// the look-at of the shadow cameras: up is the world's up unless the light falls straight down, where that would
// leave the view undefined
glm::dmat4 look_along(glm::dvec3 const& eye, glm::dvec3 const& centre)
{
    auto const direction = centre - eye;
    // Compared with a small tolerance, not with zero: eye and centre are world positions, and far
    // from the origin their difference carries rounding noise.
    bool const vertical = std::abs(direction.x) < 1e-9 && std::abs(direction.z) < 1e-9;
    return glm::lookAt(eye, centre, vertical ? glm::dvec3(0.0, 0.0, 1.0) : glm::dvec3(0.0, 1.0, 0.0));
}

// the rotation part alone, with (0, 0, 0, 1) as the last column
glm::mat4 rotation_only(glm::mat4 const& matrix)
{
    // Drops the translation column. What is drawn is already offset by the camera position, so a
    // translation left in the matrix would be applied twice.
    return glm::mat4(glm::mat3(matrix));
}

// the reach of the cab shadow map: the setting, 5 .. 100 m, or below 1 the driven vehicle's length
float cab_shadow_range(int setting, double vehicle_length)
{
    // A setting of 1 gives 5 m, 30 gives 30 m and 250 gives 100 m. With 0 or less the map reaches
    // as far as the vehicle is long, and render_shadow_pass() then leaves the scenery out of it.
    if (setting >= 1)
    {
        return static_cast<float>(std::clamp(setting, 5, 100));
    }
    return static_cast<float>(vehicle_length);
}

} // namespace

// Fills config for one kind of pass: first the reach, then camera and projection, last the
// frustum. For the colour and shadow passes a zfar of 1 or less is a fraction of the reach and a
// larger one a distance in metres; the other kinds ignore both planes. It reads m_fogrange,
// m_shadowbuffersize and m_environmentcubetextureface, so these must be current before the call.
void opengl_renderer::setup_pass(renderpass_config& config, rendermode mode, float znear, float zfar,
                                 bool ignore_debug)
{
    using namespace renderer_opengl;

    config.draw_mode = mode;
    if (!simulation::is_ready)
    {
        // Before the simulation is ready the draw mode alone is set; the other fields keep what
        // they held.
        return;
    }
    switch (mode)
    {
    case rendermode::color:
        config.draw_range = Global.basedrawrange * Global.heightbase;
        break;
    case rendermode::shadows:
        config.draw_range = Global.shadowtune_range;
        break;
    case rendermode::cabshadows:
        // Without a vehicle or its physics the length counts as 0; the projection below raises the
        // range to a metre.
        config.draw_range = cab_shadow_range(
            Global.gfx_shadows_cab_range,
            player_vehicle != nullptr && player_vehicle->Physics ? player_vehicle->Physics->L : 0.0);
        break;
    case rendermode::reflections:
        config.draw_range = Global.basedrawrange;
        break;
    case rendermode::pickcontrols:
        config.draw_range = 50.f;
        break;
    case rendermode::pickscenery:
        config.draw_range = Global.basedrawrange * 0.5f;
        break;
    default:
        config.draw_range = 0.f;
        break;
    }
    config.projection = glm::mat4(1.f);
    glm::dmat4 view(1.0);
    // The field of view is divided by the zoom, so a zoom of zero or less is taken as 1. A field
    // of 45 degrees at zoom 3 becomes 15.
    auto const zoom = Global.zoom_factor > 0.f ? Global.zoom_factor : 1.f;
    auto const window = window_size();
    // Both sides are held at one pixel or more, since a window without height would divide by
    // zero.
    auto const aspect = static_cast<float>(std::max(window.x, 1)) / static_cast<float>(std::max(window.y, 1));
    auto const perspective = [&](float near, float far) {
        return glm::perspective(glm::radians(Global.fieldofview / zoom), aspect, near, far);
    };
    // The debug camera replaces the main one for what is seen, unless the caller asks otherwise.
    // The shadow case does, so the shadow box stays with the main camera while the debug camera
    // looks at it from elsewhere.
    auto const seen_camera = [&]() { return ::debug_camera_active && !ignore_debug ? debug_camera() : main_camera(); };

    switch (mode)
    {
    case rendermode::color:
    {
        auto const camera = seen_camera();
        config.camera_position = camera.position;
        view = camera.view;
        // Nothing beyond twice the fog range is drawn, but the reach never falls under 2000 m.
        // With a reach of 5000, a fog range of 1500 gives 3000 and one of 600 gives 2000.
        // m_fogrange comes from the last setup_drawing() with fog, so a change of fog shows in the
        // next setup.
        config.draw_range = std::max(2000.f, std::min(2.f * m_fogrange, config.draw_range));
        // The far plane has to be settled first, because a fractional near plane is a share of it.
        // With a reach of 3000, zfar 0.5 gives 1500 and znear 0.01 then gives 15; a znear of 0
        // gives 0.1 m at zoom 1.
        if (zfar <= 1.f)
        {
            zfar = config.draw_range * zfar;
        }
        if (znear <= 1.f)
        {
            znear = znear > 0.f ? znear * zfar : 0.1f * zoom;
        }
        config.projection = perspective(znear, zfar);
        break;
    }
    case rendermode::shadows:
    {
        if (zfar <= 1.f)
        {
            // Zooming in pushes the covered distance out. With a reach of 1000 and zfar 0.25, zoom
            // 1 gives 0.25 x 1000 x 0.5 = 125 m and zoom 4 gives 0.25 x 1000 x 2 = 500 m.
            zfar = zfar * config.draw_range * std::max(0.5f * zoom, zfar);
        }
        // the box around the part of the colour camera's view the map covers
        renderpass_config scratch;
        // Sets up a colour pass cut to the shadow distance, just for its frustum corners. It goes
        // into a scratch config so that the reach and mode of the shadow pass survive. The colour
        // case does not call back, so the recursion ends after one step.
        setup_pass(scratch, rendermode::color, znear, zfar, true);
        glm::vec3 low(std::numeric_limits<float>::max());
        glm::vec3 high(std::numeric_limits<float>::lowest());
        for (auto const& point : scratch.camera.frustum_points())
        {
            low = glm::min(low, glm::vec3(point));
            high = glm::max(high, glm::vec3(point));
        }
        auto const centre = (low + high) * 0.5f;
        // The corners are offsets from the colour camera, so their centre is added to its position
        // to give a world position. The shadow camera sits in the middle of the covered volume.
        config.camera_position = scratch.camera_position + glm::dvec3(centre);
        auto const direction = shadow_light_direction(m_sunlight.direction, Global.gfx_shadow_angle_min);
        view = look_along(config.camera_position, config.camera_position + direction);
        // The same corners are measured again along the light's axes, from the centre, since the
        // first box was aligned to the world and says nothing of the extent seen by the light.
        auto const rotation = glm::mat3(glm::mat4(view));
        glm::vec3 box_low(std::numeric_limits<float>::max());
        glm::vec3 box_high(std::numeric_limits<float>::lowest());
        for (auto const& point : scratch.camera.frustum_points())
        {
            auto const turned = rotation * (glm::vec3(point) - centre);
            box_low = glm::min(box_low, turned);
            box_high = glm::max(box_high, turned);
        }
        // Box edges are rounded outwards to a grid of 50 m, or of the covered depth if that is
        // smaller. Edges at -132 and 118 become -150 and 150, so the scale of the map holds still
        // while the camera turns a little.
        auto const step = std::min(50.f, zfar - (znear > 1.f ? znear : 0.f));
        auto const down = [step](float value) { return std::floor(value / step) * step; };
        auto const up = [step](float value) { return std::ceil(value / step) * step; };
        // The depth range alone gets 500 m more at both ends, which lets casters outside the box,
        // such as those between it and the light, reach the map.
        config.projection = glm::ortho(down(box_low.x), up(box_high.x), down(box_low.y), up(box_high.y),
                                       down(box_low.z) - 500.f, up(box_high.z) + 500.f);
        // the world origin on a texel corner, so that the map does not shimmer as the camera moves
        auto const origin = config.projection * glm::mat4(view) * glm::vec4(0.f, 0.f, 0.f, 1.f);
        // Clip space spans -1 to 1 over the whole map, so one unit is half the map's size in
        // texels. With 2048 texels an origin at x = 0.30005 lies at texel 307.25; the projection
        // is shifted by -0.25 / 1024 to bring it to 307.
        auto const half = static_cast<float>(m_shadowbuffersize) * 0.5f;
        auto const x = origin.x * half;
        auto const y = origin.y * half;
        config.projection = glm::translate(glm::mat4(1.f), glm::vec3((std::round(x) - x) / half,
                                                                     (std::round(y) - y) / half, 0.f)) *
                            config.projection;
        break;
    }
    case rendermode::cabshadows:
    {
        auto const direction = shadow_light_direction(m_sunlight.direction, Global.gfx_shadow_angle_min);
        auto const camera = main_camera();
        // The direction has length 1, so the shadow camera stands one metre from the main camera
        // towards the light.
        config.camera_position = camera.position - direction;
        view = look_along(config.camera_position, camera.position);
        // a metre at least, so that a driven vehicle without a length still leaves a usable box
        auto const range = std::max(config.draw_range, 1.f);
        // The box is as wide as the range but at most 20 m, while its depth runs the full range
        // both ways. A range of 30 gives 20 x 20 x 60 m. The negative near plane takes in casters
        // behind the shadow camera.
        auto const half = std::min(range * 0.5f, 10.f);
        config.projection = glm::ortho(-half, half, -half, half, -range, range);
        break;
    }
    case rendermode::reflections:
    {
        config.camera_position = seen_camera().position;
        // The face has to be chosen before this call. Six square views of 90 degrees meet edge to
        // edge and cover every direction from the one position.
        view = glm::dmat4(cube_face_view(m_environmentcubetextureface));
        config.projection =
            glm::perspective(glm::radians(90.f), 1.f, 0.1f * zoom, Global.heightbase * config.draw_range);
        break;
    }
    case rendermode::pickcontrols:
    case rendermode::pickscenery:
    {
        // Picking follows the main camera even while the debug camera is active.
        auto const camera = main_camera();
        config.camera_position = camera.position;
        view = camera.view;
        config.projection = perspective(0.1f * zoom, Global.heightbase * config.draw_range);
        break;
    }
    default:
        break;
    }
    // The view is built in doubles and narrowed at the very end, as world positions need the
    // precision. The frustum comes from both matrices and so must follow them; the shadow case
    // reads it back from its scratch config.
    config.modelview = glm::mat4(view);
    config.camera.update_frustum(config.projection, config.modelview);
}

// Loads the matrices of m_renderpass, which must already be set up. It leaves the model-view mode
// and the diffuse unit active, as later drawing expects.
void opengl_renderer::setup_matrices()
{
    OpenGLMatrices.mode(opengl_matrix_stacks::projection);
    OpenGLMatrices.load_matrix(m_renderpass.projection);
    // The texture matrix belongs to the active unit, hence the switch there and back.
    // render_colour_pass() sets it to identity again when it ends.
    if (m_renderpass.draw_mode == rendermode::color && m_reflectionsupport && m_environmentunit >= 0)
    {
        // reflection vectors come out in the world's orientation
        opengl_texture::set_active_unit(m_environmentunit);
        OpenGLMatrices.mode(opengl_matrix_stacks::texture);
        OpenGLMatrices.load_matrix(glm::inverse(rotation_only(m_renderpass.modelview)));
        opengl_texture::set_active_unit(m_diffusetextureunit);
    }
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    OpenGLMatrices.load_matrix(rotation_only(m_renderpass.modelview));
}

// Sets blending, alpha test, lighting and fog for the current draw mode. A texel with alpha 0.3 is
// blended in when alpha is true, and cut out when it is false.
void opengl_renderer::setup_drawing(bool alpha)
{
    if (alpha)
    {
        glEnable(GL_BLEND);
        glAlphaFunc(GL_GREATER, 0.f);
    }
    else
    {
        glDisable(GL_BLEND);
        glAlphaFunc(GL_GREATER, 0.5f);
    }
    switch (m_renderpass.draw_mode)
    {
    case rendermode::pickcontrols:
    case rendermode::pickscenery:
        // Overrides the test chosen above, so it must come after it: in the pick passes even fully
        // transparent texels are drawn.
        glAlphaFunc(GL_ALWAYS, 0.f);
        [[fallthrough]];
    case rendermode::shadows:
    case rendermode::cabshadows:
        opengl_color_cache::set(white);
        // Without lighting, smooth shading, multisampling or fog a drawing colour reaches the
        // target unaltered. The colour and reflection modes turn these back on below.
        glDisable(GL_LIGHTING);
        glShadeModel(GL_FLAT);
        if (Global.multisampling != 0)
        {
            glDisable(GL_MULTISAMPLE);
        }
        glDisable(GL_FOG);
        break;
    case rendermode::color:
    case rendermode::reflections:
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
        if (Global.multisampling != 0)
        {
            glEnable(GL_MULTISAMPLE);
        }
        if (Global.fog_end > 0.f)
        {
            // Overcast up to 0.5 leaves the range whole, and more shortens it: a fog end of 2000
            // gives 1000 at overcast 1 and 500 at 2. The value is kept because setup_pass() limits
            // the reach by it.
            m_fogrange = Global.fog_end / std::max(2.f * Global.overcast, 1.f);
            glm::vec4 const colour(Global.fog_colour, 1.f);
            glFogfv(GL_FOG_COLOR, glm::value_ptr(colour));
            glFogf(GL_FOG_DENSITY, 1.f / m_fogrange);
            glEnable(GL_FOG);
        }
        else
        {
            glDisable(GL_FOG);
        }
        break;
    default:
        break;
    }
}

// Maps a position relative to the current camera to shadow map coordinates. Read from right to
// left: shift to the shadow camera, turn, project, then bring -1 .. 1 to 0 .. 1. m_renderpass must
// hold the viewing pass at the time, since the shift is measured from its camera.
glm::mat4 opengl_renderer::shadow_matrix(renderpass_config const& shadows) const
{
    glm::mat4 const bias = glm::translate(glm::mat4(1.f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.f), glm::vec3(0.5f));
    auto const offset = glm::vec3(m_renderpass.camera_position - shadows.camera_position);
    // The offset above is subtracted in doubles before narrowing, so it stays exact far from the
    // world's origin.
    return bias * shadows.projection * rotation_only(shadows.modelview) * glm::translate(glm::mat4(1.f), offset);
}

void opengl_renderer::Render_pass(rendermode mode)
{
    // Replaces m_renderpass. A pass that runs others from within must set its own up again
    // afterwards, as the colour pass does.
    setup_pass(m_renderpass, mode);
    m_passlog.push_back(mode);
    switch (mode)
    {
    case rendermode::color:
        // Called even when the simulation is not ready, since this pass still has to clear the
        // window.
        render_colour_pass();
        break;
    case rendermode::shadows:
        if (simulation::is_ready)
        {
            render_shadow_pass(false);
        }
        break;
    case rendermode::cabshadows:
        if (simulation::is_ready && !freefly)
        {
            render_shadow_pass(true);
        }
        break;
    case rendermode::reflections:
        render_reflection_pass();
        break;
    case rendermode::pickcontrols:
        if (simulation::is_ready)
        {
            frame_passes::begin("picking");
            glViewport(0, 0, pick_target_size, pick_target_size);
            glClearColor(0.f, 0.f, 0.f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Emptied before drawing, so that the list holds nothing from an earlier pick.
            m_pickcontrolsitems.clear();
            setup_matrices();
            setup_drawing(false);
            setup_units(false, false, false);
            if (player_vehicle != nullptr)
            {
                Render_cab(player_vehicle, 0.f, false);
            }
        }
        break;
    case rendermode::pickscenery:
        if (simulation::is_ready)
        {
            frame_passes::begin("picking");
            m_picksceneryitems.clear();
            glViewport(0, 0, pick_target_size, pick_target_size);
            glClearColor(0.f, 0.f, 0.f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            setup_matrices();
            setup_drawing(false);
            setup_units(false, false, false);
            Render_region();
        }
        break;
    default:
        break;
    }
}

void opengl_renderer::render_colour_pass()
{
    // Copied now, because the nested shadow and reflection passes overwrite m_renderpass.
    m_colorpass = m_renderpass;
    if (!simulation::is_ready || Global.gfx_skiprendering)
    {
        auto const size = framebuffer_size();
        glViewport(0, 0, std::max(size.x, 1), std::max(size.y, 1));
        glClearColor(not_ready_colour.r, not_ready_colour.g, not_ready_colour.b, not_ready_colour.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Set after the early return above, so that each path that changes the mode also reaches the
    // reset to filled polygons at the end.
    glPolygonMode(GL_FRONT_AND_BACK, Global.wireframe ? GL_LINE : GL_FILL);

    if (Global.shadows && !Global.wireframe && m_shadowcolor != white)
    {
        stopwatches::gfx_shadows.start();
        frame_passes::begin("shadows");
        if (!freefly)
        {
            Render_pass(rendermode::cabshadows);
        }
        Render_pass(rendermode::shadows);
        stopwatches::gfx_shadows.stop();
        // The shadow passes left their own camera in m_renderpass. It must be the colour camera
        // again before shadow_matrix() measures the offset between the two.
        setup_pass(m_renderpass, rendermode::color);
        m_shadowtexturematrix = shadow_matrix(m_shadowpass);
        if (!freefly)
        {
            m_cabshadowtexturematrix = shadow_matrix(m_cabshadowpass);
        }
    }

    if (m_reflectionsupport)
    {
        m_renderpass.draw_stats = {};
        auto const interval = Global.gfx_reflections_framerate;
        auto const now = timer_real_total();
        auto const travelled = glm::length(m_renderpass.camera_position - m_environmentupdatelocation);
        // the first colour pass fills the map whatever the interval
        if (renderer_opengl::environment_map_due(interval, m_environmentdrawn ? now - m_environmentupdatetime : interval,
                                                 travelled))
        {
            // Noted before the loop, which replaces m_renderpass.
            m_environmentdrawn = true;
            m_environmentupdatelocation = m_renderpass.camera_position;
            m_environmentupdatetime = now;
            frame_passes::begin("environment map");
            legacy_framebuffers::bind(m_reflectionframebuffer);
            glViewport(0, 0, reflection_size, reflection_size);
            for (int face = 0; face < 6; ++face)
            {
                // Both the face index and the attachment must be in place before the pass runs:
                // the index picks its view, and the pass clears whatever is attached.
                m_environmentcubetextureface = face;
                legacy_framebuffers::attach_cube_face(m_reflectiontexturecube, face);
                Render_pass(rendermode::reflections);
            }
            legacy_framebuffers::bind(0);
            setup_pass(m_renderpass, rendermode::color);
        }
    }

    frame_passes::begin("sky");
    auto const size = framebuffer_size();
    // The nested passes changed the viewport to the size of their own targets.
    glViewport(0, 0, std::max(size.x, 1), std::max(size.y, 1));
    auto const sky = simulation::Environment.dome.average_colour() * (8.f / 6.f);
    glClearColor(sky.r, sky.g, sky.b, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    setup_matrices();
    setup_drawing(true);
    setup_units(true, false, false);
    // Counting starts again here, so the shadow and reflection passes do not add to the colour
    // pass's figures.
    m_renderpass.draw_stats = {};
    Render_environment();
    setup_drawing(false);
    setup_units(true, true, true);

    auto const cab_light = player_vehicle != nullptr ? player_vehicle->CabLightLevel : 0.f;
    auto const cab_shadow_colour = [&]() {
        // the cab's own light brightens what lies in its shadow
        glm::vec3 const light(1.f);
        // A shadow of 0.4 with a cab light of 0.3 becomes 0.7; the sum stops at 1, the full lit
        // colour.
        return glm::vec4(glm::min(glm::vec3(m_shadowcolor) + cab_light * light, glm::vec3(1.f)),
                         std::min(m_shadowcolor.a + 1.f, 1.f));
    };
    // The opaque cab is drawn here up to overcast 1, and after the precipitation above that, so it
    // comes once a frame either way.
    if (!freefly && Global.overcast <= 1.f)
    {
        frame_passes::begin("cab");
        setup_shadow_map(m_cabshadowtexture, m_cabshadowtexturematrix);
        if (cab_light > 0.f)
        {
            setup_shadow_color(cab_shadow_colour());
        }
        Render_cab(player_vehicle, cab_light, false);
        // The brightened colour is for the cab alone; the scenery needs the plain one back.
        if (cab_light > 0.f)
        {
            setup_shadow_color(m_shadowcolor);
        }
    }

    // Turns the targets on again for the scenery, whatever the cab drawing left, without touching
    // the combiners from setup_units(). m_unitstate has to be brought in line by hand.
    if (m_environmentunit >= 0)
    {
        opengl_texture::set_active_unit(m_environmentunit);
        glEnable(m_reflectionsupport ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
    if (m_shadowunit >= 0)
    {
        opengl_texture::set_active_unit(m_shadowunit);
        if (Global.shadows && !Global.wireframe)
        {
            glEnable(GL_TEXTURE_2D);
        }
        else
        {
            glDisable(GL_TEXTURE_2D);
        }
    }
    if (m_helpertextureunit >= 0)
    {
        opengl_texture::set_active_unit(m_helpertextureunit);
        glEnable(GL_TEXTURE_2D);
    }
    opengl_texture::set_active_unit(m_diffusetextureunit);
    glEnable(GL_TEXTURE_2D);
    m_unitstate = {true, true, true};
    frame_passes::begin("scenery");
    // Cab and scenery maps share one unit, so each has to be set before what it shades is drawn.
    setup_shadow_map(m_shadowtexture, m_shadowtexturematrix);
    Render_region();

    frame_passes::begin("translucent");
    setup_drawing(true);
    Render_translucent_cells();

    // the smoke: the diffuse texture alone, unlit, without depth writes
    diffuse_unit_only();
    bind_material(null_material_handle);
    glDisable(GL_LIGHTING);
    // Particles are still hidden by nearer surfaces but do not hide one another or what is drawn
    // later. The mask must be restored, as it also stops glClear from clearing depth.
    glDepthMask(GL_FALSE);
    bind_texture_default(m_smoketexture);
    m_renderpass.draw_stats.particles += static_cast<std::uint32_t>(m_smokerenderer.render(m_diffusetextureunit));
    if (Global.usevbo)
    {
        gfx::opengl_vbogeometrybank::reset();
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);

    Render_precipitation();

    if (!freefly)
    {
        frame_passes::begin("cab");
        setup_shadow_map(m_cabshadowtexture, m_cabshadowtexturematrix);
        if (cab_light > 0.f)
        {
            setup_shadow_color(cab_shadow_colour());
        }
        if (Global.overcast > 1.f)
        {
            setup_drawing(false);
            Render_cab(player_vehicle, cab_light, false);
            Render_interior(false);
            setup_drawing(true);
        }
        Render_cab(player_vehicle, cab_light, true);
        if (cab_light > 0.f)
        {
            setup_shadow_color(m_shadowcolor);
        }
        Render_player_vehicle_translucent();
    }

    if (m_reflectionsupport && m_environmentunit >= 0)
    {
        opengl_texture::set_active_unit(m_environmentunit);
        OpenGLMatrices.mode(opengl_matrix_stacks::texture);
        // A rotation left here would turn the reflection vectors of the next reflection pass,
        // which does not load this matrix itself.
        OpenGLMatrices.load_identity();
        OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
        opengl_texture::set_active_unit(m_diffusetextureunit);
    }
    m_colorpass.draw_stats = m_renderpass.draw_stats;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Draws depth into the cab's map or the scenery's and keeps the pass's settings, from which the
// colour pass derives the texture matrix. The cab's map has half the side length.
void opengl_renderer::render_shadow_pass(bool cab)
{
    auto const size = cab ? m_shadowbuffersize / 2 : m_shadowbuffersize;
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, so that lit surfaces do not shadow
    // themselves.
    glPolygonOffset(1.f, 1.f);
    legacy_framebuffers::bind(cab ? m_cabshadowframebuffer : m_shadowframebuffer);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Keeps a border of one texel at the cleared depth, which compares as lit. For 2048 texels, 1
    // to 2046 are drawn. The clear must come first, because the scissor test would limit it too.
    glScissor(1, 1, size - 2, size - 2);
    glEnable(GL_SCISSOR_TEST);
    setup_matrices();
    setup_drawing(false);
    setup_units(false, false, false);
    if (cab)
    {
        // With culling off, faces turned away from the light cast shadows as well.
        glDisable(GL_CULL_FACE);
        if (Global.gfx_shadows_cab_range > 0)
        {
            Render_region();
        }
        Render_cab(player_vehicle, 0.f, false);
        Render_cab(player_vehicle, 0.f, true);
        m_cabshadowpass = m_renderpass;
        glEnable(GL_CULL_FACE);
    }
    else
    {
        Render_region();
        m_shadowpass = m_renderpass;
    }
    // The scissor box would otherwise cut the colour pass's clear and drawing.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    legacy_framebuffers::bind(0);
}

void opengl_renderer::render_reflection_pass()
{
    glClearColor(0.f, 0.f, 0.f, 1.f);
    // Cleared while all channels are writable, since glClear obeys the colour mask set below.
    // Before the simulation is ready the face stays black.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!simulation::is_ready)
    {
        return;
    }
    // the alpha of the map stays as cleared
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    setup_matrices();
    setup_drawing(true);
    setup_units(true, false, false);
    Render_environment();
    setup_drawing(false);
    setup_units(true, true, true);
    // The matrix was made for the colour camera but suits every face, as they share its position
    // and it works on positions relative to it. It must follow setup_matrices(), which loads the
    // face's rotation.
    setup_shadow_map(m_shadowtexture, m_shadowtexturematrix);
    Render_region();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
