// The "Cntrl." section: brake system, handles, controllers and how the devices start.
#pragma once

#include <array>

// How a device starts, from the word of a key ending in "Start".
enum TStartMode : int
{
    start_disabled = 0,
    start_manual = 1,
    start_automatic = 2,
    start_mixed = 3,
    start_converter = 4,
    start_battery = 5,
    start_direction = 6,
};

// The train brake system: the word of "BrakeSystem".
enum TBrakeSystem : int
{
    brakesystem_none = 0,
    brakesystem_pneumatic = 1,
    brakesystem_electropneumatic = 2,
};

// The kind of a driver's brake valve: the words of "BrakeHandle" and, for the
// independent brake, of "LocBrakeHandle".
enum TBrakeHandleKind : int
{
    brakehandle_none = 0,
    brakehandle_westinghouse = 1,
    brakehandle_fv4a = 2,
    brakehandle_m394 = 3,
    brakehandle_fve408 = 5,
    brakehandle_fvel6 = 6,
    brakehandle_d2 = 7,
    brakehandle_knorr = 8, // the H14K1 train brake valve, the H1405 independent one
    brakehandle_fd1 = 9,
    brakehandle_test = 11,
    brakehandle_st113 = 12,
    brakehandle_mhz_en57 = 15,
    brakehandle_mhz_k5p = 16,
    brakehandle_mhz_k8p = 17,
    brakehandle_mhz_6p = 18,
};

// The vehicle's own brake: the word of "LocalBrake".
enum TLocalBrake : int
{
    localbrake_none = 0,
    localbrake_manual = 1,
    localbrake_pneumatic = 2,
    localbrake_hydraulic = 3,
};

struct control_section_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): BrakeSystem, BCPN, MaxBPMass,
    // SpringBrakeDriveEmergencyVel, BrakeHandle, ASB, LocalBrake, ManualBrake, EIMCtrlEmergency, InactiveCabFlag,
    // MainInitTime, ConverterStart, ConverterStartDelay, ConverterOverloadWhenMainIsOff, ConverterOverloadRelayStart.
    int BrakeDelayFlag = 0; // the delay mode in force: 1 G, 2 P, 4 R; 8 the magnetic rail brake allowed
    double OMP = 1.0;
    double OPD = 0.002;
    float DCDPP = 1.f;
    int HideDirStatusSpeed = 1;
    int BackwardsBranchesAllowed = 1;
    int DBAM = 2;
    bool SpringBrakeCutsOffDrive = true;
    bool AutomaticCabActivation = true;

    // the train brake and its handles
    std::array<double, 4> BDelay{}; // delay times of the distributor, s
    int BrakeDelays = 0;            // the delay modes allowed, bits as BrakeDelayFlag
    int BrakeOpModes = 0;           // operation modes allowed: 1 and 2 PN, 4 EP, 8 blending
    bool HAO = false;               // options and parameters handed to the handle
    bool HMO = false;
    double HGDP1 = 0.0;
    double HGDP2 = 0.0;
    int LocBrakeHandle = 0; // kind of the independent brake handle

    // local and dynamic brakes
    double MaxTachoSpeed = 0.0;
    int DynamicBrake = 0; // 1 passive, 2 switch, 4 reversal, 8 automatic

    // controllers
    int MCPN = 0; // main controller positions
    int SCPN = 0; // secondary controller positions
    int SCIM = 0; // secondary controller index
    int DirChangeMaxPos = 0;
    int AutoRelay = 0; // 0 no, 1 yes, 2 optional
    bool CoupledCtrl = false;
    bool Camshaft = false;
    int EIMCtrlType = 0; // 0..3
    bool LocalBrakeTraxx = false;
    bool EIMCtrlAddZeros = false;
    bool ScndS = false;
    double IniCDelay = 0.0;
    double SCDelay = 0.0;
    double SCDDelay = 0.0;
    int FSCircuit = 0;
    double SBD = 0.0;

    // the spring brake and driving; what the cab shows
    bool ReleaseParkingBySpringBrake = false;
    bool ReleaseParkingBySpringBrakeWhenDoorIsOpen = false;
    bool HideDirStatusWhenMoving = false;
    bool DCMB = false;
    bool IBTB = false;
    bool SBBBH = false;
    float BBHT = 0.f;

    // how the devices start (TStartMode)
    int MainStart = 0;
    int BatteryStart = 0;
    int CompressorStart = 0;
    int PantCompressorStart = 0;
    bool PantAutoValve = false;
    int FuelStart = 0;
    int OilStart = 0;
    int WaterStart = 0;
    int CompartmentLightsStart = 0;
    int GroundRelayStart = 0;
};
