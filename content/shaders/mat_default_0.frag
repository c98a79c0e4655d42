// Materials without a texture: the drawn object's diffuse colour.
#include <common>
#include <lighting.glsl>

#param (color, 0, 0, 4, diffuse)

in vec3 f_normal;
in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    vec4 colour = param[0];
    if (alpha_rejected(colour.a))
        discard;
    out_color = FBOUT(vec4(colour.rgb * sun_light(normalize(f_normal)) + colour.rgb * alpha_mult * emission,
                           colour.a));
}
