layout(location = 0) out vec4 out_color;

void helper()
{
    out_color = FBOUT(vec4(1.0));
}
