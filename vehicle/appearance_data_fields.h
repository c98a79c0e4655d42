#pragma once

// The appearance file's internal data: the cab models, the cab light and the joint cabs.

#include <glm/vec3.hpp>

struct appearance_data_fields
{
    int CabModelMask{0};     // the cab models the file gives: bit 2 cab 0, bit 1 cab 1, bit 4 cab 2
    bool jointcabs{false};   // the cabs are one model
    glm::vec3 cablight{1.f}; // the colour of the cab light, 0..1
};
