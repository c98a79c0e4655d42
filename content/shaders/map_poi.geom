// Grows each point of the map view into a square icon: its side is a quarter of the size per axis given in the scene
// block's first two trailing numbers (map units), its texture the band of "map_icons" that the point's texture pair
// gives (start, end along the texture's width).
#include <common>

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec2 f_band[];
out vec2 g_coord;

void main()
{
    vec4 centre = gl_in[0].gl_Position;
    vec2 half_side = cascade_end.xy * 0.125;
    vec2 band = f_band[0];
    gl_Position = centre + vec4(-half_side.x, -half_side.y, 0.0, 0.0);
    g_coord = vec2(band.x, 0.0);
    EmitVertex();
    gl_Position = centre + vec4(half_side.x, -half_side.y, 0.0, 0.0);
    g_coord = vec2(band.y, 0.0);
    EmitVertex();
    gl_Position = centre + vec4(-half_side.x, half_side.y, 0.0, 0.0);
    g_coord = vec2(band.x, 1.0);
    EmitVertex();
    gl_Position = centre + vec4(half_side.x, half_side.y, 0.0, 0.0);
    g_coord = vec2(band.y, 1.0);
    EmitVertex();
    EndPrimitive();
}
