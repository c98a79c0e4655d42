// The depth pre-filter: the G-buffer's reversed depth turned into view distance for level 0 of the working depths,
// and four smaller levels, each texel of which is the average of the four below it weighted towards the nearest
// (an edge keeps its near side rather than a depth between the surfaces). A group covers 16 by 16 pixels.
#include "gtao_common.hlsli"

Texture2D<float> source_depth : register(t0);
SamplerState point_sampler : register(s0);
RWTexture2D<float> depth_level0 : register(u0);
RWTexture2D<float> depth_level1 : register(u1);
RWTexture2D<float> depth_level2 : register(u2);
RWTexture2D<float> depth_level3 : register(u3);
RWTexture2D<float> depth_level4 : register(u4);

groupshared float level1_values[8][8];
groupshared float level2_values[4][4];
groupshared float level3_values[2][2];

float nearest_weighted(float4 values)
{
    float nearest = min(min(values.x, values.y), min(values.z, values.w));
    float4 weights = saturate(1 - (values - nearest) / (nearest * 0.05 + 1e-4));
    return dot(weights, values) / dot(weights, 1);
}

// Whether the level bound at the slot is the level `level` (a small target binds its last level more than once).
bool is_level(RWTexture2D<float> target, uint level, out uint2 size)
{
    target.GetDimensions(size.x, size.y);
    uint2 expected = max(uint2(viewport_size) >> level, 1);
    return all(size == expected);
}

void store(RWTexture2D<float> target, uint level, uint2 texel, float value)
{
    uint2 size;
    if (is_level(target, level, size) && all(texel < size))
    {
        target[texel] = value;
    }
}

[numthreads(8, 8, 1)]
void CSPrefilterDepths16x16(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    uint2 base = group.xy * 16 + thread.xy * 2;
    int2 last = viewport_size - 1;
    float4 distances;
    [unroll] for (uint i = 0; i < 4; ++i)
    {
        uint2 pixel = base + uint2(i & 1, i >> 1);
        float distance = view_distance(source_depth.Load(int3(min(int2(pixel), last), 0)));
        distances[i] = distance;
        if (all(int2(pixel) <= last))
        {
            depth_level0[pixel] = distance;
        }
    }
    float level1 = nearest_weighted(distances);
    store(depth_level1, 1, group.xy * 8 + thread.xy, level1);
    level1_values[thread.x][thread.y] = level1;
    GroupMemoryBarrierWithGroupSync();

    if (all((thread.xy & 1) == 0))
    {
        uint2 t = thread.xy;
        float level2 = nearest_weighted(float4(level1_values[t.x][t.y], level1_values[t.x + 1][t.y],
                                               level1_values[t.x][t.y + 1], level1_values[t.x + 1][t.y + 1]));
        store(depth_level2, 2, group.xy * 4 + t / 2, level2);
        level2_values[t.x / 2][t.y / 2] = level2;
    }
    GroupMemoryBarrierWithGroupSync();

    if (all((thread.xy & 3) == 0))
    {
        uint2 t = thread.xy / 2;
        float level3 = nearest_weighted(float4(level2_values[t.x][t.y], level2_values[t.x + 1][t.y],
                                               level2_values[t.x][t.y + 1], level2_values[t.x + 1][t.y + 1]));
        store(depth_level3, 3, group.xy * 2 + t / 2, level3);
        level3_values[t.x / 2][t.y / 2] = level3;
    }
    GroupMemoryBarrierWithGroupSync();

    if (all(thread.xy == 0))
    {
        float level4 = nearest_weighted(float4(level3_values[0][0], level3_values[1][0], level3_values[0][1],
                                               level3_values[1][1]));
        store(depth_level4, 4, group.xy, level4);
    }
}
