// The brake objects a vehicle holds: its distributor valve, its train and
// independent brake handles, and the reservoirs of its pipes and spring-brake
// cylinder. The brake models build them; the physics object holds them
// through shared pointers, so a copy of it shares them.
#pragma once

#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "brakes/reservoir.h"
