// The rain or snow streaks of the precipitation texture.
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
    out_color = FBOUT(texture(tex1, f_coord));
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
