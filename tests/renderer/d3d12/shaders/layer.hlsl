// Shaders of the graphics layer's tests.

// A triangle over the lower left half of the target: (-1, -1), (1, -1), (-1, 1) in clip space, y up.
float4 triangle_vs(uint id : SV_VertexID) : SV_Position
{
    float2 corners[3] = {float2(-1, -1), float2(1, -1), float2(-1, 1)};
    return float4(corners[id], 0, 1);
}

float4 solid_ps() : SV_Target0
{
    return float4(1, 0.5, 0.25, 1);
}

// One draw's colour from a constant buffer.
cbuffer draw_constants : register(b0)
{
    float4 draw_colour;
};

float4 column_ps() : SV_Target0
{
    return draw_colour;
}

// Vertices from a vertex buffer, the depth given with them; the colour from push constants.
struct push_values
{
    float4 colour;
    float4 rest[6];
    float2 tail;
};
[[vk::push_constant]] ConstantBuffer<push_values> pushed;

struct vertex_in
{
    float3 position : POSITION;
};

float4 depth_vs(vertex_in input) : SV_Position
{
    return float4(input.position, 1);
}

float4 pushed_ps() : SV_Target0
{
    return pushed.colour;
}

// Samples a texture at the centre.
Texture2D<float4> sampled : register(t0);
SamplerState point_sampler : register(s0);

float4 fullscreen_vs(uint id : SV_VertexID) : SV_Position
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * 2 - 1, 0, 1);
}

float4 sample_ps(float4 position : SV_Position) : SV_Target0
{
    return sampled.SampleLevel(point_sampler, float2(0.5, 0.5), 0);
}

// Writes the sum of the coordinates, as an unsigned byte, through a storage view.
[[spv::format_r8ui]] RWTexture2D<uint> bytes : register(u0);

[numthreads(8, 8, 1)]
void bytes_cs(uint3 id : SV_DispatchThreadID)
{
    bytes[id.xy] = (id.x + id.y * 16) & 255;
}

// The comparison of 0.5 with the depth at the centre: 1 where 0.5 is greater.
Texture2D<float> compared : register(t0);
SamplerComparisonState comparison_sampler : register(s0);

float4 compare_ps(float4 position : SV_Position) : SV_Target0
{
    return compared.SampleCmpLevelZero(comparison_sampler, float2(0.5, 0.5), 0.5).xxxx;
}

// The full-screen passes' texture coordinate as a colour: (u, v, 0, 1).
float4 uv_ps(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0
{
    return float4(uv, 0, 1);
}
