// Free spot lights drawn as points whose size the first parameter's w gives.
#include <common>

layout(location = 0) in vec3 v_vert;

void main()
{
    gl_Position = projection * (modelview * vec4(v_vert, 1.0));
    gl_PointSize = max(param[0].w, 1.0);
}
