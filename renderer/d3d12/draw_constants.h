#pragma once

// The per-draw push constants of the advanced renderer's material and line pipelines, as the shaders declare them.
// Transforms are model-view matrices relative to the pass origin, computed in double precision and narrowed to
// float only here. A draw item and a line send 120 bytes (rows 0 to 2 of the current and the previous transform,
// then four values); a shadow cascade sends 68 (the cascade matrix times the model-view matrix, column-major, and
// the alpha threshold). Cube faces send no previous transform: those rows are zero.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "renderer/d3d12/render_pass.h"

struct NvDrawConstants
{
    glm::vec4 transform[3]{};
    glm::vec4 previous_transform[3]{};
    glm::vec3 diffuse{0.f};
    float alpha_threshold = 0.f;
    float opacity = 1.f;
    float emission = 0.f; // times the configuration's self-illumination factor
};
static_assert(sizeof(NvDrawConstants) == 120);

struct NvLineConstants
{
    glm::vec4 transform[3]{};
    glm::vec4 previous_transform[3]{};
    glm::vec3 colour{0.f};
    float width = 0.f; // metres
    float wire = 0.f;  // 0 lines, 1 overhead wires
    float surface_factor = 0.f;
};
static_assert(sizeof(NvLineConstants) == 120);

struct NvShadowConstants
{
    glm::mat4 transform{1.f};
    float alpha_threshold = 0.f;
};
static_assert(sizeof(NvShadowConstants) == 68);

// How a line or wire record is drawn.
struct NvLineStyle
{
    glm::vec3 colour{0.f};
    float width = 0.f;
    float wire = 0.f;
    float surface_factor = 1.f;
};

namespace draw_constants
{

// Rows 0 to 2 of the matrix (each the elements of one row across the four columns), as floats.
void Rows(glm::dmat4 const& Matrix, glm::vec4 (&Rows)[3]);

// The form of a draw item in G-buffer, forward and cube-face passes (the previous rows zero in cube faces).
NvDrawConstants Draw(NvPassKind Kind, glm::dmat4 const& Current, glm::dmat4 const& Previous, float AlphaThreshold,
                     float Opacity, float Emission, glm::vec3 const& Diffuse, float SelfIllumFactor);
NvLineConstants Line(glm::dmat4 const& Current, glm::dmat4 const& Previous, NvLineStyle const& Style);
// The cascade matrix times the model-view matrix.
NvShadowConstants Shadow(glm::dmat4 const& Cascade, glm::dmat4 const& Current, float AlphaThreshold);

// Whether a material of the shadow rank takes part in a pass of the kind: in cube faces and shadow cascades only
// up to the cutoff, in every other pass always.
bool CastsInPass(int ShadowRank, NvPassKind Kind, int Cutoff);

} // namespace draw_constants
