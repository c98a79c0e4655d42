// The independent (local) brake valves FD1 and H1405. Their control chamber
// sets the pressure the vehicle's own cylinder is brought to.
#include "brakes/handles.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

// Moves the control chambers of two local brake valves by one time step and returns the change,
// positive when the pressure rises. One valve steers its chamber toward a pressure proportional to
// the handle, the other fills or vents at a rate set by the handle. Init gives both their maximum
// pressure and has to run first, because it is 0 until then; for the first valve it also resets
// the flow factor, so SetFlowFactor belongs after it.
double TFD1::HandleFlow(double position, double, double main_pressure, double dt, double)
{
    double const target = std::min(main_pressure, position * MaxPressure);
    double const present = CP;
    double const opening = (present < target ? 3.0 : 2.0) * 0.0006;
    double const change = PressureFlow(target, present, opening, 0.25) * std::min(std::abs(target - present), 0.1) *
                          10.0 * dt * FlowFactor;
    CP = present - change;
    return -change;
}

void TFD1::Init(double pressure)
{
    MaxPressure = pressure;
    FlowFactor = 1.0;
}

double TFD1::ControlPressure() const
{
    return CP;
}

void TFD1::SetFlowFactor(double factor)
{
    FlowFactor = factor;
}

double TH1405::HandleFlow(double position, double cylinder_pressure, double main_pressure, double dt, double)
{
    double const cylinder = std::min(cylinder_pressure, MaxPressure);
    double chamber = 0.0;
    double source = 0.0;
    double opening = 0.0;
    if (position > 0.5)
    {
        // Starting from the higher of chamber and cylinder keeps a fill from beginning below the
        // pressure already in the cylinder; venting likewise starts from the lower one.
        chamber = std::max(CP, cylinder);
        source = std::min(MaxPressure, main_pressure);
        // The opening is 0 at position 0.5 and reaches 0.0011 at position 1.
        opening = (position - 0.5) * 2.0 * 0.0011;
    }
    else
    {
        chamber = std::min(CP, cylinder);
        opening = (0.5 - position) * 0.2 * 0.0033;
    }
    double const change = PressureFlow(source, chamber, opening, 0.25) * dt;
    CP = chamber - change;
    return -change;
}

void TH1405::Init(double pressure)
{
    MaxPressure = pressure;
    StepwiseControl = true;
}

double TH1405::ControlPressure() const
{
    return CP;
}
