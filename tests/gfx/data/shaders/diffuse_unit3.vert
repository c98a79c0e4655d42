#include <common>

// a second binding of "diffuse" that a program keeps only when this shader is attached first
#texture (diffuse, 3, RGB)
uniform sampler2D diffuse;

layout(location = 0) in vec3 v_vert;
layout(location = 2) in vec2 v_coord;

out vec2 f_coord;
out vec3 f_normal;
out vec4 f_light_pos;

void main()
{
    f_coord = v_coord;
    f_normal = textureLod(diffuse, v_coord, 0.0).xyz;
    f_light_pos = vec4(v_vert, 1.0);
    gl_Position = projection * modelview * vec4(v_vert, 1.0);
}
