#include <lib/shading.glsl>

#texture (diffuse, 0, sRGB_A)
uniform sampler2D diffuse;
#texture (normalmap, 1, RGB)
uniform sampler2D normalmap;

uniform sampler2DShadow shadowmap;
uniform samplerCube envmap;
uniform sampler2D headlightmap;

in vec2 f_coord;
in vec3 f_normal;
in vec4 f_light_pos;

layout(location = 0) out vec4 out_color;

void main()
{
    vec3 normal = normalize(f_normal + texture(normalmap, f_coord).xyz);
    vec4 colour = texture(diffuse, f_coord) * param[0];
    float lit_part = texture(shadowmap, f_light_pos.xyz / f_light_pos.w);
    vec3 reflected = texture(envmap, reflect(vec3(0.0, 0.0, -1.0), normal)).rgb * param[1].x;
    vec3 headlights = texture(headlightmap, f_coord).rgb * lights[0].headlight_weights.rgb;
    vec3 light = lit(normal) * mix(shadow_tone, 1.0, lit_part) + headlights;
    colour.rgb = colour.rgb * light + reflected + vec3(emission);
    colour.rgb = mix(colour.rgb, fog_color, clamp(fog_density * cascade_end.x * time, 0.0, 1.0));
    out_color = FBOUT(vec4(colour.rgb, colour.a * alpha_mult * opacity));
}
