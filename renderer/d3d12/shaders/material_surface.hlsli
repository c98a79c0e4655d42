// The pixel shaders of the legacy material templates, one set per template (the including file picks the
// template's textures with NORMAL_TEXTURE, SPECGLOSS_TEXTURE, REFLECTION and WATER):
//   deferred_main  pass 0, into the main G-buffer
//   forward_main   pass 1, lit over the scene, premultiplied
//   cubemap_main   pass 2, into the environment's cube G-buffer
// Textures: t0 "diffuse" (sRGB); t1 "normal" (a normal map, or the reflection map of REFLECTION); t2 "specgloss"
// (specular in red, glossiness in green). What the G-buffer's channels carry:
//   diffuse  rgb base colour (linear), a 1 where something was drawn
//   emission rgb emitted light
//   params   r metalness, g roughness, b specular reflectance (0.5: 4 %), a occlusion (1: none)
//   normal   view-space normal × 0.5 + 0.5 (the per-draw transform is model-view; the lighting turns it back with
//            the inverse view rotation)
//   motion   previous minus current position, in fractions of the render size
#include "material_common.hlsli"

[[vk::push_constant]] ConstantBuffer<draw_push> draw;

Texture2D diffuse_texture : register(t0);
SamplerState diffuse_sampler : register(s0);
#if defined(NORMAL_TEXTURE) || defined(REFLECTION)
Texture2D normal_texture : register(t1);
SamplerState normal_sampler : register(s1);
#endif
#if defined(SPECGLOSS_TEXTURE)
Texture2D specgloss_texture : register(t2);
SamplerState specgloss_sampler : register(s2);
#endif

struct surface
{
    float4 colour; // base colour and alpha
    float3 normal; // view space
    float metalness;
    float roughness;
    float specular;
    float3 emission;
};

surface shade(surface_in Input, bool FrontFace)
{
    surface result;
    float4 texel = diffuse_texture.Sample(diffuse_sampler, Input.uv);
    if (texel.a < draw.alpha_threshold)
    {
        discard;
    }
    result.colour = float4(texel.rgb * draw.diffuse, texel.a);
    // the scenery's front faces are clockwise, which the layer calls back faces (the pipelines cull its front faces):
    // a triangle seen from its own front keeps its normal
    float3 normal = normalize(Input.normal) * (FrontFace ? -1.0 : 1.0);
    result.metalness = 0.0;
    result.roughness = 0.8;
    result.specular = 0.5;
#if defined(NORMAL_TEXTURE)
    float3 tangent = normalize(Input.tangent.xyz - normal * dot(normal, Input.tangent.xyz));
    float3 bitangent = cross(normal, tangent) * (Input.tangent.w < 0.0 ? -1.0 : 1.0);
    float3 local = normal_texture.Sample(normal_sampler, Input.uv).xyz * 2.0 - 1.0;
    normal = normalize(tangent * local.x + bitangent * local.y + normal * max(local.z, 0.01));
    result.roughness = 0.5;
#endif
#if defined(REFLECTION)
    // the reflection map's strength makes the surface mirror-like
    float reflection = normal_texture.Sample(normal_sampler, Input.uv).r;
    result.metalness = reflection * 0.5;
    result.roughness = lerp(0.8, 0.15, reflection);
#endif
#if defined(SPECGLOSS_TEXTURE)
    float2 specgloss = specgloss_texture.Sample(specgloss_sampler, Input.uv).rg;
    result.specular = specgloss.r;
    result.roughness = 1.0 - specgloss.g;
#endif
#if defined(WATER)
    result.roughness = 0.05;
    result.specular = 0.5;
#endif
    result.normal = normal;
    result.emission = result.colour.rgb * draw.emission;
    return result;
}

struct gbuffer_out
{
    float4 diffuse : SV_Target0;
    float4 emission : SV_Target1;
    float4 params : SV_Target2;
    float4 normal : SV_Target3;
    float2 motion : SV_Target4;
};

float2 screen_uv(float4 Clip)
{
    return Clip.xy / Clip.w * float2(0.5, -0.5) + 0.5;
}

gbuffer_out gbuffer(surface Surface, float2 Motion)
{
    gbuffer_out output;
    output.diffuse = float4(Surface.colour.rgb, 1.0);
    output.emission = float4(Surface.emission, 0.0);
    output.params = float4(Surface.metalness, Surface.roughness, Surface.specular, 1.0);
    output.normal = float4(Surface.normal * 0.5 + 0.5, 0.0);
    output.motion = Motion;
    return output;
}

gbuffer_out deferred_main(surface_in Input, bool FrontFace : SV_IsFrontFace)
{
    surface shaded = shade(Input, FrontFace);
    return gbuffer(shaded, screen_uv(Input.previous_clip) - screen_uv(Input.clip));
}

gbuffer_out cubemap_main(surface_in Input, bool FrontFace : SV_IsFrontFace)
{
    return gbuffer(shade(Input, FrontFace), float2(0.0, 0.0));
}

// "GBuffer Lighting Constants": the inverse view rotation, the inverse jittered projection, the dominant light
struct lighting_constants
{
    float4 inverse_view[4];
    float4 inverse_projection[4];
    float3 light_direction; // towards the light, world axes
    float altitude;
    float3 light_colour; // CIE XYZ
    float time;
};
ConstantBuffer<lighting_constants> lighting : register(b2);

float3 xyz_to_linear_srgb(float3 Colour)
{
    return float3(dot(float3(3.2406, -1.5372, -0.4986), Colour), dot(float3(-0.9689, 1.8758, 0.0415), Colour),
                  dot(float3(0.0557, -0.2040, 1.0570), Colour));
}

float4 forward_main(surface_in Input, bool FrontFace : SV_IsFrontFace) : SV_Target0
{
    surface shaded = shade(Input, FrontFace);
    float3 normal = normalize(apply(lighting.inverse_view, float4(shaded.normal, 0.0)).xyz);
    float3 light = max(xyz_to_linear_srgb(lighting.light_colour), 0.0);
    float lit = saturate(dot(normal, normalize(lighting.light_direction)));
    float3 colour = shaded.colour.rgb * (light * (lit + 0.25)) + shaded.emission;
    float alpha = shaded.colour.a * draw.opacity;
    return float4(colour * alpha, alpha);
}
