// The speed and brake control: from the orders, the look-ahead and the vehicle ahead, the velocity the driver wants
// now and the acceleration it asks of the train.

#include "ai/driver.h"

void TAIDriver::SetProximityDistances() {}

void TAIDriver::VelocityStep(double)
{
    DepartureChecks();
}
