// What the aerial-perspective and sky-texture dispatches share: their constants at b0.
#ifndef SKY_AERIAL_COMMON_HLSLI
#define SKY_AERIAL_COMMON_HLSLI

cbuffer SkyDispatchConstants : register(b0)
{
    float4x4 sky_inverse_view_rotation;
    float4x4 sky_inverse_projection;
    float3 sky_sun_direction;
    float sky_camera_height;
    float3 sky_moon_direction;
    float sky_far_distance;
};

#endif
