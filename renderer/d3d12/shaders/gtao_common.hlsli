// What the ambient-occlusion passes share: their constant block and the conversions of depth and position.
//
// View space here is x right, y up and z the positive distance ahead of the camera. The depth buffer is this
// renderer's reversed one with the near plane at 0.1 m: with a = depth_unpack.y (the projection's [2][2]), a depth
// d lies at the distance 0.1 (1 + a) / (d + a), 0.1 m at d = 1 and the far distance at d = 0.

cbuffer gtao_constants : register(b0)
{
    int2 viewport_size;
    float2 viewport_pixel_size;
    float2 depth_unpack;
    float2 camera_tan_half_fov;
    float2 ndc_to_view_mul;
    float2 ndc_to_view_add;
    float2 ndc_to_view_mul_x_pixel_size;
    float effect_radius;
    float effect_falloff_range;
    float radius_multiplier;
    float constants_padding;
    float final_value_power;
    float denoise_blur_beta;
    float sample_distribution_power;
    float thin_occluder_compensation;
    float depth_mip_sampling_offset;
    uint noise_index;
};

static const float near_plane = 0.1;

float view_distance(float depth)
{
    float a = depth_unpack.y;
    return near_plane * (1 + a) / (max(depth, 0) + a);
}

// The view-space position at texture coordinates (0, 0 at the top left) and a distance.
float3 view_position(float2 uv, float distance)
{
    return float3((ndc_to_view_mul * uv + ndc_to_view_add) * distance, distance);
}

// Edges towards the left, right, top and bottom neighbours, 1 where the surface goes on, as two bits each.
float pack_edges(float4 edges)
{
    uint4 quantised = uint4(round(saturate(edges) * 3));
    return float((quantised.x << 6) | (quantised.y << 4) | (quantised.z << 2) | quantised.w) / 255.0;
}

float4 unpack_edges(float packed)
{
    uint value = uint(packed * 255.0 + 0.5);
    return float4((value >> 6) & 3, (value >> 4) & 3, (value >> 2) & 3, value & 3) / 3.0;
}
