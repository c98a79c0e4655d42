// The user interface's vertices: positions in display pixels (rows from the top) to clip space (y up).

struct ui_constants
{
    float2 inverse_display_size;
    float ui_nits;
    uint output_kind; // 0 SDR, 1 HDR (ST 2084)
};
[[vk::push_constant]] ConstantBuffer<ui_constants> constants;

struct vertex_in
{
    float2 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

struct vertex_out
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

vertex_out main(vertex_in input)
{
    vertex_out output;
    float2 unit = input.position * constants.inverse_display_size;
    output.position = float4(unit.x * 2.0 - 1.0, 1.0 - unit.y * 2.0, 0.0, 1.0);
    output.uv = input.uv;
    output.colour = input.colour;
    return output;
}
