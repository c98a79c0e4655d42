// The sun and the moon: a quad of the billboard turned to the camera at the body's place.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 2) in vec2 v_coord;

out vec2 f_coord;

void main()
{
    f_coord = v_coord;
    vec4 centre = modelview * vec4(0.0, 0.0, 0.0, 1.0);
    gl_Position = projection * (centre + vec4(v_vert * param[1].x, 0.0));
}
