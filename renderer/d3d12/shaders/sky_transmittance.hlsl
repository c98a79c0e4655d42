// The transmittance table: from each altitude along each zenith angle to the top of the atmosphere, marched in 32
// steps as the sky light on the processor does it (sky_common.hlsli has the table's axes).
#include "sky_common.hlsli"

struct fx_output
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

float4 main(fx_output input) : SV_Target0
{
    float2 uv = input.uv;
    float altitude;
    float mu;
    SkyTransmittanceParameters(uv, altitude, mu);
    float r0 = sky_ground_radius + altitude;
    float b = r0 * mu;
    if (SkyHitsGround(r0, b))
    {
        return 0;
    }
    float length_to_top = max(SkySphereDistance(r0, b, sky_top_radius), 0);
    const uint steps = 32;
    float step = length_to_top / steps;
    float2 direction = float2(sqrt(saturate(1 - mu * mu)), mu);
    float4 transmittance = 1;
    for (uint i = 0; i < steps; ++i)
    {
        float s = (i + 0.5) * step;
        float2 p = float2(s * direction.x, r0 + s * direction.y);
        transmittance *= exp(-SkyExtinctionAt(length(p) - sky_ground_radius).total * step);
    }
    return transmittance;
}
