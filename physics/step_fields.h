// The fields of a vehicle's physics that the vehicle table's passes read of every vehicle at every sub-step: the
// forces, the integration of the movement, the brake pipes and valves, the supply networks and the devices stepped
// with them. They come first in the object, one block in the order the passes read them, so that a pass over
// thousands of vehicles pulls as few cache lines of each as it can: a sweep through the whole table then costs the
// lines it needs, not the lines that hold the definition's tables. The other groups keep what is read rarely.
#pragma once

#include <array>
#include <memory>

#include <glm/vec3.hpp>

#include "physics/brake_objects.h"
#include "physics/brake_sections_fields.h"
#include "physics/equipment_sections_fields.h"
#include "physics/movement_fields.h"
#include "physics/plc_program.h"
#include "physics/switch_fields.h"
#include "physics/vehicle_command_fields.h"
#include "physics/vigilance_fields.h"

struct step_fields
{
    // read by the force passes
    double BCS = 0.0;               // force of the cylinder's return spring
    double BSA = 0.0;               // force lost in the rigging
    double BRE = 0.0;               // rigging efficiency
    double BCM = 0.0;               // lever ratio from piston to blocks
    double BrakeCylMult = 0.0;      // piston force per bar, kN
    double WheelRotationRate = 0.0; // change of its magnitude per second
    double DrivingForce = 0.0;      // N, of the last force computation
    double ResistingForce = 0.0;
    double Weight = 0.0; // N
    double ResistanceV2 = 0.0;
    double ResistanceMoving = 0.0;
    double ResistanceStanding = 0.0;
    double ActiveTime = 0.0;   // s since it last became active
    double RiggingForce = 0.0; // kN, the rigging's hysteresis
    double BlockForce = 0.0;   // N on one brake block, of the last computation
    double MotorVoltage = 0.0; // V applied to the motor circuit, signed with the direction
    double BrakingForce = 0.0;
    int NBpA = 0;       // brake blocks per axle
    int BCN = 0;        // brake cylinders
    int BM = 0;         // brake block material; bit 128: a magnetic rail brake
    int LocalBrake = 0; // 1 manual, 2 pneumatic, 3 hydraulic
    float D = 1.0f;     // driving wheel diameter, m
    int NAxles = 0;
    bool ManualBrake = false;
    bool WheelSlip = false; // the wheels slip or skid
    bool Sanding = false;   // sand is being dropped

    // read by the force passes and by the movement steps
    std::shared_ptr<TBrake> Brake;
    double PantographVoltage = 0.0; // V at the current collectors
    double PWR = 0.0;               // above 0.1 the vehicle counts as powered
    double Velocity = 0.0;          // m/s along the vehicle, signed
    double Speed = 0.0;             // km/h, |Velocity| * 3.6
    double WheelRotation = 0.0;     // revolutions per second
    double PendingDistance = 0.0;   // m moved in the inner steps, not yet applied to the position
    double BrakePress = 0.0;        // brake cylinder, read from the valve as the brake block begins
    int BrakeSystem = 0;            // train brake system, 0 none
    int ActiveCab = 0;              // 1 front, -1 rear, 0 none
    int DamageFlags = 0;            // TDamageFlag bits
    bool PhysicsActive = false;     // the vehicle takes part in the inner steps
    bool Mains = false;             // the main switch is closed
    bool HeatingSwitch = false;
    TSpringBrake SpringBrake;
    TPowerParameters EnginePowerSource; // "EnginePower" of "Power:"
    // until the first step: a straight level piece, and ordinary track of the vehicle's gauge and category
    TTrackShape TrackShape{0.0, 1.0, 0.0, 0.0};
    TTrackData TrackData{0.0, 0.15, 0, 20, 0, 100.0};

    // read by the movement steps (and again by the full update)
    std::shared_ptr<TDriverHandle> Handle;    // train brake handle
    std::shared_ptr<TDriverHandle> LocHandle; // independent brake handle
    std::shared_ptr<TReservoir> Pipe;         // brake pipe
    std::shared_ptr<TReservoir> Pipe2;        // main pipe
    double BrakePipeSize = 0.0;               // bore of the brake pipe and its hoses: 0.792 or 0.507
    double MaxLBP = 0.0;                      // greatest cylinder pressure of the independent brake
    double ValveRefPressure = 0.0;            // the valve reservoir's pressure of the last step
    double Vv = 0.0;                          // main reservoir volume; 0: no main reservoir
    double AirLeakRate = 0.01;
    double MaxBPMass = 1.0;
    double SpringBrakeDriveEmergencyVel = -1.0;
    double MainInitTime = 0.0;   // s the main switch needs before it may close
    double TotalCurrent = 0.0;   // A the heating draws from the high-voltage network this step
    double Voltage24 = 0.0;      // V of the 24 V network seen by the vehicle
    double LocalVoltage24 = 0.0; // V of the vehicle's own sources this step
    double LocalVoltage110 = 0.0;
    double Current24 = 0.0;             // A carried on the low-voltage networks for the neighbours
    double Current110 = 0.0;
    double ConverterTimer = 0.0;        // s until the converter starts
    double BrakeResistorFanTimer = 0.0; // s since the braking current last ran high
    double L = 0.0;                     // length, m
    double TotalMass = 0.0;             // kg, the vehicle with its load
    double Acceleration = 0.0;          // m/s², along the vehicle
    double VerticalAcceleration = 0.0;  // shake raised by rail joints, halved every full step
    double Odometer = 0.0;              // km
    double TotalForce = 0.0;
    glm::dvec3 Location{0.0};     // world position in physics order (-x, z, y)
    glm::dvec3 Rotation{0.0};     // (0, 0, heading)
    double PipePress = 0.0;       // brake pipe
    double ScndPipePress = 0.0;   // main pipe
    double AuxResPress = 0.0;     // auxiliary reservoir, read from the valve as the brake block begins
    double LocalBrakePress = 0.0; // control pressure of the independent brake handle
    double MainResVolume = 0.0;   // air in the main reservoir, never negative
    double MainResPress = 0.0;    // MainResVolume / Vv
    double HandleFlow = 0.0;    // of the train brake handle and the emergency valve; scaled for display after the step
    double LocHandleFlow = 0.0; // of the independent brake handle
    double EmergencyValveFlow = 0.0;
    double ASBTimer = 0.0;       // s since the anti-slip brake was last triggered
    double BatteryVoltage = 0.0; // V; the definition gives the starting value
    double LineCurrent = 0.0;    // A drawn from the line
    double MainInitTimer = 0.0;  // s the supply must still be there before the main switch may close
    TBrakeValve BrakeValve = brakevalve_none;
    int LoadFlag = 0;     // the load setting in force: index into MaxLBP, TareMaxBP, MedMaxBP, MaxBP
    int CouplerCheck = 0; // EP circuit combined with the neighbour's: 1 front, 2 rear
    int BCPN = 0;         // brake controller positions; 0 or 1: no working train brake handle
    int BrakeHandle = 0;  // kind of the train brake handle
    int ASB = 0;          // anti-slip brake: 1 manual, 2 automatic, 128 fitted ("yes")
    int InactiveCabFlag = 0;
    int ConverterStart = 0;
    float ConverterStartDelay = 0.f;
    int ConverterOverloadRelayStart = 0;
    float CompartmentLightsLevel = 0.f; // 1 on 110 V, 0.5 on 24 V alone
    float DoorMaxShift = 0.f;           // full leaf travel; 0: no working doors
    float LoadMinOffset = 0.f;          // the offset LoadAccepted gives the current type
    int LoadChangeState = 0;            // 0 none, 1 loading, 2 unloading, 4 finished
    float BatteryNominalVoltage = 0.f;  // V
    bool EIMCtrlEmergency = false;
    bool ConverterOverloadWhenMainIsOff = false;
    bool HeatingActive = false; // the heating is on and supplied
    bool Power24vIsAvailable = false;
    bool Power110vIsAvailable = false;
    bool ConverterFlag = false; // the converter runs
    bool BrakeResistorFan = false;
    bool CompartmentLightsOn = false;
    bool CompressorFlag = false; // the compressor runs
    bool EmergencyValveFlag = false;
    bool AlarmChainFlag = false;
    bool DynamicBrakeFlag = false; // on
    bool BatterySwitch = false;
    bool ConverterSwitch = false;
    bool PantAllDown = false;                                  // every pantograph is to go down
    TPowerParameters HeatingPowerSource;                       // "Heating" of "Clima:", keys prefixed "H"
    plc_program Plc;                                           // empty until a program is given; run by the device step
    std::array<TMotorBlowers, 2> MotorBlowers;                 // 0 front, 1 rear
    TPantValve PantsValve{0, false, false, false, true, true}; // the common valve of all pantographs
    std::array<TPantograph, 2> Pantographs;                    // 0 front, 1 rear
    TVehicleCommand CommandIn;
    TVigilanceSystem SecuritySystem;

    // read by the full update
    double MirrorVelClose = 5.0;       // km/h above which the mirrors fold
    double H = 0.0;                    // height, m
    double SmoothedAcceleration = 0.0; // from the change of velocity
    double LateralAcceleration = 0.0;  // centripetal and cant, m/s²
    double LateralOffset = 0.0;        // of the drawn body, m
    double VerticalOffset = 0.0;
    float Dl = 0.9f;             // leading wheel diameter, m
    float Dt = 0.9f;             // trailing wheel diameter, m
    float Tw = 1.435f;           // track gauge, m
    int DerailCause = 0;         // 1 end of track, 2 too fast for the curve, 3 track width, 4 track type, 5 collision
    int WiperSwitchPosition = 0; // the wiper mode the cab's switch selects, 0 to WiperListSize - 1
    bool PantographHoldRequest = false;
    std::array<char, wiperlist_capacity> WiperMask{};

    // read by the table's first loop
    double W = 0.0;                  // width, m
    double Cx = 0.0;                 // air drag coefficient
    double ResistanceEstimate = 0.0; // N at the current speed, for the AI driver
    int NPoweredAxles = 0;
    int BearingType = 1; // 1 roller bearings, 0 plain
};
