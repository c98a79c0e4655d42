// The layout of the sky's tables and of the environment cubes, for their writers and their readers; no resources
// are declared here, so any shader may include it.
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
//   world direction. "env_dynamic_diffuse" holds the cosine-weighted mean radiance around the normal (a diffuse
//   surface of albedo a shows a times it); mip m of "env_dynamic_specular" the radiance seen through the GGX lobe
//   of alpha (m / 5)^2, that is of the perceptual roughness m / 5 (the G-buffer's params.g): read it at mip
//   roughness * 5, the view taken along the normal. "env_brdf_lut": u the cosine between normal and view, v the
//   perceptual roughness; r the scale and g the bias of the reflectance at normal incidence.

#ifndef SKY_TABLES_HLSLI
#define SKY_TABLES_HLSLI

static const float sky_pi = 3.14159265;
static const float sky_atmosphere_height = 100000.0;
static const uint sky_aerial_slices = 16;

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

#endif
