// The electro-pneumatic valves FVel6 and FVE408: the pipe is fed from a 5 bar
// source or vented through an opening that depends on the position alone.
#include "brakes/handles.h"

#include <algorithm>

#include "brakes/air_flow.h"

double TFVel6::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    double const a = position;
    PipeCopy = pipe_pressure;
    double const source = a < 3.5 ? std::min(5.0, main_pressure) : 0.0;
    double opening = 0.0;
    if (a < 3.5)
    {
        opening = 2.0;
    }
    else if (a < 4.3)
    {
        opening = 0.0;
    }
    else if (a < 4.8)
    {
        opening = (a - 4.3) * 4.0;
    }
    else if (a <= 5.5)
    {
        opening = 4.0;
    }
    double const flow = PressureFlow(source, pipe_pressure, opening / 100.0, 0.25);

    SoundFlows = {};
    if (a < 3.5)
    {
        SoundFlows[handle_sound::filling] = -flow;
    }
    else if (a < 4.8)
    {
        SoundFlows[handle_sound::venting] = flow;
    }
    else if (a < 5.5)
    {
        SoundFlows[handle_sound::emergency] = flow;
    }

    EPValue = 0.0;
    if (a < -0.5)
    {
        EPValue = -1.0;
    }
    else if (a >= 0.5 && a <= 4.7)
    {
        EPValue = 1.0;
    }
    return flow * dt;
}

void TFVel6::Init(double)
{
    StepwiseControl = true;
    ContinuousControl = true;
}

double TFVel6::ControlPressure() const
{
    return PipeCopy;
}

double TFVel6::SecondaryPressure() const
{
    return EPValue;
}

double TFVel6::TargetPressure() const
{
    return 5.0;
}

double TFVel6::SoundFlow(int index) const
{
    return SoundFlowBelow(index, 3);
}

double TFVel6::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 6, -1, 0, 6, 4, 4.7, 5, -1, 0, 1, 0};
    return NotchOf(notches, index);
}

double TFVE408::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    double const a = position;
    PipeCopy = pipe_pressure;
    double const source = a < 6.5 ? std::min(5.0, main_pressure) : 0.0;
    double opening = 0.0;
    if (a < 6.5)
    {
        opening = 2.0;
    }
    else if (a < 7.5)
    {
        opening = 0.0;
    }
    else if (a == 7.5)
    {
        opening = 4.0;
    }
    else if (a < 8.5)
    {
        opening = 2.0;
    }
    else if (a <= 9.5)
    {
        opening = 4.0;
    }
    double const flow = PressureFlow(source, pipe_pressure, opening / 100.0, 0.25);

    SoundFlows = {};
    if (a < 6.5)
    {
        SoundFlows[handle_sound::filling] = -flow;
    }
    else if (a < 8.5)
    {
        SoundFlows[handle_sound::venting] = flow;
    }
    else if (a < 9.5)
    {
        SoundFlows[handle_sound::emergency] = flow;
    }

    // the electro-pneumatic stages of the whole positions 1 to 5
    static constexpr std::array<double, 5> stages{1.15, 1.4, 2.64, 3.84, 3.99};
    int const stage = NearestNotch(a);
    EPValue = (stage >= 1 && stage <= 5) ? stages[static_cast<std::size_t>(stage - 1)] : 0.0;
    return flow * dt;
}

void TFVE408::Init(double)
{
    StepwiseControl = true;
}

double TFVE408::ControlPressure() const
{
    return PipeCopy;
}

double TFVE408::SecondaryPressure() const
{
    return EPValue;
}

double TFVE408::TargetPressure() const
{
    return 5.0;
}

double TFVE408::SoundFlow(int index) const
{
    return SoundFlowBelow(index, 3);
}

double TFVE408::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{0, 10, 0, 0, 10, 7, 8, 9, 0, 1, 5, 0};
    return NotchOf(notches, index);
}
