// The "Cntrl." section: brake system, handles, controllers and how the devices start.
#pragma once

struct control_section_fields
{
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
