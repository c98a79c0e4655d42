#pragma once

// The visual state prepared before the vehicle is drawn: end lights, hoses and section lights.

struct visual_state_fields
{
};
