// One frame of the temporal upscaler: the jittered render-size image folded into the display-size history.
// See upscaler.h for the method; the history's alpha is the weight accumulated so far.
#include "upscale_common.hlsli"

Texture2D<float4> colour : register(t0);
Texture2D<float> depth : register(t1);
Texture2D<float2> motion : register(t2);
Texture2D<float4> previous : register(t3);
[[spv::format_rgba32f]] RWTexture2D<float4> history : register(u0);
SamplerState linear_clamp : register(s0);

static const float max_weight = 16.0;
// exp(-sharpness d^2), d in display pixels: about 0.4 pixels of deviation
static const float sample_falloff = 3.0;

float3 clean(float3 c)
{
    [unroll] for (int channel = 0; channel < 3; ++channel)
    {
        c[channel] = isnan(c[channel]) ? 0.0 : clamp(c[channel], 0.0, 65504.0);
    }
    return c;
}

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= uint(constants.display_size.x) || id.y >= uint(constants.display_size.y))
    {
        return;
    }
    const float2 scale = constants.render_size / constants.display_size;
    // the display pixel's centre in render pixels, without and with the jitter
    const float2 centre = (float2(id.xy) + 0.5) * scale;
    const float2 rendered = centre + constants.jitter;
    const int2 base = int2(floor(rendered));
    const int2 last = int2(constants.render_size) - 1;

    float3 sum = 0;
    float weights = 0;
    float3 lowest = 1e9;
    float3 highest = -1e9;
    int2 nearest = clamp(base, int2(0, 0), last);
    float nearest_depth = depth.Load(int3(nearest, 0));
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            const int2 texel = clamp(base + int2(x, y), int2(0, 0), last);
            const float3 c = compress(clean(colour.Load(int3(texel, 0)).rgb / constants.pre_exposure));
            lowest = min(lowest, c);
            highest = max(highest, c);
            const float2 offset = (float2(texel) + 0.5 - constants.jitter - centre) / scale;
            const float weight = exp(-sample_falloff * dot(offset, offset));
            sum += weight * c;
            weights += weight;
            const float d = depth.Load(int3(texel, 0));
            if (d > nearest_depth)
            {
                nearest_depth = d;
                nearest = texel;
            }
        }
    }

    // the history where this pixel's point was a frame ago
    const float2 uv = (float2(id.xy) + 0.5) / constants.display_size;
    const float2 moved = motion.Load(int3(nearest, 0)) * constants.motion_scale / constants.render_size;
    const float2 before = uv + moved;
    float4 past = 0;
    if (constants.reset == 0 && all(before >= 0.0) && all(before <= 1.0))
    {
        past = previous.SampleLevel(linear_clamp, before, 0);
    }
    const float past_weight = clamp(past.a, 0.0, max_weight);
    const float3 kept = clamp(past.rgb, lowest, highest);
    const float total = past_weight + weights;
    const float3 result = (kept * past_weight + sum) / max(total, 1e-6);
    history[id.xy] = float4(result, min(total, max_weight));
}
