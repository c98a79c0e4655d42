// Stars: points whose normal holds their colour, of the size the second parameter's x gives.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec3 v_normal;

out vec3 f_colour;

void main()
{
    f_colour = v_normal;
    gl_Position = projection * (modelview * vec4(v_vert, 1.0));
    gl_PointSize = max(param[1].x, 1.0);
}
