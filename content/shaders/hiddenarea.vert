// The part of a VR eye image that the lens hides, in clip space.
layout(location = 0) in vec3 v_vert;

void main()
{
    gl_Position = vec4(v_vert.xy * 2.0 - 1.0, 1.0, 1.0);
}
