// The lit scene multiplied in place by the exposure the luminance pass left (its x), 8 x 8 pixels a group.

Texture2D<float2> exposure : register(t0);
[[spv::format_rgba16f]] RWTexture2D<float4> scene : register(u0);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    scene.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    float4 colour = scene[id.xy];
    scene[id.xy] = float4(colour.rgb * exposure.Load(int3(0, 0, 0)).x, colour.a);
}
