/*
 * Holds the neutral answers of a handle that moves no air, together with the flow, chamber and
 * sound helpers for the handle kinds. A kind can move its control pressure with ChamberStep, turn
 * it into a pipe flow with FlowTowardLimit and record that flow for the sounds.
 * TControlChamberHandle adds a stored control pressure and offset.
 */
#include "brakes/driver_handle.h"
#include "brakes/handles.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

double TDriverHandle::HandleFlow(double, double, double, double, double)
{
    return 0.0;
}

void TDriverHandle::Init(double)
{
    StepwiseControl = false;
    ContinuousControl = false;
}

double TDriverHandle::ControlPressure() const
{
    return 0.0;
}

double TDriverHandle::EPCommand(double) const
{
    return 0.0;
}

double TDriverHandle::SecondaryPressure() const
{
    return 0.0;
}

double TDriverHandle::TargetPressure() const
{
    return 0.0;
}

void TDriverHandle::SetPressureOffset(double) {}

double TDriverHandle::SoundFlow(int) const
{
    return 0.0;
}

double TDriverHandle::PositionOf(int) const
{
    return 0.0;
}

void TDriverHandle::Configure(bool, bool, double, double, double, double) {}

void TDriverHandle::SetFlag(bool flag)
{
    Flag = flag;
}

void TDriverHandle::SetBrakeStatus(int universal_bits)
{
    UniversalBits = universal_bits;
}

double TDriverHandle::FlowTowardLimit(double pipe_pressure, double main_pressure, double opening, double limit)
{
    // the same smoothing width for filling and venting, whichever the kind
    constexpr double width = 0.4;
    if (pipe_pressure < limit)
    {
        // FillFlowToLimit never returns a negative value, so the minus sign marks air entering the
        // pipe. At 0.1 bar below the limit the inlet is scaled to 0.1 / 0.4, a quarter.
        return -FillFlowToLimit(main_pressure, pipe_pressure, opening, limit, width);
    }
    // At exactly the limit this branch runs and gives 0.
    return VentFlowToLimit(pipe_pressure, 0.0, opening, limit, width);
}

double TDriverHandle::ChamberStep(double present, double target, double factor, double dt)
{
    // PressureChangeRate supplies the direction, the second factor only a size. From 5 toward 4
    // bar the rate is about -0.6, so the change is -0.03 * factor * dt; at the target it is 0.
    return PressureChangeRate(present, target) * std::min(std::abs(target - present), 0.05) * factor * dt;
}

void TDriverHandle::PipeFlowSound(double flow)
{
    // Only the component of the flow's own direction is written, and a zero flow changes neither.
    if (flow > 0.0)
    {
        SoundFlows[handle_sound::venting] = flow;
    }
    else if (flow < 0.0)
    {
        SoundFlows[handle_sound::filling] = -flow;
    }
}

void TDriverHandle::EmergencySound(double flow)
{
    SoundFlows[handle_sound::venting] = 0.0;
    SoundFlows[handle_sound::filling] = 0.0;
    SoundFlows[handle_sound::overcharge_release] = 0.0;
    SoundFlows[handle_sound::emergency] = flow;
}

double TDriverHandle::SoundFlowBelow(int index, int count) const
{
    // The count must not exceed handle_sound::count, because the array access below relies on this
    // check alone.
    if (index < 0 || index >= count)
    {
        return 0.0;
    }
    return SoundFlows[static_cast<std::size_t>(index)];
}

int TDriverHandle::NearestNotch(double a)
{
    // A half belongs to the lower notch, as in InNotch: 2.5 gives 2 and 2.6 gives 3, where
    // ordinary rounding would turn 2.5 into 3.
    return static_cast<int>(std::ceil(a - 0.5));
}

double TDriverHandle::NotchOf(handle_notch_table const& table, int index)
{
    if (index < 0 || index >= handle_notch::count)
    {
        return 0.0;
    }
    return table[static_cast<std::size_t>(index)];
}

void TControlChamberHandle::Init(double pressure)
{
    // TDriverHandle::Init is not called, so the stepwise and continuous flags keep their values.
    CP = pressure;
}

double TControlChamberHandle::ControlPressure() const
{
    return CP;
}

void TControlChamberHandle::SetPressureOffset(double offset)
{
    PressureOffset = offset;
}
