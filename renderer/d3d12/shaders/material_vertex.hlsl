// The vertex shaders of the material pipelines: plain and instanced vertices into the main G-buffer and the forward
// pass (jittered, with this and the previous frame's positions for the motion vectors), into the environment's
// cube faces (the face projection of "Draw Data"), and into the shadow cascades (the cascade × model-view matrix
// pushed with each draw).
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
    output.view_position = view_position;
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

surface_in plain_main(vertex_in Input)
{
    return surface(Input);
}

surface_in instanced_main(instanced_vertex_in Input)
{
    return surface(place_instance(Input));
}
