// The result: the input (t1) with the blurred bright parts (mip 1, t0, through a tent) added, scaled by the mix
// factor. Where no bright part reaches, the input passes unchanged.
#include "bloom_common.hlsli"

Texture2D<float4> scene : register(t1);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    float2 uv;
    if (!target_texel(id.xy, uv))
    {
        return;
    }
    float4 colour = scene.Load(int3(id.xy, 0));
    target[id.xy] = float4(colour.rgb + mix_factor * tent(uv), colour.a);
}
