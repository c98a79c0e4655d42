// The split-sum table of the specular reflection: for the cosine between normal and view (u) and the roughness (v),
// the scale (r) and bias (g) applied to the reflectance at normal incidence, GGX with Smith's shadowing for image
// lighting, `sample_count` importance samples per texel.
#include "envmap_common.hlsli"

[[spv::format_rg16f]] RWTexture2D<float2> table : register(u1);
[[vk::push_constant]] ConstantBuffer<IblConstants> constants;

float SmithGeometry(float n_dot_v, float n_dot_l, float roughness)
{
    float k = roughness * roughness / 2;
    return n_dot_v / (n_dot_v * (1 - k) + k) * n_dot_l / (n_dot_l * (1 - k) + k);
}

[numthreads(32, 32, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    table.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    float n_dot_v = (id.x + 0.5) / width;
    float roughness = (id.y + 0.5) / height;
    float3 v = float3(sqrt(1 - n_dot_v * n_dot_v), 0, n_dot_v);
    uint count = max(uint(constants.sample_count), 1u);
    float scale = 0;
    float bias = 0;
    for (uint i = 0; i < count; ++i)
    {
        float3 h = ImportanceSampleGgx(Hammersley(i, count), roughness);
        float3 l = 2 * dot(v, h) * h - v;
        float n_dot_l = saturate(l.z);
        if (n_dot_l > 0)
        {
            float n_dot_h = saturate(h.z);
            float v_dot_h = saturate(dot(v, h));
            float visibility = SmithGeometry(n_dot_v, n_dot_l, roughness) * v_dot_h / max(n_dot_h * n_dot_v, 1e-6);
            float fresnel = pow(1 - v_dot_h, 5);
            scale += (1 - fresnel) * visibility;
            bias += fresnel * visibility;
        }
    }
    table[id.xy] = float2(scale, bias) / count;
}
