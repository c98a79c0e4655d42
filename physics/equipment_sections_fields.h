// Power, switches, lights, climate and the AI driver's settings of the
// definition, with the head lines of the resistor, compressor and lights tables.
#pragma once

struct equipment_sections_fields
{
    // "Headlights:"
    int LampRed = 255;
    int LampGreen = 255;
    int LampBlue = 255;
    double NormalMultiplier = 1.0;
    double DimmedMultiplier = 0.6f;
    double HighbeamDimmedMultiplier = 2.5;
    double HighBeamMultiplier = 2.8f;

    // "Switches:"
    bool ModernDimmer = false;
    bool ModernDimmerOffPosition = true;
    int ModernDimmerState = 0; // headlight dimmer position; 2 after loading a vehicle without a modern dimmer

    // "AI:"
    bool IdlePantUp = true;
    double LocalBrakeAccFactor = 1.05;

    // head lines of "CompressorList:" and "LightsList:"
    int CompressorListDefault = 1;
    int LightsListDefault = 1;

    // head line of "RList:"
    double DynBrakeRes = 5.8;
    double DynBrakeRes1 = 5.8;
    double DynBrakeRes2 = 5.8;
    double RVentnmax = 1.0;
    double RVentSpeed = 0.5;
    double RVentMinI = 50.0;
};
