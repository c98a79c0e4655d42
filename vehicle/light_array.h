#pragma once

// The headlights of the vehicles, which light the scene: one record for each end of each vehicle placed, refreshed
// once per simulation update from the vehicle's position and the lamps lit at that end. The scenario loader adds a
// vehicle's records when it places the vehicle, the vehicle table takes them away when it releases the vehicle, and
// the renderers read them (and may reorder them) to place their lights.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class TDynamicObject;

namespace simulation
{

// The light of one vehicle end, as the renderers read it: 88 bytes in this order.
struct vehicle_light
{
    TDynamicObject* owner{nullptr}; // not owned
    int end{0};                     // 0 the front end, 1 the rear end
    glm::dvec3 position{0.0};       // world position of the light
    glm::vec3 direction{0.f};       // the way it shines
    glm::vec3 color{1.f, 241.f / 255.f, 224.f / 255.f};
    float intensity{0.f};
    int count{0};          // head lamps lit at the end
    glm::vec3 states{0.f}; // per lamp factors: the first, the upper lamp, the third
};

static_assert(sizeof(vehicle_light) == 88);
static_assert(offsetof(vehicle_light, end) == 8 && offsetof(vehicle_light, position) == 16 &&
              offsetof(vehicle_light, direction) == 40 && offsetof(vehicle_light, color) == 52 &&
              offsetof(vehicle_light, intensity) == 64 && offsetof(vehicle_light, count) == 68 &&
              offsetof(vehicle_light, states) == 72);

class light_array
{
public:
    // Adds the light of the vehicle's end 0, then that of its end 1.
    void insert(TDynamicObject* Vehicle);
    // Takes away the vehicle's lights; the others keep their order. Must come before the vehicle goes.
    void remove(TDynamicObject const* Vehicle);
    // Puts each light at its end of the vehicle, 2 m inside it, shining outwards, and sets its strength from the head
    // lamps and high beams lit there (end signals and head signals do not light the scene), by the multiplier of the
    // dimmer and high-beam state, and its colour from the vehicle's lamp colour. Without low-voltage supply a light
    // is dark and keeps its colour and lamp factors.
    void update();

    std::vector<vehicle_light> data;
};

extern light_array Lights;

} // namespace simulation
