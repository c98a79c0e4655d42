// Tone mapping of the linear HDR picture for the screen.
#texture (tex1, 0, RGB)
uniform sampler2D tex1;

in vec2 f_coords;

layout(location = 0) out vec4 out_color;

void main()
{
    vec3 hdr = texture(tex1, f_coords).rgb;
    out_color = FBOUT(vec4(hdr / (hdr + vec3(1.0)) * 1.6, 1.0));
}
