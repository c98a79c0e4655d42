// A round glare point in the light's colour.
#include <common>

layout(location = 0) out vec4 out_color;

void main()
{
    vec2 offset = gl_PointCoord * 2.0 - 1.0;
    float fade = clamp(1.0 - dot(offset, offset), 0.0, 1.0);
    out_color = FBOUT(vec4(param[0].rgb, fade));
}
