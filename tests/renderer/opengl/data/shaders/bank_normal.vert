// Positions as they stand, the normal as the colour.
layout(location = 0) in vec3 v_vert;
layout(location = 1) in vec3 v_normal;

out vec3 f_color;

void main()
{
    f_color = v_normal;
    gl_Position = vec4(v_vert, 1.0);
}
