// The vertex shaders of the material pipelines: plain and instanced vertices into the main G-buffer and the forward
// pass (jittered, with this and the previous frame's positions for the motion vectors), into the environment's
// cube faces (the face projection of "Draw Data", with CUBEMAP defined), and into the shadow cascades (the cascade ×
// model-view matrix pushed with each draw, material_shadow.hlsl).
//
// Each entry point writes what the pixel shaders of its pass read, no more: the normal and the texture coordinates
// always, the tangent for the templates with a normal map ("_tangent"), the clip positions of the motion vectors
// for the G-buffer ("moving"; the forward pass and the cube faces write no motion).
#include "material_common.hlsli"

[[vk::push_constant]] ConstantBuffer<draw_push> draw;

struct face_constants
{
    float4 projection[4];
};

#if defined(CUBEMAP)
ConstantBuffer<face_constants> face : register(b0);
#else
ConstantBuffer<draw_constants> frame : register(b0);
#endif

surface_in surface(vertex_in Input)
{
    surface_in output;
    float4 position = float4(Input.position, 1.0);
    float3 view_position = apply_rows(draw.transform, position);
    output.normal = normalize(rotate_rows(draw.transform, Input.normal));
    output.tangent = float4(rotate_rows(draw.transform, Input.tangent.xyz), Input.tangent.w);
    output.uv = Input.uv;
#if defined(CUBEMAP)
    output.position = apply(face.projection, float4(view_position, 1.0));
    output.clip = output.position;
    output.previous_clip = output.position;
#else
    output.position = apply(frame.jittered_projection, float4(view_position, 1.0));
    output.clip = apply(frame.projection, float4(view_position, 1.0));
    output.previous_clip =
        apply(frame.previous_projection, float4(apply_rows(draw.previous_transform, position), 1.0));
#endif
    return output;
}

// The subsets of `surface_in` the entry points write, at its locations.
struct lit_out
{
    float4 position : SV_Position;
    [[vk::location(0)]] float3 normal : TEXCOORD0;
    [[vk::location(1)]] float2 uv : TEXCOORD1;
};

struct lit_tangent_out
{
    float4 position : SV_Position;
    [[vk::location(0)]] float3 normal : TEXCOORD0;
    [[vk::location(1)]] float2 uv : TEXCOORD1;
    [[vk::location(2)]] float4 tangent : TEXCOORD2;
};

struct moving_out
{
    float4 position : SV_Position;
    [[vk::location(0)]] float3 normal : TEXCOORD0;
    [[vk::location(1)]] float2 uv : TEXCOORD1;
    [[vk::location(3)]] float4 clip : TEXCOORD3;
    [[vk::location(4)]] float4 previous_clip : TEXCOORD4;
};

// what every subset takes of the surface
#define TAKE_LIT(Output, Surface)                                                                                      \
    Output.position = Surface.position;                                                                                \
    Output.normal = Surface.normal;                                                                                    \
    Output.uv = Surface.uv

lit_out lit(surface_in Surface)
{
    lit_out output;
    TAKE_LIT(output, Surface);
    return output;
}

lit_tangent_out lit_tangent(surface_in Surface)
{
    lit_tangent_out output;
    TAKE_LIT(output, Surface);
    output.tangent = Surface.tangent;
    return output;
}

moving_out moving(surface_in Surface)
{
    moving_out output;
    TAKE_LIT(output, Surface);
    output.clip = Surface.clip;
    output.previous_clip = Surface.previous_clip;
    return output;
}

// the G-buffer: with motion
moving_out plain_main(vertex_in Input)
{
    return moving(surface(Input));
}

moving_out instanced_main(instanced_vertex_in Input)
{
    return moving(surface(place_instance(Input)));
}

surface_in plain_tangent_main(vertex_in Input)
{
    return surface(Input);
}

surface_in instanced_tangent_main(instanced_vertex_in Input)
{
    return surface(place_instance(Input));
}

// the forward pass and the cube faces: without motion
lit_out plain_lit_main(vertex_in Input)
{
    return lit(surface(Input));
}

lit_out instanced_lit_main(instanced_vertex_in Input)
{
    return lit(surface(place_instance(Input)));
}

lit_tangent_out plain_lit_tangent_main(vertex_in Input)
{
    return lit_tangent(surface(Input));
}

lit_tangent_out instanced_lit_tangent_main(instanced_vertex_in Input)
{
    return lit_tangent(surface(place_instance(Input)));
}
