// An icon of the map view from the texture "map_icons"; its transparent parts are left out.
#include <common>

#texture (icons, 0, sRGB_A)
uniform sampler2D icons;

in vec2 g_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    vec4 texel = texture(icons, g_coord);
    if (texel.a < 0.5)
        discard;
    out_color = vec4(texel.rgb, 1.0);
}
