// General parameters, dimensions, wheels and the wiper table's head.
#pragma once

#include <string>

// What a vehicle runs on: the word of "Category" in "Param.". A vehicle needs
// the track categories of its bits (1 rail, 2 road, 4 water).
enum TVehicleCategory : int
{
    vehicle_category_none = 0,
    vehicle_category_train = 1,
    vehicle_category_road = 2,
    vehicle_category_unimog = 3, // rail and road
    vehicle_category_ship = 4,
    vehicle_category_airplane = 8,
};

// Bits of type-specific behaviour: the word of "Type" in "Param.".
enum TTrainKind : int
{
    trainkind_ezt = 1,
    trainkind_et41 = 2,
    trainkind_et42 = 4,
    trainkind_pseudodiesel = 8,
    trainkind_et22 = 16,
    trainkind_sn61 = 32,
    trainkind_ep05 = 64,
    trainkind_et40 = 128,
    trainkind_181 = 256, // also "182"
    trainkind_dmu = 512,
};

// The kind of a coupler: the word of "CType" in the coupler sections.
enum TCouplerKind : int
{
    couplerkind_none = 0,
    couplerkind_articulated = 1,
    couplerkind_bare = 2,
    couplerkind_chain = 3,
    couplerkind_screw = 4,
    couplerkind_automatic = 5,
};

struct general_sections_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): PWR, L, H, W, Cx, D, Dl, Dt, Tw,
    // NPoweredAxles, NAxles, BearingType. "Param."
    double M = 0.0;     // empty vehicle, kg
    double Mred = 0.0;  // equivalent mass of the rotating parts, kg
    double Vmax = -1.0; // km/h
    int SandCap = 0;    // sand capacity
    double HeatingP = 0.0;
    double LightP = 0.0;

    // "Dimensions:"
    float Floor = 0.96f; // floor height, m

    // "Wheels:"
    double AIM = 0.0; // moment of inertia of the wheel sets
    std::string Axle; // arrangement: a letter per group of powered axles, a digit per group of carrying ones
    double Ad = 0.0;
    double Bd = 0.0;

    // head line of "WiperList:"
    int WiperListSize = 0; // wiper modes the cab's switch steps through
    double Angle = 45.0;   // wiper angle, degrees
};
