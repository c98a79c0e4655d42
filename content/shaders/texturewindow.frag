// The picture of a screen window, as it stands.
#texture (tex1, 0, sRGB_A)
uniform sampler2D tex1;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = FBOUT(texture(tex1, f_coords));
}
