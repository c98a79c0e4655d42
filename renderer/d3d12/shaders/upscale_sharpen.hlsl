// The upscaler's output: the history lightly sharpened against its four neighbours, kept within their range so
// edges do not ring, and turned back from the accumulation's tone mapping into HDR colour.
#include "upscale_common.hlsli"

Texture2D<float4> history : register(t0);
[[spv::format_rgba16f]] RWTexture2D<float4> output : register(u0);

float3 at(int2 texel)
{
    const int2 last = int2(constants.display_size) - 1;
    return history.Load(int3(clamp(texel, int2(0, 0), last), 0)).rgb;
}

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= uint(constants.display_size.x) || id.y >= uint(constants.display_size.y))
    {
        return;
    }
    const int2 p = int2(id.xy);
    const float3 c = at(p);
    float3 result = c;
    if (constants.sharpen != 0)
    {
        const float3 left = at(p + int2(-1, 0));
        const float3 right = at(p + int2(1, 0));
        const float3 up = at(p + int2(0, -1));
        const float3 down = at(p + int2(0, 1));
        const float3 lowest = min(c, min(min(left, right), min(up, down)));
        const float3 highest = max(c, max(max(left, right), max(up, down)));
        const float3 detail = c - 0.25 * (left + right + up + down);
        result = clamp(c + constants.sharpness * detail, lowest, highest);
    }
    output[id.xy] = float4(expand(result) * constants.pre_exposure, 1.0);
}
