// The atmosphere on the GPU: the same model the renderer evaluates on the processor for the sky light (extinction
// of the air by altitude, transmittance, the four spectral lanes and their conversion to colour), read from
// "Sky constants" at b13.
//
// Lanes: x is the longest wavelength, w the shortest. Distances and altitudes are metres. Colours the sky writes
// are linear sRGB (Rec. 709 primaries), scaled like the sky light (e^-4).
//
// The layout of the tables is in sky_tables.hlsli.

#ifndef SKY_COMMON_HLSLI
#define SKY_COMMON_HLSLI

#include "sky_tables.hlsli"

cbuffer SkyConstants : register(b13)
{
    float4 sky_aerosol_absorption;
    float4 sky_aerosol_scattering;
    float4 sky_ground_albedo;
    float sky_aerosol_height;
    float sky_aerosol_turbidity;
    float sky_aerosol_base;       // N0
    float sky_aerosol_background; // 2000 / N0
    float sky_ozone_column;
    float sky_fog_factor;
    float sky_fog_offset;
    float sky_fog_height;
};

static const float sky_ground_radius = 6371000.0;
static const float sky_top_radius = 6471000.0;
static const float4 sky_solar_spectrum = float4(1.679, 1.828, 1.986, 1.307);
static const float sky_light_scale = 0.018315639;
static const float sky_moon_reflectance = 0.07;

struct SkyExtinction
{
    float4 scattering_air;     // Rayleigh
    float4 scattering_aerosol; // aerosols and fog
    float4 total;
};

SkyExtinction SkyExtinctionAt(float altitude)
{
    float k = max(altitude, 0.001) * 0.001;
    float4 aerosol_absorption = 0;
    float4 aerosol_scattering = 0;
    if (sky_aerosol_base > 0)
    {
        float density = sky_aerosol_base * (exp(-k / sky_aerosol_height) + sky_aerosol_background) *
                        sky_aerosol_turbidity;
        aerosol_absorption = sky_aerosol_absorption * density;
        aerosol_scattering = sky_aerosol_scattering * density;
    }
    float u = log(k + 0.0001) - 3.22261;
    float ozone_density = 3.785474e17 / (k + 0.0001) * exp(-5.5555553 * u * u);
    float4 ozone = float4(3.472e-25, 3.914e-25, 1.349e-25, 1.103e-26) * (sky_ozone_column * ozone_density);
    float4 rayleigh = float4(6.605e-6, 1.067e-5, 1.842e-5, 3.156e-5) * exp(-0.07771971 * pow(k, 1.1636424));
    float4 fog = 0;
    if (sky_fog_factor > 0)
    {
        fog = float4(5.015e-10, 4.987e-10, 4.966e-10, 4.949e-10) * sky_fog_factor *
              min(exp((sky_fog_offset - k) / sky_fog_height), 1.0);
    }
    SkyExtinction result;
    result.scattering_air = rayleigh;
    result.scattering_aerosol = aerosol_scattering + fog;
    result.total = aerosol_absorption + aerosol_scattering + ozone + rayleigh + fog;
    return result;
}

// The distance from a point at radius r, with b = r * (cosine from its zenith), to the sphere; -1 without a hit.
// The root the light model takes: the far one from inside, the near one from outside.
float SkySphereDistance(float r, float b, float radius)
{
    float c = (r - radius) * (r + radius); // r^2 - radius^2 without losing the difference to rounding
    float q = b * b - c;
    if (q < 0)
    {
        return -1;
    }
    return b * b < q ? sqrt(q) - b : -b - sqrt(q);
}

bool SkyHitsGround(float r, float b)
{
    return !(r > sky_ground_radius && b > 0) && SkySphereDistance(r, b, sky_ground_radius) >= 0;
}

// Where a ray from the altitude ends: the ground or the top of the atmosphere.
float SkyRayLength(float altitude, float mu, out bool ground)
{
    float r = sky_ground_radius + altitude;
    float b = r * mu;
    ground = SkyHitsGround(r, b);
    if (ground)
    {
        return SkySphereDistance(r, b, sky_ground_radius);
    }
    return max(SkySphereDistance(r, b, sky_top_radius), 0);
}

float3 SkySpectrumToRgb(float4 s)
{
    return float3(dot(float4(137.6724, 32.549095, -38.914284, 8.5728445), s),
                  dot(float4(-8.632905, 91.29801, 34.316654, -11.103385), s),
                  dot(float4(-1.7181567, -12.005406, 29.890448, 117.47585), s));
}

float2 SkyTransmittanceUv(float altitude, float mu)
{
    float u = 0.5 + 0.5 * sign(mu) * sqrt(abs(mu));
    float v = sqrt(saturate(altitude / sky_atmosphere_height));
    return float2(u, v);
}

// The inverse of SkyTransmittanceUv.
void SkyTransmittanceParameters(float2 uv, out float altitude, out float mu)
{
    float t = uv.x * 2 - 1;
    mu = sign(t) * t * t;
    altitude = uv.y * uv.y * sky_atmosphere_height;
}

float SkyRayleighPhase(float c)
{
    return 3.0 / (16.0 * sky_pi) * (1 + c * c);
}

// Cornette-Shanks, g = 0.76
float SkyAerosolPhase(float c)
{
    const float g = 0.76;
    float g2 = g * g;
    return 3.0 / (8.0 * sky_pi) * (1 - g2) * (1 + c * c) / ((2 + g2) * pow(max(1 + g2 - 2 * g * c, 1e-4), 1.5));
}

#endif
