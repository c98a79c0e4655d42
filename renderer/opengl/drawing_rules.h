#pragma once

// What both OpenGL renderers work out alike before they draw a piece of the world in their own way: how a free spot
// light is seen from the camera and how strongly its glare and cone show, how the star sphere turns, how the
// precipitation pitches with the driven vehicle, which vehicles make the user's unit, where a vehicle's coupler
// adapters stand, and the next-frame motion of animated sub-models for the motion blur.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

class TDynamicObject;
class TModel3d;
class TSubModel;

namespace renderer_opengl
{

// A free spot light seen from the camera: its origin in view space and the cosine between its axis and the
// direction from the light to the camera.
struct spot_view
{
    glm::vec3 origin{0.f};
    float cosine{-1.f};
};
// The light's origin stands at (0, 0, depth) of its sub-model, its axis towards (0, 0, -1).
spot_view spot_light_view(glm::mat4 const& modelview, float depth);
// The origin's depth: -0.05 near the light, `far_depth` at its range's end; `share` = distance² / range².
float spot_origin_depth(float share, float far_depth);
// How far inside its cone the camera stands: 0 at the fall-off cosine, 1 at the hot spot and beyond.
float spot_spread(float cosine, float falloff, float hotspot);
// The glare's strength: the spread scaled by max(overcast - 1, 0.6 - daylight) within 0..1.
float glare_strength(float spread, float overcast, float daylight);
// The cone (or halo point) of a light: its strength, raised towards the near end in heavy overcast, and its size
// max(5 x nearness x spread, 3), nearness = max((range² - distance²) / range², 0.5).
struct spot_cone
{
    float strength{0.f};
    float size{3.f};
};
spot_cone spot_cone_strength(float spread, float distance_squared, float range_squared, float overcast);
// The light's colour: its own, or its diffuse colour when its own red is negative.
glm::vec3 spot_colour(TSubModel const& light);

// The turn of the star sphere: about x by the tilt (degrees), then about y by -(day angle mod 360) degrees.
glm::mat4 star_sphere_turn(float tilt_degrees, double day_angle);

// The precipitation's pitch with the driven vehicle: the mean of its two axles' pitch (degrees) about the
// horizontal axis of its side vector; none when the mean is 0 or the side vector is vertical.
struct precipitation_pitch_turn
{
    glm::vec3 axis{0.f};
    float degrees{0.f};
};
std::optional<precipitation_pitch_turn> precipitation_pitch(TDynamicObject const& vehicle);

// The light level of a low-poly interior: s' - 0.5 x max((daylight - overcast) x s', 0.3), within 0..1, s' the
// vehicle's light level or 1 without one.
float interior_light_level(float shade, float daylight, float overcast);

// The user's unit: the user's vehicle, then those reached from it through permanent couplings (mask 128) ahead,
// then behind, each once.
std::vector<TDynamicObject*> user_unit(TDynamicObject* user);

// A coupler adapter of a vehicle's end, drawn with the vehicle: its model, where it stands in the vehicle's axes
// and whether it is turned about (the rear one).
struct end_model
{
    TModel3d* model{nullptr};
    glm::vec3 offset{0.f};
    bool turned{false};
};
// The adapters fitted to the front (0) and the rear (1) end: (0, height, ±(half the vehicle's length + the adapter's
// length)); the model is null at an end without one.
std::array<end_model, 2> coupler_adapters(TDynamicObject const& vehicle);

// The squared distance a vehicle is measured at for its level of detail in a pass: in the shadow passes from the
// main camera over the zoom, at least 100 m (10000) unless flying free (the cab's shadows always); in the
// environment map at least 100 m, none beyond the reflection range, then 250 m more (62500); otherwise from the pass
// camera over the zoom.
enum class vehicle_pass
{
    colour,
    shadows,
    cab_shadows,
    reflections,
};
std::optional<double> vehicle_measure(vehicle_pass pass, glm::dvec3 const& vehicle, glm::dvec3 const& main_camera,
                                      glm::dvec3 const& pass_camera, double zoom, bool free_fly,
                                      double reflection_range);

// The motion of animated sub-models from one frame to the next, for the motion blur: each node of each instance
// keeps the animation matrices of its last two frames, and the next frame is taken to move it as the last did.
class submodel_motion
{
public:
    // The motion F of the node for the next frame in the node's own axes, given the matrix its animation applied
    // now: identity the first time it is seen; a node met again in the same frame keeps its answer.
    glm::mat4 motion(TSubModel const* node, void const* instance, glm::mat4 const& animation, int frame);
    // forgets the nodes not seen since the frame before `frame`
    void forget_before(int frame);
    std::size_t size() const { return m_history.size(); }

private:
    struct history
    {
        glm::mat4 last{1.f};
        glm::mat4 before{1.f};
        int frame{0};
        bool two{false};
    };
    std::map<std::pair<TSubModel const*, void const*>, history> m_history;
};

} // namespace renderer_opengl
