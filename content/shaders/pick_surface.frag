// The texture coordinates of the picked surface.
in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = vec4(f_coord, 0.0, 1.0);
}
