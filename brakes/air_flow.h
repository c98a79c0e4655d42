// The laws by which air moves between two reservoirs through an opening. Each
// takes gauge pressures in bar (they work on absolute pressures, gauge + 1,
// inside) and an opening S, a plain coefficient, and gives a flow of content
// (bar * litres) per second; callers multiply it by the time step.
//
// Above half the pressure ratio the flow is subcritical and grows with the
// pressure difference; below it the flow is critical and depends only on the
// higher pressure.
#pragma once

// Signed flow from the P2 side into the P1 side. Under a pressure difference of
// DP the subcritical flow is smoothed so that it reaches zero at equal pressures.
double PressureFlow(double P1, double P2, double S, double DP);

// PressureFlow with a fixed smoothing: a straight ramp to zero over the last
// 0.001 of the pressure ratio.
double PressureFlowSmooth(double P1, double P2, double S);

// Flow (never negative) from a source at PH into a chamber at PL that stops
// when the chamber reaches LIM; within DP of the limit the inlet closes
// gradually. Nothing flows from a source lower than the chamber.
double FillFlowToLimit(double PH, double PL, double S, double LIM, double DP);

// Flow (never negative) out of a chamber at PH into an outlet at PL that stops
// when the chamber falls to LIM. Within 0.1 bar of the limit the flow is scaled
// by (PH - LIM) / DP: with DP 0.1 it ramps to zero over that margin, with DP 0.4
// it drops to a quarter on entering it and then ramps to zero.
double VentFlowToLimit(double PH, double PL, double S, double LIM, double DP);

// The relative rate at which a small control chamber moves from the pressure P
// toward the target T; its sign is that of T - P.
double PressureChangeRate(double P, double T);
