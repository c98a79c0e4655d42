// The driving controls: traction and brakes moved towards the acceleration the driver asks for.

#include "ai/driver.h"

void TAIDriver::DrivingControls() {}

void TAIDriver::ControllerAdjustments() {}

void TAIDriver::BrakeHoldHint() {}
