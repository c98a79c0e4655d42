// Movement of the vehicle: velocity, the track under it, forces and accelerations.
#pragma once

// The shape of the track under the vehicle.
struct TTrackShape
{
    double Radius = 0.0; // m, signed; 0 straight
    double Length = 0.0;
    double Gradient = 0.0;
    double Cant = 0.0;
};

// What the track under the vehicle is like.
struct TTrackData
{
    double Width = 0.0; // gauge, m
    double Friction = 0.0;
    int Category = 0; // 1 rail, 2 road, 4 water
    int Quality = 0;
    int Condition = 0; // bit 128: end of track
    double SpeedLimit = 0.0;
};

struct movement_fields
{
    double Velocity = 0.0; // m/s along the vehicle, signed
    double Speed = 0.0;    // km/h, |Velocity| * 3.6
    // until the first step: a straight level piece, and ordinary track of the vehicle's gauge and category
    TTrackShape TrackShape{0.0, 1.0, 0.0, 0.0};
    TTrackData TrackData{0.0, 0.15, 0, 20, 0, 100.0};
};
