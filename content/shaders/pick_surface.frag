// A pickable surface: its place in the surface list in red (255 - n), the texture coordinates under the cursor in
// green and blue.
#include <common>

in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = vec4(param[0].r, f_coord, 1.0);
}
