/*
 * Turns the state of each vehicle end into a light record. insert() appends a pair of records,
 * update() recomputes them in place through the owner pointer, and remove() erases those whose
 * owner matches. The work on a record stops early without physics, supply or lit lamps, and each
 * of these exits leaves different fields as they were.
 */
#include "vehicle/light_array.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vehicle/dynamic_object.h"

namespace simulation
{

light_array Lights;

namespace
{

// The lamps that light the scene.
constexpr std::int32_t lighting_lamps =
    light_headlamp_1 | light_headlamp_2 | light_headlamp_3 | light_highbeam_2 | light_highbeam_3;

// The dimmer picks the pair of multipliers, and the high-beam switch picks one of the pair.
double lamp_multiplier(TDynamicObject const& Vehicle, TVehicleParameters const& Physics)
{
    if (Vehicle.HeadlightsDimmed)
    {
        return Vehicle.HighBeams ? Physics.HighbeamDimmedMultiplier : Physics.DimmedMultiplier;
    }
    return Vehicle.HighBeams ? Physics.HighBeamMultiplier : Physics.NormalMultiplier;
}

void update_light(vehicle_light& Light)
{
    auto const& vehicle = *Light.owner;
    auto const* physics = vehicle.Physics.get();
    if (physics == nullptr || Light.end < 0 || Light.end > 1)
    {
        return;
    }
    // Measured from the vehicle's centre: a length of 20 m puts the light 8 m out, and a length of
    // 4 m or less leaves it at the centre.
    double const inset = std::max(physics->L / 2.0 - 2.0, 0.0);
    auto const& front = vehicle.VectorFront;
    if (Light.end == 0)
    {
        Light.position = vehicle.Position + inset * front;
        Light.direction = glm::vec3(front);
    }
    else
    {
        Light.position = vehicle.Position - inset * front;
        Light.direction = glm::vec3(glm::dvec3{-front.x, front.y, -front.z});
    }
    if (!physics->Power24vIsAvailable && !physics->Power110vIsAvailable)
    {
        Light.intensity = 0.f;
        Light.count = 0;
        return;
    }
    std::int32_t const lit = physics->EndLights[Light.end] & vehicle.LightMask[Light.end];
    Light.count = std::popcount(static_cast<std::uint32_t>(lit & lighting_lamps));
    if (Light.count == 0)
    {
        Light.intensity = 0.f;
        Light.states = glm::vec3(0.f);
        return;
    }
    auto const multiplier = static_cast<float>(lamp_multiplier(vehicle, *physics));
    // The strength grows more slowly than the lamp count: before the multiplier, one lamp gives
    // about 0.69, two 1.10 and three 1.39.
    Light.intensity = static_cast<float>(std::max(std::log(Light.count + 1.0), 0.0)) * multiplier;
    float const upper = (lit & light_headlamp_1) != 0 ? 1.f : 0.f;
    // The outer two factors carry the multiplier whenever any lighting lamp is lit; only the
    // middle one depends on its own lamp.
    Light.states = glm::vec3(multiplier, multiplier * upper, multiplier);
    Light.color = glm::vec3(static_cast<float>(physics->LampRed), static_cast<float>(physics->LampGreen),
                            static_cast<float>(physics->LampBlue)) /
                  255.f;
}

} // namespace

// Existing records are not looked at, so a second insert of the same vehicle would add a second
// pair.
void light_array::insert(TDynamicObject* Vehicle)
{
    for (int end = 0; end < 2; ++end)
    {
        vehicle_light light;
        light.owner = Vehicle;
        light.end = end;
        data.push_back(light);
    }
}

void light_array::remove(TDynamicObject const* Vehicle)
{
    std::erase_if(data, [Vehicle](vehicle_light const& Light) { return Light.owner == Vehicle; });
}

void light_array::update()
{
    for (auto& light : data)
    {
        if (light.owner != nullptr)
        {
            update_light(light);
        }
    }
}

} // namespace simulation
