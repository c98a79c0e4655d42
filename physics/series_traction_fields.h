// State of the traction of series-motor vehicles: circuit, motors and their currents.
#pragma once

struct series_traction_fields
{
};
