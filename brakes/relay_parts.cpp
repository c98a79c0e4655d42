/*
 * Moves the air of the valve's stages by posting signed flows, which change a content only when
 * ApplyFlow runs. A pipe adds its pending flow to that of its output, so stepping the stages in
 * chain order carries air through several pipes in one step. A relay leaves its own flow pending
 * and works on its output through DriveOutput.
 */
#include "brakes/relay_parts.h"

#include <algorithm>

#include "brakes/air_flow.h"

namespace
{

// the opening through which the anti-slip and ED parts vent their output
constexpr double limit_vent_opening = 0.07854;

} // namespace

void TPrzekladnik::SetSlipActive(bool) {}

void TPrzekladnik::SetEDPressure(double) {}

void TPrzekladnik::SetRatio(double) {}

void TPrzekladnik::SetLocalPressure(double) {}

void TPrzekladnik::SetRapidParameters(double, double) {}

void TPrzekladnik::SetRapidActive(bool) {}

void TPrzekladnik::PassOn()
{
    Output->AddFlow(Flow);
    // Cleared after the hand-over, or ApplyFlow on this part would count the same air twice.
    Flow = 0.0;
}

void TPrzekladnik::ReturnToSource()
{
    Source->AddFlow(Flow);
    Flow = 0.0;
}

void TPrzekladnik::DriveOutput(double target, double vent_opening, double fill_opening, double dt)
{
    double const out = Output->Pressure();
    if (out > target)
    {
        Output->AddFlow(-VentFlowToLimit(out, 0.0, vent_opening, target, 0.1) * dt);
    }
    else if (out < target)
    {
        double const fill = FillFlowToLimit(Source->Pressure(), out, fill_opening, target, 0.1) * dt;
        // The source loses exactly what the output gains, so the two posts must stay equal and
        // opposite; an output already at the target moves no air.
        Output->AddFlow(fill);
        Source->AddFlow(-fill);
    }
}

double TRura::Pressure() const
{
    return Output->Pressure();
}

void TRura::Update(double)
{
    PassOn();
}

void TPrzeciwposlizg::Update(double dt)
{
    if (Input == 0.0)
    {
        PassOn();
        return;
    }
    ReturnToSource();
    Output->AddFlow(PressureFlow(Output->Pressure(), 0.0, limit_vent_opening, 0.25) * dt);
}

void TPrzeciwposlizg::SetSlipActive(bool active)
{
    Input = active ? 1.0 : 0.0;
}

void TPrzekED::Update(double dt)
{
    double const out = Output->Pressure();
    // With a limit of 2.0, an output at 2.0 still receives the flow; at 2.1 the flow returns to
    // the source and the output vents toward 2.0.
    if (out <= Input)
    {
        PassOn();
        return;
    }
    ReturnToSource();
    Output->AddFlow(-VentFlowToLimit(out, 0.0, limit_vent_opening, Input, 0.1) * dt);
}

void TPrzekED::SetEDPressure(double pressure)
{
    Input = pressure;
}

void TRapid::Update(double dt)
{
    double const own = Pressure();
    // An own pressure of 3.8 with Ratio 1.9 gives a target of 2.0 while the stage is off and 3.8
    // while it is active.
    double const target = Input != 0.0 ? own : own / Ratio;
    DriveOutput(target, VentOpening, FillOpening, dt);
}

void TRapid::SetRapidParameters(double ratio, double diameter)
{
    Input = 0.0;
    Ratio = ratio;
    double const d = 0.4 * diameter;
    // A diameter of 5 gives d = 2 and 4 * 0.7854 / 1000 = 0.00314; 12.5 gives d = 5 and 0.019635,
    // equal to DefaultOpening.
    double const opening = diameter > 0.1 ? d * d * 0.7854 / 1000.0 : DefaultOpening;
    FillOpening = opening;
    VentOpening = opening;
}

void TRapid::SetRapidActive(bool active)
{
    Input = active ? 1.0 : 0.0;
}

void TPrzekCiagly::Update(double dt)
{
    DriveOutput(Pressure() * Input, Opening, Opening, dt);
}

void TPrzekCiagly::SetRatio(double ratio)
{
    Input = ratio;
}

void TPrzek_PZZ::Update(double dt)
{
    DriveOutput(std::max(Pressure(), Input), TPrzekCiagly::Opening, TPrzekCiagly::Opening, dt);
}

void TPrzek_PZZ::SetLocalPressure(double pressure)
{
    Input = pressure;
}
