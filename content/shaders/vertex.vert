// The vertex shader of every material: positions and normals into view space, texture coordinates and tangents
// passed on, the position in the first shadow cascade, and the clip positions now and a frame on for the motion blur.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_coord;
layout(location = 3) in vec4 v_tangent;

out vec3 f_normal;
out vec2 f_coord;
out vec4 f_pos;
out vec4 f_tangent;
out vec4 f_light_pos;
// where the vertex is drawn and where the scenery's motion carries it by the next frame
out vec4 f_clip_pos;
out vec4 f_clip_future_pos;

void main()
{
    f_normal = normalize(modelviewnormal * v_normal);
    f_coord = v_coord;
    f_tangent = v_tangent;
    f_pos = modelview * vec4(v_vert, 1.0);
    f_light_pos = lightview[0] * inv_view * f_pos;
    f_clip_pos = projection * f_pos;
    f_clip_future_pos = projection * future * f_pos;
    gl_Position = f_clip_pos;
}
