// State of diesel engines, transmissions, retarder and the thermal model.
#pragma once

struct diesel_engine_fields
{
    double IdleSpeedSetpoint = 0.0; // rev/s, the idle speed in force
};
