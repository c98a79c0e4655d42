#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_coord;

out vec2 f_coord;
out vec3 f_normal;
out vec4 f_light_pos;

void main()
{
    f_coord = v_coord;
    f_normal = modelviewnormal * v_normal;
    vec4 position = modelview * vec4(v_vert, 1.0);
    f_light_pos = lightview[0] * inv_view * position;
    gl_Position = projection * position;
}
