// Geometry in per-vertex colours: the sky dome. Positions are relative to the camera; the pass sets the matrices.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec3 v_color;

out vec3 f_color;

void main()
{
    f_color = v_color;
    gl_Position = projection * modelview * vec4(v_vert, 1.0);
}
