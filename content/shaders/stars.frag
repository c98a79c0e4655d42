// A star in its own colour, round.
#include <common>

in vec3 f_colour;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
// the screen motion of the fragment for the motion blur, in texture units a frame
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    vec2 offset = gl_PointCoord * 2.0 - 1.0;
    float fade = clamp(1.0 - dot(offset, offset), 0.0, 1.0);
    out_color = FBOUT(vec4(f_colour, fade));
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
