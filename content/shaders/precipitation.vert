// The precipitation shell around the camera.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec2 v_coord;

out vec2 f_coord;

void main()
{
    f_coord = v_coord;
    gl_Position = projection * modelview * vec4(v_vert, 1.0);
}
