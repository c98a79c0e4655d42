// Lights the six faces of the environment G-buffer into level 0 of the working cube, one tile of all faces a
// dispatch: the sky snapshot where nothing was drawn (and the "Skybox" cube over it), elsewhere the surfaces lit
// by the sky's dominant light and by the previous cycle's diffuse irradiance.
//
// The aerial table (t14) follows the camera's view and stays unread here: the faces look every way.
//
// The faces' depth is read as stored: reversed, 1 at 0.1 m, 0 where nothing was drawn; b1 holds the inverse of the
// very projection the faces were drawn with.
#include "envmap_common.hlsli"

TextureCube<float4> skybox : register(t0);
Texture2DArray<float4> gbuffer_diffuse : register(t1);
Texture2DArray<float4> gbuffer_normal : register(t2);
Texture2DArray<float4> gbuffer_params : register(t3);
Texture2DArray<float> gbuffer_depth : register(t4);
TextureCube<float4> previous_irradiance : register(t5);
Texture2D<float4> sky_texture : register(t13);
Texture2DArray<float4> aerial_lut : register(t14);
[[spv::format_r11fg11fb10f]] RWTexture2DArray<float4> target : register(u0);
SamplerState linear_clamp : register(s0);
SamplerState point_clamp : register(s1);
SamplerState sky_linear : register(s13);

cbuffer FaceProjection : register(b1)
{
    float4x4 inverse_face_projection;
};

struct CubeLightingConstants
{
    uint tile_x;
    uint tile_y;
    uint unused0;
    uint unused1;
    float3 light_direction;
    float camera_height;
    float3 light_colour; // CIE XYZ
};
[[vk::push_constant]] ConstantBuffer<CubeLightingConstants> constants;

float3 XyzToRgb(float3 xyz)
{
    return float3(dot(float3(3.2404542, -1.5371385, -0.4985314), xyz),
                  dot(float3(-0.969266, 1.8760108, 0.041556), xyz),
                  dot(float3(0.0556434, -0.2040259, 1.0572252), xyz));
}

[numthreads(32, 32, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height, faces;
    target.GetDimensions(width, height, faces);
    uint2 texel = id.xy + uint2(constants.tile_x, constants.tile_y);
    if (texel.x >= width || texel.y >= height)
    {
        return;
    }
    uint face = id.z;
    float2 uv = (float2(texel) + 0.5) / float2(width, height);
    float3 cube_direction = CubeSamplerDirection(face, uv);
    float3 world = EnvironmentCubeDirection(cube_direction);
    float3 background = sky_texture.SampleLevel(sky_linear, SkyTextureUv(world), 0).rgb +
                        skybox.SampleLevel(linear_clamp, cube_direction, 0).rgb;
    float depth = gbuffer_depth.SampleLevel(point_clamp, float3(uv, face), 0);
    float3 colour = background;
    if (depth > 0)
    {
        float4 view = mul(inverse_face_projection, float4(uv.x * 2 - 1, 1 - uv.y * 2, depth, 1));
        float distance = length(view.xyz / view.w);
        float3 albedo = gbuffer_diffuse.SampleLevel(point_clamp, float3(uv, face), 0).rgb;
        float3 normal = normalize(gbuffer_normal.SampleLevel(point_clamp, float3(uv, face), 0).xyz * 2 - 1);
        float4 params = gbuffer_params.SampleLevel(point_clamp, float3(uv, face), 0);
        float3 diffuse = albedo * (1 - params.r);
        float3 light = XyzToRgb(constants.light_colour) * saturate(dot(normal, constants.light_direction));
        float3 ambient = previous_irradiance.SampleLevel(linear_clamp, EnvironmentCubeDirection(normal), 0).rgb;
        colour = diffuse * (light / sky_pi + ambient * params.a);
        // the air between, at the camera's altitude: the surface fades into the sky behind it
        float thinning = exp(-dot(SkyExtinctionAt(constants.camera_height).total, 0.25) * distance);
        colour = colour * thinning + background * (1 - thinning);
    }
    target[uint3(texel, face)] = float4(max(colour, 0), 1);
}
