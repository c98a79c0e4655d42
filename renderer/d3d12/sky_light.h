#pragma once

// The atmosphere of the advanced renderer, evaluated on the processor: the extinction of the air at an altitude,
// the transmittance from the camera towards a sky body, the ozone column of the day, the conversion of the four
// spectral lanes to CIE XYZ, and the one directional light of the sky (the brighter of sun and moon). The sky
// shaders evaluate the same model from the same coefficients ("Sky constants"), so the GPU sky and this light agree.
//
// Spectral quantities have four lanes, one per sample wavelength; lane 0 is the longest wavelength, lane 3 the
// shortest. Altitudes and distances are metres, fog offset and fog height kilometres, the ozone column Dobson units.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The user's atmosphere settings, with their defaults.
struct SkySettings
{
    std::int32_t aerosol_type = 0; // 0 rural, 1 urban; anything else: no aerosols
    float visibility = 10000.f;
    float fog_offset = 0.f;
    float fog_height = .1f;
    float aerosol_turbidity = 1.f;
    float ground_albedo = .3f;
};

namespace sky_light
{

inline constexpr double ground_radius = 6371000.0;
inline constexpr double top_radius = 6471000.0;
inline constexpr glm::vec4 solar_spectrum{1.679f, 1.828f, 1.986f, 1.307f};
// e^-4
inline constexpr float light_scale = 0.018315639f;
inline constexpr float moon_reflectance = .07f;
inline constexpr int transmittance_steps = 32;
inline constexpr float aerosol_scale_height = .73f; // km
inline constexpr float aerosol_background = 2000.f;

// The aerosol of a type: base density and cross-sections; all zero for a type other than 0 and 1.
struct Aerosol
{
    float base_density = 0.f;
    glm::vec4 absorption{0.f};
    glm::vec4 scattering{0.f};
    float scale_height = 0.f;
};
Aerosol AerosolOf(std::int32_t Type);

// 3e7 · 0.99937^min(visibility, 3e7): the fog's density factor.
double FogFactor(double Visibility);

// The ozone column of the day of year: the monthly table interpolated, one year a cycle.
double OzoneColumn(std::int32_t DayOfYear);

glm::vec3 SpectrumToXyz(glm::vec4 const& Spectrum);

struct ExtinctionTerms
{
    glm::vec4 aerosol_absorption{0.f};
    glm::vec4 aerosol_scattering{0.f};
    glm::vec4 ozone_absorption{0.f};
    glm::vec4 rayleigh_scattering{0.f};
    glm::vec4 fog{0.f};
    glm::vec4 sum{0.f};
};

// The model for one atmosphere, one day and one camera height.
class SkyLightModel
{
public:
    SkyLightModel(SkySettings const& Settings, std::int32_t DayOfYear, double CameraHeight);

    ExtinctionTerms Extinction(double Altitude) const;
    // From the camera towards the unit direction; 0 where the ray meets the ground.
    glm::vec4 Transmittance(glm::vec3 const& Direction, int Steps = transmittance_steps) const;
    double OzoneColumn() const { return m_ozone; }
    glm::vec3 SunColor(glm::vec3 const& SunDirection) const;

    struct Light
    {
        glm::vec3 direction{0.f, -1.f, 0.f};
        glm::vec3 colour{0.f};
    };
    // The brighter of sun and moon; a tie goes to the sun.
    Light DominantLight(glm::vec3 const& SunDirection, glm::vec3 const& MoonDirection) const;
    glm::vec3 MoonColor(glm::vec3 const& SunDirection, glm::vec3 const& MoonDirection) const;

private:
    SkySettings m_settings;
    Aerosol m_aerosol;
    double m_ozone;
    double m_fog;
    double m_camera_height;
};

} // namespace sky_light
