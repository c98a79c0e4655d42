// The shadow cascades' shaders: the cascade × model-view matrix and the alpha threshold come with each draw; the
// masked pixel shader drops what the texture at t0 makes transparent.
#include "material_common.hlsli"

struct shadow_push
{
    float4 transform[4]; // cascade × model-view, column by column
    float alpha_threshold;
};
[[vk::push_constant]] ConstantBuffer<shadow_push> shadow;

struct shadow_out
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

shadow_out shadow_of(vertex_in Input)
{
    shadow_out output;
    output.position = apply(shadow.transform, float4(Input.position, 1.0));
    output.uv = Input.uv;
    return output;
}

shadow_out shadow_vertex(vertex_in Input)
{
    return shadow_of(Input);
}

shadow_out instanced_shadow_vertex(instanced_vertex_in Input)
{
    return shadow_of(place_instance(Input));
}

Texture2D masked_texture : register(t0);
SamplerState masked_sampler : register(s0);

void shadow_masked(shadow_out Input)
{
    if (masked_texture.Sample(masked_sampler, Input.uv).a < shadow.alpha_threshold)
    {
        discard;
    }
}
