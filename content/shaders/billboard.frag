// Glare billboards: the texture in the colour of the first parameter.
#include <common>

#texture (tex1, 0, sRGB_A)
uniform sampler2D tex1;

in vec2 f_coord;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
// the screen motion of the fragment for the motion blur, in texture units a frame
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    vec4 texel = texture(tex1, f_coord);
    out_color = FBOUT(vec4(texel.rgb * param[0].rgb, texel.a * param[0].a));
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
