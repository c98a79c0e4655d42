/*
 * Fits one orthographic light projection to each cascade of the view and packs the results for the
 * shaders. Init sizes the arrays through SetCascades and makes the constant buffer;
 * CalcProjections then fills `splits` and the matrices, and UploadProjections sends what
 * PackedProjections makes of them. The order matters: an upload needs the buffer from Init and
 * sends the values of the last calculation.
 */
#include "renderer/d3d12/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "renderer/d3d12/compute_bindings.h"
#include "renderer/d3d12/renderer.h"

namespace
{

constexpr std::uint8_t constant_buffer_kind = 9;

// The clip-space corners of the view, in this order.
constexpr std::array<glm::dvec2, 4> corners{{{-1.0, -1.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0}}};

glm::dvec3 unproject(glm::dmat4 const& InverseProjection, glm::dvec2 const& Corner)
{
    glm::dvec4 const point = InverseProjection * glm::dvec4(Corner, 1.0, 1.0);
    return glm::dvec3(point) / point.w;
}

// Rounded half away from zero, in whole texels.
double snap(double Value, double Texel)
{
    return std::round(Value / Texel) * Texel;
}

// Right-handed, depth 0 at `Near` and 1 at `Far`. The light's camera looks towards the light (along minus the
// direction the light travels), so the depth grows towards the light: the shadow pass (cleared to 0, keeping the
// greater depth) keeps the surface nearest the light, as the reversed depth of the other projections does.
glm::dmat4 orthographic(double Left, double Right, double Bottom, double Top, double Near, double Far)
{
    glm::dmat4 result(0.0);
    result[0][0] = 2.0 / (Right - Left);
    result[1][1] = 2.0 / (Top - Bottom);
    result[2][2] = -1.0 / (Far - Near);
    result[3][0] = -(Right + Left) / (Right - Left);
    result[3][1] = -(Top + Bottom) / (Top - Bottom);
    result[3][2] = -Near / (Far - Near);
    result[3][3] = 1.0;
    return result;
}

} // namespace

VeShadowMap::VeShadowMap(NvRenderer* Renderer) : VeResourceRegistry(Renderer), renderer(Renderer) {}

void VeShadowMap::SetCascades(std::vector<double> const& Distances, std::int32_t Resolution)
{
    cascades = Distances;
    // At least 1, because CalcProjections divides by it to get the size of a texel.
    resolution = std::max(Resolution, 1);
    projections.resize(cascades.size(), glm::dmat4(0.0));
    culling_projections.resize(cascades.size(), glm::dmat4(0.0));
    // Cascade i spans splits[i] to splits[i + 1], hence one more entry: a near plane at 0.5 and
    // distances 50 and 200 give 0.5, 50, 200.
    splits.resize(cascades.size() + 1, 0.0);
}

bool VeShadowMap::Init()
{
    auto const* config = renderer->GetConfig();
    SetCascades(config->shadow_cascades, config->shadow_resolution);
    projection_buffer =
        compute_bindings::ConstantBuffer(*renderer->GetBackend()->GetDevice(), "Shadow projections", buffer_size);
    if (!projection_buffer)
    {
        return false;
    }
    RegisterResource(true, "shadow_projection_buffer", projection_buffer, constant_buffer_kind);
    return true;
}

void VeShadowMap::CalcProjections(glm::dmat4 const& Projection, glm::dmat4 const& View,
                                  glm::dvec3 const& CameraPosition, glm::dvec3 const& LightDirection)
{
    // 1, 2: the near plane, then each cascade's own far distance
    glm::dmat4 const inverse_projection = glm::inverse(Projection);
    glm::dmat4 const inverse_view = glm::inverse(View);
    // Projection has to put the near plane at depth 0; with reversed depth this point would lie on
    // the far plane instead.
    glm::dvec4 const near_point = inverse_projection * glm::dvec4(0.0, 0.0, 0.0, 1.0);
    splits[0] = -near_point.z / near_point.w;
    for (std::size_t k = 1; k < splits.size(); ++k)
    {
        splits[k] = cascades[k - 1];
    }
    // 3: anchored at the world origin, seen from the camera
    glm::dvec3 const eye = -CameraPosition;
    // lookAtRH needs an up vector that is not parallel to the line of sight, so a nearly vertical
    // light takes z.
    glm::dvec3 const up = std::abs(LightDirection.y) > 0.999 ? glm::dvec3(0.0, 0.0, 1.0) : glm::dvec3(0.0, 1.0, 0.0);
    // A world point P comes in as P - CameraPosition, and subtracting the eye gives P again, so
    // light space does not slide with the camera. The corners must be camera-relative too, which
    // needs a View without translation.
    glm::dmat4 const light_view = glm::lookAtRH(eye, eye - LightDirection, up);
    double const texel_count = static_cast<double>(resolution);
    // 4
    for (std::size_t i = 0; i < projections.size(); ++i)
    {
        std::array<glm::dvec3, 4> near_corners;
        std::array<glm::dvec3, 4> far_corners;
        for (std::size_t c = 0; c < corners.size(); ++c)
        {
            glm::dvec3 const ray = unproject(inverse_projection, corners[c]);
            // The near corner is set by its distance along the ray, the far one by its depth. A
            // ray along (0.6, 0, -0.8) with splits 10 and 20 gives (6, 0, -8) and (15, 0, -20). In
            // a symmetric view the slice thus holds the visible points whose distance from the
            // camera lies between the splits.
            near_corners[c] = glm::normalize(ray) * splits[i];
            far_corners[c] = ray * (splits[i + 1] / -ray.z);
        }
        for (std::size_t c = 0; c < corners.size(); ++c)
        {
            near_corners[c] = glm::dvec3(inverse_view * glm::dvec4(near_corners[c], 1.0));
            far_corners[c] = glm::dvec3(inverse_view * glm::dvec4(far_corners[c], 1.0));
        }
        // Turning the camera does not change these lengths, so the texel size holds still as long
        // as the projection and the splits do.
        double const diameter = std::max(glm::length(far_corners[3] - far_corners[0]),
                                         glm::length(far_corners[3] - near_corners[0]));
        glm::dvec3 low(std::numeric_limits<double>::max());
        glm::dvec3 high(std::numeric_limits<double>::lowest());
        for (auto const* set : {&near_corners, &far_corners})
        {
            for (auto const& corner : *set)
            {
                glm::dvec3 const point(light_view * glm::dvec4(corner, 1.0));
                low = glm::min(low, point);
                high = glm::max(high, point);
            }
        }
        // Both extents are widened to the diameter and their edges then snapped to whole texels,
        // so shadow edges do not crawl as the camera moves. With diameter 100, resolution 1000 and
        // x from 12.34 to 92.34, the pad is 10 and the texel 0.1, and 2.34 to 102.34 becomes 2.3
        // to 102.3.
        double const pad_x = std::max(0.0, (diameter - (high.x - low.x)) / 2.0);
        double const pad_y = std::max(0.0, (diameter - (high.y - low.y)) / 2.0);
        double const texel = diameter / texel_count;
        double const left = snap(low.x - pad_x, texel);
        double const right = snap(high.x + pad_x, texel);
        double const bottom = snap(low.y - pad_y, texel);
        double const top = snap(high.y + pad_y, texel);
        // The light's camera looks along -z, so the largest z is the nearest: z from -40 to -5
        // gives depths 5 to 40 before the margin.
        double const near_depth = -high.z - depth_margin;
        double const far_depth = -low.z + depth_margin;
        projections[i] = orthographic(left, right, bottom, top, near_depth, far_depth) * light_view;
        culling_projections[i] = projections[i];
    }
}

std::array<std::uint8_t, VeShadowMap::buffer_size> VeShadowMap::PackedProjections() const
{
    std::array<std::uint8_t, buffer_size> block{};
    for (std::size_t i = 0; i < std::min(projections.size(), uploaded_cascades); ++i)
    {
        std::array<float, 16> values;
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 4; ++row)
            {
                values[static_cast<std::size_t>(column * 4 + row)] = static_cast<float>(projections[i][column][row]);
            }
        }
        std::memcpy(block.data() + 64 * i, values.data(), sizeof(values));
        auto const squared = static_cast<float>(splits[i + 1] * splits[i + 1]);
        // The squared far distances follow room for eight matrices of 64 bytes, so
        // uploaded_cascades must not exceed 8. Cascade 1 has its matrix at byte 64 and its
        // distance at 516; the places of absent cascades stay zero.
        std::memcpy(block.data() + 512 + 4 * i, &squared, sizeof(squared));
    }
    return block;
}

void VeShadowMap::UploadProjections(rhi::command_list& List) const
{
    auto const block = PackedProjections();
    List.write_buffer(projection_buffer, block.data(), block.size());
}
