// The brake sections of the definition: "Brake:", "SpringBrake:", "Blending:",
// "DCEMUED:", the brake position table and the compressor list.
#pragma once

#include <map>
#include <memory>

#include "physics/brake_objects.h"

// One notch of the brake position table. A looked-up notch without an entry
// is all zeros.
struct TBrakePosition
{
    double Value1 = 0.0;
    double Value2 = 0.0;
    double Value3 = 0.0;
    int Mode = 0; // 1 pneumatic, 2 electro-pneumatic
};

struct TSpringBrake
{
    std::shared_ptr<TReservoir> Cylinder; // shared with copies, as the other brake objects
    double MBF = 0.0;                     // spring force per unit of pressure below MinFP, kN
    double MaxSP = 0.0;                   // pressure the cylinder is filled to when released
    double ResetP = 0.0;                  // pressure above which the mechanism latches again
    double MinFP = 0.1;                   // pressure below which the spring presses the blocks
    double PressOff = -1.0;               // pressure switch: released at or above
    double PressOn = -2.0;                // pressure switch: applied below
    double ValveOnArea = 0.0;
    double ValveOffArea = 0.0;
    double ValvePNBArea = 0.0;
    int MTC = 127; // coupling mask that passes the spring brake command on
    bool PNBValve = false;
    bool Activate = false;
    bool ShutOff = false;
    bool Latched = false;
    bool IsActive = false;
    double Pressure = 0.0; // cylinder pressure of the last step
};

// Notches -2 to 10, pneumatic, all values 0 except the first two of notch -2,
// which are -1.
std::map<int, TBrakePosition> default_brake_positions();

struct brake_sections_fields
{
    int BM = 0;       // brake block material; bit 128: a magnetic rail brake
    double TBF = 0.0; // magnetic rail brake force, N
    double AirLeakRate = 0.01;
    double HandlePipeUnlockPos = -3.0;
    double RM = 1.0;
    double RV = 55.0; // km/h
    TSpringBrake SpringBrake;
    double MED_amax = 9.81;
    double MED_FrEDFactor = 1.0;
    std::map<int, TBrakePosition> BrakePosTable = default_brake_positions();
    TBrakePosition BrakePosRecord{0.0, 0.0, 0.0, 1}; // the record of the current notch
};
