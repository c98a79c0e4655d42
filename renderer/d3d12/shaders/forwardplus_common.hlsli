// What the two forward+ passes share: the view and dispatch parameters and the tile frustum record.

cbuffer view_parameters : register(b3)
{
    float4x4 inverse_projection;
    float4x4 view_rotation; // camera-relative world to view space
    float2 screen_size;
    uint light_count;
};

cbuffer dispatch_parameters : register(b4)
{
    uint3 group_count;
    uint3 thread_count;
};

// The view-space frustum of one tile of 8 by 8 pixels (104 bytes): the four side planes through the eye with their
// normals pointing inwards, the cone around the tile (axis and cosine of its half angle), the tile's rectangle in
// normalised device coordinates and the tile's column and row.
struct tile_frustum
{
    float planes[16];
    float cone[4];
    float ndc[4]; // min x, min y, max x, max y
    uint tile[2];
};

// A point of the near plane at the given normalised device coordinates, in view space.
float3 view_point(float2 ndc)
{
    float4 position = mul(inverse_projection, float4(ndc, 1, 1));
    return position.xyz / position.w;
}

// The view-space z (negative in front of the camera) of a reversed depth value.
float view_z(float depth)
{
    float4 position = mul(inverse_projection, float4(0, 0, depth, 1));
    return position.z / position.w;
}
