// Load and total mass of the vehicle: what it may carry, what it carries and
// the labels the debug panel shows the induction-motor values with.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A load the vehicle may carry and where its load model sits for it.
struct TLoadAcceptance
{
    std::string Name; // lower case
    float Offset = 0.f;
};

struct load_mass_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): LoadMinOffset, LoadChangeState, TotalMass.
    // "Load:"
    std::vector<TLoadAcceptance> LoadAccepted;
    float MaxLoad = 0.f;         // in units of LoadQ
    std::string LoadQ;           // the unit; "tonns" is 1000 kg
    double OverLoadFactor = 0.0; // loading may exceed MaxLoad by this share
    float LoadSpeed = 0.f;       // units loaded per second
    float UnLoadSpeed = 0.f;     // units unloaded per second

    std::string LoadType;         // empty: nothing loaded
    float LoadAmount = 0.f;       // in units of LoadQ
    bool LoadTypeChanged = false; // the load model is to be reloaded
    int PantstateSwap = 1;        // -1: the "pantstate" bits address the second pantograph first
};

// The labels of the induction-motor parameters (six characters each) and of
// its state values (five each), one per element of their arrays.
extern std::array<std::string_view, 21> const EimParameterLabels;
extern std::array<std::string_view, 21> const EimStateLabels;
