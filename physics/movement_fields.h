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
    double Velocity = 0.0;             // m/s along the vehicle, signed
    double Speed = 0.0;                // km/h, |Velocity| * 3.6
    double Acceleration = 0.0;         // m/s², along the vehicle
    double SmoothedAcceleration = 0.0; // from the change of velocity
    double LateralAcceleration = 0.0;  // centripetal and cant, m/s²
    double VerticalAcceleration = 0.0; // shake raised by rail joints, halved every full step
    double WheelRotation = 0.0;        // revolutions per second
    double WheelRotationRate = 0.0;    // change of its magnitude per second
    bool WheelSlip = false;            // the wheels slip or skid
    double WheelFlat = 0.0;            // mm
    bool HuntingOscillation = false;   // the bogies hunt (the cab shake follows it)
    double PendingDistance = 0.0;      // m moved in the inner steps, not yet applied to the position
    double Odometer = 0.0;             // km
    double DrivingForce = 0.0;         // N, of the last force computation
    double BrakingForce = 0.0;
    double ResistingForce = 0.0;
    double TotalForce = 0.0;
    double Weight = 0.0; // N
    double ResistanceV2 = 0.0;
    double ResistanceMoving = 0.0;
    double ResistanceStanding = 0.0;
    double ResistanceEstimate = 0.0; // N at the current speed, for the AI driver
    bool PhysicsActive = false;      // the vehicle takes part in the inner steps
    double ActiveTime = 0.0;         // s since it last became active
    int DamageFlags = 0;             // TDamageFlag bits
    int DerailCause = 0; // 1 end of track, 2 too fast for the curve, 3 track width, 4 track type, 5 collision
    bool IncidentFlag = false;
    // until the first step: a straight level piece, and ordinary track of the vehicle's gauge and category
    TTrackShape TrackShape{0.0, 1.0, 0.0, 0.0};
    TTrackData TrackData{0.0, 0.15, 0, 20, 0, 100.0};
    double LateralOffset = 0.0; // of the drawn body, m
    double VerticalOffset = 0.0;
    glm::dvec3 Location{0.0}; // world position in physics order (-x, z, y)
    glm::dvec3 Rotation{0.0}; // (0, 0, heading)
};
