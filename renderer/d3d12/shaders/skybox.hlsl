// The sky behind the scene: drawn over the main G-buffer where its depth still holds the cleared far value, into
// the emission target (what the lighting passes on as it is), from the live sky texture and the "Skybox" cube.
#include "sky_common.hlsli"

TextureCube<float4> skybox : register(t0);
Texture2D<float4> sky_texture : register(t13);
SamplerState linear_clamp : register(s0);
SamplerState linear_clamp_v_repeat_h : register(s13);

cbuffer SkyboxConstants : register(b0)
{
    float4x4 inverse_view_projection; // of the jittered projection and the view rotation
    float4x4 reprojection;
    float3 sun_direction;
    float camera_height;
    float3 moon_direction;
};

struct fx_output
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

struct gbuffer_output
{
    float4 diffuse : SV_Target0;
    float4 emission : SV_Target1;
    float4 params : SV_Target2;
    float4 normal : SV_Target3;
    float4 motion : SV_Target4;
};

gbuffer_output main(fx_output input)
{
    float4 point_on_near_plane = mul(inverse_view_projection, float4(input.uv.x * 2 - 1, 1 - input.uv.y * 2, 1, 1));
    float3 world = normalize(point_on_near_plane.xyz / point_on_near_plane.w);
    float3 sky = sky_texture.SampleLevel(linear_clamp_v_repeat_h, SkyTextureUv(world), 0).rgb +
                 skybox.SampleLevel(linear_clamp, EnvironmentCubeDirection(world), 0).rgb;
    gbuffer_output output;
    output.diffuse = 0;
    output.emission = float4(sky, 0);
    output.params = float4(0, 0, 0, 1);
    output.normal = float4(0.5, 0.5, 1, 0);
    output.motion = 0;
    return output;
}
