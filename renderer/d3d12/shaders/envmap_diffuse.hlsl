// The diffuse irradiance cube: around every texel's normal, the cosine-weighted mean of the working cube, from
// `sample_count` cosine-distributed samples, each read from the mip whose texels match its share of the hemisphere.
#include "envmap_common.hlsli"

TextureCube<float4> source : register(t1);
[[spv::format_r11fg11fb10f]] RWTexture2DArray<float4> target : register(u0);
SamplerState linear_clamp : register(s1);
[[vk::push_constant]] ConstantBuffer<IblConstants> constants;

[numthreads(32, 32, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height, faces;
    target.GetDimensions(width, height, faces);
    uint2 texel = id.xy + uint2(constants.tile_x, constants.tile_y);
    if (texel.x >= width || texel.y >= height)
    {
        return;
    }
    float3 n = CubeSamplerDirection(id.z, (float2(texel) + 0.5) / float2(width, height));
    float3 tangent;
    float3 bitangent;
    TangentFrame(n, tangent, bitangent);
    uint count = max(uint(constants.sample_count), 1u);
    float3 sum = 0;
    for (uint i = 0; i < count; ++i)
    {
        float2 xi = Hammersley(i, count);
        float phi = 2 * sky_pi * xi.y;
        float cos_theta = sqrt(1 - xi.x);
        float sin_theta = sqrt(xi.x);
        float3 l = tangent * (sin_theta * cos(phi)) + bitangent * (sin_theta * sin(phi)) + n * cos_theta;
        float mip = SampleMip(cos_theta / sky_pi, count, constants.source_size, constants.lod_bias);
        sum += source.SampleLevel(linear_clamp, l, mip).rgb;
    }
    target[uint3(texel, id.z)] = float4(sum / count, 1);
}
