// State of the traction of induction-motor and diesel-electric vehicles.
#pragma once

#include <vector>

// One inverter of an induction-motor vehicle. It works while it is switched
// on and has no fault.
struct InverterState
{
    double Demand = 0.0;
    bool Active = false;
    bool SwitchedOn = true;
    bool Fault = false;
    bool FaultAlways = false;    // a fault whatever the demand
    bool FaultUnderLoad = false; // a fault while there is demand
};

struct induction_traction_fields
{
    std::vector<InverterState> Inverters; // InvNo of them
    double InverterShare = 0.0;           // active inverters / inverters
};
