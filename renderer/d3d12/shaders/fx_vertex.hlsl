// The vertex shader of the full-screen passes: one triangle that covers the target, from the vertex index alone,
// with texture coordinates from (0, 0) at the top left to (1, 1) at the bottom right.
struct fx_output
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

fx_output main(uint id : SV_VertexID)
{
    fx_output result;
    result.uv = float2((id << 1) & 2, id & 2);
    result.position = float4(result.uv * float2(2, -2) + float2(-1, 1), 0, 1);
    return result;
}
