// Twice the size: the smaller mip, enlarged through a 3 x 3 tent, added to what the downsampling left in this mip.
#include "bloom_common.hlsli"

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    float2 uv;
    if (!target_texel(id.xy, uv))
    {
        return;
    }
    target[id.xy] = float4(target[id.xy].rgb + tent(uv), 1.0);
}
