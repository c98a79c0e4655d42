#include <common>

// a material shader with a sampler on unit 2 beside the diffuse one, and a parameter of every default kind but nan
#texture (diffuse, 0, RGBA)
uniform sampler2D diffuse;
#texture (detail, 2, RGB)
uniform sampler2D detail;
#param (tint, 0, 0, 3, one)
#param (shine, 0, 3, 1, glossiness)
#param (rim, 1, 0, 2, zero)
#param (mask, 2, 0, 1, required)

in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    vec4 colour = texture(diffuse, f_coord) * texture(detail, f_coord);
    vec3 lit = colour.rgb * param[0].rgb * param[0].a + vec3(param[1].xy, param[2].x);
    out_color = FBOUT(vec4(lit, colour.a * opacity));
}
