// The map view's vertices: the projection of the scene block turns a world point into map coordinates, the map's
// horizontal in x and its vertical (up) in z; the height is not used for placement. The texture pair goes on for
// the icons.
#include <common>

layout(location = 0) in vec3 v_vert;
layout(location = 2) in vec2 v_coord;

out vec2 f_band;

void main()
{
    vec4 placed = projection * vec4(v_vert, 1.0);
    gl_Position = vec4(placed.x, placed.z, 0.5, 1.0);
    f_band = v_coord;
}
