/*
 * Computes the colour of sunlight and moonlight after the air has filtered it. Transmittance
 * marches a ray through a spherical atmosphere and takes the extinction at each step from
 * Extinction; SunColor and MoonColor multiply the result by the solar spectrum and convert it to
 * XYZ, and DominantLight compares the two. A model is fixed at construction and its methods change
 * nothing, so new settings, another day or another height need a new model.
 */
#include "renderer/d3d12/sky_light.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace sky_light
{

namespace
{

// Scattering per metre at sea level; it rises towards lane 3 because air scatters short
// wavelengths more strongly, which is what reddens a low sun.
constexpr glm::vec4 rayleigh_sea_level{6.605e-6f, 1.067e-5f, 1.842e-5f, 3.156e-5f};
constexpr glm::vec4 ozone_cross_sections{3.472e-25f, 3.914e-25f, 1.349e-25f, 1.103e-26f};
constexpr glm::vec4 fog_coefficients{5.015e-10f, 4.987e-10f, 4.966e-10f, 4.949e-10f};
constexpr std::array<double, 12> ozone_by_month{347, 370, 381, 384, 372, 352, 333, 317, 298, 285, 290, 315};

glm::vec4 exp_of(glm::vec4 const& Value)
{
    return {std::exp(Value.x), std::exp(Value.y), std::exp(Value.z), std::exp(Value.w)};
}

// The nearer non-negative distance along the ray from (0, r0, 0), with b = r0 · d.y, to the sphere of the radius;
// the root as the model takes it.
double sphere_distance(double R0, double B, double Radius)
{
    // Solves s² + 2Bs + c = 0, where c is negative inside the sphere.
    double const c = R0 * R0 - Radius * Radius;
    double const q = B * B - c;
    if (q < 0.0)
    {
        return -1.0;
    }
    // B² < q holds exactly when the start is inside, where the exit is the one root ahead: R0 = 3,
    // B = 3, Radius = 5 gives 5 - 3 = 2. From outside it is the nearer root: R0 = 5, B = -5,
    // Radius = 3 gives 5 - 3 = 2. A sphere behind the start gives a negative value, which callers
    // treat like a miss.
    return B * B < q ? std::sqrt(q) - B : -B - std::sqrt(q);
}

} // namespace

Aerosol AerosolOf(std::int32_t Type)
{
    switch (Type)
    {
    case 0:
        return {8.544e15f,
                {5.0393e-23f, 8.0765e-23f, 1.3823e-22f, 2.3383e-22f},
                {2.6004e-22f, 2.4844e-22f, 2.8362e-22f, 2.7494e-22f},
                aerosol_scale_height};
    case 1:
        return {1.3681e17f,
                {2.8722e-24f, 4.6168e-24f, 7.9706e-24f, 1.3578e-23f},
                {1.5908e-22f, 1.7711e-22f, 2.0942e-22f, 2.4033e-22f},
                aerosol_scale_height};
    default:
        return {};
    }
}

double FogFactor(double Visibility)
{
    // Falls as visibility grows: about 55,000 at 10,000 m. For very large visibilities it
    // underflows to 0, and Extinction then leaves the fog out.
    return 3e7 * std::pow(0.99937, std::min(Visibility, 3e7));
}

double OzoneColumn(std::int32_t DayOfYear)
{
    // Day 183 gives 6.5, halfway between entries 6 and 7: (333 + 317) / 2 = 325. Day 366 gives
    // 12.5, which wraps to entries 0 and 1 and meets day 0 at 358.5. The clamp keeps the index
    // from going negative.
    double const a = std::clamp(DayOfYear / 366.0, 0.0, 1.0) * 12.0 + 0.5;
    double const i = std::floor(a);
    double const f = a - i;
    auto const month = static_cast<std::size_t>(i);
    return (1.0 - f) * ozone_by_month[month % 12] + f * ozone_by_month[(month + 1) % 12];
}

glm::vec3 SpectrumToXyz(glm::vec4 const& S)
{
    // First to linear RGB, which may be negative for some spectra and is not clamped, then to XYZ
    // with the matrix of the sRGB primaries.
    float const r = 137.6724f * S[0] + 32.549095f * S[1] - 38.914284f * S[2] + 8.5728445f * S[3];
    float const g = -8.632905f * S[0] + 91.29801f * S[1] + 34.316654f * S[2] - 11.103385f * S[3];
    float const b = -1.7181567f * S[0] - 12.005406f * S[1] + 29.890448f * S[2] + 117.47585f * S[3];
    return {0.4123908f * r + 0.35758433f * g + 0.1804808f * b, 0.212639f * r + 0.71516865f * g + 0.07219232f * b,
            0.01933082f * r + 0.11919478f * g + 0.95053214f * b};
}

SkyLightModel::SkyLightModel(SkySettings const& Settings, std::int32_t DayOfYear, double CameraHeight)
    : m_settings(Settings), m_aerosol(AerosolOf(Settings.aerosol_type)), m_ozone(sky_light::OzoneColumn(DayOfYear)),
      m_fog(FogFactor(Settings.visibility)), m_camera_height(CameraHeight)
{
}

ExtinctionTerms SkyLightModel::Extinction(double Altitude) const
{
    ExtinctionTerms terms;
    // Metres to kilometres. The floor keeps altitudes at or below the ground from reaching the
    // logarithm and the fractional power, which have no real value for negative input.
    double const k = std::max(Altitude, 0.001) * 0.001;
    if (m_aerosol.base_density > 0.f)
    {
        // The exponential part fades with height while the background stays the same at all
        // altitudes.
        double const density = m_aerosol.base_density * std::exp(-k / m_aerosol.scale_height) + aerosol_background;
        auto const scale = static_cast<float>(density * m_settings.aerosol_turbidity);
        terms.aerosol_absorption = m_aerosol.absorption * scale;
        terms.aerosol_scattering = m_aerosol.scattering * scale;
    }
    // A bell curve over the logarithm of height; with the division by k the ozone is densest near
    // 23 km.
    double const u = std::log(k + 0.0001) - 3.22261;
    double const ozone_density = 3.785474e17 / (k + 0.0001) * std::exp(-5.5555553 * u * u);
    terms.ozone_absorption = ozone_cross_sections * static_cast<float>(m_ozone * ozone_density);
    terms.rayleigh_scattering = rayleigh_sea_level * static_cast<float>(std::exp(-0.07771971 * std::pow(k, 1.1636424)));
    if (m_fog > 0.0)
    {
        // Full density up to the fog offset, then exponential decay: with offset 0 and height .1,
        // the fog at 100 m is e^-1, about 0.37.
        double const height = std::exp((m_settings.fog_offset - k) / m_settings.fog_height);
        terms.fog = fog_coefficients * static_cast<float>(m_fog * std::min(height, 1.0));
    }
    terms.sum = terms.aerosol_absorption + terms.aerosol_scattering + terms.ozone_absorption +
                terms.rayleigh_scattering + terms.fog;
    return terms;
}

glm::vec4 SkyLightModel::Transmittance(glm::vec3 const& Direction, int Steps) const
{
    double const r0 = ground_radius + m_camera_height;
    glm::dvec3 const d(Direction);
    double const b = r0 * d.y;
    double const c = r0 * r0 - top_radius * top_radius;
    double length = (c > 0.0 && b > 0.0) ? -1.0 : sphere_distance(r0, b, top_radius);
    // A climbing ray from above the ground cannot meet it and skips the test. A descending one may
    // still miss: from 1000 m up, the horizon lies about 1 degree below level.
    if (!(r0 * r0 > ground_radius * ground_radius && b > 0.0) && sphere_distance(r0, b, ground_radius) >= 0.0)
    {
        return glm::vec4(0.f);
    }
    // outside the atmosphere looking away from it there is no air to pass: a step of no length, not a negative
    // one that would make the transmittance exceed 1
    length = std::max(length, 0.0);
    Steps = std::max(Steps, 1);
    double const step = std::min(length, static_cast<double>(std::numeric_limits<float>::max())) / Steps;
    glm::vec4 transmittance(1.f);
    for (int i = 0; i < Steps; ++i)
    {
        // Samples the middle of each step: straight up from the ground the steps are 3125 m and
        // the first sample is at 1562.5 m.
        double const s = (i + 0.5) * step;
        glm::dvec3 const point(s * d.x, r0 + s * d.y, s * d.z);
        double const altitude = glm::length(point) - ground_radius;
        transmittance *= exp_of(-Extinction(altitude).sum * static_cast<float>(step));
    }
    return transmittance;
}

glm::vec3 SkyLightModel::SunColor(glm::vec3 const& SunDirection) const
{
    return light_scale * SpectrumToXyz(Transmittance(SunDirection) * solar_spectrum);
}

glm::vec3 SkyLightModel::MoonColor(glm::vec3 const& SunDirection, glm::vec3 const& MoonDirection) const
{
    // rounding may carry the product of two unit vectors just past 1, where acos gives no number
    float const cosine = std::clamp(glm::dot(MoonDirection, SunDirection), -1.f, 1.f);
    // The lit share grows with the angle between the bodies: 0 when the moon stands by the sun,
    // .035 at a right angle, .07 when opposite.
    float const phase = std::acos(cosine) / static_cast<float>(M_PI) * moon_reflectance;
    return phase * light_scale * SpectrumToXyz(Transmittance(MoonDirection) * solar_spectrum);
}

SkyLightModel::Light SkyLightModel::DominantLight(glm::vec3 const& SunDirection, glm::vec3 const& MoonDirection) const
{
    auto const moon = MoonColor(SunDirection, MoonDirection);
    auto const sun = SunColor(SunDirection);
    // Squared lengths order the colours as lengths would. With both bodies hidden by the ground
    // both are 0, and the sun's direction is returned with a black colour.
    if (glm::dot(moon, moon) > glm::dot(sun, sun))
    {
        return {MoonDirection, moon};
    }
    return {SunDirection, sun};
}

} // namespace sky_light
