// A slight split of the colour channels towards the picture's edges.
#texture (tex1, 0, RGB)
uniform sampler2D tex1;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    vec2 offset = (f_coords - 0.5) * 0.003;
    float r = texture(tex1, f_coords + offset).r;
    float g = texture(tex1, f_coords).g;
    float b = texture(tex1, f_coords - offset).b;
    out_color = vec4(r, g, b, 1.0);
}
