#pragma once

// Loading of a vehicle: the scenery entry's options and what the loading keeps of them.

#include <glm/vec3.hpp>

struct loading_fields
{
    glm::dvec3 LoadOffset{0.0}; // where the load model stands in the vehicle: on its floor
};
