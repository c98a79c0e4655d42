// What the upscaler's two passes share: their push constants and the tone mapping colours are accumulated in.

struct upscale_constants
{
    float2 render_size;
    float2 display_size;
    float2 jitter;       // render pixels
    float2 motion_scale; // motion texture values to render pixels
    float sharpness;
    float pre_exposure;
    uint reset;
    uint sharpen;
};
[[vk::push_constant]] ConstantBuffer<upscale_constants> constants;

float max3(float3 c)
{
    return max(c.r, max(c.g, c.b));
}

// HDR colour into [0, 1) and back: c / (1 + max channel)
float3 compress(float3 c)
{
    return c / (1.0 + max3(c));
}

float3 expand(float3 t)
{
    return t / max(1.0 - max3(t), 1.0 / 65504.0);
}
