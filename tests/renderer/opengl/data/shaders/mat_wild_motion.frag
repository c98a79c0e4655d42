// A material shader of the tests that writes a motion that is not a number, as a broken or careless material of a
// scenery might: the blur must pass over it and show the colour still.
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
    out_color = texture(diffuse, f_coord);
#if MOTIONBLUR_ENABLED
    out_motion = vec4(intBitsToFloat(0x7fc00000), intBitsToFloat(0x7f800000), 0.0, 0.0);
#endif
}
