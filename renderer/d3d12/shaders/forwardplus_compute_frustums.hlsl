// One view-space frustum per screen tile, a thread per tile. Rows of pixels count from the top, where the normalised
// device y is 1.
#include "forwardplus_common.hlsli"

RWStructuredBuffer<tile_frustum> frustums : register(u0);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= thread_count.x || id.y >= thread_count.y)
    {
        return;
    }
    float2 pixel_min = float2(id.xy) * 8;
    float2 pixel_max = min(pixel_min + 8, screen_size);
    float2 ndc_min = float2(pixel_min.x / screen_size.x * 2 - 1, 1 - pixel_max.y / screen_size.y * 2);
    float2 ndc_max = float2(pixel_max.x / screen_size.x * 2 - 1, 1 - pixel_min.y / screen_size.y * 2);
    // corners counter-clockwise from the bottom left, as seen by the camera
    float3 corners[4] = {
        normalize(view_point(ndc_min)),
        normalize(view_point(float2(ndc_max.x, ndc_min.y))),
        normalize(view_point(ndc_max)),
        normalize(view_point(float2(ndc_min.x, ndc_max.y))),
    };
    float3 axis = normalize(corners[0] + corners[1] + corners[2] + corners[3]);
    tile_frustum frustum;
    [unroll] for (uint side = 0; side < 4; ++side)
    {
        float3 normal = normalize(cross(corners[side], corners[(side + 1) % 4]));
        if (dot(normal, axis) < 0)
        {
            normal = -normal;
        }
        frustum.planes[side * 4 + 0] = normal.x;
        frustum.planes[side * 4 + 1] = normal.y;
        frustum.planes[side * 4 + 2] = normal.z;
        frustum.planes[side * 4 + 3] = 0;
    }
    float cone_cosine = 1;
    [unroll] for (uint corner = 0; corner < 4; ++corner)
    {
        cone_cosine = min(cone_cosine, dot(axis, corners[corner]));
    }
    frustum.cone[0] = axis.x;
    frustum.cone[1] = axis.y;
    frustum.cone[2] = axis.z;
    frustum.cone[3] = cone_cosine;
    frustum.ndc[0] = ndc_min.x;
    frustum.ndc[1] = ndc_min.y;
    frustum.ndc[2] = ndc_max.x;
    frustum.ndc[3] = ndc_max.y;
    frustum.tile[0] = id.x;
    frustum.tile[1] = id.y;
    frustums[id.y * thread_count.x + id.x] = frustum;
}
