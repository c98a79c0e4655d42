// Contact shadows: from each pixel's surface a short march towards the light in view space; a step that lands just
// behind the surface the depth shows there (within `thickness`) is in that surface's shadow. Surfaces that face
// away from the light shadow themselves, as their lighting does anyway. The steps start at
// a per-pixel offset that changes with the frame, so that the upscaler's accumulation smooths the banding.
// Output: 1 lit, 0 shadowed; pixels where nothing was drawn (depth 0) are lit.

Texture2D<float> depth_texture : register(t0);
[[spv::format_r8]] RWTexture2D<float> shadow_output : register(u0);
SamplerState nearest_depth : register(s0); // point sampling; of the four texels around a point the largest, the
                                           // nearest surface, is taken

cbuffer contact_constants : register(b0)
{
    float4x4 projection;
    float4x4 inverse_projection;
    float3 light_vector; // towards the light, view space
    float sample_count;
    float max_distance;
    float thickness;
    uint frame_index;
};

float interleaved_noise(float2 pixel, uint frame)
{
    pixel += 5.588238 * float(frame);
    return frac(52.9829189 * frac(dot(pixel, float2(0.06711056, 0.00583715))));
}

float3 view_position(float2 ndc, float depth)
{
    float4 position = mul(inverse_projection, float4(ndc, depth, 1));
    return position.xyz / position.w;
}

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    depth_texture.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    float2 size = float2(width, height);
    float depth = depth_texture.Load(int3(id.xy, 0));
    if (depth <= 0)
    {
        shadow_output[id.xy] = 1;
        return;
    }
    float2 uv = (float2(id.xy) + 0.5) / size;
    float3 origin = view_position(float2(uv.x * 2 - 1, 1 - uv.y * 2), depth);
    float3 direction = normalize(light_vector);
    uint steps = max(uint(sample_count), 1);
    float step_length = max_distance / float(steps);
    float offset = interleaved_noise(float2(id.xy), frame_index);
    float lit = 1;
    for (uint step = 0; step < steps; ++step)
    {
        float3 sample_point = origin + direction * (step_length * (float(step) + offset + 0.5));
        float4 clip = mul(projection, float4(sample_point, 1));
        if (clip.w <= 0)
        {
            break;
        }
        float2 sample_ndc = clip.xy / clip.w;
        float2 sample_uv = float2(sample_ndc.x * 0.5 + 0.5, 0.5 - sample_ndc.y * 0.5);
        if (any(sample_uv < 0) || any(sample_uv > 1))
        {
            break;
        }
        // the nearest of the texels around a step next to the start is the start's own surface, nearer than the
        // step by up to a texel's slope: steps within a pixel and a half of the start are not compared
        float2 moved = (sample_uv - uv) * size;
        if (dot(moved, moved) < 2.25)
        {
            continue;
        }
        float4 around = depth_texture.GatherRed(nearest_depth, sample_uv);
        float scene_depth = max(max(around.x, around.y), max(around.z, around.w));
        float farthest_depth = min(min(around.x, around.y), min(around.z, around.w));
        if (farthest_depth <= 0)
        {
            continue;
        }
        float scene_z = view_position(sample_ndc, scene_depth).z;
        // how far the four texels differ: a surface seen at a grazing angle, which a step running along it would
        // otherwise find just before itself
        float spread = scene_z - view_position(sample_ndc, farthest_depth).z;
        float in_front = scene_z - sample_point.z; // how far the drawn surface lies before the step
        if (in_front > spread && in_front < thickness + spread)
        {
            lit = 0;
            break;
        }
    }
    shadow_output[id.xy] = lit;
}
