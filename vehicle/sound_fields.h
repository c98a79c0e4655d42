#pragma once

// The vehicle's sounds: engine, wheels, brakes, couplers, doors and the rest.

struct sound_fields
{
};
