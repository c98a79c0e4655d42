// The vertex shader of the full-screen passes: the quad's corners "Position" in [0, 1] by [0, 1], drawn as a strip,
// cover the viewport. The texture coordinate is the corner itself: (0, 0) at the top left of the target, (1, 1) at
// the bottom right; every full-screen pixel shader reads it so.
struct fx_output
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

fx_output main(float2 corner : POSITION)
{
    fx_output result;
    result.uv = corner;
    result.position = float4(corner.x * 2 - 1, 1 - corner.y * 2, 0, 1);
    return result;
}
