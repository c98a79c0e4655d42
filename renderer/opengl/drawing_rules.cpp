/*
 * Computes values for drawing lights, sky, precipitation and vehicles without issuing any graphics
 * calls. For a spot light the results build on each other: the view gives a cosine, the cosine a
 * spread, and the spread scales both glare and cone. The functions keep no state between calls;
 * submodel_motion does, holding matrices per node and instance that must be fed with the current
 * frame number and pruned through forget_before.
 */
#include "renderer/opengl/drawing_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>

#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace renderer_opengl
{

spot_view spot_light_view(glm::mat4 const& modelview, float depth)
{
    spot_view view;
    view.origin = glm::vec3(modelview * glm::vec4(0.f, 0.f, depth, 1.f));
    // The camera is the origin of view space, so the negated position points at it. The fallbacks
    // here and below keep normalize from dividing by a zero length.
    auto const towards = glm::length(view.origin) > 0.f ? glm::normalize(-view.origin) : glm::vec3(0.f, 0.f, 1.f);
    auto const along = glm::vec3(modelview * glm::vec4(0.f, 0.f, -1.f, 1.f)) - view.origin;
    auto const axis = glm::length(along) > 0.f ? glm::normalize(along) : glm::vec3(0.f, 0.f, -1.f);
    view.cosine = glm::dot(axis, towards);
    return view;
}

float spot_origin_depth(float share, float far_depth)
{
    return -0.05f * (1.f - share) + far_depth * share;
}

float spot_spread(float cosine, float falloff, float hotspot)
{
    // Equal cosines would divide by zero, so the cone gets a hard edge instead. Otherwise the rise
    // is linear: with fall-off 0.8 and hot spot 0.9, a cosine of 0.85 gives 0.5.
    if (hotspot == falloff)
    {
        return cosine > falloff ? 1.f : 0.f;
    }
    return std::clamp((cosine - falloff) / (hotspot - falloff), 0.f, 1.f);
}

float glare_strength(float spread, float overcast, float daylight)
{
    // Overcast counts only above 1 and darkness only below a daylight of 0.6. Overcast 0.5 and
    // daylight 0.2 give max(-0.5, 0.4) = 0.4.
    return spread * std::clamp(std::max(overcast - 1.f, 0.6f - daylight), 0.f, 1.f);
}

spot_cone spot_cone_strength(float spread, float distance_squared, float range_squared, float overcast)
{
    spot_cone cone;
    // Nearness falls from 1 at the light to 0.5 at half the squared range and stays there. With a
    // spread of at most 1, the size lies between 3 and 5.
    auto const nearness =
        std::max((range_squared - distance_squared) / std::max(range_squared, 1e-6f), 0.5f);
    cone.size = std::max(5.f * nearness * spread, 3.f);
    cone.strength = spread;
    if (overcast > 0.75f)
    {
        auto const heavy = std::clamp(0.75f * overcast - 0.5f, 0.f, 1.f);
        // Dims distant lights and leaves those at nearness 1 alone. Overcast 1 gives heavy = 0.25
        // and a factor of 0.8125; at nearness 0.5 the strength is multiplied by 0.8125 x 0.5 +
        // 0.5, about 0.91.
        cone.strength *= (1.f - heavy + 0.25f * heavy) * (1.f - nearness) + nearness;
    }
    return cone;
}

glm::vec3 spot_colour(TSubModel const& light)
{
    return light.lightColour.r < 0.f ? glm::vec3(light.diffuse) : light.lightColour;
}

glm::mat4 star_sphere_turn(float tilt_degrees, double day_angle)
{
    auto turn = glm::rotate(glm::mat4(1.f), glm::radians(tilt_degrees), glm::vec3(1.f, 0.f, 0.f));
    // Reduced in double before narrowing, so a large angle keeps its fraction. glm::rotate
    // multiplies on the right, so a star is turned by the day angle first and tilted afterwards.
    auto const hour = static_cast<float>(std::fmod(day_angle, 360.0));
    return glm::rotate(turn, glm::radians(-hour), glm::vec3(0.f, 1.f, 0.f));
}

std::optional<precipitation_pitch_turn> precipitation_pitch(TDynamicObject const& vehicle)
{
    auto const mean = glm::degrees(0.5 * (vehicle.Axle[0].Angles.y + vehicle.Axle[1].Angles.y));
    glm::vec3 const axis(static_cast<float>(vehicle.VectorSide.x), 0.f, static_cast<float>(vehicle.VectorSide.z));
    if (mean == 0.0 || !std::isfinite(mean) || glm::length(axis) == 0.f)
    {
        return std::nullopt;
    }
    return precipitation_pitch_turn{glm::normalize(axis), static_cast<float>(mean)};
}

float interior_light_level(float shade, float daylight, float overcast)
{
    auto const level = shade > 0.f ? shade : 1.f;
    // At least 0.15 is taken off. Shade 0.8, daylight 1 and overcast 0.25 give 0.8 - 0.5 x 0.6 =
    // 0.5.
    return std::clamp(level - 0.5f * std::max((daylight - overcast) * level, 0.3f), 0.f, 1.f);
}

std::vector<TDynamicObject*> user_unit(TDynamicObject* user)
{
    std::vector<TDynamicObject*> unit;
    if (user == nullptr)
    {
        return unit;
    }
    unit.push_back(user);
    std::unordered_set<TDynamicObject const*> seen{user};
    // a neighbour turned the other way has the vehicle it was reached from at its own leading end: each step takes
    // the neighbour not met yet
    for (auto* next : {user->CoupledAhead(128), user->CoupledBehind(128)})
    {
        // The insertion both marks the vehicle and ends the walk at one already met, so a closed
        // ring terminates and the walk behind adds nothing twice.
        while (next != nullptr && seen.insert(next).second)
        {
            unit.push_back(next);
            auto* ahead = next->CoupledAhead(128);
            next = ahead != nullptr && seen.count(ahead) == 0 ? ahead : next->CoupledBehind(128);
        }
    }
    return unit;
}

std::array<end_model, 2> coupler_adapters(TDynamicObject const& vehicle)
{
    std::array<end_model, 2> ends;
    // Without physics both lengths are 0, and an adapter keeps only its height offset.
    auto const half_length = vehicle.Physics ? 0.5 * vehicle.Physics->L : 0.0;
    for (int end = 0; end < 2; ++end)
    {
        auto* model = vehicle.CouplerAdapterModel[static_cast<std::size_t>(end)];
        if (model == nullptr)
        {
            continue;
        }
        auto const length = vehicle.Physics ? vehicle.Physics->Couplers[static_cast<std::size_t>(end)].AdapterLength : 0.0;
        auto const along = static_cast<float>(half_length + length);
        ends[static_cast<std::size_t>(end)].model = model;
        ends[static_cast<std::size_t>(end)].offset =
            glm::vec3(0.f, static_cast<float>(vehicle.CouplerAdapterOffset[static_cast<std::size_t>(end)]),
                      end == 0 ? along : -along);
        ends[static_cast<std::size_t>(end)].turned = end == 1;
    }
    return ends;
}

std::optional<double> vehicle_measure(vehicle_pass pass, glm::dvec3 const& vehicle, glm::dvec3 const& main_camera,
                                      glm::dvec3 const& pass_camera, double zoom, bool free_fly,
                                      double reflection_range)
{
    switch (pass)
    {
    case vehicle_pass::shadows:
    case vehicle_pass::cab_shadows:
    {
        // Zoom shortens the distance and must not be 0: 400 m at zoom 2 counts as 200 m, or 40000
        // squared.
        auto const offset = (vehicle - main_camera) / zoom;
        auto const distance = glm::dot(offset, offset);
        return !free_fly || pass == vehicle_pass::cab_shadows ? std::max(distance, 10000.0) : distance;
    }
    case vehicle_pass::reflections:
    {
        auto const offset = vehicle - pass_camera;
        auto const distance = std::max(glm::dot(offset, offset), 10000.0);
        // The test sees the distance after its 100 m minimum, so a range below 100 m drops every
        // vehicle. The extra 62500 is added only afterwards and does not affect the cut.
        if (distance > reflection_range * reflection_range)
        {
            return std::nullopt;
        }
        return distance + 62500.0;
    }
    default:
    {
        auto const offset = (vehicle - pass_camera) / zoom;
        return glm::dot(offset, offset);
    }
    }
}

glm::mat4 submodel_motion::motion(TSubModel const* node, void const* instance, glm::mat4 const& animation, int frame)
{
    auto [entry, fresh] = m_history.try_emplace({node, instance});
    auto& record = entry->second;
    if (fresh)
    {
        record.last = animation;
        record.frame = frame;
        return glm::mat4(1.f);
    }
    // The matrices shift only when the frame number changes, so a second call in the same frame
    // ignores its animation argument and repeats the answer.
    if (record.frame != frame)
    {
        record.before = record.last;
        record.last = animation;
        record.frame = frame;
        record.two = true;
    }
    if (!record.two)
    {
        return glm::mat4(1.f);
    }
    // The step from the previous matrix to the current one: turns of 10 and then 15 degrees about
    // one axis give 5 degrees. The previous matrix must be invertible.
    return glm::inverse(record.before) * record.last;
}

void submodel_motion::forget_before(int frame)
{
    for (auto entry = m_history.begin(); entry != m_history.end();)
    {
        // At frame 10 an entry last seen in frame 8 goes and one from frame 9 stays. Erasing
        // returns the next iterator, so the loop header does not advance.
        entry = entry->second.frame < frame - 1 ? m_history.erase(entry) : std::next(entry);
    }
}

} // namespace renderer_opengl
