// The bright part of the input: a soft threshold with a quadratic knee around the threshold,
//   soft = clamp(b - (threshold - knee), 0, 2 knee)^2 * 0.25 / knee,  weight = max(soft, b - threshold) / b,
// b the brightest channel. A knee of 0 (0.25 / knee infinite) is a hard threshold: weight = max(b - threshold, 0) / b.
// NaN in the input counts as black and infinities as the largest half float, so neither spreads through the blur.
#include "bloom_common.hlsli"

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    float2 uv;
    if (!target_texel(id.xy, uv))
    {
        return;
    }
    float3 colour = source.Load(int3(id.xy, 0)).rgb;
    [unroll] for (int channel = 0; channel < 3; ++channel)
    {
        colour[channel] = isnan(colour[channel]) ? 0.0 : min(colour[channel], 65504.0);
    }
    float brightness = max(colour.r, max(colour.g, colour.b));
    float weight = max(brightness - threshold, 0.0);
    if (knee_twice > 0.0 && !isinf(quarter_over_knee))
    {
        float soft = clamp(brightness - threshold_minus_knee, 0.0, knee_twice);
        weight = max(soft * soft * quarter_over_knee, weight);
    }
    target[id.xy] = float4(colour * (weight / max(brightness, 1e-5)), 1.0);
}
