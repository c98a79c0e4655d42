// How a pass of the OpenGL 3.3 renderer is described before it draws: its draw range, camera, matrices and culling
// frustum, the shadow cascades' light camera fitted around the colour frusta, the environment map's cube faces and
// the pick passes' short reach; and the three helpers that load a pass into the matrix stacks, switch between
// opaque and translucent state and publish the shadow matrices.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/globals.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/view_cameras.h"
#include "ui/driving_cameras.h"

namespace
{

// Describes each pass before it draws and publishes the matrices the shaders need. setup_pass
// picks a draw range and a camera by mode, then either builds a perspective projection from a
// window's corners or, for a shadow cascade, calls itself for the colour frusta and hands their
// corners to fit_shadow_camera. Positions stay in double precision and views carry rotation only,
// because the scene is drawn relative to the pass camera. setup_matrices, setup_drawing and
// setup_shadow_bind_map then read the finished m_renderpass and m_shadowpass, so those must be
// filled first.
bool offers_clip_control()
{
    return epoxy_has_gl_extension("GL_ARB_clip_control") || epoxy_has_gl_extension("GL_EXT_clip_control");
}

glm::dmat4 rotation_only(glm::dmat4 view)
{
    // The fourth column is the translation. The position travels separately as a double, so
    // leaving it here would move the scene twice.
    view[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    return view;
}

} // namespace

// With clip control, depth already runs from 0 to 1 and z passes through unchanged. Without it z
// is -1 to 1 and is halved and shifted like x and y: -1 gives 0, 1 gives 1.
glm::mat4 renderer_opengl::light_bias_matrix(bool clip_control)
{
    glm::mat4 bias(1.f);
    bias[0][0] = 0.5f;
    bias[1][1] = 0.5f;
    bias[3][0] = 0.5f;
    bias[3][1] = 0.5f;
    if (!clip_control)
    {
        bias[2][2] = 0.5f;
        bias[3][2] = 0.5f;
    }
    return bias;
}

draw_stats& draw_stats::operator+=(draw_stats const& other)
{
    dynamics += other.dynamics;
    models += other.models;
    submodels += other.submodels;
    paths += other.paths;
    traction += other.traction;
    shapes += other.shapes;
    lines += other.lines;
    particles += other.particles;
    drawcalls += other.drawcalls;
    triangles += other.triangles;
    return *this;
}

namespace renderer_opengl
{

// --- the cameras the driving mode published ---

namespace
{

view_camera camera_of(TViewCamera const& source)
{
    view_camera camera;
    camera.position = source.position;
    glm::dmat4 view(1.0);
    source.ViewMatrix(view);
    camera.view = rotation_only(view);
    return camera;
}

} // namespace

view_camera main_camera()
{
    return camera_of(ui::published_cameras().main);
}

view_camera debug_camera()
{
    return camera_of(ui::published_cameras().debug);
}

bool debug_camera_active()
{
    return ::debug_camera_active;
}

// --- geometry without GL ---

glm::vec3 quantize_sun_direction(glm::vec3 const& direction)
{
    // nearbyint follows the thread's current rounding mode, so the mode is set for the loop and
    // put back afterwards for other code. A component of 0.5 becomes 124.99999, rounds to 125 and
    // returns as 0.5.
    auto const previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    glm::vec3 result;
    for (int axis = 0; axis < 3; ++axis)
    {
        result[axis] = static_cast<float>(std::nearbyint(direction[axis] * 249.99998f)) * 0.004f;
    }
    std::fesetround(previous);
    // A direction whose components all round to zero is returned as zero, since normalising it
    // would divide by zero.
    return glm::length(result) > 0.f ? glm::normalize(result) : result;
}

// A range of 320 on a 2048 map gives 0, 10, 40, 320; a 4096 map doubles these to 0, 20, 80, 640.
// The division is on integers, so a 3072 map still scales by 1.
std::array<float, 4> shadow_splits(std::uint32_t map_size, float range)
{
    std::array<float, 4> splits{0.f, range / 32.f, range / 8.f, range};
    if (map_size > 2048)
    {
        auto const scale = static_cast<float>(map_size / 2048);
        for (std::size_t index = 1; index < splits.size(); ++index)
        {
            splits[index] *= scale;
        }
    }
    return splits;
}

// The cascade must be 0 to 2, as the next split is read. For splits 0, 10, 40, 320 the ends are
// 13, 42 and 321 before squaring: the margin shrinks from 3 to 1. Squared, the result compares
// with a squared distance without a root.
float cascade_end_squared(std::array<float, 4> const& splits, int cascade)
{
    auto const end = splits[static_cast<std::size_t>(cascade) + 1] + 3.f - static_cast<float>(cascade);
    return end * end;
}

// The floor wins over both limits: fog at 500 and a range of 5000 give min(1000, 5000), lifted to
// 2000. Fog at 3000 leaves the full 5000.
float colour_draw_range(float range, float fog_range)
{
    return std::max(2000.f, std::min(2.f * fog_range, range));
}

// Works in four steps: centre of the corners, light rotation, an orthographic box rounded outwards
// to whole steps, and a snap to the texel grid. The corners must not be empty, and far_split must
// exceed near_split so that the rounding step stays positive.
shadow_fit fit_shadow_camera(std::vector<glm::vec3> const& corners, glm::dvec3 const& origin,
                             glm::dvec3 const& centre_offset, glm::vec3 const& sun_direction, float angle_min,
                             float near_split, float far_split, std::uint32_t map_size, bool clip_control)
{
    shadow_fit fit;
    // the centre of the corners' box, where the light camera stands
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (auto const& corner : corners)
    {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    fit.centre = origin + centre_offset + glm::dvec3((low + high) * 0.5f);

    // a sun lower than the limit lights from the limit's elevation, from the sun's side
    glm::vec3 direction = glm::normalize(sun_direction);
    // Downward light has a negative y, so a greater y means a lower sun. With a limit of -0.2, a y
    // of -0.1 is replaced by -0.2.
    if (direction.y > angle_min)
    {
        glm::vec2 side(direction.x, direction.z);
        // A vertical direction has no horizontal side to keep, so +z stands in for it instead of
        // normalising a zero vector.
        side = glm::length(side) > 0.f ? glm::normalize(side) : glm::vec2(0.f, 1.f);
        // Scales the horizontal part so that the direction keeps unit length: for a limit of -0.2
        // it is sqrt(1 - 0.04), about 0.98.
        side *= std::sqrt(std::max(0.f, 1.f - angle_min * angle_min));
        direction = glm::vec3(side.x, angle_min, side.y);
    }
    glm::dmat4 const light = glm::lookAt(glm::dvec3(0.0), glm::dvec3(direction), glm::dvec3(0.0, 1.0, 0.0));
    fit.view = glm::mat4(light);

    // the box in light space anchored to the world, so that its edges move in whole steps as the camera moves
    glm::dvec3 box_low(std::numeric_limits<double>::max());
    glm::dvec3 box_high(std::numeric_limits<double>::lowest());
    for (auto const& corner : corners)
    {
        auto const point = glm::dvec3(light * glm::dvec4(origin + centre_offset + glm::dvec3(corner), 1.0));
        box_low = glm::min(box_low, point);
        box_high = glm::max(box_high, point);
    }
    // The step is at most 50 and never more than the cascade's depth, so small cascades are not
    // padded by a large step. Splits 10 to 40 give 30, 40 to 320 give 50, and a near split of 1 or
    // less uses the far split alone.
    double const q = near_split > 1.f ? std::min(50.0, static_cast<double>(far_split - near_split))
                                      : std::min(50.0, static_cast<double>(far_split));
    // Low edges round down and high edges up, so the box still holds every corner. With a step of
    // 30, an x span of -47 to 65 becomes -60 to 90.
    double const left = std::floor(box_low.x / q) * q;
    double const right = std::ceil(box_high.x / q) * q;
    double const bottom = std::floor(box_low.y / q) * q;
    double const top = std::ceil(box_high.y / q) * q;
    // the light looks down its -z: the box's depths are the negated z, with 500 m more towards and beyond the sun
    double const znear = -std::ceil(box_high.z / q) * q - 500.0;
    double const zfar = -std::floor(box_low.z / q) * q + 500.0;
    glm::dmat4 projection = glm::ortho(left, right, bottom, top, znear, zfar);
    glm::dmat4 reverse(1.0);
    if (clip_control)
    {
        // Maps the orthographic depth from -1..1 to 1..0, so near lands on 1 and far on 0. Without
        // clip control, z is only negated and runs from 1 to -1.
        reverse[2][2] = -0.5;
        reverse[3][2] = 0.5;
    }
    else
    {
        reverse[2][2] = -1.0;
    }
    projection = reverse * projection;

    // the texel grid anchored to the world: the world's origin falls on a texel corner
    double const half = static_cast<double>(map_size) / 2.0;
    glm::dvec4 const anchor = projection * glm::dvec4(0.0, 0.0, 0.0, 1.0);
    glm::dmat4 snap(1.0);
    // Half the map size turns clip units into texels. For a 2048 map an anchor at 0.3 lies at
    // texel 307.2, so everything shifts by -0.2 / 1024. The shift never exceeds half a texel and
    // keeps shadow edges from shimmering as the camera moves.
    snap[3][0] = (std::round(half * anchor.x) - half * anchor.x) / half;
    snap[3][1] = (std::round(half * anchor.y) - half * anchor.y) / half;
    projection = snap * projection;

    // drawn relative to the centre: the centre's light-space position moves into the projection
    glm::dvec3 const centre_in_light = glm::dvec3(light * glm::dvec4(fit.centre, 1.0));
    // Vertices arrive relative to the centre and the view only rotates them, so the centre's own
    // light-space position is added back here. Doing it in double precision before narrowing keeps
    // large world coordinates from losing digits.
    fit.projection = glm::mat4(projection * glm::translate(glm::dmat4(1.0), centre_in_light));
    return fit;
}

glm::mat4 cube_face_view(int face)
{
    static std::array<std::pair<glm::vec3, glm::vec3>, 6> const faces{{
        {{1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}},
        {{-1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}},
        {{0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}},
        {{0.f, -1.f, 0.f}, {0.f, 0.f, -1.f}},
        {{0.f, 0.f, 1.f}, {0.f, -1.f, 0.f}},
        {{0.f, 0.f, -1.f}, {0.f, -1.f, 0.f}},
    }};
    // A face outside 0 to 5 is held to the nearest valid one. The two vertical faces need a z up
    // vector, because an up vector parallel to the view direction gives lookAt no sideways axis.
    auto const& [direction, up] = faces[static_cast<std::size_t>(std::clamp(face, 0, 5))];
    return glm::lookAt(glm::vec3(0.f), direction, up);
}

bool environment_map_due(double interval, double elapsed, double travelled)
{
    if (interval == 0.0)
    {
        return false;
    }
    // With an interval of 5, 2 elapsed and 30 travelled is not due, but 2 elapsed and 1200
    // travelled is. Reaching either limit exactly counts as due.
    return !(elapsed < interval && travelled < 1000.0);
}

// A zero skin word gives 0x30300030 for translucent drawing and 0x3F3F003F for opaque.
std::uint32_t walk_mask(std::uint32_t skin_word, bool translucent)
{
    auto const word = skin_word != 0 ? skin_word : 0x30300030u;
    return translucent ? word : (word ^ 0x0F0F000Fu);
}

// One shared bit is enough. With skin word 0, a model flagged 0x10 is walked in the opaque pass,
// but not in the translucent one, whose combined mask is 0x20200020.
bool model_walked(std::uint32_t model_flags, std::uint32_t skin_word, bool translucent)
{
    return (model_flags & walk_mask(skin_word, translucent) & (translucent ? 0x2F2F002Fu : 0x1F1F001Fu)) != 0;
}

glm::vec3 sun_colour(float elevation)
{
    // The sign is dropped, so equal angles above and below the horizon share a colour. At 6
    // degrees e is 0.5 and the result lies halfway, about (0.96, 0.75, 0.52).
    auto const e = std::clamp(std::abs(elevation), 0.f, 12.f) / 12.f;
    return {0.92156863f * (1.f - e) + e, 0.54901963f * (1.f - e) + 0.9490196f * e,
            0.14117648f * (1.f - e) + 0.90588236f * e};
}

glm::vec2 moon_atlas_cell(float phase)
{
    if (phase == 50.f)
    {
        return {0.66f, 0.333f};
    }
    // The limits must stay in ascending order, as the first one above the phase wins: phase 10
    // passes 9.22831 and takes the cell of 12.91963. Phases past the last limit wrap round to the
    // first cell.
    static std::array<std::pair<float, glm::vec2>, 8> const cells{{{1.84566f, {0.f, 1.f}},
                                                                   {5.53699f, {0.333f, 1.f}},
                                                                   {9.22831f, {0.667f, 1.f}},
                                                                   {12.91963f, {0.f, 0.667f}},
                                                                   {16.61096f, {0.333f, 0.667f}},
                                                                   {20.30228f, {0.667f, 0.667f}},
                                                                   {23.99361f, {0.f, 0.333f}},
                                                                   {27.68493f, {0.333f, 0.333f}}}};
    for (auto const& [limit, cell] : cells)
    {
        if (phase < limit)
        {
            return cell;
        }
    }
    return {0.f, 1.f};
}

glm::vec4 shadow_colour(float sun_elevation, float moon_elevation, float overcast)
{
    glm::vec4 const base(0.25f, 0.30f, 0.35f, 1.f);
    // Rises from 0 with the sun at the horizon to 1 at -6 degrees. At -3 it is 0.5, which puts red
    // at 0.625, halfway between 0.25 and 1.
    auto const night = std::clamp(-sun_elevation, 0.f, 6.f) / 6.f;
    glm::vec4 colour = (1.f - night) * base + night * glm::vec4(1.f);
    if (sun_elevation < -18.f && moon_elevation > 0.f)
    {
        colour = base;
    }
    for (int channel = 0; channel < 4; ++channel)
    {
        // An overcast of 0.5 by day lifts red from 0.25 to 0.625. The cap matters at night, when
        // the colour is already white and the lift would pass 1.
        colour[channel] = std::min(1.f, colour[channel] + (1.f - base[channel]) * overcast);
    }
    return colour;
}

} // namespace renderer_opengl

// --- the pass set-up ---

void opengl33_renderer::setup_pass(viewport_config& viewport, renderpass_config& config, rendermode mode, float znear,
                                   float zfar, bool ignore_debug_camera)
{
    using namespace renderer_opengl;

    // The mode is stored before the readiness check, so until the simulation is ready the pass
    // knows its kind but keeps its other values.
    config.draw_mode = mode;
    if (!simulation::is_ready)
    {
        return;
    }
    switch (mode)
    {
    case rendermode::color:
        // heightbase is the factor that update() adapts to the frame rate. For reflections and
        // both pick modes it scales the far plane below instead.
        config.draw_range = Global.heightbase * Global.basedrawrange * viewport.draw_range;
        break;
    case rendermode::shadows:
        config.draw_range = Global.shadowtune_range;
        break;
    case rendermode::reflections:
        config.draw_range = Global.basedrawrange * viewport.draw_range;
        break;
    case rendermode::pickcontrols:
        config.draw_range = 50.f;
        break;
    case rendermode::pickscenery:
        config.draw_range = Global.basedrawrange * viewport.draw_range * 0.5f;
        break;
    default:
        config.draw_range = 0.f;
        break;
    }
    // Stays the main camera even while the debug camera draws, so distances measured from it do
    // not change with the debug view.
    config.viewport_camera_position = main_camera().position;

    bool const head_tracking = !Global.headtrack.joystick.empty();
    auto const zoom = Global.zoom_factor;
    auto const use_debug = renderer_opengl::debug_camera_active() && !ignore_debug_camera;
    auto const camera = use_debug ? debug_camera() : main_camera();
    viewport_config::screen_corners screen = viewport.screen;
    glm::dmat4 view(1.0);

    // the corners of the window the camera looks through
    auto const window_corners = [&]() {
        auto const width = static_cast<float>(viewport.width);
        auto const height = static_cast<float>(viewport.height);
        // The window is measured in pixels, so the eye distance follows from half the height and
        // half the angle: 1080 pixels at 45 degrees give about 1304. Zoom divides the angle, which
        // moves the window away and narrows the view.
        auto const distance = (height / 2.f) / std::tan(Global.fieldofview / zoom * glm::pi<float>() / 180.f / 2.f);
        screen.pa = glm::vec3(-width / 2.f, -height / 2.f, -distance);
        screen.pb = glm::vec3(width / 2.f, -height / 2.f, -distance);
        screen.pc = glm::vec3(-width / 2.f, height / 2.f, -distance);
        screen.pe = glm::vec3(0.f);
    };

    switch (mode)
    {
    case rendermode::color:
    {
        if (viewport.main && viewport.proj_type == 0)
        {
            window_corners();
        }
        if (head_tracking)
        {
            screen.pe = Global.head_offset;
        }
        config.camera_position = camera.position;
        view = rotation_only(camera.view);
        // With head tracking outside VR, the head moves only the eye point in front of a fixed
        // window. Otherwise the head's pose moves and turns the camera itself.
        if (!(head_tracking && !m_vr))
        {
            // The transpose of a pure rotation is its inverse and takes the head offset from
            // camera to world axes. It must use the view before the head's rotation is applied on
            // the next line.
            config.camera_position += glm::dvec3(glm::transpose(glm::dmat3(view)) * glm::dvec3(Global.head_offset));
            view = glm::dmat4(glm::inverse(glm::dmat3(Global.head_rotation))) * view;
        }
        config.draw_range = colour_draw_range(config.draw_range, m_fogrange);
        // Values up to 1 are fractions and larger ones are distances. The far plane is resolved
        // first because a near fraction is taken of it: 0.001 of 2000 is 2.
        if (zfar <= 1.f)
        {
            zfar *= config.draw_range;
        }
        if (znear <= 1.f)
        {
            znear = znear > 0.f ? znear * zfar : 0.1f * zoom;
        }
        break;
    }
    case rendermode::shadows:
    {
        if (zfar <= 1.f)
        {
            // A fraction of 0.125 with a range of 320 and zoom 1 gives 0.125 x 320 x 0.5 = 20.
            // Above zoom 2 the cascade reaches further than its plain share.
            zfar = zfar * Global.shadowtune_range * std::max(zoom / 2.f, zfar);
        }
        std::vector<glm::vec3> corners;
        glm::dvec3 cameras(0.0);
        int count = 0;
        for (auto const& other : m_viewports)
        {
            if (!other->shadow)
            {
                continue;
            }
            renderpass_config colour;
            // The nested call uses the colour mode, which makes no further call, so the recursion
            // ends at one level. Passing true keeps the shadows fitted to the main camera while
            // the debug camera looks on.
            setup_pass(*other, colour, rendermode::color, znear, zfar, true);
            for (auto const& point : colour.pass_camera.frustum_points())
            {
                corners.emplace_back(point);
            }
            cameras += colour.camera_position;
            ++count;
        }
        // Without a shadowed viewport there are no corners to fit and the mean below would divide
        // by zero, so camera and matrices stay as they were.
        if (count == 0)
        {
            return;
        }
        auto const fit = fit_shadow_camera(corners, glm::dvec3(0.0), cameras / static_cast<double>(count),
                                           m_sunlight.direction, Global.gfx_shadow_angle_min, znear, zfar,
                                           static_cast<std::uint32_t>(m_shadowbuffersize), offers_clip_control());
        config.camera_position = fit.centre;
        config.projection = fit.projection;
        config.view = fit.view;
        config.pass_camera.update_frustum(config.projection, config.view);
        // The light's orthographic matrices are complete, so the perspective step at the end must
        // not overwrite them.
        return;
    }
    case rendermode::reflections:
    {
        config.camera_position = camera.position;
        view = glm::dmat4(cube_face_view(m_environmentcubetextureface));
        // A unit square at distance 0.5 spans 90 degrees each way, so the six faces meet without
        // gaps.
        screen.pa = glm::vec3(-0.5f, -0.5f, -0.5f);
        screen.pb = glm::vec3(0.5f, -0.5f, -0.5f);
        screen.pc = glm::vec3(-0.5f, 0.5f, -0.5f);
        screen.pe = glm::vec3(0.f);
        znear = 0.1f * zoom;
        zfar = Global.heightbase * config.draw_range;
        break;
    }
    case rendermode::pickcontrols:
    case rendermode::pickscenery:
    {
        // Picking follows the main camera even when the debug camera is active.
        config.camera_position = main_camera().position;
        view = rotation_only(main_camera().view);
        if (viewport.proj_type == 0)
        {
            window_corners();
        }
        znear = 0.1f * zoom;
        zfar = Global.heightbase * config.draw_range;
        break;
    }
    default:
        return;
    }

    // The first matrix serves only the culling frustum; the second is the one setup_matrices loads
    // for drawing.
    auto const [culling, drawing] = perspective_projection(screen, znear, zfar);
    config.projection = drawing;
    config.view = glm::mat4(view);
    config.pass_camera.update_frustum(culling, config.view);
}

void opengl33_renderer::setup_matrices()
{
    OpenGLMatrices.mode(opengl_matrix_stacks::projection);
    OpenGLMatrices.load_matrix(m_renderpass.projection);
    // Loading acts on the selected stack, and modelview is selected last so that it stays current
    // for the draws that follow.
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    auto view = m_renderpass.view;
    view[3] = glm::vec4(0.f, 0.f, 0.f, 1.f);
    OpenGLMatrices.load_matrix(view);
}

void opengl33_renderer::setup_drawing(bool translucent)
{
    if (translucent)
    {
        glEnable(GL_BLEND);
        // Translucent surfaces are still depth-tested but leave no depth, so they do not hide what
        // is drawn behind them later.
        glDepthMask(GL_FALSE);
    }
    else
    {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    m_blendingenabled = translucent;
    // Shadow passes keep the back faces, which lessens lit surfaces shadowing themselves. The mode
    // comes from m_renderpass, so the pass must be set before this call.
    glCullFace(m_renderpass.draw_mode == rendermode::shadows ? GL_FRONT : GL_BACK);
}

void opengl33_renderer::setup_shadow_bind_map()
{
    if (!Global.gfx_shadowmap_enabled || !m_shadow_tex)
    {
        return;
    }
    m_shadow_tex->bind(gl::shadowmap_unit);
    auto const bias = renderer_opengl::light_bias_matrix(offers_clip_control());
    // Takes view-space positions back to world axes, still relative to the colour camera. Only the
    // 3 x 3 part is needed, since the view has no translation.
    auto const inverse_view = glm::inverse(glm::mat3(m_renderpass.view));
    for (std::size_t cascade = 0; cascade < m_shadowpass.size(); ++cascade)
    {
        auto const& shadow = m_shadowpass[cascade];
        // Subtracted in double precision before narrowing, so two large world positions leave an
        // exact small offset. With the colour camera at x = 100 and the light at 130 the offset is
        // 30, and a point 50 from the camera is 20 from the light.
        auto const offset = glm::vec3(shadow.camera_position - m_renderpass.camera_position);
        auto const rotation = glm::mat3(shadow.view);
        glm::mat4 light = shadow.projection * glm::mat4(rotation);
        // the offset is applied in world orientation, before the cascade's rotation
        light = light * glm::translate(glm::mat4(1.f), -offset) * glm::mat4(inverse_view);
        m_sceneubodata.lightview[cascade] = bias * light;
    }
    // One upload after the loop sends all the cascades together.
    scene_ubo->update(&m_sceneubodata, 0, sizeof(m_sceneubodata));
}
