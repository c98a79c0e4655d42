// The map view's lines in the colour given in the scene block's first three trailing numbers.
#include <common>

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = vec4(cascade_end, 1.0);
}
