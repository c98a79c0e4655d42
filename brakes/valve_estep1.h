// The EP1 valve: EP2 whose EP command gives the pressure itself: the
// fractional part of the command is the share of the load-corrected maximum
// the EP pressure is brought to (1.5 aims at half of it, a whole number at 0).
#pragma once

#include "brakes/valve_estep2.h"

class TEStEP1 : public TEStEP2
{
public:
    using TEStEP2::TEStEP2;

    void SetEPInput(double command) override;
    double EPStep(double dt) override;
};
