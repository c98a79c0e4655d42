// General parameters, load, dimensions, wheels and the wiper table's head.
#pragma once

struct general_sections_fields
{
    double Vmax = -1.0;  // km/h
    float Floor = 0.96f; // floor height, m
    float D = 1.0f;      // driving wheel diameter, m
    float Dl = 0.9f;     // leading wheel diameter, m
    float Dt = 0.9f;     // trailing wheel diameter, m
    float Tw = 1.435f;   // track gauge, m
    double Angle = 45.0; // wiper angle, degrees
};
