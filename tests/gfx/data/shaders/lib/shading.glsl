#include <common>

#param (color, 0, 0, 4, diffuse)
#param (reflection, 1, 0, 1, zero)

vec3 lit(vec3 normal)
{
    vec3 sum = ambient;
    for (uint i = 0U; i < lights_count; ++i)
    {
        float facing = max(dot(normal, -lights[i].dir), 0.0);
        sum += lights[i].color * facing * lights[i].intensity;
    }
    return sum;
}
