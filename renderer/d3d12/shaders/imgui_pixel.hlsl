// The user interface's colour: the vertex colour times the texture. SDR targets take it as it is; HDR targets get
// it as light of the configured brightness, encoded with the ST 2084 curve.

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

float3 st2084(float3 nits)
{
    const float m1 = 0.1593017578125;
    const float m2 = 78.84375;
    const float c1 = 0.8359375;
    const float c2 = 18.8515625;
    const float c3 = 18.6875;
    float3 y = pow(saturate(nits / 10000.0), m1);
    return pow((c1 + c2 * y) / (1.0 + c3 * y), m2);
}

float4 main(pixel_in input) : SV_Target0
{
    float4 colour = input.colour * ui_texture.Sample(ui_sampler, input.uv);
    if (constants.output_kind == 1)
    {
        // Rec.709 primaries to Rec.2020, then to the display's signal
        float3 linear709 = srgb_to_linear(saturate(colour.rgb));
        float3x3 to2020 = float3x3(0.6274, 0.3293, 0.0433,
                                   0.0691, 0.9195, 0.0114,
                                   0.0164, 0.0880, 0.8956);
        colour.rgb = st2084(mul(to2020, linear709) * constants.ui_nits);
    }
    return colour;
}
