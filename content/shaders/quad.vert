// The rectangle of the post-processing passes: four vertices of a triangle strip, placed from the vertex index over
// the whole viewport, with texture coordinates from (0, 0) at the lower left to (1, 1) at the upper right.

out vec2 f_coords;

void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    f_coords = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
