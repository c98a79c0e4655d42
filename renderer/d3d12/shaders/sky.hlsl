// The sky texture: the radiance arriving at the camera from every direction, marched from the camera to the top
// of the atmosphere or to the ground, which shows lit by sun and moon (sky_common.hlsli has the layout).
#include "sky_aerial_common.hlsli"
#include "sky_scatter.hlsli"

[[spv::format_rgba16f]] RWTexture2D<float4> sky_texture : register(u1);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    sky_texture.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    float3 direction = SkyTextureDirection((float2(id.xy) + 0.5) / float2(width, height));
    float altitude = max(sky_camera_height, 0);
    float r0 = sky_ground_radius + altitude;
    bool ground;
    float length_of_ray = SkyRayLength(altitude, direction.y, ground);
    SkyBodies bodies = SkyBodiesOf(sky_sun_direction, sky_moon_direction);
    SkyMarchState state = SkyMarchStart();
    // steps closer together near the camera, where the air is densest
    const uint steps = 40;
    float from = 0;
    for (uint i = 0; i < steps; ++i)
    {
        float t = float(i + 1) / steps;
        float to = length_of_ray * t * t;
        SkyMarchStep(state, r0, direction, from, to, bodies);
        from = to;
    }
    float4 radiance = state.inscatter;
    if (ground)
    {
        radiance += state.transmittance * SkyGroundLight(direction * length_of_ray, r0, bodies);
    }
    sky_texture[id.xy] = float4(max(SkySpectrumToRgb(radiance), 0), 1);
}
