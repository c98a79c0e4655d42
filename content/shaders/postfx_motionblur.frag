// Motion blur: the colour sampled along the velocity of each pixel.
#include <common>

#texture (color_tex, 0, RGB)
uniform sampler2D color_tex;
#texture (velocity_tex, 1, RG)
uniform sampler2D velocity_tex;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    vec2 velocity = texture(velocity_tex, f_coords).rg;
    // a material that leaves its motion unwritten (or writes no number) moves nothing: the samples would fall at no
    // place at all
    if (any(isnan(velocity)) || any(isinf(velocity)))
    {
        velocity = vec2(0.0);
    }
    velocity *= param[0].x;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i)
    {
        sum += texture(color_tex, f_coords - velocity * (float(i) / 7.0 - 0.5)).rgb;
    }
    out_color = vec4(sum / 8.0, 1.0);
}
