// The denoise passes of the ambient occlusion: each pixel takes the average of itself and its four neighbours,
// each neighbour weighted by the edge between them (seen from both sides) and the blur strength, so the term is
// smoothed along surfaces but not across their edges. A group covers 16 by 8 pixels, two per thread.
#include "gtao_common.hlsli"

Texture2D<uint> source_term : register(t0);
Texture2D<float4> gbuffer_normal : register(t1);
[[spv::format_r8ui]] RWTexture2D<uint> destination : register(u0);
[[spv::format_r8]] RWTexture2D<float> edges_input : register(u1);
[[spv::format_r11fg11fb10f]] RWTexture2D<float3> debug_output : register(u2);
SamplerState point_sampler : register(s0);

float term_at(int2 pixel)
{
    return float(source_term.Load(int3(clamp(pixel, int2(0, 0), viewport_size - 1), 0))) / 255.0;
}

float4 edges_at(int2 pixel)
{
    return unpack_edges(edges_input[clamp(pixel, int2(0, 0), viewport_size - 1)]);
}

float denoised(int2 pixel)
{
    float4 edges = edges_at(pixel);
    // each neighbour's own edge back towards this pixel: its right, left, bottom and top
    float4 back = float4(edges_at(pixel + int2(-1, 0)).y, edges_at(pixel + int2(1, 0)).x,
                         edges_at(pixel + int2(0, -1)).w, edges_at(pixel + int2(0, 1)).z);
    float4 weights = min(edges, back) * denoise_blur_beta * 0.25;
    float4 neighbours = float4(term_at(pixel + int2(-1, 0)), term_at(pixel + int2(1, 0)),
                               term_at(pixel + int2(0, -1)), term_at(pixel + int2(0, 1)));
    return (term_at(pixel) + dot(weights, neighbours)) / (1 + dot(weights, 1));
}

void denoise(uint3 id, bool last)
{
    [unroll] for (uint i = 0; i < 2; ++i)
    {
        int2 pixel = int2(id.x * 2 + i, id.y);
        if (any(pixel >= viewport_size))
        {
            continue;
        }
        float value = denoised(pixel);
        destination[pixel] = uint(saturate(value) * 255 + 0.5);
        if (last)
        {
            debug_output[pixel] = float3(value, value, value);
        }
    }
}

[numthreads(8, 8, 1)]
void CSDenoisePass(uint3 id : SV_DispatchThreadID)
{
    denoise(id, false);
}

[numthreads(8, 8, 1)]
void CSDenoiseLastPass(uint3 id : SV_DispatchThreadID)
{
    denoise(id, true);
}
