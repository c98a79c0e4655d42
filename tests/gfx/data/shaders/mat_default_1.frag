// the default shader of materials with one texture, made not to compile
layout(location = 0) out vec4 out_color;

void main()
{
    out_color = FBOUT(texture(diffuse, f_coord));
}
