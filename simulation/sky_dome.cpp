/*
 * Builds a dome mesh and colours its vertices with the Perez sky distribution for the current sun,
 * turbidity and overcast. The constructor makes the geometry with a flat grey; the real colours
 * come from set_sun_direction, which recomputes them only when the direction differs from the last
 * one. The overcast and turbidity setters merely store their values, so these show at the next
 * recolouring. Each pass also refreshes the average colours of the whole dome and of its lowest
 * rings, and raises the dirty flag.
 */
#include "simulation/sky_dome.h"

#include "core/globals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr float pi = std::numbers::pi_v<float>;
constexpr float degrees_per_radian = 57.295779513f;

// Perez coefficients A..E, each slope x T + offset.
struct perez_row
{
    float slope[5];
    float offset[5];
};

constexpr perez_row luminance_row{{0.17872f, -0.35540f, -0.02266f, 0.12064f, -0.06696f},
                                  {-1.66303f, 0.42750f, 5.32505f, -2.57705f, 0.37027f}};
constexpr perez_row x_row{{-0.01925f, -0.06651f, -0.00041f, -0.06409f, -0.00325f},
                          {-0.25922f, 0.00081f, 0.21247f, -0.89887f, 0.04517f}};
constexpr perez_row y_row{{-0.01669f, -0.09495f, -0.00792f, -0.04405f, -0.01092f},
                          {-0.26078f, 0.00921f, 0.21023f, -1.65369f, 0.05291f}};

// Zenith chromaticity: rows T^2, T, 1 by columns theta^3, theta^2, theta, 1.
constexpr float zenith_x[3][4] = {
    {0.00165f, -0.00375f, 0.00209f, 0.f}, {-0.02903f, 0.06377f, -0.03202f, 0.00394f}, {0.11693f, -0.21196f, 0.06052f, 0.25886f}};
constexpr float zenith_y[3][4] = {
    {0.00275f, -0.00610f, 0.00317f, 0.f}, {-0.04214f, 0.08970f, -0.04153f, 0.00516f}, {0.15346f, -0.26756f, 0.06670f, 0.26688f}};

// The five coefficients worked out for one turbidity, so a pass pays for this once and then
// evaluates them per vertex. At turbidity 2 the luminance's a is 0.17872 * 2 - 1.66303 = -1.30559.
struct perez_coefficients
{
    float a, b, c, d, e;

    perez_coefficients(perez_row const& row, float turbidity)
        : a(row.slope[0] * turbidity + row.offset[0]), b(row.slope[1] * turbidity + row.offset[1]),
          c(row.slope[2] * turbidity + row.offset[2]), d(row.slope[3] * turbidity + row.offset[3]),
          e(row.slope[4] * turbidity + row.offset[4])
    {
    }
    // F with cos theta given
    float operator()(float cos_theta, float gamma) const
    {
        // Gamma is in radians. The cosine of theta divides b below, so callers must keep it above
        // zero: they pass 1 for the zenith or a height of at least 0.05.
        float const cos_gamma = std::cos(gamma);
        return (1.f + a * std::exp(b / cos_theta)) * (1.f + c * std::exp(d * gamma) + e * cos_gamma * cos_gamma);
    }
};

float zenith_chromaticity(float const (&table)[3][4], float turbidity, float theta)
{
    // The order of these powers must match the rows and columns of the tables; theta is in
    // radians.
    float const t[3] = {turbidity * turbidity, turbidity, 1.f};
    float const s[4] = {theta * theta * theta, theta * theta, theta, 1.f};
    float value = 0.f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            value += t[row] * table[row][column] * s[column];
    return value;
}

} // namespace

namespace sky_colour
{

// Value is not limited to 1, since the input is unbounded light. For (0.2, 0.4, 0.8) the spread is
// 0.6, giving hue 220, saturation 0.75 and value 0.8.
hsv to_hsv(glm::vec3 const& rgb)
{
    hsv result;
    float const largest = std::max({rgb.r, rgb.g, rgb.b});
    float const smallest = std::min({rgb.r, rgb.g, rgb.b});
    float const d = largest - smallest;
    result.value = largest;
    // Also keeps the divisions below from meeting a zero spread or a zero maximum.
    if (d < 1e-5f || largest <= 0.f)
        return result; // grey: no saturation, hue 0
    result.saturation = d / largest;
    // Exact comparison works because largest is a copy of one of the channels; on a tie red goes
    // before green and green before blue.
    if (rgb.r == largest)
        result.hue = 60.f * ((rgb.g - rgb.b) / d);
    else if (rgb.g == largest)
        result.hue = 60.f * ((rgb.b - rgb.r) / d + 2.f);
    else
        result.hue = 60.f * ((rgb.r - rgb.g) / d + 4.f);
    // Happens when red leads and blue exceeds green.
    if (result.hue < 0.f)
        result.hue += 360.f;
    return result;
}

// Inverse of to_hsv. Hue 220, saturation 0.75 and value 0.8 fall in sector 3 with f = 0.667, so p
// = 0.2 and q = 0.4, and (0.2, 0.4, 0.8) returns.
glm::vec3 to_rgb(hsv const& colour)
{
    float const v = colour.value;
    if (colour.saturation <= 0.f)
        return glm::vec3(v);
    // A full turn is red again; left at 360 it would give sector 6 and land in the default branch,
    // which serves 300 to 360.
    float hue = colour.hue >= 360.f ? 0.f : colour.hue;
    hue /= 60.f;
    int const sector = static_cast<int>(std::floor(hue));
    float const f = hue - static_cast<float>(sector);
    float const p = v * (1.f - colour.saturation);
    float const q = v * (1.f - colour.saturation * f);
    float const t = v * (1.f - colour.saturation * (1.f - f));
    switch (sector)
    {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

glm::vec3 xyY_to_rgb(float x, float y, float luminance)
{
    // Y of the chromaticity is the divisor below; zero yields black.
    if (y == 0.f)
        return glm::vec3(0.f);
    float const cx = x / y * luminance;
    float const cz = (1.f - x - y) / y * luminance;
    return {2.041369f * cx - 0.5649464f * luminance - 0.3446944f * cz,
            -0.969266f * cx + 1.8760108f * luminance + 0.041556f * cz,
            0.0134474f * cx - 0.1183897f * luminance + 1.0154096f * cz};
}

} // namespace sky_colour

sky_dome::sky_dome(int tessellation)
    : m_turbidity(std::clamp(Global.sky_turbidity, 1.f, 128.f)), m_tessellation(tessellation)
{
    build_geometry();
}

void sky_dome::build_geometry()
{
    int const n = m_tessellation;
    // Whole division: the tessellation has to be at least 4, or there are no rings and the ring
    // angle divides by zero.
    int const rings = n / 4;
    m_vertices.clear();
    m_indices.clear();
    int k = 0;
    for (int i = 0; i <= rings; ++i)
    {
        // Runs from -pi/2 at the apex to 0 at the rim. With the shift of 0.1 the apex lies at
        // height 0.9 and the rim at -0.1, a little below eye level.
        float const a = (static_cast<float>(i) / static_cast<float>(rings) * 0.5f - 0.5f) * pi;
        // The last column repeats the first to close the ring, so each ring holds n + 1 vertices.
        for (int j = 0; j <= n; ++j, ++k)
        {
            float const b = 2.f * pi * static_cast<float>(j) / static_cast<float>(n);
            m_vertices.emplace_back(-std::cos(b) * std::cos(a), -std::sin(a) - 0.1f, -std::sin(b) * std::cos(a));
            if (i > 0 && j > 0)
            {
                // Two triangles joining this vertex and its left neighbour to the same pair one
                // ring up, n + 1 places earlier. Indices are 16 bits wide, which limits the mesh:
                // tessellation 508 makes 65152 vertices and fits, 512 makes 66177 and does not.
                for (int index : {k - n - 2, k - 1, k, k, k - n - 1, k - n - 2})
                    m_indices.push_back(static_cast<std::uint16_t>(index));
            }
        }
    }
    // Sized to the vertices here because compute_colours writes by index and never resizes.
    m_colours.assign(m_vertices.size(), glm::vec3(0.75f));
    dirty = true;
}

void sky_dome::set_overcast(float overcast)
{
    // Full overcast is stored as 0.75, so a quarter of the clear sky's luminance always stays in
    // the blend.
    m_overcastfactor = std::clamp(overcast, 0.f, 1.f) * 0.75f;
}

void sky_dome::set_turbidity(float turbidity)
{
    m_turbidity = std::clamp(turbidity, 1.f, 128.f);
}

void sky_dome::set_sun_direction(glm::vec3 const& direction)
{
    // Takes the setting anew, replacing any value given through set_turbidity. It comes before the
    // comparison, so it is stored even when no recolouring follows.
    set_turbidity(Global.sky_turbidity);
    if (direction == m_sundirection)
        return;
    m_sundirection = direction;
    // Expects a unit vector with y up; the clamp catches rounding that would make acos return NaN.
    m_sunzenith = std::acos(std::clamp(direction.y, -1.f, 1.f));
    m_sunazimuth = std::atan2(direction.z, direction.x);
    compute_colours();
}

void sky_dome::compute_colours()
{
    float const turbidity = m_turbidity;
    float const theta_s = m_sunzenith;
    perez_coefficients const perez_luminance(luminance_row, turbidity);
    perez_coefficients const perez_x(x_row, turbidity);
    perez_coefficients const perez_y(y_row, turbidity);

    // 1. the zenith's values, each divided by its distribution at the zenith
    float const chi = (4.f / 9.f - turbidity / 120.f) * (pi - 2.f * theta_s);
    // At the zenith cos theta is 1 and the angle to the sun equals the sun's zenith angle.
    // Dividing by that value makes the later product return exactly the zenith luminance there.
    float const zenith_luminance = ((4.0453f * turbidity - 4.9710f) * std::tan(chi) - 0.2155f * turbidity + 2.4192f) /
                                   perez_luminance(1.f, theta_s);
    float const zenith_cx = zenith_chromaticity(zenith_x, turbidity, theta_s) / perez_x(1.f, theta_s);
    float const zenith_cy = zenith_chromaticity(zenith_y, turbidity, theta_s) / perez_y(1.f, theta_s);

    // 2. the height fade's exponent: 0.45 by day, 1 from 18 degrees below the horizon
    float const sun_elevation = 90.f - theta_s * degrees_per_radian;
    // With the sun 9 degrees below the horizon this is 0.5 and the exponent becomes 0.725.
    float const night = std::clamp(-sun_elevation, 0.f, 18.f) / 18.f;
    m_gammaexponent = (1.f - night) * 0.45f + night;
    float const overcast = m_overcastfactor;
    // Rises from 0 at a sun elevation of 10 degrees to 1 at 25.
    float const tint_light = std::clamp((sun_elevation - 10.f) * 0.06666667f, 0.f, 1.f);

    glm::vec3 sum{0.f};
    glm::vec3 horizon_sum{0.f};
    // Ten rings of n + 1 vertices. Rings are stored from the apex down, so the last ones in the
    // list are those nearest the horizon.
    std::size_t const horizon_count = static_cast<std::size_t>(10 * m_tessellation + 10);
    // The test keeps the unsigned subtraction from wrapping on a small mesh.
    std::size_t const horizon_start = m_vertices.size() > horizon_count ? m_vertices.size() - horizon_count : 0;
    for (std::size_t index = 0; index < m_vertices.size(); ++index)
    {
        // 3. the vertex's direction, its height and its angle to the sun
        glm::vec3 const vertex = glm::normalize(m_vertices[index]);
        float const gamma = std::acos(std::clamp(glm::dot(vertex, m_sundirection), -1.f, 1.f));
        // Vertices at or below the horizon are treated as slightly above it, since the
        // distribution divides by this height.
        float const t = std::max(vertex.y, 0.05f);

        // 4. 5. xyY, with the overcast sky blended in
        float const x = zenith_cx * perez_x(t, gamma);
        float const y = zenith_cy * perez_y(t, gamma);
        float luminance = zenith_luminance * perez_luminance(t, gamma);
        // The overcast part depends on height alone: the full zenith luminance overhead, about
        // 0.37 of it at the lowest height. Both parts have a floor of 0.01, so neither can turn
        // negative.
        luminance = std::max(luminance, 0.01f) * (1.f - overcast) +
                    std::max((1.f + 2.f * t) * zenith_luminance / 3.f, 0.01f) * overcast;

        // 6. to linear RGB
        glm::vec3 const rgb = sky_colour::xyY_to_rgb(x, y, luminance);

        // 7. 8. 9. exposure and saturation in HSV
        sky_colour::hsv colour = sky_colour::to_hsv(rgb);
        // The exponential form approaches 1 without passing it; the linear one has no upper bound.
        colour.value = m_linearexposure ? m_exposure * colour.value : 1.f - std::exp(-m_exposure * colour.value);
        // Compresses highlights above the knee instead of cutting them off: 1.0 becomes 0.9025.
        if (colour.value > 0.85f)
            colour.value = 0.85f + (colour.value - 0.85f) * 0.35f;
        colour.saturation = std::clamp(colour.saturation * Global.sky_saturation, 0.f, 1.f);
        // As the overcast factor stops at 0.75, at most 37.5 percent of the saturation is removed.
        if (colour.saturation > 0.f)
            colour.saturation *= 1.f - 0.5f * overcast;

        // 10. 11. 12. back to RGB, tinted towards the zenith
        float const tint =
            std::clamp(std::min(2.f * t, 1.f) * (1.f - tint_light) + tint_light * tint_light, 0.f, 1.f) *
            Global.zenith_tint;
        glm::vec3 result = sky_colour::to_rgb(colour);
        float const s = colour.saturation;
        float const v = colour.value;
        // The target is a blue of the same value and the already reduced saturation: red falls by
        // all of s, green by half of it and blue stays at v. A tint of 0 leaves the colour as it
        // was.
        result.r = (1.f - tint) * result.r + tint * (s > 0.f ? (1.f - s) * v : v);
        result.g = (1.f - tint) * result.g + tint * (s > 0.f ? (1.f - s / 2.f) * v : v);
        result.b = (1.f - tint) * result.b + tint * v;

        // 13. a night sky stays dark blue
        if (result.r <= 0.05f && result.g <= 0.05f)
        {
            // Blue comes first because red and green are taken from it. With blue 0.05 and the
            // sun's height at -0.3 the floor applies: blue 0.056, red 0.011, green 0.037.
            result.b = std::max(0.075f, result.b + m_sundirection.y) * 0.75f;
            result.r = 0.2f * result.b;
            result.g = 0.65f * result.b;
        }

        // 14. fading towards the apex
        float const fade = std::clamp(1.f - t, 0.f, 1.f);
        // Fade is 0 at the apex, which therefore ends black. The daytime exponent of 0.45
        // brightens midtones, 0.5 becoming 0.73, and at night the exponent of 1 leaves them alone.
        result = glm::vec3(std::pow(result.r * fade, m_gammaexponent), std::pow(result.g * fade, m_gammaexponent),
                           std::pow(result.b * fade, m_gammaexponent));
        m_colours[index] = result;
        // Summed after fade and exponent, so the averages describe the colours as stored for the
        // vertices.
        sum += result;
        if (index >= horizon_start)
            horizon_sum += result;
    }

    // 15. the averages, never negative
    auto const positive = [](glm::vec3 value) { return glm::max(value, glm::vec3(0.f)); };
    if (!m_vertices.empty())
        m_averagecolour = positive(sum / static_cast<float>(m_vertices.size()));
    if (horizon_count > 0)
        m_averagehorizoncolour = positive(horizon_sum / static_cast<float>(horizon_count));
    // Counts completed recolourings. The dirty flag is raised here and by build_geometry, and
    // nothing in this code clears it; that falls to whoever uses the mesh.
    ++m_colourpasses;
    dirty = true;
}
