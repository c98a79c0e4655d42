#include "brakes/air_flow.h"

#include <algorithm>
#include <cmath>

namespace
{

// flow of one unit of opening per bar of absolute pressure, bar * litres / s
constexpr double flow_constant = 197.0;

// The flow of the fill and vent laws once their FM is known: critical below
// half the pressure ratio, otherwise subcritical, with a smoothing of its own
// under 0.25 bar; nothing flows toward a higher pressure.
double limited_flow(double high, double low, double FM)
{
    double const sg = std::min((low + 1.0) / (high + 1.0), 1.0);
    if (sg <= 0.5)
    {
        return FM;
    }
    double const w = std::sqrt(sg * (1.0 - sg));
    double const difference = high - low;
    if (difference < 0.25)
    {
        return w * difference * 4.0 * FM * 2.0;
    }
    return w * 2.0 * FM;
}

// The terms both pressure-flow laws share: absolute high and low pressure,
// their ratio and the critical flow, signed by the direction of the flow.
struct flow_terms
{
    double PH;
    double PL;
    double sg;
    double FM;
};

flow_terms terms_of(double P1, double P2, double S)
{
    double const PH = std::max(P1, P2) + 1.0;
    double const PL = P1 + P2 - PH + 2.0;
    return {PH, PL, PL / PH, PH * flow_constant * S * (P2 - P1 >= 0.0 ? 1.0 : -1.0)};
}

} // namespace

double PressureFlow(double P1, double P2, double S, double DP)
{
    auto const [PH, PL, sg, FM] = terms_of(P1, P2, S);
    if (sg > 0.5)
    {
        if (PH - PL < DP)
        {
            return 4.0 * (1.0 - sg) * FM * 2.0 * std::sqrt(DP * (PH - DP));
        }
        return 2.0 * FM * std::sqrt(sg * (1.0 - sg));
    }
    return FM;
}

double PressureFlowSmooth(double P1, double P2, double S)
{
    constexpr double ramp = 0.001;
    auto const [PH, PL, sg, FM] = terms_of(P1, P2, S);
    if (sg > 0.5)
    {
        if (1.0 - sg < ramp)
        {
            return (1.0 - sg) / ramp * 2.0 * FM * std::sqrt(ramp * (1.0 - ramp));
        }
        return 2.0 * FM * std::sqrt(sg * (1.0 - sg));
    }
    return FM;
}

double FillFlowToLimit(double PH, double PL, double S, double LIM, double DP)
{
    if (LIM <= PL)
    {
        return 0.0;
    }
    double FM = (PH + 1.0) * flow_constant * S;
    if (DP > LIM - PL)
    {
        FM *= (LIM - PL) / DP; // the inlet closes as the chamber nears the limit
    }
    return limited_flow(PH, PL, FM);
}

double VentFlowToLimit(double PH, double PL, double S, double LIM, double DP)
{
    if (PH <= LIM)
    {
        return 0.0;
    }
    double FM = (PH + 1.0) * flow_constant * S;
    if (PH - LIM < 0.1)
    {
        FM *= (PH - LIM) / DP; // the margin is 0.1 whatever the width
    }
    return limited_flow(PH, PL, FM);
}

double PressureChangeRate(double P, double T)
{
    double const m = std::max(P, T) + 0.1;
    return (T - P) / (1.13 * m - (P + T - m + 0.2));
}
