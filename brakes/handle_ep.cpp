// The electro-pneumatic valves FVel6 and FVE408.
#include "brakes/handles.h"

#include <algorithm>

#include "brakes/air_flow.h"

// Works out one time step of air flow between the brake pipe and either a source of at most 5 bar
// or the atmosphere, together with the electro-pneumatic value. Each HandleFlow turns the position
// into a source, an opening and EPValue, then hands these and its own position thresholds to
// SourceFlow, which copies the pipe pressure, computes the flow and files it under one sound.
// ControlPressure, SecondaryPressure and the sounds therefore show the last step until HandleFlow
// runs again.
void TElectroPneumaticHandle::Init(double)
{
    StepwiseControl = true;
    ContinuousControl = true;
}

double TElectroPneumaticHandle::ControlPressure() const
{
    return PipeCopy;
}

double TElectroPneumaticHandle::SecondaryPressure() const
{
    return EPValue;
}

double TElectroPneumaticHandle::TargetPressure() const
{
    return 5.0;
}

double TElectroPneumaticHandle::SoundFlow(int index) const
{
    return SoundFlowBelow(index, 3);
}

double TElectroPneumaticHandle::SourceFlow(double a, double pipe_pressure, double source, double opening,
                                           double filling, double venting, double emergency, double dt)
{
    PipeCopy = pipe_pressure;
    double const flow = PressureFlow(source, pipe_pressure, opening / 100.0, 0.25);
    SoundFlows = {};
    if (a < filling)
    {
        // Air entering the pipe comes out of PressureFlow negative, so the sign is turned to give
        // the sound a positive flow.
        SoundFlows[handle_sound::filling] = -flow;
    }
    else if (a < venting)
    {
        SoundFlows[handle_sound::venting] = flow;
    }
    else if (a < emergency)
    {
        SoundFlows[handle_sound::emergency] = flow;
    }
    return flow * dt;
}

double TFVel6::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    double const a = position;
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
        // The venting opening grows with the handle: 4.5 gives 0.8 hundredths and 4.7 gives 1.6,
        // then from 4.8 the next branch jumps to 4.
        opening = (a - 4.3) * 4.0;
    }
    else if (a <= 5.5)
    {
        opening = 4.0;
    }

    EPValue = 0.0;
    // Between -0.5 and 0.5 the value stays 0. Braking reaches up to 4.7, so it is still on while
    // the pipe laps and begins to vent.
    if (a < -0.5)
    {
        EPValue = -1.0;
    }
    else if (a >= 0.5 && a <= 4.7)
    {
        EPValue = 1.0;
    }
    return SourceFlow(a, pipe_pressure, source, opening, 3.5, 4.8, 5.5, dt);
}

double TFVel6::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 6, -1, 0, 6, 4, 4.7, 5, -1, 0, 1, 0};
    return NotchOf(notches, index);
}

double TFVE408::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    double const a = position;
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

    // the electro-pneumatic stages of the whole positions 1 to 5
    static constexpr std::array<double, 5> stages{1.15, 1.4, 2.64, 3.84, 3.99};
    int const stage = NearestNotch(a);
    // Stage 3 reads index 2, which is 2.64. The range test gives 0 outside the stages and keeps
    // the index inside the table.
    EPValue = (stage >= 1 && stage <= 5) ? stages[static_cast<std::size_t>(stage - 1)] : 0.0;
    return SourceFlow(a, pipe_pressure, source, opening, 6.5, 8.5, 9.5, dt);
}

void TFVE408::Init(double)
{
    StepwiseControl = true;
}

double TFVE408::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{0, 10, 0, 0, 10, 7, 8, 9, 0, 1, 5, 0};
    return NotchOf(notches, index);
}
