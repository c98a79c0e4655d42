// The coupler at each end of a vehicle and the record of the neighbour at that
// end.
#pragma once

#include <array>
#include <string>

class TDynamicObject;
class TVehicleParameters;

// One supply network offered or drawn through one end of a vehicle.
struct TPowerTransfer
{
    double Current = 0.0; // A flowing out through this end
    double Voltage = 0.0; // V this vehicle offers through this end
    bool Local = false;   // this vehicle has a source of its own above 1 V
    bool Live = false;    // power is offered through this end
};

// The buffers and coupler of one end: what the definition gives for them and
// the state of the link they make.
struct TCoupler
{
    double kB = 1.0;    // buffer stiffness, N/m
    double DmaxB = 0.1; // buffer travel, m
    double FmaxB = 1000.0;
    double kC = 1.0; // coupler stiffness, N/m
    double DmaxC = 0.1;
    double FmaxC = 1000.0;
    double beta = 0.0;       // damping share
    int CType = 0;           // coupler kind: 0 none, 1 articulated, 2 bare, 3 chain, 4 screw, 5 automatic
    int AutomaticFlag = 1;   // coupling bits an automatic coupler joins by itself
    int AllowedFlag = 3;     // coupling bits this end accepts: coupler and brake hose
    int PowerFlag = 768;     // power transfers this end offers: 24 V and 110 V
    int PowerCoupling = 128; // coupling bits a power transfer needs
    bool AutoCoupleArmed = true;
    int CouplingFlags = 0;                   // coupling bits in force
    TVehicleParameters* Connected = nullptr; // the coupled neighbour, not owned
    int ConnectedEnd = 0;                    // the neighbour's end joined to this one
    double Force = 0.0;                      // N, of the last computation
    double Deflection = 0.0;
    bool OverLimit = false;
    float OverloadTime = 0.f;
    double AdapterLength = 0.0; // m, of a fitted adapter
    int AdapterKind = 0;        // coupler kind of a fitted adapter
    TPowerTransfer PowerHV;
    TPowerTransfer Power110V;
    TPowerTransfer Power24V;
    int SoundFlags = 0; // one-shot coupling sounds
    bool Initiator = false;
    std::string ControlType; // control system of the coupling

    // The kind that meets the neighbour: a fitted adapter's, else the coupler's own.
    int EffectiveKind() const { return (AdapterKind != 0) ? AdapterKind : CType; }
};

// The vehicle next to one end, kept up to date by the vehicle table. Not owned.
struct TConsistNeighbour
{
    TDynamicObject* vehicle = nullptr;
    int vehicle_end = -1;     // the end of that vehicle which faces this one
    float distance = 10000.f; // m
};

// State of the coupling operations: links, forces, breaking and collisions.
struct coupler_fields
{
};
