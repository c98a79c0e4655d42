// The cab definition of the vehicle's ".mmd" file.

#include "cab/driver_cab.h"

bool TDriverCab::LoadCabDefinition(std::string const&, int)
{
    // no cab header is recognised yet: nothing is read and the cab keeps its controls
    return false;
}
