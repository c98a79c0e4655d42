// The tone mapping: the linear scene colour (t0, Rec.709 RGB) to the back buffer.
//
// x = the scene colour times the exposure factor.
// SDR (mode 0): each channel through the curve f(x) = x (2.51 x + 0.03) / (x (2.43 x + 0.59) + 0.14), kept to
//   [0, 1], then encoded with the display gamma: f(x)^(1 / scene_gamma); a dither of less than half a step from the
//   noise texture (t1) is added before the target rounds to its 8 bits.
// HDR (mode 1): x in BT.2020 primaries times scene_nits is the light in nits, encoded with the ST 2084 (PQ) curve.

#include "colour.hlsli"

struct tonemap_constants
{
    uint mode; // 0 SDR, 1 HDR
    float exposure;
    float scene_nits;
    float scene_gamma;
};
[[vk::push_constant]] ConstantBuffer<tonemap_constants> constants;

Texture2D<float4> scene : register(t0);
Texture2D<float4> noise : register(t1);
SamplerState linear_clamp : register(s0);

struct pixel_in
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

float3 tone_curve(float3 x)
{
    return saturate(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14));
}

float4 main(pixel_in input) : SV_Target0
{
    float3 x = max(scene.SampleLevel(linear_clamp, input.uv, 0).rgb, 0.0) * constants.exposure;
    if (constants.mode == 1)
    {
        return float4(st2084(rec709_to_rec2020(x) * constants.scene_nits), 1.0);
    }
    float3 encoded = pow(tone_curve(x), 1.0 / max(constants.scene_gamma, 1e-3));
    uint width, height;
    noise.GetDimensions(width, height);
    int2 texel = int2(uint2(input.position.xy) % uint2(max(width, 1u), max(height, 1u)));
    float3 dither = (noise.Load(int3(texel, 0)).rgb - 0.5) / 255.0 * 0.9;
    return float4(saturate(encoded + dither), 1.0);
}
