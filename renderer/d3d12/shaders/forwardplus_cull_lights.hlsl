// The lights of each screen tile, a group of 8 by 8 threads per tile. The tile's depth range comes from the
// G-buffer depth (reversed: 1 at the near plane, 0 where nothing was drawn). A light reaches the opaque list when
// its sphere meets the tile's frustum between the nearest and the farthest surface of the tile, and the translucent
// list when it meets the frustum between the near plane and the farthest surface. Each list takes its room in the
// index buffer through its counter; the grid keeps, per tile, the list's offset and count. Lights beyond the room
// of the index buffer are left out.
#include "forwardplus_common.hlsli"

struct packed_light
{
    float3 position; // relative to the camera
    float range;
    uint2 direction_inner;
    uint2 colour_outer;
};

Texture2D<float> depth_texture : register(t3);
StructuredBuffer<packed_light> lights : register(t8);
StructuredBuffer<tile_frustum> frustums : register(t9);
RWStructuredBuffer<uint> counter_opaque : register(u1);
RWStructuredBuffer<uint> counter_transparent : register(u2);
RWStructuredBuffer<uint> indices_opaque : register(u3);
RWStructuredBuffer<uint> indices_transparent : register(u4);
RWTexture2D<uint2> grid_opaque : register(u5);
RWTexture2D<uint2> grid_transparent : register(u6);

#define MAX_TILE_LIGHTS 256

groupshared uint depth_min_bits;
groupshared uint depth_max_bits;
groupshared uint count_opaque;
groupshared uint count_transparent;
groupshared uint offset_opaque;
groupshared uint offset_transparent;
groupshared uint list_opaque[MAX_TILE_LIGHTS];
groupshared uint list_transparent[MAX_TILE_LIGHTS];

// Whether the sphere meets the cone around the tile and lies on the inner side of its four planes.
bool sphere_in_frustum(tile_frustum frustum, float3 centre, float radius)
{
    float3 axis = float3(frustum.cone[0], frustum.cone[1], frustum.cone[2]);
    float distance = length(centre);
    if (distance > radius)
    {
        float centre_angle = acos(clamp(dot(centre, axis) / distance, -1, 1));
        if (centre_angle > acos(frustum.cone[3]) + asin(radius / distance))
        {
            return false;
        }
    }
    [unroll] for (uint side = 0; side < 4; ++side)
    {
        float3 normal = float3(frustum.planes[side * 4], frustum.planes[side * 4 + 1], frustum.planes[side * 4 + 2]);
        if (dot(normal, centre) + frustum.planes[side * 4 + 3] < -radius)
        {
            return false;
        }
    }
    return true;
}

bool sphere_in_depth_range(float centre_z, float radius, float nearest_z, float farthest_z)
{
    return centre_z - radius <= nearest_z && centre_z + radius >= farthest_z;
}

[numthreads(8, 8, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID, uint index : SV_GroupIndex)
{
    if (index == 0)
    {
        depth_min_bits = 0x7f7fffff;
        depth_max_bits = 0;
        count_opaque = 0;
        count_transparent = 0;
    }
    GroupMemoryBarrierWithGroupSync();

    uint2 pixel = group.xy * 8 + thread.xy;
    if (pixel.x < uint(screen_size.x) && pixel.y < uint(screen_size.y))
    {
        // depths are not negative: their bits sort as they do
        uint bits = asuint(max(depth_texture.Load(int3(pixel, 0)), 0));
        InterlockedMin(depth_min_bits, bits);
        InterlockedMax(depth_max_bits, bits);
    }
    GroupMemoryBarrierWithGroupSync();

    float depth_max = asfloat(depth_max_bits);
    bool has_surface = depth_max > 0;
    float nearest_z = view_z(depth_max);
    float farthest_z = view_z(asfloat(depth_min_bits));
    float near_plane_z = view_z(1);
    tile_frustum frustum = frustums[group.y * group_count.x + group.x];
    for (uint light = index; light < light_count; light += 64)
    {
        packed_light record = lights[light];
        float3 centre = mul(view_rotation, float4(record.position, 1)).xyz;
        if (!sphere_in_frustum(frustum, centre, record.range))
        {
            continue;
        }
        if (has_surface && sphere_in_depth_range(centre.z, record.range, nearest_z, farthest_z))
        {
            uint slot;
            InterlockedAdd(count_opaque, 1, slot);
            if (slot < MAX_TILE_LIGHTS)
            {
                list_opaque[slot] = light;
            }
        }
        if (sphere_in_depth_range(centre.z, record.range, near_plane_z, farthest_z))
        {
            uint slot;
            InterlockedAdd(count_transparent, 1, slot);
            if (slot < MAX_TILE_LIGHTS)
            {
                list_transparent[slot] = light;
            }
        }
    }
    GroupMemoryBarrierWithGroupSync();

    uint capacity = group_count.x * group_count.y * 64;
    if (index == 0)
    {
        uint wanted = min(count_opaque, MAX_TILE_LIGHTS);
        InterlockedAdd(counter_opaque[0], wanted, offset_opaque);
        offset_opaque = min(offset_opaque, capacity);
        count_opaque = min(wanted, capacity - offset_opaque);
        grid_opaque[group.xy] = uint2(offset_opaque, count_opaque);

        wanted = min(count_transparent, MAX_TILE_LIGHTS);
        InterlockedAdd(counter_transparent[0], wanted, offset_transparent);
        offset_transparent = min(offset_transparent, capacity);
        count_transparent = min(wanted, capacity - offset_transparent);
        grid_transparent[group.xy] = uint2(offset_transparent, count_transparent);
    }
    GroupMemoryBarrierWithGroupSync();

    for (uint entry = index; entry < count_opaque; entry += 64)
    {
        indices_opaque[offset_opaque + entry] = list_opaque[entry];
    }
    for (uint entry = index; entry < count_transparent; entry += 64)
    {
        indices_transparent[offset_transparent + entry] = list_transparent[entry];
    }
}
