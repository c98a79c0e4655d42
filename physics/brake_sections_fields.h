// The brake sections of the definition: "Brake:", "SpringBrake:", "Blending:",
// "DCEMUED:", the integrated brake keys of "UCList:", the brake position table
// and the compressor list.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "physics/brake_objects.h"

// The distributor valve kind, from the name of "BrakeValve".
enum TBrakeValve : int
{
    brakevalve_none = 0, // the definition has no "Brake:" line
    brakevalve_W = 1,
    brakevalve_W_Lu_VI = 2,
    brakevalve_W_Lu_L = 3,
    brakevalve_W_Lu_XR = 4,
    brakevalve_K = 5,
    brakevalve_Kg = 6,
    brakevalve_Kp = 7,
    brakevalve_Kss = 8,
    brakevalve_Kkg = 9,
    brakevalve_Kkp = 10,
    brakevalve_Kks = 11,
    brakevalve_Hikg1 = 12,
    brakevalve_Hikss = 13,
    brakevalve_Hikp1 = 14,
    brakevalve_KE = 15,
    brakevalve_SW = 16,
    brakevalve_EStED = 17,
    brakevalve_NESt3 = 18,
    brakevalve_ESt3 = 19, // also any other name with "ESt" in it
    brakevalve_LSt = 20,
    brakevalve_ESt4 = 21,
    brakevalve_ESt3AL2 = 22,
    brakevalve_EP1 = 23,
    brakevalve_EP2 = 24,
    brakevalve_M483 = 25,
    brakevalve_CV1_L_TR = 26,
    brakevalve_CV1 = 27,
    brakevalve_CV1_R = 28,
    brakevalve_other = 29, // a name of no known valve
};

// The power source of the compressor, from the word of "CompressorPower".
enum TCompressorPower : int
{
    compressorpower_main = 0,
    compressorpower_default = 1, // no word, or one of no other source
    compressorpower_converter = 2,
    compressorpower_engine = 3,
    compressorpower_coupler1 = 4, // over the front coupling
    compressorpower_coupler2 = 5, // over the rear coupling
};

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

// Rows 1 to 8 of the compressor list follow the constructor's entry 0.
inline constexpr std::size_t compressor_list_entries = 9;

struct brake_sections_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): BrakeValve, NBpA, BCN, MaxLBP, BCS, BSA,
    // BRE, BCM, BM, BrakeCylMult, LoadFlag, ValveRefPressure, Vv, AirLeakRate, SpringBrake, CouplerCheck. "Brake:": the
    // valve
    std::string BrakeValveName;
    int BrakeSubsystem = 0; // valve family: 1 W, 5 ESt, 6 KE, 7 LSt and EStED, 9 CV1; 0 the others
    double MBF = 0.0;       // greatest force of the hand or hydraulic local brake, kN
    int Size = 0;           // size number of the valve
    double TBF = 0.0;       // magnetic rail brake force, N
    // the cylinders
    double MaxBP = 0.0;          // greatest cylinder pressure of the train brake; 0: no train brake force
    double TareMaxBP = 0.0;      // ... for the empty load setting
    double MedMaxBP = 0.0;       // ... for the medium load setting
    double MaxASBP = 0.0;        // cylinder pressure of the anti-slip brake
    double BCR = 0.0;            // cylinder radius, m
    double BCD = 0.0;            // cylinder stroke, m
    double BCMlo = 0.0;          // ... for the empty load setting
    double BCMHi = 0.0;          // ... for the loaded setting
    double BVV = 0.0;            // volume of the auxiliary reservoir
    double RM = 1.0;             // high-speed ratio of the valve
    double RV = 55.0;            // km/h above which the valve's high-speed stage acts
    double BrakeCylVolume = 0.0; // of all cylinders
    // the brake pipe
    double HiPP = 0.0;           // running pressure
    double LoPP = 0.0;           // lowest service pressure
    double DeltaPipePress = 0.0; // HiPP - LoPP
    // main reservoir and compressor
    double MinCP = 0.0;   // compressor cut-in pressure
    double MaxCP = 0.0;   // compressor cut-out pressure
    double MinCP_A = 0.0; // cut-in and cut-out pressures of the front cab ...
    double MaxCP_A = 0.0;
    double MinCP_B = 0.0; // ... and of the rear cab
    double MaxCP_B = 0.0;
    bool CompressorPerCab = false; // the pressures follow the cab in use
    bool CompressorTankValve = false;
    double CompressorSpeed = 0.0; // delivery factor; 0: no compressor
    int CompressorPower = compressorpower_main;
    double MinEVP = 0.0; // the main reservoir's safety valve closes ...
    double MaxEVP = 0.0; // ... and opens
    double EVArea = 0.0;
    // universal brake buttons
    int UBB1 = 0;
    int UBB2 = 0;
    int UBB3 = 0;
    // cut-off of the train brake handle from the main pipe
    double LPOn = 0.0;
    double LPOff = 0.0;
    double HandlePipeUnlockPos = -3.0;
    bool EmergencyCutsOffHandle = false;
    bool ReleaserPowerPosLock = false; // the releaser needs the controller at neutral after a pressure trip

    // "Blending:"
    double MED_Vmax = 0.0;
    double MED_Vmin = 0.0;
    double MED_Vref = 0.0;
    double MED_amax = 9.81;
    bool MED_EPVC = false;
    bool MED_Ncor = false;
    double MED_MinBrakeReqED = 0.0;
    double MED_FrEDFactor = 1.0;
    double MED_FirstDelayED = 0.0;
    double MED_ScndDelayED = 0.0;

    // "DCEMUED:"
    double EP_max_Vel = 0.0;
    double EP_min_Im = 0.0;
    double EP_delay = 0.0;

    // head line of "UCList:"
    int UCListSize = 0;
    bool IntegratedBrake = false;    // the universal controller also works the train brake ...
    bool IntegratedLocBrake = false; // ... and the independent brake
    bool IntegratedBrakePN = false;

    std::map<int, TBrakePosition> BrakePosTable = default_brake_positions();
    TBrakePosition BrakePosRecord{0.0, 0.0, 0.0, 1}; // the record of the current notch

    // the compressor list: whether the compressor may run (0 as switched, 1
    // off, 2 and more on) and the factors of CompressorSpeed, MinCP and MaxCP
    std::array<int, compressor_list_entries> CompressorListAllow{0};
    std::array<int, compressor_list_entries> CompressorListSpeed{1};
    std::array<int, compressor_list_entries> CompressorListMinFactor{1};
    std::array<int, compressor_list_entries> CompressorListMaxFactor{1};
};
