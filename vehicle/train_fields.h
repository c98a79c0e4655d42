#pragma once

// What moving the vehicle along the track and joining it into trains keep: which axle fires the track's directional
// events, the body matrix, the light of the surroundings and whether the vehicle is still on the network.

#include <array>

#include <glm/mat4x4.hpp>

class TModel3d;

struct train_fields
{
    int EventAxle{0};   // the axle that fires the directional track events and hands the vehicle over
    bool Enabled{true}; // false once an axle could not be moved along its track
    // the inverse of the matrix whose columns are VectorSide, VectorUp and VectorFront
    glm::dmat4 BodyMatrix{1.0};
    double AxleChordError{0.0}; // the distance between the axles minus AxleDistance, m
    // how much the surroundings darken the vehicle: 0 none, 0.65 in a canyon, 0.2 in a tunnel, blended between two
    float EnvironmentShade{0.f};
    // the adapter fitted between the coupler of each end and an automatic one: its model, shared from the model
    // cache, and how far out it sits
    std::array<TModel3d*, 2> CouplerAdapterModel{};
    std::array<double, 2> CouplerAdapterOffset{};
};
