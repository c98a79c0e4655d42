// The rectangle of a screen window: four vertices of a triangle strip, placed from the vertex index over the whole
// window; the window position (0 to 1 across, the vertical axis up) goes through the first matrix of the scene
// block into the picture's texture coordinates.
#include <common>

out vec2 f_coords;

void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    f_coords = (projection * vec4(corner, 1.0, 1.0)).xy;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
