// A round light point in the first parameter's colour and alpha, fading to its edge, thinned by the fog of the model
// block's density.
#include <common>

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
// the screen motion of the fragment for the motion blur, in texture units a frame
layout(location = 1) out vec4 out_motion;
#endif

void main()
{
    vec2 offset = gl_PointCoord * 2.0 - 1.0;
    float fade = clamp(1.0 - dot(offset, offset), 0.0, 1.0);
    // the point's distance is the depth of its clip position; fogged as the materials fog: exp(-(density x d)^2)
    float depth = fog_density / gl_FragCoord.w;
    float fog = exp(-depth * depth);
    out_color = FBOUT(vec4(param[0].rgb, param[0].a * fade * fog));
#if MOTIONBLUR_ENABLED
    out_motion = vec4(0.0);
#endif
}
