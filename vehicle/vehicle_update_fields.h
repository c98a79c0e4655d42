#pragma once

// The vehicle's full per-step update: overhead power, incidents and ED-brake blending.

struct vehicle_update_fields
{
};
