// What the bloom passes share: the constants, one source and one target mip, the linear clamping sampler.

cbuffer bloom_constants : register(b0)
{
    float threshold;
    float threshold_minus_knee;
    float knee_twice;
    float quarter_over_knee;
    float mix_factor;
};

Texture2D<float4> source : register(t0);
[[spv::format_rgba16f]] RWTexture2D<float4> target : register(u0);
SamplerState linear_clamp : register(s0);

// The texel's centre in the target's texture coordinates; false beyond the target.
bool target_texel(uint2 id, out float2 uv)
{
    uint width, height;
    target.GetDimensions(width, height);
    uv = (float2(id) + 0.5) / float2(width, height);
    return id.x < width && id.y < height;
}

float2 source_texel_size()
{
    uint width, height;
    source.GetDimensions(width, height);
    return 1.0 / float2(width, height);
}

// A 3 x 3 tent (weights 1 2 1 by 1 2 1) of bilinear taps one source texel apart around uv.
float3 tent(float2 uv)
{
    float2 step = source_texel_size();
    float3 sum = 0;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            float weight = (2 - abs(x)) * (2 - abs(y));
            sum += weight * source.SampleLevel(linear_clamp, uv + float2(x, y) * step, 0).rgb;
        }
    }
    return sum / 16.0;
}
