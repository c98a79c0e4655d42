#include <common>

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in vec2 f_coord[];
out vec2 g_coord;

void main()
{
    for (int i = 0; i < 3; ++i)
    {
        g_coord = f_coord[i];
        gl_Position = projection * gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
