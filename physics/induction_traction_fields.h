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

// The working values of the induction-motor model, all 0 while the main
// circuit is off. Forces in kN, powers in kW, frequencies in Hz.
struct TInductionMotorValues
{
    double Fkrt = 0.0; // break-down force limit
    double Fmax = 0.0; // force allowed now
    double ks = 0.0;   // relative slip
    double df = 0.0;   // slip frequency
    double fp = 0.0;   // supply frequency
    double Us = 0.0;   // supply voltage
    double pole = 0.0; // flux
    double Ic = 0.0;   // current component
    double If = 0.0;   // motor current
    double M = 0.0;    // motor torque
    double Fr = 0.0;   // force realised
    double Ipoj = 0.0; // current of the vehicle
    double Pm = 0.0;   // mechanical power
    double Pe = 0.0;   // electrical power
    double eta = 0.0;  // efficiency
    double fkr = 0.0;  // frequency where voltage limiting begins
    double Uzsm = 0.0; // usable supply voltage
    double Pmax = 0.0; // power limit
    double Fzad = 0.0; // force demand
    double Imax = 0.0; // kept at 0
    double Fful = 0.0; // full force available
};

struct induction_traction_fields
{
    std::vector<InverterState> Inverters; // InvNo of them
    double InverterShare = 0.0;           // active inverters / inverters
    bool ShuntModeActive = false;         // a diesel-electric vehicle runs in its shunting mode

    TInductionMotorValues eimv;
    double ForceRamp = 0.0;          // smoothed force demand -1..1, negative while braking electrically
    double RegenerationLimit = 0.0;  // share of the line current held back while feeding a high line voltage
    double InverterSoundPitch = 0.0; // from DEList by the supply frequency
    // the secondary controller as a set-speed lever
    double SpeedLeverSetting = 0.0; // km/h
    double SpeedLeverTimer = 0.0;   // s
    bool SpeedCtrlActive = false;   // the speed-control unit has a set speed
    double EngineFill = 0.0;        // fuel demand of a diesel engine, 0.05..1 for a diesel-electric one
    // written by the brake blending of the unit
    double BlendingBrakeDemand = 0.0; // share of the electric brake, 0..1
    bool BlendingBrakeRequest = false;
};
