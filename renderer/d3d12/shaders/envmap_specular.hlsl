// One mip of the pre-filtered specular cube: the working cube seen through the GGX lobe of alpha `roughness` (the
// perceptual roughness squared) around each texel's direction (view along the normal), `sample_count` importance samples each read from the mip matching its
// solid angle; roughness 0 is the cube itself, read at `lod_bias`.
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
    float roughness = sqrt(max(constants.roughness, 0)); // perceptual
    if (roughness <= 0)
    {
        target[uint3(texel, id.z)] = float4(source.SampleLevel(linear_clamp, n, max(constants.lod_bias, 0)).rgb, 1);
        return;
    }
    float3 tangent;
    float3 bitangent;
    TangentFrame(n, tangent, bitangent);
    uint count = max(uint(constants.sample_count), 1u);
    float3 sum = 0;
    float weight = 0;
    for (uint i = 0; i < count; ++i)
    {
        float3 h_local = ImportanceSampleGgx(Hammersley(i, count), roughness);
        float3 h = tangent * h_local.x + bitangent * h_local.y + n * h_local.z;
        float3 l = 2 * dot(n, h) * h - n;
        float n_dot_l = dot(n, l);
        if (n_dot_l > 0)
        {
            // with the view along the normal the density of l is D / 4
            float pdf = GgxDistribution(h_local.z, roughness) / 4;
            float mip = SampleMip(pdf, count, constants.source_size, constants.lod_bias);
            sum += source.SampleLevel(linear_clamp, l, mip).rgb * n_dot_l;
            weight += n_dot_l;
        }
    }
    target[uint3(texel, id.z)] = float4(sum / max(weight, 1e-6), 1);
}
