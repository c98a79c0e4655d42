// The brake objects a vehicle holds: its distributor valve, its train and
// independent brake handles, and the reservoirs of its pipes and spring-brake
// cylinder. The brake models build and define them; the physics object only
// holds them through shared pointers, so a copy of it shares them.
#pragma once

class TBrake;
class TDriverHandle;
class TReservoir;
