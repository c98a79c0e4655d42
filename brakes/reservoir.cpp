/*
 * Derives pressure from content and capacity, and changes content through a pending flow that is
 * applied in one go.
 */
#include "brakes/reservoir.h"

#include <algorithm>

double TReservoir::ScaledPressure() const
{
    return 0.1 * Pressure();
}

double TReservoir::Pressure() const
{
    return Volume / Capacity;
}

void TReservoir::SetCapacity(double capacity)
{
    Capacity = capacity;
}

void TReservoir::SetPressure(double pressure)
{
    Volume = pressure * Capacity;
    Flow = 0.0;
}

void TReservoir::AddFlow(double change)
{
    Flow += change;
}

void TReservoir::ApplyFlow()
{
    // A content of 2 with a pending flow of -3 ends at 0, not -1.
    Volume = std::max(0.0, Volume + Flow);
    Flow = 0.0;
}

double TBrakeCyl::ScaledPressure() const
{
    return 0.1 * Pressure();
}

double TBrakeCyl::Pressure() const
{
    if (Capacity <= 0.0)
    {
        return 0.0;
    }
    double const filling = Volume / Capacity;
    if (filling < 0.005)
    {
        return filling * 0.05 / 0.005;
    }
    if (filling > 1.1)
    {
        return filling - 1.0;
    }
    // The pieces meet without a jump: r = 0.005 gives 0.05 bar and r = 1.1 gives 0.1 bar from
    // either side.
    return 0.05 + (filling - 0.005) * (0.1 - 0.05) / (1.1 - 0.005);
}
