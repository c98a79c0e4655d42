// The H14K1 valve and the St113 valve built on its rows.
#include "brakes/handles.h"

#include <algorithm>
#include <cmath>

#include "brakes/air_flow.h"

namespace
{

// rows -1 to 4: opening in hundredths, and what the control chamber follows:
// +1 the pipe pressure, -1 half of it, 0 nothing (it holds)
constexpr std::array<double, 6> openings{10.0, 4.0, 0.0, 4.0, 4.0, 15.0};
constexpr std::array<int, 6> modes{0, 1, 1, 0, -1, -1};

// The whole position of a handle position, -1 to 4; a position below -1 is 1.
int row_of(double position, int shift)
{
    if (position < -1.0)
    {
        // Row 1 has a zero opening and no flow branch, so a handle below -1 leaves the pipe alone.
        return 1;
    }
    int i = static_cast<int>(std::lround(std::min(position, 5.0)));
    if (position > 0.0)
    {
        // With a shift of 1, position 3 becomes row 2 and position 5 becomes row 4, the emergency
        // row.
        i -= shift;
    }
    return std::clamp(i, -1, 4);
}

} // namespace

TH14K1::TH14K1()
{
    EmergencyPosition = 4;
}

// The control chamber moves before the flow is chosen, so the venting rows compare the pipe with
// this step's chamber pressure. Row 1 matches no flow branch and returns 0.
double TH14K1::RowFlow(int i, double pipe_pressure, double main_pressure, double dt, double& control) const
{
    std::size_t const row = static_cast<std::size_t>(i + 1);
    double target = control;
    if (modes[row] > 0)
    {
        target = pipe_pressure;
    }
    else if (modes[row] < 0)
    {
        // With the pipe at 5 bar the chamber heads for 2.5. The target sinks with the pipe, so
        // braking goes on until the handle moves to the holding row 2.
        target = pipe_pressure / 2.0;
    }
    control += ChamberStep(control, target, 6.0, dt);
    double const opening = openings[row] / 100.0;

    double flow = 0.0;
    if (i == -1)
    {
        flow = PressureFlow(main_pressure, pipe_pressure, opening, 0.25);
    }
    else if (i == 0)
    {
        // The minus gives filling the same negative sign that PressureFlow gives it in row -1.
        flow = -FillFlowToLimit(main_pressure, pipe_pressure, opening, PressureOffset + 5.0, 0.1);
    }
    else if (i > 1 && pipe_pressure > control)
    {
        flow = VentFlowToLimit(pipe_pressure, 0.0, opening, control, 0.1);
    }
    // The comparison is with the row, not the handle position, so EmergencyPosition has to stay 4
    // for the shifted valve too. This flow replaces the limited venting chosen above.
    if (i == EmergencyPosition)
    {
        flow = PressureFlow(0.0, pipe_pressure, opening, 0.25);
    }
    return flow * dt;
}

double TH14K1::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    return RowFlow(row_of(position, 0), pipe_pressure, main_pressure, dt, CP);
}

void TH14K1::Init(double pressure)
{
    CP = pressure;
    StepwiseControl = true;
    ContinuousControl = true;
}

double TH14K1::TargetPressure() const
{
    return 5.0 + PressureOffset;
}

double TH14K1::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 4, -1, 0, 1, 2, 3, 4, 0, 0, 0, 0};
    return NotchOf(notches, index);
}

double TSt113::HandleFlow(double position, double pipe_pressure, double main_pressure, double dt, double)
{
    // The copy is renewed before RowFlow uses it as the control chamber, so nothing carries over
    // between steps. In rows 3 and 4 RowFlow then draws it somewhat below the pipe pressure, and
    // ControlPressure returns that lowered value.
    PipeCopy = pipe_pressure;
    long const whole = std::lround(std::clamp(position, -2.0, 6.0));
    EPValue = whole == 0 ? -1.0 : (whole == 1 ? 1.0 : 0.0);
    return RowFlow(row_of(position, 1), pipe_pressure, main_pressure, dt, PipeCopy);
}

void TSt113::Init(double)
{
    StepwiseControl = true;
    ContinuousControl = true;
}

double TSt113::ControlPressure() const
{
    return PipeCopy;
}

double TSt113::SecondaryPressure() const
{
    return EPValue;
}

double TSt113::PositionOf(int index) const
{
    static constexpr handle_notch_table notches{-1, 5, -1, 0, 2, 3, 4, 5, 0, 0, 1, 0};
    return NotchOf(notches, index);
}
