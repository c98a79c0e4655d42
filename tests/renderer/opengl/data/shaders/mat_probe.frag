// A material shader of the tests: the texture as it stands, unlit, and one parameter of one component fed by the
// drawn object's diffuse colour. With motion blur on it writes a still motion, as every material drawn into the
// scene's framebuffer must: an unwritten motion target holds undefined values (NaN now and then on llvmpipe) that
// the blur turns into garbage however small its shutter.
#include <common>

#texture (diffuse, 0, RGBA)
uniform sampler2D diffuse;
#param (level, 0, 0, 1, diffuse)

in vec2 f_coord;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    out_color = texture(diffuse, f_coord);
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
