// The 394 valve.
#include "brakes/handles.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

namespace
{

// rows -1 to 5: opening in 65ths, pressure (rows 1 and 2 have none of their own)
constexpr std::array<double, 7> openings{13.0, 5.0, 0.0, 5.0, 5.0, 5.0, 18.0};
// The 10 bar of the filling row is in practice a request for the main pressure, since HandleFlow
// caps each entry with it.
constexpr std::array<double, 7> pressures{10.0, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0};

} // namespace

TM394::TM394()
{
    EmergencyPosition = 5;
}

double TM394::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    int i = static_cast<int>(std::lround(std::clamp(position, -2.0, 5.0)));
    if (i < -1)
    {
        // Positions that round to -2 act as neutral, where the opening is 0 and the chamber
        // follows the pipe.
        i = 1;
    }
    std::size_t const row = static_cast<std::size_t>(i + 1);
    double target = std::min(pressures[row], main_pressure);
    double const opening = openings[row] / 65.0;
    if (i == 1 || i == EmergencyPosition)
    {
        // Following the pipe keeps CP near the real pressure, so the chamber does not start from a
        // stale value when the handle returns to a feeding position.
        target = pipe_pressure;
    }
    if (i == 0)
    {
        target += PressureOffset;
    }

    // the lap position 2 holds the control pressure
    if (i != 2)
    {
        if (target > CP)
        {
            CP += ChamberStep(CP, target, 4.0, dt);
        }
        else if (target < CP)
        {
            if (i == 0)
            {
                // an overcharge creeps away in running
                CP -= 0.002 * dt;
            }
            else
            {
                // Service 3 lowers the chamber at half the rate of service 4, and emergency at
                // three times the rate of service 3.
                double const factor = i == 3 ? 4.0 : (i == 5 ? 12.0 : 8.0);
                CP += ChamberStep(CP, target, factor, dt);
            }
        }
    }

    if (i == -1)
    {
        return PressureFlow(main_pressure, pipe_pressure, opening, 0.25) * dt;
    }
    if (i == EmergencyPosition)
    {
        return PressureFlow(0.0, pipe_pressure, opening, 0.25) * dt;
    }
    // The pipe is fed from the chamber pressure, never above the main pressure, and vents through
    // the same opening when it stands higher than CP.
    return PressureFlow(std::min(main_pressure, CP), pipe_pressure, opening, 0.25) * dt;
}

void TM394::Init(double pressure)
{
    CP = pressure;
    StepwiseControl = true;
}

double TM394::TargetPressure() const
{
    return std::max(CP, 5.0) + PressureOffset;
}

double TM394::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 5, -1, 0, 1, 2, 4, 5, 0, 0, 0, 0};
    return NotchOf(notches, index);
}
