// The aerial-perspective volume: for every view direction of the camera (the table's u, v) the light scattered
// into the ray and the transmittance up to the end of each of the 16 slices (sky_common.hlsli has the layout).
#include "sky_aerial_common.hlsli"
#include "sky_scatter.hlsli"

[[spv::format_rgba16f]] RWTexture2DArray<float4> aerial_lut : register(u0);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height, slices;
    aerial_lut.GetDimensions(width, height, slices);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    float2 uv = (float2(id.xy) + 0.5) / float2(width, height);
    float4 clip = float4(uv.x * 2 - 1, 1 - uv.y * 2, 0.5, 1);
    float4 view = mul(sky_inverse_projection, clip);
    float3 direction = normalize(mul(sky_inverse_view_rotation, float4(view.xyz / view.w, 0)).xyz);
    float r0 = sky_ground_radius + max(sky_camera_height, 0);
    SkyBodies bodies = SkyBodiesOf(sky_sun_direction, sky_moon_direction);
    SkyMarchState state = SkyMarchStart();
    float from = 0;
    for (uint slice = 0; slice < slices; ++slice)
    {
        float to = SkyAerialSliceDistance(slice, sky_far_distance);
        const uint steps = 4;
        for (uint i = 0; i < steps; ++i)
        {
            SkyMarchStep(state, r0, direction, lerp(from, to, float(i) / steps), lerp(from, to, float(i + 1) / steps),
                         bodies);
        }
        from = to;
        aerial_lut[uint3(id.xy, slice)] = float4(max(SkySpectrumToRgb(state.inscatter), 0),
                                                 dot(state.transmittance, 0.25));
    }
}
