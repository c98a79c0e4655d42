// A particle in its colour, its opacity shaped by the smoke texture's alpha.
#texture (tex1, 0, sRGB_A)
uniform sampler2D tex1;

in vec4 f_color;
in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = FBOUT(vec4(f_color.rgb, f_color.a * texture(tex1, f_coord).a));
}
