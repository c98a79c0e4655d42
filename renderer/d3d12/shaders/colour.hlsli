// Colour helpers the renderer's shaders share.

// The ST 2084 (PQ) signal of a light in nits, 0 to 10000.
float3 st2084(float3 nits)
{
    const float m1 = 0.1593017578125;
    const float m2 = 78.84375;
    const float c1 = 0.8359375;
    const float c2 = 18.8515625;
    const float c3 = 18.6875;
    float3 y = pow(saturate(nits / 10000.0), m1);
    return pow((c1 + c2 * y) / (1.0 + c3 * y), m2);
}

// Linear Rec.709 primaries to Rec.2020.
float3 rec709_to_rec2020(float3 c)
{
    float3x3 to2020 = float3x3(0.6274, 0.3293, 0.0433,
                               0.0691, 0.9195, 0.0114,
                               0.0164, 0.0880, 0.8956);
    return mul(to2020, c);
}
