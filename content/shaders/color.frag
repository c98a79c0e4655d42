// The interpolated vertex colour.
#include <common>
in vec3 f_color;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
// the screen motion of the fragment for the motion blur, in texture units a frame
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    out_color = FBOUT(vec4(f_color, 1.0));
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
