// The scene's average luminance and the exposure it asks for, in one dispatch of 8 x 8 groups.
//
// Each group sums log2(max(luminance, min_luminance)) over its tile of the image; the tiles split the image evenly
// into the texels of the tile texture (about 64 by 64 pixels each, every pixel in exactly one tile), and groups
// beyond the tile texture only count themselves. The group that counts last sums the tiles and takes the mean
// over all pixels, the log-average luminance La (Rec. 709 weights on the linear colour), then:
//
//   measured  = clamp(log2 La, min_luminance_ev, max_luminance_ev)
//   adapted   = previous + (measured - previous) * 0.1     (per frame; the first frame takes measured)
//   luminance = 2^adapted,  exposure = 0.18 / luminance     (the average is brought to middle grey)
//
// The rest of a step shrinks by 0.9 a frame: a step across the default EV range (6 EV) is within 1 % of its
// exposure after 58 frames (6 x 0.9^58 EV < log2 1.01).
// The output's x is the exposure, y the adapted luminance, which the next frame adapts from. The last group also
// puts the counter back to 0 for the next frame.

struct luminance_constants
{
    uint mip_count;
    uint group_count;
    float min_luminance;
    float min_luminance_ev;
    float max_luminance_ev;
};
[[vk::push_constant]] ConstantBuffer<luminance_constants> constants;

Texture2D<float4> scene : register(t0);
[[spv::format_rg16f]] globallycoherent RWTexture2D<float2> exposure : register(u0);
globallycoherent RWStructuredBuffer<uint> counter : register(u2);
[[spv::format_r32f]] globallycoherent RWTexture2D<float> tiles : register(u3);

static const float adaptation_rate = 0.1;
static const float middle_grey = 0.18;

groupshared float partial[64];
groupshared uint is_last;

float log_luminance(float3 colour)
{
    float luminance = dot(colour, float3(0.2126, 0.7152, 0.0722));
    // NaN and infinities count as the brightest half float
    if (!(luminance < 65504.0))
    {
        luminance = isnan(luminance) ? constants.min_luminance : 65504.0;
    }
    return log2(max(luminance, constants.min_luminance));
}

// partial[0] becomes the sum of the 64 entries
void reduce(uint index)
{
    GroupMemoryBarrierWithGroupSync();
    for (uint stride = 32; stride > 0; stride >>= 1)
    {
        if (index < stride)
        {
            partial[index] += partial[index + stride];
        }
        GroupMemoryBarrierWithGroupSync();
    }
}

[numthreads(8, 8, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID, uint index : SV_GroupIndex)
{
    uint width, height;
    scene.GetDimensions(width, height);
    uint tiles_x, tiles_y;
    tiles.GetDimensions(tiles_x, tiles_y);
    const bool has_tile = group.x < tiles_x && group.y < tiles_y;

    float sum = 0.0;
    if (has_tile)
    {
        const uint x0 = group.x * width / tiles_x;
        const uint x1 = (group.x + 1) * width / tiles_x;
        const uint y0 = group.y * height / tiles_y;
        const uint y1 = (group.y + 1) * height / tiles_y;
        for (uint y = y0 + thread.y; y < y1; y += 8)
        {
            for (uint x = x0 + thread.x; x < x1; x += 8)
            {
                sum += log_luminance(scene.Load(int3(x, y, 0)).rgb);
            }
        }
    }
    partial[index] = sum;
    reduce(index);

    if (index == 0)
    {
        if (has_tile)
        {
            tiles[group.xy] = partial[0];
        }
        DeviceMemoryBarrier();
        uint previous;
        InterlockedAdd(counter[0], 1, previous);
        is_last = previous + 1 == constants.group_count ? 1 : 0;
    }
    AllMemoryBarrierWithGroupSync();
    if (is_last == 0)
    {
        return;
    }

    float total = 0.0;
    for (uint tile = index; tile < tiles_x * tiles_y; tile += 64)
    {
        total += tiles[uint2(tile % tiles_x, tile / tiles_x)];
    }
    partial[index] = total;
    reduce(index);
    if (index == 0)
    {
        counter[0] = 0;
        const float measured = clamp(partial[0] / float(width * height), constants.min_luminance_ev,
                                     constants.max_luminance_ev);
        const float2 before = exposure[uint2(0, 0)];
        float adapted = measured;
        if (before.y > 0.0)
        {
            const float previous = log2(before.y);
            adapted = previous + (measured - previous) * adaptation_rate;
        }
        const float luminance = exp2(adapted);
        exposure[uint2(0, 0)] = float2(middle_grey / luminance, luminance);
    }
}
