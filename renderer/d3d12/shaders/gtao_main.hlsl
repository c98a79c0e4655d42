// The main pass of the ambient occlusion: for each pixel a few slices through the view direction, in each the
// highest horizon on both sides found by stepping over the depth pyramid (farther steps read coarser levels), and
// the cosine-weighted arc between the horizons about the surface normal integrated into the visibility
// (1 unoccluded). Occluders beyond the effect radius fade out over the falloff range; thin occluders (short in
// depth) fade sooner. The normal is the G-buffer's (view space). Writes the visibility as a byte, the packed edges
// for the denoiser and the normal to the debug image.
#include "gtao_common.hlsli"

Texture2D<float> working_depths : register(t0);
Texture2D<float4> gbuffer_normal : register(t1);
[[spv::format_r8ui]] RWTexture2D<uint> ao_term : register(u0);
[[spv::format_r8]] RWTexture2D<float> edges_output : register(u1);
[[spv::format_r11fg11fb10f]] RWTexture2D<float3> debug_output : register(u2);
SamplerState point_sampler : register(s0);

static const float pi = 3.14159265;

float fast_acos(float value)
{
    return acos(clamp(value, -1, 1));
}

float interleaved_noise(float2 pixel)
{
    return frac(52.9829189 * frac(dot(pixel, float2(0.06711056, 0.00583715))));
}

float depth_at(int2 pixel)
{
    return working_depths.Load(int3(clamp(pixel, int2(0, 0), viewport_size - 1), 0));
}

float3 position_at(int2 pixel)
{
    return view_position((float2(pixel) + 0.5) * viewport_pixel_size, depth_at(pixel));
}

void gtao(uint2 pixel, uint slice_count, uint steps_per_side)
{
    if (any(pixel >= uint2(viewport_size)))
    {
        return;
    }
    int2 p = int2(pixel);
    float2 uv = (float2(pixel) + 0.5) * viewport_pixel_size;
    float centre_distance = depth_at(p);
    float3 centre = view_position(uv, centre_distance);

    // edges from how far the neighbours leave the surface
    float3 left = position_at(p + int2(-1, 0)) - centre;
    float3 right = position_at(p + int2(1, 0)) - centre;
    float3 top = position_at(p + int2(0, -1)) - centre;
    float3 bottom = position_at(p + int2(0, 1)) - centre;
    // the G-buffer's view-space normal (z towards the viewer there, away from it here)
    float3 stored = gbuffer_normal.Load(int3(p, 0)).xyz * 2 - 1;
    float3 normal = normalize(float3(stored.xy, -stored.z));
    float3 view_vector = normalize(-centre);
    float4 gaps = abs(float4(left.z + right.z, right.z + left.z, top.z + bottom.z, bottom.z + top.z));
    float4 jumps = float4(abs(left.z), abs(right.z), abs(top.z), abs(bottom.z));
    float4 edges = saturate(1.25 - min(jumps, gaps) / (centre_distance * 0.02));
    edges_output[pixel] = pack_edges(edges);
    debug_output[pixel] = normal * 0.5 + 0.5;

    float radius = effect_radius * radius_multiplier;
    float falloff_range = effect_falloff_range * radius;
    float falloff_from = radius - falloff_range;
    float falloff_mul = -1 / falloff_range;
    float falloff_add = falloff_from / falloff_range + 1;
    float pixel_radius = min(radius / (centre_distance * ndc_to_view_mul_x_pixel_size.x), 128.0);

    float slice_noise = frac(interleaved_noise(float2(pixel)) + float(noise_index) * 0.7548777);
    float step_noise = frac(interleaved_noise(float2(pixel.yx) + 17.0) + float(noise_index) * 0.5698403);
    float visibility = 0;
    for (uint slice = 0; slice < slice_count; ++slice)
    {
        float angle = (float(slice) + slice_noise) / float(slice_count) * pi;
        float2 omega = float2(cos(angle), sin(angle));
        float3 direction = float3(omega, 0);
        float3 ortho_direction = direction - dot(direction, view_vector) * view_vector;
        float3 axis = normalize(cross(direction, view_vector));
        float3 projected_normal = normal - axis * dot(normal, axis);
        float projected_length = length(projected_normal);
        float sign_n = sign(dot(ortho_direction, projected_normal));
        float cos_n = saturate(dot(projected_normal, view_vector) / max(projected_length, 1e-6));
        float n = sign_n * fast_acos(cos_n);
        float low_cos0 = cos(n + pi / 2);
        float low_cos1 = cos(n - pi / 2);
        float horizon_cos0 = low_cos0;
        float horizon_cos1 = low_cos1;
        // screen rows go down, view y up
        float2 screen_omega = float2(omega.x, -omega.y);
        for (uint step = 0; step < steps_per_side; ++step)
        {
            float t = pow((float(step) + step_noise) / float(steps_per_side), sample_distribution_power);
            float distance_pixels = max(t * pixel_radius, float(step) + 1.0);
            float level = clamp(log2(distance_pixels) - depth_mip_sampling_offset, 0, 4);
            [unroll] for (uint side = 0; side < 2; ++side)
            {
                float2 offset = screen_omega * distance_pixels * viewport_pixel_size * (side == 0 ? 1 : -1);
                float2 sample_uv = uv + offset;
                if (any(sample_uv < 0) || any(sample_uv > 1))
                {
                    continue;
                }
                float sample_distance = working_depths.SampleLevel(point_sampler, sample_uv, level);
                float3 delta = view_position(sample_uv, sample_distance) - centre;
                float delta_length = length(delta);
                float horizon = dot(delta / max(delta_length, 1e-6), view_vector);
                float thin_length = length(float3(delta.xy, delta.z * (1 + thin_occluder_compensation)));
                float weight = saturate(thin_length * falloff_mul + falloff_add);
                if (side == 0)
                {
                    horizon_cos0 = max(horizon_cos0, lerp(low_cos0, horizon, weight));
                }
                else
                {
                    horizon_cos1 = max(horizon_cos1, lerp(low_cos1, horizon, weight));
                }
            }
        }
        float h0 = -fast_acos(horizon_cos1);
        float h1 = fast_acos(horizon_cos0);
        h0 = n + clamp(h0 - n, -pi / 2, pi / 2);
        h1 = n + clamp(h1 - n, -pi / 2, pi / 2);
        float arc0 = (cos_n + 2 * h0 * sin(n) - cos(2 * h0 - n)) / 4;
        float arc1 = (cos_n + 2 * h1 * sin(n) - cos(2 * h1 - n)) / 4;
        visibility += projected_length * (arc0 + arc1);
    }
    visibility = saturate(visibility / float(slice_count));
    visibility = max(pow(visibility, final_value_power), 0.03);
    ao_term[pixel] = uint(visibility * 255 + 0.5);
}

[numthreads(8, 8, 1)]
void CSGTAOLow(uint3 id : SV_DispatchThreadID)
{
    gtao(id.xy, 1, 2);
}

[numthreads(8, 8, 1)]
void CSGTAOMedium(uint3 id : SV_DispatchThreadID)
{
    gtao(id.xy, 2, 2);
}

[numthreads(8, 8, 1)]
void CSGTAOHigh(uint3 id : SV_DispatchThreadID)
{
    gtao(id.xy, 3, 3);
}

[numthreads(8, 8, 1)]
void CSGTAOUltra(uint3 id : SV_DispatchThreadID)
{
    gtao(id.xy, 9, 3);
}
