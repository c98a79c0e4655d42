// State of the traction of induction-motor and diesel-electric vehicles.
#pragma once

struct induction_traction_fields
{
    double InverterShare = 0.0; // active inverters / inverters
};
