// A material shader of the tests: the texture as it stands, unlit, its alpha by the drawn sub-model's visibility.
#include <common>

#texture (diffuse, 0, RGBA)
uniform sampler2D diffuse;

in vec2 f_coord;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    out_color = texture(diffuse, f_coord) * vec4(1.0, 1.0, 1.0, alpha_mult);
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
