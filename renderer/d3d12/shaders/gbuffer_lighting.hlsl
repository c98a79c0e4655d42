// The deferred lighting: one thread per pixel of the render size, in groups of 8 by 8, lights the main G-buffer
// into "scene_lit_texture" (linear Rec.709 RGB, the units of the light colours).
//
// What the G-buffer channels carry (written by the material shaders):
//   t0 diffuse   rgb base colour, linear
//   t1 emission  rgb emitted light, added as it is
//   t2 params    r metalness, g perceptual roughness, b specular reflectance (F0 = 0.16 b^2 for dielectrics,
//                0.5 giving 4 %), a the material's ambient occlusion (1: none)
//   t3 normal    rgb = 0.5 * view-space unit normal + 0.5 (turned to world axes with the inverse view rotation)
//   t4 depth     reversed depth: 0 where nothing was drawn (the sky box's colour is then in the emission alone)
//
// For a drawn pixel, with N the normal, V the direction to the camera and L the direction to the dominant light
// (the constants' light_direction, normalised), C its colour turned from CIE XYZ to linear RGB:
//   diffuse colour c = base * (1 - metalness); F0 = lerp(0.16 b^2, base, metalness); a = max(roughness^2, 0.002)
//   direct = (c / pi + D * Vis * F) * C * saturate(N.L) * shadow
//     D   = a^2 / (pi * ((N.H)^2 (a^2 - 1) + 1)^2)                          (GGX)
//     Vis = 0.5 / (N.L sqrt((N.V)^2 (1 - a^2) + a^2) + N.V sqrt((N.L)^2 (1 - a^2) + a^2))   (height-correlated Smith)
//     F   = F0 + (saturate(50 F0) - F0) (1 - V.H)^5    (Schlick; a surface without reflectance reflects nothing)
//     shadow = cascade shadow (the comparison sampler, "shadow_projection_buffer") * contact shadow (t12)
//   ambient = (c * diffuse IBL(N) + specular IBL(R, roughness) * (F0 * brdf.x + brdf.y)) * occlusion
//     occlusion = min(ambient occlusion (t5), the material's); the diffuse IBL cube holds the light a white
//     Lambert surface facing its direction reflects
//   the Forward+ lights of the pixel's 8 x 8 tile add like the dominant light, each with its range and cone
//   lit = (direct + ambient + lights + emission) * transmittance + inscattered light (the aerial-perspective table)
// The cubes and the aerial table are read by their layout in sky_tables.hlsli.
// With the stand-ins of absent passes (white occlusion and contact shadows, black cubes, no lights, a neutral aerial
// table) a pixel is lit by the dominant light and its emission alone.

#include "sky_tables.hlsli"

cbuffer lighting_constants : register(b2)
{
    float4x4 inverse_view;        // the inverse of the view rotation
    float4x4 inverse_projection;  // the inverse of the jittered projection
    float3 light_direction;       // towards the dominant light
    float camera_altitude;
    float3 light_colour;          // CIE XYZ
    float simulation_time;
};

// one light view-projection per cascade (of camera-relative positions) and the squared far distance of each
cbuffer shadow_projections : register(b11)
{
    float4x4 cascade_projection[8];
    float4 cascade_far_squared[2];
};

Texture2D<float4> gbuffer_diffuse : register(t0);
Texture2D<float4> gbuffer_emission : register(t1);
Texture2D<float4> gbuffer_params : register(t2);
Texture2D<float4> gbuffer_normal : register(t3);
Texture2D<float> gbuffer_depth : register(t4);
Texture2D<float> ambient_occlusion : register(t5);
TextureCube<float4> env_diffuse : register(t8);
TextureCube<float4> env_specular : register(t9);
Texture2D<float2> env_brdf : register(t10);
Texture2DArray<float> shadow_depths : register(t11);
Texture2D<float> contact_shadows : register(t12);
// rgb the light scattered in towards the camera, a the transmittance; u, v the screen, slices the distance
Texture2DArray<float4> aerial_table : register(t14);
Texture2D<uint2> light_grid : register(t16);     // per 8 x 8 tile: first index, count
StructuredBuffer<uint> light_indices : register(t17);

struct packed_light
{
    float3 position; // relative to the camera
    float range;
    uint2 direction; // halves: direction x, y, z, cosine of the inner cone
    uint2 colour;    // halves: X, Y, Z, cosine of the outer cone
};
StructuredBuffer<packed_light> lights : register(t18);

SamplerState linear_clamp : register(s8);
SamplerComparisonState shadow_sampler : register(s11);
SamplerState linear_repeat_h : register(s13);

[[vk::image_format("rgba16f")]] RWTexture2D<float4> lit_image : register(u0);

static const float pi = 3.14159265358979;

float3 xyz_to_rgb(float3 xyz)
{
    return float3(3.2409699 * xyz.x - 1.5373832 * xyz.y - 0.4986108 * xyz.z,
                  -0.9692436 * xyz.x + 1.8759675 * xyz.y + 0.0415551 * xyz.z,
                  0.0556301 * xyz.x - 0.2039770 * xyz.y + 1.0569715 * xyz.z);
}

struct surface
{
    float3 normal;
    float3 view; // towards the camera
    float3 diffuse;
    float3 f0;
    float alpha;
};

// What one light of colour `colour` (linear RGB) from direction `to_light` adds.
float3 shade(surface s, float3 to_light, float3 colour)
{
    float n_l = saturate(dot(s.normal, to_light));
    if (n_l <= 0.0)
    {
        return 0.0;
    }
    float n_v = max(dot(s.normal, s.view), 1e-4);
    float3 h = normalize(to_light + s.view);
    float n_h = saturate(dot(s.normal, h));
    float v_h = saturate(dot(s.view, h));
    float a2 = s.alpha * s.alpha;
    float d = a2 / (pi * pow(n_h * n_h * (a2 - 1.0) + 1.0, 2.0));
    float vis = 0.5 / (n_l * sqrt(n_v * n_v * (1.0 - a2) + a2) + n_v * sqrt(n_l * n_l * (1.0 - a2) + a2));
    float3 f = s.f0 + (saturate(50.0 * s.f0) - s.f0) * pow(1.0 - v_h, 5.0);
    return (s.diffuse / pi + d * vis * f) * colour * n_l;
}

// The cascade shadow of a camera-relative position: 1 lit, 0 in shadow; 1 beyond the last cascade.
float cascade_shadow(float3 position)
{
    float distance_squared = dot(position, position);
    for (uint cascade = 0; cascade < 8; ++cascade)
    {
        float far_squared = cascade_far_squared[cascade / 4][cascade % 4];
        if (distance_squared < far_squared)
        {
            float4 projected = mul(cascade_projection[cascade], float4(position, 1.0));
            projected.xyz /= projected.w;
            float2 uv = projected.xy * float2(0.5, -0.5) + 0.5;
            if (any(uv < 0.0) || any(uv > 1.0))
            {
                return 1.0;
            }
            return shadow_depths.SampleCmpLevelZero(shadow_sampler, float3(uv, cascade), projected.z);
        }
    }
    return 1.0;
}

float3 forward_lights(surface s, float3 position, uint2 pixel)
{
    uint grid_width, grid_height;
    light_grid.GetDimensions(grid_width, grid_height);
    uint2 tile = min(pixel / 8, uint2(grid_width, grid_height) - 1);
    uint2 list = light_grid.Load(int3(tile, 0));
    uint index_count, index_stride;
    light_indices.GetDimensions(index_count, index_stride);
    uint light_count, light_stride;
    lights.GetDimensions(light_count, light_stride);
    float3 sum = 0.0;
    for (uint n = 0; n < list.y && list.x + n < index_count; ++n)
    {
        uint index = light_indices[list.x + n];
        if (index >= light_count)
        {
            continue;
        }
        packed_light light = lights[index];
        float3 to_light = light.position - position;
        float distance = length(to_light);
        if (distance >= light.range || distance <= 0.0)
        {
            continue;
        }
        to_light /= distance;
        float4 direction = float4(f16tof32(light.direction.x), f16tof32(light.direction.x >> 16),
                                  f16tof32(light.direction.y), f16tof32(light.direction.y >> 16));
        float4 colour = float4(f16tof32(light.colour.x), f16tof32(light.colour.x >> 16), f16tof32(light.colour.y),
                               f16tof32(light.colour.y >> 16));
        float window = pow(saturate(1.0 - pow(distance / light.range, 4.0)), 2.0);
        float falloff = window / (distance * distance + 1.0);
        // a point light has its outer cone at -1
        float cone = colour.w <= -1.0 ? 1.0 : smoothstep(colour.w, direction.w, dot(-to_light, direction.xyz));
        sum += shade(s, to_light, xyz_to_rgb(colour.xyz)) * falloff * cone;
    }
    return sum;
}

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    lit_image.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    int3 texel = int3(id.xy, 0);
    float2 uv = (float2(id.xy) + 0.5) / float2(width, height);
    float3 emission = gbuffer_emission.Load(texel).rgb;
    float depth = gbuffer_depth.Load(texel);
    if (depth <= 0.0)
    {
        lit_image[id.xy] = float4(emission, 1.0);
        return;
    }

    // the camera-relative world position of the pixel
    float4 view_position = mul(inverse_projection, float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0));
    view_position /= view_position.w;
    float3 position = mul(inverse_view, float4(view_position.xyz, 0.0)).xyz;
    float distance = length(position);

    float4 params = gbuffer_params.Load(texel);
    float3 base = gbuffer_diffuse.Load(texel).rgb;
    surface s;
    s.normal = normalize(mul(inverse_view, float4(gbuffer_normal.Load(texel).xyz * 2.0 - 1.0, 0.0)).xyz);
    s.view = distance > 0.0 ? -position / distance : float3(0.0, 0.0, 1.0);
    s.diffuse = base * (1.0 - params.r);
    s.f0 = lerp(0.16 * params.b * params.b, base, params.r);
    s.alpha = max(params.g * params.g, 0.002);

    float shadow = cascade_shadow(position) * contact_shadows.SampleLevel(linear_clamp, uv, 0);
    float3 to_light = normalize(light_direction);
    float3 direct = shade(s, to_light, xyz_to_rgb(light_colour)) * shadow;

    float occlusion = min(ambient_occlusion.SampleLevel(linear_clamp, uv, 0), params.a);
    float n_v = saturate(dot(s.normal, s.view));
    uint specular_width, specular_height, specular_levels;
    env_specular.GetDimensions(0, specular_width, specular_height, specular_levels);
    float3 reflected = reflect(-s.view, s.normal);
    float2 brdf = env_brdf.SampleLevel(linear_clamp, float2(n_v, params.g), 0);
    float3 ambient = (s.diffuse * env_diffuse.SampleLevel(linear_clamp, EnvironmentCubeDirection(s.normal), 0).rgb +
                      env_specular.SampleLevel(linear_clamp, EnvironmentCubeDirection(reflected),
                                               params.g * (specular_levels - 1)).rgb *
                          (s.f0 * brdf.x + brdf.y)) *
                     occlusion;

    float3 lit = direct + ambient + forward_lights(s, position, id.xy) + emission;

    // aerial perspective, by the table's own layout (sky_tables.hlsli); the far plane from the projection
    float4 far_point = mul(inverse_projection, float4(0.0, 0.0, 0.0, 1.0));
    float4 aerial = SampleAerialPerspective(aerial_table, linear_clamp, uv, distance, -far_point.z / far_point.w);
    lit = lit * aerial.a + aerial.rgb;
    lit_image[id.xy] = float4(lit, 1.0);
}
