// What the environment map's compute passes share: the directions of the cube texels, the convolutions' push
// constants (IblConstants), and the sampling helpers of the image-based lighting.
//
// Cube texels: face f of a cube image (+x, -x, +y, -y, +z, -z in sampler space) at texture coordinates uv; the
// environment cubes hold the world faces -x, +x, +y, -y, +z, -z in that order (the frame draws them so), that is the
// world mirrored in x (EnvironmentCubeDirection of sky_common.hlsli).
//
// What the cubes hold and how they are read is in sky_tables.hlsli.

#ifndef ENVMAP_COMMON_HLSLI
#define ENVMAP_COMMON_HLSLI

#include "sky_common.hlsli"

struct IblConstants
{
    float one;
    float roughness;
    float sample_count;
    float source_size;
    float lod_bias;
    uint tile_x;
    uint tile_y;
    uint unused;
};

// The sampler-space direction of a cube texel.
float3 CubeSamplerDirection(uint face, float2 uv)
{
    float s = uv.x * 2 - 1;
    float t = uv.y * 2 - 1;
    float3 direction;
    switch (face)
    {
    case 0:
        direction = float3(1, -t, -s);
        break;
    case 1:
        direction = float3(-1, -t, s);
        break;
    case 2:
        direction = float3(s, 1, t);
        break;
    case 3:
        direction = float3(s, -1, -t);
        break;
    case 4:
        direction = float3(s, -t, 1);
        break;
    default:
        direction = float3(-s, -t, -1);
        break;
    }
    return normalize(direction);
}

float2 Hammersley(uint i, uint count)
{
    uint bits = reversebits(i);
    return float2((i + 0.5) / count, bits * 2.3283064365386963e-10);
}

// A frame around the unit vector n.
void TangentFrame(float3 n, out float3 tangent, out float3 bitangent)
{
    float3 up = abs(n.y) < 0.999 ? float3(0, 1, 0) : float3(1, 0, 0);
    tangent = normalize(cross(up, n));
    bitangent = cross(n, tangent);
}

// GGX half vector around +z for the roughness (alpha = roughness^2), from a 2D sample.
float3 ImportanceSampleGgx(float2 xi, float roughness)
{
    float a = roughness * roughness;
    float phi = 2 * sky_pi * xi.x;
    float cos_theta = sqrt((1 - xi.y) / (1 + (a * a - 1) * xi.y));
    float sin_theta = sqrt(1 - cos_theta * cos_theta);
    return float3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta);
}

float GgxDistribution(float n_dot_h, float roughness)
{
    float a = roughness * roughness;
    float a2 = a * a;
    float d = n_dot_h * n_dot_h * (a2 - 1) + 1;
    return a2 / (sky_pi * d * d);
}

// The mip of a cube of `source_size` texels a side whose texels cover the solid angle of one of `count` samples of
// the probability density `pdf`.
float SampleMip(float pdf, float count, float source_size, float bias)
{
    float sample_angle = 1.0 / (count * max(pdf, 1e-6));
    float texel_angle = 4 * sky_pi / (6 * source_size * source_size);
    return max(0.5 * log2(sample_angle / texel_angle) + bias, 0);
}

#endif
