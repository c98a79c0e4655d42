#pragma once

// What the vehicle table's step keeps per vehicle: the pantographs' contact with the overhead wire and the level of
// the load.

#include <vector>

#include <glm/vec3.hpp>

class TTraction;

// A pantograph of the vehicle as it meets the overhead wire.
struct pantograph_contact
{
    glm::dvec3 offset{0.0};   // of the head from the vehicle's centre: along VectorSide, VectorUp and VectorFront, m
    double half_width{0.0};   // of the collector head, m
    TTraction* wire{nullptr}; // the wire piece in contact; none when it has lost it. Not owned
    double wire_height{0.0};  // of the wire above the head, m
};

struct vehicle_table_fields
{
    std::vector<pantograph_contact> Pantographs; // 0 front, 1 rear, as the physics object's
    float LoadLevelOffset{0.f};                  // m the load model sinks by as the load goes
};
