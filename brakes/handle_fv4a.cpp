// The FV4a/M valve and the test valve on its rows.
#include "brakes/handles.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

namespace
{

// Models a relay valve step by step: the handle row sets a target for the equalising reservoir CP,
// and the pipe is filled or vented toward a limit taken from CP. The overcharge memory raises the
// target, while ReducedPressure, trailing the limit, decides when a release wave lifts that limit
// for a while. The simpler test valve reads the same rows through the shared helpers, whose
// clamped index gives positions outside the table the nearest end row. Both valves carry their
// pressures from step to step, so Init has to set them before the first HandleFlow.
std::size_t row_index(int position)
{
    return static_cast<std::size_t>(std::clamp(position, TFV4aM::FirstRow, 6) - TFV4aM::FirstRow);
}

double row_opening(int position)
{
    return TFV4aM::RowOpenings[row_index(position)];
}

double row_pressure(int position)
{
    return TFV4aM::RowPressures[row_index(position)];
}

} // namespace

double TFV4aM::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    SoundFlows = {};
    double const a = std::clamp(position, -1.999, 5.999);
    bool const filling = InNotch(a, -1.0);
    bool const running = InNotch(a, 0.0);

    if (OverchargeTime > 0.0)
    {
        OverchargeTime -= 0.045 * dt;
        SoundFlows[handle_sound::overcharge_decay] = 0.045;
    }
    else
    {
        OverchargeTime = 0.0;
    }
    if (ReleaseLevel > 0.0)
    {
        SoundFlows[handle_sound::overcharge_release] = 2.5 * ReleaseLevel;
        ReleaseLevel -= 5.0 * dt;
    }
    else
    {
        ReleaseLevel = 0.0;
    }

    // the pressure the relay lets the pipe reach
    double limit = filling ? std::min(PressureOffset + 5.4, main_pressure) : std::min(CP, main_pressure);

    // a release well above the reducing chamber sends a release wave
    if (limit > ReducedPressure + 0.25)
    {
        ReleaseWave = true;
    }
    if (ReleaseWave)
    {
        if (limit > ReducedPressure + 0.3)
        {
            // The level grows only while the limit stands more than 0.3 bar above ReducedPressure;
            // once the gap closes the wave ends and the level drains at 5 per second.
            ReleaseLevel += PressureChangeRate(ReleaseLevel, limit) * 20.0 * dt;
        }
        else
        {
            ReleaseWave = false;
        }
    }

    // the equalising reservoir follows the rows, interpolated between notches
    int const lower = static_cast<int>(std::floor(a));
    // Position 2.5 lies between 4.2 and 3.8 bar and gives 4.0. The clamp on a keeps lower + 1 at 6
    // or less.
    double const row = row_pressure(lower) + (row_pressure(lower + 1) - row_pressure(lower)) * (a - lower);
    double const target = std::min(row + 0.08 * OverchargeTime + PressureOffset, main_pressure);
    // The limit was taken from CP before this move, so outside filling the pipe follows the
    // reservoir of the previous step.
    CP += ChamberStep(CP, target, target > CP ? 300.0 : 13.0, dt);

    limit = std::min(0.3 * ReleaseLevel + limit, main_pressure);
    double const opening = row_opening(NearestNotch(a)) / 100.0;
    double flow = FlowTowardLimit(pipe_pressure, main_pressure, opening, limit);

    if (filling)
    {
        // The memory gains a full second per second, but only half of that below 1.0, and stops
        // growing at 5, where it adds 5 * 0.08 = 0.4 bar to the target.
        if (OverchargeTime < 5.0)
        {
            OverchargeTime += dt;
        }
        if (OverchargeTime < 1.0)
        {
            OverchargeTime -= 0.5 * dt;
        }
    }
    if (running && OverchargeTime > 2.0)
    {
        flow *= 1.5;
    }

    // The chamber follows quickly in running or when it has to fall, and about 7.5 times slower
    // when it rises in other positions. That lag keeps the gap open which feeds the release wave.
    double const reducing_opening = (running || ReducedPressure > limit) ? 0.0007 : 0.000093;
    ReducedPressure += PressureFlow(ReducedPressure, limit, reducing_opening, 0.25) * dt;
    if (limit > ReducedPressure && ReducedPressure < row_pressure(EmergencyPosition))
    {
        ReducedPressure += PressureFlow(ReducedPressure, CP, 0.005, 0.25) * dt;
    }

    if (InNotch(a, EmergencyPosition) || InNotch(a, -2.0))
    {
        // Emergency and neutral bypass the relay and replace the flow computed above. In neutral
        // the row opening is 0.
        flow = PressureFlow(0.0, pipe_pressure, opening, 0.25);
        EmergencySound(flow);
    }
    else
    {
        PipeFlowSound(flow);
    }
    return flow * dt;
}

void TFV4aM::Init(double pressure)
{
    CP = pressure;
    ReducedPressure = pressure;
}

double TFV4aM::ControlPressure() const
{
    return OverchargeTime;
}

double TFV4aM::TargetPressure() const
{
    return 5.0 + 0.08 * OverchargeTime + PressureOffset;
}

double TFV4aM::SoundFlow(int index) const
{
    return SoundFlowBelow(index, 5);
}

double TFV4aM::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-2, 6, -1, 0, -2, 1, 4, 6, 0, 0, 0, 0};
    return NotchOf(notches, index);
}

double Ttest::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    int const i = static_cast<int>(std::lround(std::clamp(position, -2.0, 6.0)));
    double target = row_pressure(i);
    if (i == EmergencyPosition)
    {
        // The table gives 2.8 bar for this row, but here the control chamber is emptied as well,
        // while the pipe vents straight to the atmosphere below.
        target = 0.0;
    }
    else if (i == -1)
    {
        target = 7.0;
    }
    CP += ChamberStep(CP, target, 20.0, dt);
    double const opening = row_opening(i) / 100.0;
    if (i == EmergencyPosition)
    {
        return PressureFlow(0.0, pipe_pressure, opening, 0.25) * dt;
    }
    return PressureFlow(std::min(main_pressure, CP), pipe_pressure, opening, 0.25) * dt;
}

void Ttest::Init(double pressure)
{
    CP = pressure;
}
