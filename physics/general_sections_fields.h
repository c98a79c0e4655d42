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
    // "Param."
    double M = 0.0;     // empty vehicle, kg
    double Mred = 0.0;  // equivalent mass of the rotating parts, kg
    double Vmax = -1.0; // km/h
    double PWR = 0.0;   // above 0.1 the vehicle counts as powered
    int SandCap = 0;    // sand capacity
    double HeatingP = 0.0;
    double LightP = 0.0;

    // "Dimensions:"
    double L = 0.0;      // length, m
    double H = 0.0;      // height, m
    double W = 0.0;      // width, m
    double Cx = 0.0;     // air drag coefficient
    float Floor = 0.96f; // floor height, m

    // "Wheels:"
    float D = 1.0f;    // driving wheel diameter, m
    float Dl = 0.9f;   // leading wheel diameter, m
    float Dt = 0.9f;   // trailing wheel diameter, m
    float Tw = 1.435f; // track gauge, m
    double AIM = 0.0;  // moment of inertia of the wheel sets
    std::string Axle;  // arrangement: a letter per group of powered axles, a digit per group of carrying ones
    int NPoweredAxles = 0;
    int NAxles = 0;
    int BearingType = 1; // 1 roller bearings, 0 plain
    double Ad = 0.0;
    double Bd = 0.0;

    // head line of "WiperList:"
    int WiperListSize = 0; // wiper modes the cab's switch steps through
    double Angle = 45.0;   // wiper angle, degrees
};
