#include "brakes/air_flow.h"

#include <algorithm>
#include <cmath>

namespace
{

// flow of one unit of opening per bar of absolute pressure, bar * litres / s
constexpr double flow_constant = 197.0;

// the subcritical share of a flow whose pressure ratio sg lies above 0.5,
// applied with the fill and vent laws' own smoothing below 0.25 bar
double limited_subcritical(double sg, double difference, double FM)
{
    double const w = std::sqrt(sg * (1.0 - sg));
    if (difference < 0.25)
    {
        return w * difference * 4.0 * FM * 2.0;
    }
    return w * 2.0 * FM;
}

} // namespace

double PressureFlow(double P1, double P2, double S, double DP)
{
    double const PH = std::max(P1, P2) + 1.0;
    double const PL = P1 + P2 - PH + 2.0;
    double const sg = PL / PH;
    double const FM = PH * flow_constant * S * (P2 - P1 >= 0.0 ? 1.0 : -1.0);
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
    double const PH = std::max(P1, P2) + 1.0;
    double const PL = P1 + P2 - PH + 2.0;
    double const sg = PL / PH;
    double const FM = PH * flow_constant * S * (P2 - P1 >= 0.0 ? 1.0 : -1.0);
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
    double const a = PH + 1.0;
    double const b = PL + 1.0;
    double FM = a * flow_constant * S;
    if (DP > LIM - PL)
    {
        FM *= (LIM - PL) / DP;
    }
    double const sg = std::min(b / a, 1.0);
    if (sg > 0.5)
    {
        return limited_subcritical(sg, PH - PL, FM);
    }
    return FM;
}

double VentFlowToLimit(double PH, double PL, double S, double LIM, double DP)
{
    if (PH <= LIM)
    {
        return 0.0;
    }
    double const a = PH + 1.0;
    double const b = PL + 1.0;
    double FM = a * flow_constant * S;
    if (PH - LIM < 0.1)
    {
        FM *= (PH - LIM) / DP;
    }
    double const sg = std::min(b / a, 1.0);
    if (sg > 0.5)
    {
        return limited_subcritical(sg, PH - PL, FM);
    }
    return FM;
}

double PressureChangeRate(double P, double T)
{
    double const m = std::max(P, T) + 0.1;
    return (T - P) / (1.13 * m - (P + T - m + 0.2));
}
