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
