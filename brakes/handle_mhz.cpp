// The MHZ valves: EN57 (graded), K5P and 6P (with a lap notch).
#include "brakes/handles.h"

#include <algorithm>

#include "brakes/air_flow.h"

// Computes the pipe flow of valves whose control chamber CP chases a target set by the handle,
// while the pipe is fed or vented toward a limit. An overcharge memory raises the pressure after
// filling and decays later; the graded valve counts it in seconds and adds it to the chamber
// target, the notched ones count it in bar and add it to the pipe limit. Configure supplies the
// filling and overcharge settings, and the shared helpers read the driver's buttons from
// UniversalBits. HandleFlow clears the sound flows first and then fills in those of the current
// step.
double TMHZ::SoundFlow(int index) const
{
    return SoundFlowBelow(index, 5);
}

void TMHZ::Configure(bool auto_overcharge, bool manual_overcharge, double extra_fill, double, double overcharge_max,
                     double overcharge_decay)
{
    AutoOvercharge = auto_overcharge;
    ManualOvercharge = manual_overcharge;
    OverchargeMax = overcharge_max;
    // The test uses the raw setting, so values up to 0.01 count as switched off, although the
    // graded valve still acts on any ExtraFill above 0.
    ExtraFillEnabled = extra_fill > 0.01;
    ExtraFill = std::max(extra_fill, 0.0);
    OverchargeDecay = overcharge_decay;
}

// Has to run in each step, whatever the position, because it also refreshes Flag from the button.
double TMHZ::ExtraFillPressure()
{
    Flag = (UniversalBits & universal_brake::extra_fill) != 0;
    if (ManualOvercharge && !Flag)
    {
        return 0.0;
    }
    return ExtraFill;
}

bool TMHZ::OverchargeBuilds(bool filling, double a) const
{
    return (filling && AutoOvercharge) || (a < 0.5 && (UniversalBits & universal_brake::overcharge) != 0);
}

double TMHZ_EN57::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    SoundFlows = {};
    double const a = std::clamp(position, -0.999, 9.999);
    bool const filling = InNotch(a, -1.0);
    bool const running = InNotch(a, 0.0);

    // Once CP has dropped to 4.9 or lower, as in braking, the whole memory is cleared and a later
    // release starts without overcharge.
    if (OverchargeTime > 0.0 && CP > 4.9)
    {
        // heard wherever the handle stands, let go in running only
        if (running)
        {
            OverchargeTime -= OverchargeDecay * dt;
        }
        SoundFlows[handle_sound::overcharge_decay] = OverchargeDecay;
    }
    else
    {
        OverchargeTime = 0.0;
    }

    double base = 5.0;
    if (a > 8.5)
    {
        base = 5.0 - 0.15 * a - 0.35;
    }
    else if (a > 0.5)
    {
        // Position 2 gives 5 - 0.3 - 0.1 = 4.6 bar. Above 8.5 the fixed part is 0.35 instead of
        // 0.1, so position 9 gives 3.3.
        base = 5.0 - 0.15 * a - 0.1;
    }
    double const target = std::min(0.08 * OverchargeTime + base + PressureOffset, main_pressure);

    double const extra = ExtraFillPressure();
    // CP has not moved yet in this step, so the pipe limit uses the chamber pressure of the
    // previous one.
    double const limit =
        (filling && extra > 0.0) ? std::min(main_pressure, PressureOffset + 5.4 + extra) : std::min(CP, main_pressure);

    CP += ChamberStep(CP, target, target > CP ? 60.0 : 13.0, dt);
    double flow = FlowTowardLimit(pipe_pressure, main_pressure, 0.04, limit);

    if (OverchargeBuilds(filling, a))
    {
        if (OverchargeTime < 5.0)
        {
            OverchargeTime += dt;
        }
        // Growth is halved below OverchargeMax. With a maximum of 1, filling takes about 2 seconds
        // to reach 1 and about 4 more to reach 5.
        if (OverchargeTime < OverchargeMax)
        {
            OverchargeTime -= 0.5 * dt;
        }
    }

    if (a > 9.5)
    {
        flow = PressureFlow(0.0, pipe_pressure, 0.08, 0.25);
        EmergencySound(flow);
    }
    else
    {
        PipeFlowSound(flow);
    }
    // Positions 1 and 2 both give 0.125, position 5 gives 0.5, and from 9 on the value is 1.
    EPValue = a < 1.5 ? std::max(0.0, 0.125 * a) : std::min(1.0, 0.125 * a - 0.125);
    return flow * dt;
}

double TMHZ_EN57::ControlPressure() const
{
    return EPValue;
}

// Depends on the position alone and leaves EPValue untouched: position 4 gives 0.5, and the
// emergency range gives 0.
double TMHZ_EN57::EPCommand(double position) const
{
    if (position < 9.5)
    {
        return std::clamp(position * 0.125, 0.0, 1.0);
    }
    return 0.0;
}

double TMHZ_EN57::TargetPressure() const
{
    return 5.0 + PressureOffset;
}

double TMHZ_EN57::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 10, -1, 0, 0, 2, 9, 10, 0, 0, 0, 0};
    return NotchOf(notches, index);
}

TMHZ_K5P::TMHZ_K5P() : TMHZ_K5P(1, {-1, 3, -1, 0, 1, 1, 2, 3, 0, 0, 0, 0}) {}

// Service and emergency are counted from the lap notch, as lap + 1 and lap + 2, so a new kind only
// needs its own lap notch and table.
TMHZ_K5P::TMHZ_K5P(int lap_notch, handle_notch_table const& notches)
    : TMHZ(0.002), LapNotch(lap_notch), Notches(notches)
{
}

TMHZ_6P::TMHZ_6P() : TMHZ_K5P(2, {-1, 4, -1, 0, 2, 2, 3, 4, 0, 0, 0, 0}) {}

double TMHZ_K5P::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    SoundFlows = {};
    // The upper bound lies just below the emergency notch, 2.999 for a lap notch of 1, and still
    // counts as that notch.
    double const a = std::clamp(position, -0.999, LapNotch + 1.999);
    bool const filling = InNotch(a, -1.0);

    if (OverchargeTime > 0.0 && CP > 4.9)
    {
        OverchargeTime -= OverchargeDecay * dt;
        SoundFlows[handle_sound::overcharge_decay] = OverchargeDecay;
    }

    // the lap notch holds the control pressure, the notches above it brake
    double target = 5.0;
    if (InNotch(a, LapNotch))
    {
        target = CP;
    }
    else if (a > LapNotch + 0.5)
    {
        target = 3.4;
    }
    CP += ChamberStep(CP, std::min(target, main_pressure), 9.0, dt);

    double const extra = ExtraFillPressure();
    double limit = std::min(main_pressure, CP + OverchargeTime + PressureOffset);
    double opening = 4.0;
    if (filling)
    {
        if (ExtraFillEnabled)
        {
            limit = OverchargeTime + 5.0 + PressureOffset + extra;
            opening = 12.0;
        }
        else
        {
            // Without extra filling, a fill gain of 0.5 makes the factor 1.5 and the opening 6
            // hundredths.
            opening = 4.0 * FillFactor;
        }
    }
    double flow = FlowTowardLimit(pipe_pressure, main_pressure, opening / 100.0, limit);

    if (OverchargeBuilds(filling, a) && OverchargeTime < OverchargeMax)
    {
        // The limit was computed earlier, so this growth reaches the pipe in the next step.
        OverchargeTime += 0.03 * dt;
    }

    if (InNotch(a, LapNotch + 2.0))
    {
        // Outside filling the opening is 4, so emergency vents through 8 hundredths, straight to
        // the atmosphere and without regard to the limit.
        flow = PressureFlow(0.0, pipe_pressure, 2.0 * opening / 100.0, 0.25);
        EmergencySound(flow);
    }
    else
    {
        PipeFlowSound(flow);
    }
    return flow * dt;
}

void TMHZ_K5P::Init(double pressure)
{
    TControlChamberHandle::Init(pressure);
    StepwiseControl = true;
    ContinuousControl = true;
}

double TMHZ_K5P::TargetPressure() const
{
    return 5.0 + OverchargeTime + PressureOffset;
}

double TMHZ_K5P::PositionOf(int index) const
{
    return NotchOf(Notches, index);
}

void TMHZ_K5P::Configure(bool auto_overcharge, bool manual_overcharge, double extra_fill, double fill_gain,
                         double overcharge_max, double overcharge_decay)
{
    // The base class ignores the fill gain, so it is stored here as a factor, where a gain of 0
    // leaves the normal opening.
    TMHZ::Configure(auto_overcharge, manual_overcharge, extra_fill, fill_gain, overcharge_max, overcharge_decay);
    FillFactor = fill_gain + 1.0;
}
