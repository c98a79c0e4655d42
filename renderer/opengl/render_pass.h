#pragma once

// What one pass of the OpenGL 3.3 renderer draws with: its kind, its camera, matrices, culling frustum and draw
// range, and the counters its draw functions keep. Beside them the geometry of the pass set-up that needs no GL:
// the shadow cascades' splits and their fitted light camera, the cube faces of the environment map, the colour
// pass's draw range and the sun direction's quantisation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/render_camera.h"

enum class rendermode : int
{
    none = 0,
    color = 1,
    shadows = 2,
    reflections = 3,
    pickcontrols = 4,
    pickscenery = 5,
};

// What the draw functions of one pass counted.
struct draw_stats
{
    std::uint32_t dynamics{0};
    std::uint32_t models{0};
    std::uint32_t submodels{0};
    std::uint32_t paths{0};
    std::uint32_t traction{0};
    std::uint32_t shapes{0};
    std::uint32_t lines{0};
    std::uint32_t particles{0};
    std::uint32_t drawcalls{0};
    std::uint32_t triangles{0};

    draw_stats& operator+=(draw_stats const& other);
};

struct renderpass_config
{
    // the culling camera, with the pass camera's position (world) and matrices; the view has no translation, the
    // scene is drawn relative to the camera position
    render_camera pass_camera;
    glm::dvec3 camera_position{0.0};
    glm::mat4 projection{1.f};
    glm::mat4 view{1.f};
    // where the simulation's camera is, whatever the pass (the shadow pass measures detail distances from it)
    glm::dvec3 viewport_camera_position{0.0};
    rendermode draw_mode{rendermode::none};
    float draw_range{0.f};
    ::draw_stats draw_stats{};
};

namespace renderer_opengl
{

// Each component x 249.99998, rounded half to even, x 0.004, then normalised.
glm::vec3 quantize_sun_direction(glm::vec3 const& direction);

// [0, r/32, r/8, r] for the shadow range r; beyond a 2048 map the last three grow by size / 2048 (whole).
std::array<float, 4> shadow_splits(std::uint32_t map_size, float range);
// (s[i+1] + 3 - i)^2, the squared distance cascade i reaches to
float cascade_end_squared(std::array<float, 4> const& splits, int cascade);

// the colour pass's reach: max(2000, min(2 x fog range, range))
float colour_draw_range(float range, float fog_range);

// The light camera of one shadow cascade, fitted around frustum corners given relative to the pass camera.
struct shadow_fit
{
    glm::mat4 view{1.f};       // rotation only: towards the light direction from the centre
    glm::mat4 projection{1.f}; // orthographic, reversed depth, texel snapped
    glm::dvec3 centre{0.0};    // the light camera's position (world)
};
// corners: relative to `origin`; centre_offset: the mean of the colour cameras' positions relative to `origin`;
// near and far: the cascade's split distances; the light direction's y is held to at most angle_min.
shadow_fit fit_shadow_camera(std::vector<glm::vec3> const& corners, glm::dvec3 const& origin,
                             glm::dvec3 const& centre_offset, glm::vec3 const& sun_direction, float angle_min,
                             float near_split, float far_split, std::uint32_t map_size, bool clip_control);

// The view (rotation only) of cube face 0..5: +X, -X, +Y, -Y, +Z, -Z with their up vectors.
glm::mat4 cube_face_view(int face);

// Whether the environment map is redrawn: interval 0 never; otherwise unless both less than the interval passed and
// the camera moved less than 1000 m.
bool environment_map_due(double interval, double elapsed, double travelled);

// The sub-model mask of a skin word (0 counts as 0x30300030): the word itself for translucent drawing, the word
// XOR 0x0F0F000F for opaque drawing.
std::uint32_t walk_mask(std::uint32_t skin_word, bool translucent);
// Whether a model of the flags is walked: flags & mask & 0x2F2F002F translucent, & 0x1F1F001F opaque.
bool model_walked(std::uint32_t model_flags, std::uint32_t skin_word, bool translucent);

// The sun's colour at its elevation (degrees): orange at the horizon, white-yellow from 12 degrees up either way.
glm::vec3 sun_colour(float elevation);
// The moon's cell in its 3 x 3 texture atlas for the phase (days); exactly 50 takes (0.66, 0.333).
glm::vec2 moon_atlas_cell(float phase);
// The shadows' colour: the base (0.25, 0.30, 0.35, 1) by day, white as the sun sinks 6 degrees below the horizon,
// the base again under a risen moon when the sun is below -18 degrees; the overcast lifts it towards white.
glm::vec4 shadow_colour(float sun_elevation, float moon_elevation, float overcast);

// What the timing text shows: the stopwatches' means in milliseconds, the colour pass's section count, the GPU frame
// time (nanoseconds, 0 for none) and the texture store's line (empty for none).
struct frame_timings
{
    float colour{0.f};
    float shadows{0.f};
    float swap{0.f};
    float user_interface{0.f};
    std::size_t sections{0};
    std::uint64_t gpu_nanoseconds{0};
    bool shadowmap{true};
    bool gles{false};
    std::string textures;
};
std::string frame_timing_text(frame_timings const& timings);
// The statistics text: the frame's triangles, then the colour pass's counters with the three shadow passes' sum.
std::string frame_stats_text(std::int64_t triangles, draw_stats const& colour, draw_stats const& shadows);

// One step of the draw-range factor for the measured frame rate (see the settings "targetfps", "fpsaverage",
// "fpsdeviation", "gfx.drawrange.factor.max"); a lowering step never raises a factor below its floor.
float adapted_draw_range(float factor, float framerate, float target, float average, float deviation,
                         float factor_max);

// "<code> (<name>)", the name empty for a code without one.
std::string gl_error_text(std::uint32_t code);

// How the precipitation leans: about t x (0, 1, 0), t = 0.5 x wind - camera motion, by min(45, 5 |t|) degrees in
// free flight or without a driven train, else by min(45, 0.2 x the driven vehicle's speed in km/h). None when t has
// no horizontal part (a vertical t gives no axis).
struct precipitation_tilt
{
    glm::vec3 axis{0.f};
    float degrees{0.f};
};
std::optional<precipitation_tilt> precipitation_lean(glm::vec3 const& wind, glm::vec3 const& camera_motion,
                                                     bool by_camera, float vehicle_speed);

// The light and headlight matrices' bias: x and y from [-1, 1] to [0, 1], z as the depth range has it.
glm::mat4 light_bias_matrix(bool clip_control);

// The index a pick colour carries: R x 65536 + G x 256 + B; 0 is nothing.
std::uint32_t pick_index(std::array<std::uint8_t, 4> const& pixel);

// What a control pick read answers: a control of the list (0-based), or else a pickable surface (0-based) with
// the texture coordinates on it; -1 for none.
struct control_pick_answer
{
    int control{-1};
    int surface{-1};
    glm::vec2 position{0.f};
};
control_pick_answer decode_control_pick(std::array<std::uint8_t, 4> const& pixel, std::size_t controls,
                                        std::size_t surfaces);
// A scenery pick read: the node of the list (0-based), -1 for none.
int decode_node_pick(std::array<std::uint8_t, 4> const& pixel, std::size_t nodes);

// The pixel under the cursor (window pixels, y down) in a target of the size (y up), held inside the target; none
// for a window without area (a minimised one).
std::optional<glm::ivec2> cursor_pixel(glm::ivec2 const& cursor, glm::ivec2 const& window, glm::ivec2 const& target);

// The point a depth read at the pixel stands for, relative to the camera, through the inverse of projection x view;
// none at the far plane, where the reversed depth is 0 with and without clip control.
std::optional<glm::vec3> unprojected_depth(glm::ivec2 const& pixel, glm::ivec2 const& target, float depth,
                                           glm::mat4 const& projection_view, bool clip_control);

} // namespace renderer_opengl
