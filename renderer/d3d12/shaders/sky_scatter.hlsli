// Light the air scatters into a view ray: a march from the camera through the atmosphere, each step lit by the sun
// and the moon through the transmittance table (t13, sampled at s13). Needs sky_common.hlsli's constants.

#ifndef SKY_SCATTER_HLSLI
#define SKY_SCATTER_HLSLI

#include "sky_common.hlsli"

Texture2D<float4> sky_transmittance : register(t13);
SamplerState sky_linear_clamp : register(s13);

struct SkyBodies
{
    float3 sun;
    float4 sun_spectrum; // the light arriving at the top of the atmosphere, scaled
    float3 moon;
    float4 moon_spectrum;
};

SkyBodies SkyBodiesOf(float3 sun, float3 moon)
{
    SkyBodies bodies;
    bodies.sun = sun;
    bodies.moon = moon;
    bodies.sun_spectrum = sky_solar_spectrum * sky_light_scale;
    float phase = acos(clamp(dot(moon, sun), -1, 1)) / sky_pi * sky_moon_reflectance;
    bodies.moon_spectrum = bodies.sun_spectrum * phase;
    return bodies;
}

float4 SkyTransmittanceFrom(float altitude, float mu)
{
    return sky_transmittance.SampleLevel(sky_linear_clamp, SkyTransmittanceUv(altitude, mu), 0);
}

// The march's state: what was scattered towards the camera so far and the transmittance back to the camera.
struct SkyMarchState
{
    float4 inscatter;
    float4 transmittance;
};

SkyMarchState SkyMarchStart()
{
    SkyMarchState state;
    state.inscatter = 0;
    state.transmittance = 1;
    return state;
}

// One step of the march between the distances `from` and `to` along the direction from the camera at radius r0.
void SkyMarchStep(inout SkyMarchState state, float r0, float3 direction, float from, float to, SkyBodies bodies)
{
    float length_of_step = to - from;
    if (length_of_step <= 0)
    {
        return;
    }
    float s = 0.5 * (from + to);
    float3 p = float3(0, r0, 0) + direction * s;
    float r = length(p);
    float3 up = p / r;
    float altitude = r - sky_ground_radius;
    SkyExtinction extinction = SkyExtinctionAt(altitude);
    float4 step_transmittance = exp(-extinction.total * length_of_step);
    float sun_cosine = dot(direction, bodies.sun);
    float moon_cosine = dot(direction, bodies.moon);
    float4 sun_light = SkyTransmittanceFrom(altitude, dot(up, bodies.sun)) * bodies.sun_spectrum;
    float4 moon_light = SkyTransmittanceFrom(altitude, dot(up, bodies.moon)) * bodies.moon_spectrum;
    float4 scattered =
        (extinction.scattering_air * SkyRayleighPhase(sun_cosine) +
         extinction.scattering_aerosol * SkyAerosolPhase(sun_cosine)) * sun_light +
        (extinction.scattering_air * SkyRayleighPhase(moon_cosine) +
         extinction.scattering_aerosol * SkyAerosolPhase(moon_cosine)) * moon_light;
    // the scattering integrated over the step against the step's own extinction
    float4 integrated = scattered * (1 - step_transmittance) / max(extinction.total, 1e-12);
    state.inscatter += state.transmittance * integrated;
    state.transmittance *= step_transmittance;
}

// The ground's light seen through the march where the ray ends on the ground at `ground_point` (camera-relative).
float4 SkyGroundLight(float3 ground_point, float r0, SkyBodies bodies)
{
    float3 up = normalize(float3(0, r0, 0) + ground_point);
    float sun_cosine = dot(up, bodies.sun);
    float moon_cosine = dot(up, bodies.moon);
    float4 irradiance = SkyTransmittanceFrom(0, sun_cosine) * bodies.sun_spectrum * max(sun_cosine, 0) +
                        SkyTransmittanceFrom(0, moon_cosine) * bodies.moon_spectrum * max(moon_cosine, 0);
    return irradiance * sky_ground_albedo / sky_pi;
}

#endif
