// Half the size: the bilinear tap at the texel's centre (weight 1/2) and four diagonal taps one source texel away
// (1/8 each), which together cover a 4 x 4 block of the source mip.
#include "bloom_common.hlsli"

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    float2 uv;
    if (!target_texel(id.xy, uv))
    {
        return;
    }
    float2 step = source_texel_size();
    float3 sum = 0.5 * source.SampleLevel(linear_clamp, uv, 0).rgb;
    sum += 0.125 * source.SampleLevel(linear_clamp, uv + float2(-step.x, -step.y), 0).rgb;
    sum += 0.125 * source.SampleLevel(linear_clamp, uv + float2(step.x, -step.y), 0).rgb;
    sum += 0.125 * source.SampleLevel(linear_clamp, uv + float2(-step.x, step.y), 0).rgb;
    sum += 0.125 * source.SampleLevel(linear_clamp, uv + float2(step.x, step.y), 0).rgb;
    target[id.xy] = float4(sum, 1.0);
}
