// A scene of up to two planes for the tests of the screen-space passes, drawn over the whole G-buffer: the nearest
// plane in front of the camera at each pixel gives the reversed depth and the encoded normal (world space = view
// space: the camera looks along -z from the origin). A plane with a zero normal is left out.

struct plane_scene
{
    float4x4 inverse_projection;
    float4 planes[2];   // view space: dot(normal, p) + w = 0
    float4 size_depth;  // target width, height; the projection's [2][2] and [3][2]
};
[[vk::push_constant]] ConstantBuffer<plane_scene> scene;

float4 planes_vs(uint id : SV_VertexID) : SV_Position
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
}

struct gbuffer_out
{
    float4 normal : SV_Target3;
    float depth : SV_Depth;
};

gbuffer_out planes_ps(float4 position : SV_Position)
{
    float2 ndc = float2(position.x / scene.size_depth.x * 2 - 1, 1 - position.y / scene.size_depth.y * 2);
    float4 far_point = mul(scene.inverse_projection, float4(ndc, 0.5, 1));
    float3 ray = normalize(far_point.xyz / far_point.w);
    float nearest = 1e30;
    float3 normal = float3(0, 0, 1);
    [unroll] for (uint i = 0; i < 2; ++i)
    {
        float3 n = scene.planes[i].xyz;
        float facing = dot(n, ray);
        if (dot(n, n) > 0 && abs(facing) > 1e-6)
        {
            float t = -scene.planes[i].w / facing;
            if (t > 0 && t < nearest)
            {
                nearest = t;
                normal = facing < 0 ? n : -n;
            }
        }
    }
    gbuffer_out result;
    result.normal = float4(normalize(normal) * 0.5 + 0.5, 0);
    if (nearest >= 1e30)
    {
        result.depth = 0;
        return result;
    }
    float z = (ray * nearest).z;
    result.depth = saturate((scene.size_depth.z * z + scene.size_depth.w) / -z);
    return result;
}
