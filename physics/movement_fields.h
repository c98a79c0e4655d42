// Movement of the vehicle: velocity, the track under it, forces, accelerations
// and damage.
#pragma once

#include <glm/vec3.hpp>

// The shape of the track under the vehicle.
struct TTrackShape
{
    double Radius = 0.0; // m, signed; 0 straight
    double Length = 0.0;
    double Gradient = 0.0; // minus the rise from the rear axle to the front one, per unit length
    double Cant = 0.0;     // mean roll angle of the two axles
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

// Damage of a vehicle, as bits. Bits 1, 16 and 32 mean the load for a vehicle
// without power of its own.
enum TDamageFlag : int
{
    damage_thinwheel = 1, // load shifted
    damage_wheelwear = 2,
    damage_bearing = 4,
    damage_coupler = 8,
    damage_ventilator = 16, // load damaged
    damage_engine = 32,     // load destroyed
    damage_axle = 64,
    damage_derailed = 128,
    damage_pantograph = 256, // a wire hanging too low broke a raised pantograph
};

struct movement_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): Velocity, Speed, Acceleration,
    // SmoothedAcceleration, LateralAcceleration, VerticalAcceleration, WheelRotation, WheelRotationRate, WheelSlip,
    // PendingDistance, Odometer, DrivingForce, ResistingForce, TotalForce, Weight, ResistanceV2, ResistanceMoving,
    // ResistanceStanding, ResistanceEstimate, PhysicsActive, ActiveTime, DamageFlags, DerailCause, TrackShape,
    // TrackData, LateralOffset, VerticalOffset, Location, Rotation, BrakingForce.
    double WheelFlat = 0.0;          // mm
    bool HuntingOscillation = false; // the bogies hunt (the cab shake follows it)
    bool IncidentFlag = false;
};
