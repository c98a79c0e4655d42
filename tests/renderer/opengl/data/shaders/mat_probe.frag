// A material shader of the tests: the texture as it stands, unlit, and one parameter of one component fed by the
// drawn object's diffuse colour.
#texture (diffuse, 0, RGBA)
uniform sampler2D diffuse;
#param (level, 0, 0, 1, diffuse)

in vec2 f_coord;

layout(location = 0) out vec4 out_color;

void main()
{
    out_color = texture(diffuse, f_coord);
}
