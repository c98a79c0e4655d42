// One mip of the working cube from the one above it: each texel the mean of the four it covers (one bilinear
// sample at its centre), over one tile of all six faces.
#include "envmap_common.hlsli"

Texture2DArray<float4> source : register(t1);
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
    float2 uv = (float2(texel) + 0.5) / float2(width, height);
    target[uint3(texel, id.z)] = float4(source.SampleLevel(linear_clamp, float3(uv, id.z), 0).rgb, 1);
}
