/*
 * Turns a material code into an object whose formula gives the friction coefficient. The formulas
 * keep no state, so a result depends on nothing but the block force and speed passed in, and some
 * kinds ignore one or both.
 */
#include "brakes/friction.h"
#include "core/pooled_allocator.h"

#include <cmath>

double TP10::FrictionCoefficient(double N, double V) const
{
    // The coefficient starts at 0.6 and falls with both inputs: 50 kN at standstill gives 0.216,
    // and 100 km/h cuts that to a third, 0.072.
    return 0.6 * (1.6 * N + 100.0) / (8.0 * N + 100.0) * (V + 100.0) / (5.0 * V + 100.0);
}

double TP10Bgu::FrictionCoefficient(double N, double V) const
{
    // The fade is 1 at standstill and nears 0 at high speed, so it blends two force curves;
    // without force the result goes from 0.449 down toward 0.158.
    double const fade = std::exp(-V / 25.7);
    return (0.18 - 0.09 * fade) * std::exp(-0.017 * N) + 0.381 * fade - 0.022;
}

double TP10Bg::FrictionCoefficient(double N, double V) const
{
    double const fade = std::exp(-V / 25.7);
    return (0.19 - 0.095 * fade) * std::exp(-0.022 * N) + 0.384 * fade - 0.028;
}

double TDisk1::FrictionCoefficient(double N, double) const
{
    // The square term soon dominates: the peak lies near 1.3 kN, and 20 kN gives about 0.117.
    return 0.2375 + 0.000885 * N - 0.000345 * N * N;
}

double TDisk2::FrictionCoefficient(double, double) const
{
    return 0.27;
}

double TFR513::FrictionCoefficient(double, double V) const
{
    return 0.3 - 0.00081 * V;
}

double TCosid::FrictionCoefficient(double, double) const
{
    return 0.27;
}

double TP10yBg::FrictionCoefficient(double N, double V) const
{
    double const A = 2.135 * std::exp(-0.03726 * N) - 0.5;
    double const B = 0.353 - 0.029 * A;
    // At standstill B cancels out and the result is 0.41 for every force. A stays above -0.5,
    // which keeps the divisor above 15.7.
    return B * std::exp(-V / (20.0 * A + 25.7)) + 0.41 - B;
}

double TP10yBgu::FrictionCoefficient(double N, double V) const
{
    double const A = 1.68 * std::exp(-0.02735 * N) - 0.5;
    double const B = 0.353 - 0.044 * A;
    return B * std::exp(-V / (21.0 * A + 25.7)) + 0.41 - B;
}

double TFR510::FrictionCoefficient(double, double) const
{
    return 0.15;
}

std::shared_ptr<TFricMat> CreateFrictionMaterial(int code)
{
    // The mask drops bit 7, so 137 selects the same disc as 9. Unlisted codes, 0 included, fall
    // through to TP10.
    switch (code & 127)
    {
    case 1:
        return make_pooled<TP10Bgu>();
    case 2:
        return make_pooled<TP10Bg>();
    case 9:
        return make_pooled<TDisk1>();
    case 10:
        return make_pooled<TDisk2>();
    case 11:
        return make_pooled<TFR513>();
    case 12:
        return make_pooled<TCosid>();
    case 15:
        return make_pooled<TP10yBg>();
    case 16:
        return make_pooled<TP10yBgu>();
    case 17:
        return make_pooled<TFR510>();
    default:
        return make_pooled<TP10>();
    }
}
