// The sun and the moon: a square of four vertices (a triangle strip from the vertex index, no vertex data) facing
// the camera, centred on the body's direction in view space (first three of the second parameter) and half its
// size (its fourth) across at unit distance; its texture cell from the third parameter: the left and upper edge,
// then the cell's size.
#include <common>

out vec2 f_coord;

void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    f_coord = vec2(param[2].x + corner.x * param[2].z, param[2].y - param[2].z + corner.y * param[2].z);
    vec3 centre = normalize(param[1].xyz);
    gl_Position = projection * vec4(centre + vec3((corner * 2.0 - 1.0) * param[1].w, 0.0), 1.0);
}
