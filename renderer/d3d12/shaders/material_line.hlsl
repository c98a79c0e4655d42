// Lines and overhead wires into the main G-buffer: each line segment is widened by the geometry shader into a
// quad of the line's width in metres, facing the camera.
#include "material_common.hlsli"

// the per-draw constants of a line or wire (120 bytes)
struct line_push
{
    float4 transform[3];
    float4 previous_transform[3];
    float3 colour;
    float width; // metres
    float wire;  // 0 lines, 1 overhead wires
    float surface;
};
[[vk::push_constant]] ConstantBuffer<line_push> line_draw;
ConstantBuffer<draw_constants> frame : register(b0);

struct line_vertex
{
    float3 view_position : TEXCOORD0;
    float3 previous_position : TEXCOORD1;
};

struct line_pixel
{
    float4 position : SV_Position;
    float4 clip : TEXCOORD0;
    float4 previous_clip : TEXCOORD1;
};

line_vertex vtx_line(vertex_in Input)
{
    line_vertex output;
    output.view_position = apply_rows(line_draw.transform, float4(Input.position, 1.0));
    output.previous_position = apply_rows(line_draw.previous_transform, float4(Input.position, 1.0));
    return output;
}

[maxvertexcount(4)]
void geo_line(line line_vertex Input[2], inout TriangleStream<line_pixel> Output)
{
    float3 along = Input[1].view_position - Input[0].view_position;
    float3 middle = (Input[0].view_position + Input[1].view_position) * 0.5;
    float3 across = cross(along, middle);
    float length_across = length(across);
    across = length_across > 1e-6 ? across / length_across * (line_draw.width * 0.5) : float3(0.0, 0.0, 0.0);
    [unroll] for (int corner = 0; corner < 4; ++corner)
    {
        int end = corner >> 1;
        float side = (corner & 1) != 0 ? 1.0 : -1.0;
        float3 position = Input[end].view_position + across * side;
        float3 previous = Input[end].previous_position + across * side;
        line_pixel vertex;
        vertex.position = apply(frame.jittered_projection, float4(position, 1.0));
        vertex.clip = apply(frame.projection, float4(position, 1.0));
        vertex.previous_clip = apply(frame.previous_projection, float4(previous, 1.0));
        Output.Append(vertex);
    }
}

struct gbuffer_out
{
    float4 diffuse : SV_Target0;
    float4 emission : SV_Target1;
    float4 params : SV_Target2;
    float4 normal : SV_Target3;
    float2 motion : SV_Target4;
};

gbuffer_out pix_line(line_pixel Input)
{
    gbuffer_out output;
    output.diffuse = float4(line_draw.colour, 1.0);
    output.emission = float4(0.0, 0.0, 0.0, 0.0);
    // wires are metal; the surface factor darkens a weathered one
    output.params = float4(line_draw.wire, lerp(0.7, 0.4, line_draw.wire), 0.5,
                           saturate(line_draw.surface + 1.0 - line_draw.wire));
    output.normal = float4(0.5, 0.5, 1.0, 0.0);
    float2 current = Input.clip.xy / Input.clip.w * float2(0.5, -0.5) + 0.5;
    float2 previous = Input.previous_clip.xy / Input.previous_clip.w * float2(0.5, -0.5) + 0.5;
    output.motion = previous - current;
    return output;
}
