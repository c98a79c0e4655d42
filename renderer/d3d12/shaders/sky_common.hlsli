// The atmosphere on the GPU: the same model the renderer evaluates on the processor for the sky light (extinction
// of the air by altitude, transmittance, the four spectral lanes and their conversion to colour), read from
// "Sky constants" at b13, and the layout of the sky's tables for their writers and their readers.
//
// Lanes: x is the longest wavelength, w the shortest. Distances and altitudes are metres. Colours the sky writes
// are linear sRGB (Rec. 709 primaries), scaled like the sky light (e^-4).
//
// The tables:
// - transmittance (128 x 128): u = 0.5 + 0.5 sign(mu) sqrt(|mu|), mu the cosine of the ray's angle from the zenith;
//   v = sqrt(altitude / 100 km). A texel holds the four lanes of the transmittance from that altitude along that
//   ray to the top of the atmosphere, 0 where the ray meets the ground.
// - sky texture (256 x 512): u = azimuth / 2 pi, the azimuth atan2(x, z) of the world direction (repeats);
//   v = (1 - l) / 2 with l = sign(e) sqrt(|e| / (pi / 2)), e the elevation: v = 0 is the zenith, 0.5 the horizon,
//   1 the nadir. A texel holds the radiance arriving at the camera from that direction (sun and moon scattered by
//   the air, and the lit ground below the horizon).
// - aerial perspective (128 x 256, 16 slices): u, v are the view's texture coordinates ((0, 0) top left, as the
//   full-screen passes have them); slice i ends at the distance far * ((i + 1) / 16)^2 from the camera, far being
//   the frame's far plane. A texel holds in rgb the light scattered into the view ray between the camera and that
//   distance, in a the mean transmittance over that distance. Readers take SampleAerialPerspective below.
// - environment cubes ("env_dynamic_diffuse", "env_dynamic_specular"): sample with EnvironmentCubeDirection of the
//   world direction; the specular cube's mip m is pre-filtered for roughness (m / 5)^2.

#ifndef SKY_COMMON_HLSLI
#define SKY_COMMON_HLSLI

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

static const float sky_pi = 3.14159265;
static const float sky_ground_radius = 6371000.0;
static const float sky_top_radius = 6471000.0;
static const float sky_atmosphere_height = 100000.0;
static const float4 sky_solar_spectrum = float4(1.679, 1.828, 1.986, 1.307);
static const float sky_light_scale = 0.018315639;
static const float sky_moon_reflectance = 0.07;
static const uint sky_aerial_slices = 16;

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

float2 SkyTextureUv(float3 direction)
{
    float elevation = asin(clamp(direction.y, -1, 1));
    float l = sign(elevation) * sqrt(abs(elevation) / (0.5 * sky_pi));
    float azimuth = atan2(direction.x, direction.z);
    return float2(azimuth / (2 * sky_pi), (1 - l) * 0.5);
}

// The inverse of SkyTextureUv, with u in [0, 1).
float3 SkyTextureDirection(float2 uv)
{
    float l = 1 - 2 * uv.y;
    float elevation = sign(l) * l * l * 0.5 * sky_pi;
    float azimuth = uv.x * 2 * sky_pi;
    return float3(cos(elevation) * sin(azimuth), sin(elevation), cos(elevation) * cos(azimuth));
}

float SkyAerialSliceDistance(float slice, float far_distance)
{
    float t = (slice + 1) / sky_aerial_slices;
    return far_distance * t * t;
}

// The scattered light (rgb) and transmittance (a) between the camera and a point `distance` metres away, seen at
// the view's texture coordinates.
float4 SampleAerialPerspective(Texture2DArray<float4> lut, SamplerState linear_clamp, float2 uv, float distance,
                               float far_distance)
{
    float slice = sqrt(max(distance, 0) / max(far_distance, 1)) * sky_aerial_slices - 1;
    if (slice < 0)
    {
        // nearer than the first slice: fade from nothing at the camera
        float4 first = lut.SampleLevel(linear_clamp, float3(uv, 0), 0);
        float f = saturate(slice + 1);
        return float4(first.rgb * f, lerp(1, first.a, f));
    }
    float below = min(floor(slice), sky_aerial_slices - 1);
    float above = min(below + 1, sky_aerial_slices - 1);
    float4 a = lut.SampleLevel(linear_clamp, float3(uv, below), 0);
    float4 b = lut.SampleLevel(linear_clamp, float3(uv, above), 0);
    return lerp(a, b, saturate(slice - below));
}

// The environment cubes are drawn with their faces in the order -x, +x, +y, -y, +z, -z of the world: a cube sampled
// with the world direction mirrored in x.
float3 EnvironmentCubeDirection(float3 world)
{
    return float3(-world.x, world.y, world.z);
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
