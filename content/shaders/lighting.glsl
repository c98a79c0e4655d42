// Light of the sun and the ambient light on a surface of the normal, in view space.
vec3 sun_light(vec3 normal)
{
    vec3 light = ambient;
    if (lights_count > 0U)
    {
        float facing = max(dot(normal, -lights[0].dir), 0.0);
        light += lights[0].color * facing * lights[0].intensity;
    }
    return light;
}

// the alpha threshold of the model block: opaque drawing keeps alpha at or above it, translucent drawing below -it
bool alpha_rejected(float alpha)
{
    return opacity >= 0.0 ? alpha < opacity : alpha >= -opacity;
}

// the headlight pattern, one channel per lamp
uniform sampler2D headlightmap;

// The vehicles' headlights on a surface at the position (view space): where each light's projection puts the point
// on the headlight pattern, the pattern weighed by the lamps lit, the surface's facing and the fall-off with the
// distance from the lamp.
vec3 headlight_light(vec3 normal, vec3 position)
{
    vec3 light = vec3(0.0);
    for (uint i = 1U; i < lights_count && i < MAX_LIGHTS; ++i)
    {
        if (lights[i].type != LIGHT_HEADLIGHTS)
            continue;
        vec4 projected = lights[i].headlight_projection * vec4(position, 1.0);
        if (projected.w <= 0.0)
            continue;
        vec2 place = projected.xy / projected.w;
        if (any(lessThan(place, vec2(0.0))) || any(greaterThan(place, vec2(1.0))))
            continue;
        float lamps = dot(texture(headlightmap, place).rgb, lights[i].headlight_weights.rgb);
        vec3 to_light = lights[i].pos - position;
        float distance = length(to_light);
        float facing = max(dot(normal, to_light / max(distance, 0.001)), 0.0);
        float falloff = 1.0 / (1.0 + lights[i].linear * distance + lights[i].quadratic * distance * distance);
        light += lights[i].color * (lamps * facing * falloff * lights[i].intensity + lights[i].ambient);
    }
    return light;
}

#if SHADOWMAP_ENABLED
// the cascades of the sun's shadow map: depth nearest the sun the greatest, compared "greater or equal"
uniform sampler2DArrayShadow shadowmap;
#endif

// How much of the sun's own light reaches the point (view space): 1 in its light, the shadow tone in the shadow of
// the first cascade that holds the point, 1 beyond them all.
float sun_shadow(vec3 position)
{
#if SHADOWMAP_ENABLED
    float distance = dot(position, position);
    for (int cascade = 0; cascade < int(MAX_CASCADES); ++cascade)
    {
        if (distance < cascade_end[cascade])
        {
            vec4 projected = lightview[cascade] * vec4(position, 1.0);
            vec3 place = projected.xyz / projected.w;
            // a little towards the sun, so that a surface does not shade itself
            float lit = texture(shadowmap, vec4(place.xy, float(cascade), place.z + 0.0005));
            return mix(shadow_tone, 1.0, lit);
        }
    }
#endif
    return 1.0;
}

// The sun (in the shadows' tone where something stands between), the ambient light and the headlights on a surface.
vec3 scene_light(vec3 normal, vec3 position)
{
    vec3 light = ambient;
    if (lights_count > 0U)
    {
        float facing = max(dot(normal, -lights[0].dir), 0.0);
        light += lights[0].color * facing * lights[0].intensity * sun_shadow(position);
    }
    return light + headlight_light(normal, position);
}

// The colour seen through the fog from the camera at the origin of the view space: exp(-(density x distance)^2) of
// it stays, the rest is the fog's colour.
vec3 fogged(vec3 colour, vec3 position)
{
    float depth = fog_density * length(position);
    float seen = exp(-depth * depth);
    return mix(fog_color, colour, seen);
}
