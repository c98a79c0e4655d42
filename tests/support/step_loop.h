// Stepping a rig of the tests or benchmarks over simulated time, one step
// every dt.
#pragma once

#include <cmath>
#include <limits>

// Steps for the seconds.
template <typename Step>
void run_steps(double Dt, double Seconds, Step&& StepOnce)
{
    for (long i = std::lround(Seconds / Dt); i > 0; --i)
    {
        StepOnce();
    }
}

// Steps until Done() holds after a step, for at most the seconds; returns the
// seconds it took, NaN when Done() never held.
template <typename Step, typename Done>
double run_steps_until(double Dt, double Seconds, Step&& StepOnce, Done&& Condition)
{
    long const steps = std::lround(Seconds / Dt);
    for (long i = 1; i <= steps; ++i)
    {
        StepOnce();
        if (Condition())
        {
            return static_cast<double>(i) * Dt;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}
