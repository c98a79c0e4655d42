// Materials of one texture, tinted by the drawn object's diffuse colour.
#include <common>
#include <lighting.glsl>

#texture (diffuse, 0, sRGB_A)
uniform sampler2D diffuse;
#param (color, 0, 0, 4, diffuse)

in vec3 f_normal;
in vec2 f_coord;
in vec4 f_pos;

layout(location = 0) out vec4 out_color;
#if MOTIONBLUR_ENABLED
// the screen motion of the fragment for the motion blur, in texture units a frame
layout(location = 1) out vec4 out_motion;
#endif
in vec4 f_clip_pos;
in vec4 f_clip_future_pos;

void main()
{
    vec4 colour = texture(diffuse, f_coord) * param[0];
    if (alpha_rejected(colour.a))
        discard;
    vec3 lit = colour.rgb * scene_light(normalize(f_normal), f_pos.xyz) + colour.rgb * alpha_mult * emission;
    // a sub-model fading in or out shows by its visibility
    out_color = FBOUT(vec4(fogged(lit, f_pos.xyz), colour.a * alpha_mult));
#if MOTIONBLUR_ENABLED
    out_motion = vec4((f_clip_future_pos.xy / f_clip_future_pos.w - f_clip_pos.xy / f_clip_pos.w) * 0.5, 0.0, 0.0);
#endif
}
