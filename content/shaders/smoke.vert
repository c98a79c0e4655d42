// Smoke particles: squares built facing the camera, positions relative to it.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec4 v_color;
layout(location = 2) in vec2 v_coord;

out vec4 f_color;
out vec2 f_coord;

void main()
{
    f_color = v_color;
    f_coord = v_coord;
    gl_Position = projection * modelview * vec4(v_vert, 1.0);
}
