// OpenGL ES: the depth of the scene as a 16-bit integer colour, which can be read back.
#texture (depth, 0, R)
uniform highp sampler2D depth;

in vec2 f_coords;

layout(location = 0) out uint out_depth;

void main()
{
    out_depth = uint(texture(depth, f_coords).r * 65535.0);
}
