// Positions as they stand, the userdata as the colour.
layout(location = 0) in vec3 v_vert;
layout(location = 4) in vec4 v_user;

out vec3 f_color;

void main()
{
    f_color = v_user.rgb;
    gl_Position = vec4(v_vert, 1.0);
}
