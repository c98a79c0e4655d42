// What the material shaders share: the per-frame projection constants, the per-draw push constants, the vertex
// formats of the two variants and the camera-relative transforms.
//
// Matrices are handed over column by column (four float4 each) and applied by hand, so that nothing depends on the
// compiler's matrix packing.

// "Draw Constants": the jittered projection, the projection and the previous frame's projection
struct draw_constants
{
    float4 jittered_projection[4];
    float4 projection[4];
    float4 previous_projection[4];
};

// the per-draw constants of a draw item (120 bytes)
struct draw_push
{
    float4 transform[3];          // rows 0..2 of the model-view matrix
    float4 previous_transform[3]; // the same of the previous frame; zero in cube faces
    float3 diffuse;
    float alpha_threshold;
    float opacity;
    float emission;
};

// The attributes of a vertex at the locations of the input layouts; a shader that reads fewer of them leaves the
// others out of its pipeline.
struct vertex_in
{
    [[vk::location(0)]] float3 position : POSITION;
    [[vk::location(1)]] float3 normal : NORMAL;
    [[vk::location(2)]] float2 uv : TEXCOORD0;
    [[vk::location(3)]] float4 tangent : TANGENT;
};

struct instanced_vertex_in
{
    [[vk::location(0)]] float3 position : POSITION;
    [[vk::location(1)]] float3 normal : NORMAL;
    [[vk::location(2)]] float2 uv : TEXCOORD0;
    [[vk::location(3)]] float4 tangent : TANGENT;
    [[vk::location(4)]] float4 instance0 : INSTANCE0; // the instance's 3 × 4 transform, row by row
    [[vk::location(5)]] float4 instance1 : INSTANCE1;
    [[vk::location(6)]] float4 instance2 : INSTANCE2;
};

float4 apply(float4 Columns[4], float4 Vector)
{
    return Columns[0] * Vector.x + Columns[1] * Vector.y + Columns[2] * Vector.z + Columns[3] * Vector.w;
}

float3 apply_rows(float4 Rows[3], float4 Vector)
{
    return float3(dot(Rows[0], Vector), dot(Rows[1], Vector), dot(Rows[2], Vector));
}

float3 rotate_rows(float4 Rows[3], float3 Vector)
{
    return float3(dot(Rows[0].xyz, Vector), dot(Rows[1].xyz, Vector), dot(Rows[2].xyz, Vector));
}

// The instance transform of an instanced vertex applied to its position, normal and tangent.
vertex_in place_instance(instanced_vertex_in Input)
{
    float4 rows[3] = {Input.instance0, Input.instance1, Input.instance2};
    vertex_in placed;
    placed.position = apply_rows(rows, float4(Input.position, 1.0));
    placed.normal = rotate_rows(rows, Input.normal);
    placed.uv = Input.uv;
    placed.tangent = float4(rotate_rows(rows, Input.tangent.xyz), Input.tangent.w);
    return placed;
}

// What the material vertex shaders hand to the pixel shaders: the view-space normal, the texture coordinates, the
// view-space tangent (read by the templates with a normal map) and the unjittered clip positions of this frame and
// the previous one (read into the G-buffer's motion vectors). Each vertex shader writes what the pixel shaders of
// its passes read (material_vertex.hlsl), at these locations.
struct surface_in
{
    float4 position : SV_Position;
    [[vk::location(0)]] float3 normal : TEXCOORD0;
    [[vk::location(1)]] float2 uv : TEXCOORD1;
    [[vk::location(2)]] float4 tangent : TEXCOORD2;
    [[vk::location(3)]] float4 clip : TEXCOORD3;
    [[vk::location(4)]] float4 previous_clip : TEXCOORD4;
};
