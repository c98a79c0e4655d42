#pragma once

// The rules of the scene's draw functions that need no device: sort keys, alpha thresholds, draw ranges and the
// camera-relative model-view transforms.

#include <cstdint>
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/mat4x3.hpp>

#include "renderer/d3d12/render_pass.h"
#include "renderer/d3d12/scene_records.h"

namespace nv_scene
{

// The material's own threshold ("alpha_threshold"), negated in the forward pass (kind 1); without one 0 in the
// forward pass and 0.5 in every other.
float AlphaThreshold(std::optional<float> Defined, NvPassKind PassKind);
// minimum <= d < maximum
bool InDrawRange(DrawItem const& Item, double OwnerDistance2);
// Rotation × (transform with its translation moved by Shift), in double precision.
glm::dmat4x3 ModelView(glm::dmat3 const& Rotation, glm::dmat4x3 Transform, glm::dvec3 const& Shift);

} // namespace nv_scene
