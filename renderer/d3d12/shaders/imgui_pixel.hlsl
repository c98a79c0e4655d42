// The user interface's colour: the vertex colour times the texture. SDR targets take it as it is; HDR targets get
// it as light of the configured brightness, encoded with the ST 2084 curve.

#include "colour.hlsli"

struct ui_constants
{
    float2 inverse_display_size;
    float ui_nits;
    uint output_kind; // 0 SDR, 1 HDR (ST 2084)
};
[[vk::push_constant]] ConstantBuffer<ui_constants> constants;

Texture2D ui_texture : register(t0);
SamplerState ui_sampler : register(s0);

struct pixel_in
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

float3 srgb_to_linear(float3 c)
{
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

float4 main(pixel_in input) : SV_Target0
{
    float4 colour = input.colour * ui_texture.Sample(ui_sampler, input.uv);
    if (constants.output_kind == 1)
    {
        // Rec.709 primaries to Rec.2020, then to the display's signal
        float3 linear709 = srgb_to_linear(saturate(colour.rgb));
        colour.rgb = st2084(rec709_to_rec2020(linear709) * constants.ui_nits);
    }
    return colour;
}
