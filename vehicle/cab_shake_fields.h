#pragma once

// The cab shake of the vehicle the user sits in, and the vehicle services around it.

#include <glm/vec3.hpp>

#include "core/random.h"

struct cab_shake_fields
{
    spring_damper ShakeSpring{0.01, 125.0, 0.002, 125.f, 0.002f}; // pulls the shake offset back
    glm::dvec3 ShakeVelocity{0.0};
    glm::dvec3 ShakeOffset{0.0};
};
