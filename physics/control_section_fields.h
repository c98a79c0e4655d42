// The "Cntrl." section: brake system, handles, controllers and how the devices start.
#pragma once

struct control_section_fields
{
    int BrakeSystem = 0;    // train brake system, 0 none
    int BCPN = 0;           // brake controller positions; 0 or 1: no working train brake handle
    int BrakeDelayFlag = 0; // the delay mode in force: 1 G, 2 P, 4 R; 8 the magnetic rail brake allowed
    double MaxBPMass = 1.0;
    double OMP = 1.0;
    double OPD = 0.002;
    float DCDPP = 1.f;
    int HideDirStatusSpeed = 1;
    int BackwardsBranchesAllowed = 1;
    int DBAM = 2;
    bool SpringBrakeCutsOffDrive = true;
    double SpringBrakeDriveEmergencyVel = -1.0;
    bool PantEPValveSpring = true;
    bool AutomaticCabActivation = true;
};
