// Free spot lights drawn as points of the size the second parameter's x gives.
#include <common>

layout(location = 0) in vec3 v_vert;

void main()
{
    gl_Position = projection * (modelview * vec4(v_vert, 1.0));
    gl_PointSize = max(param[1].x, 1.0);
}
