// Load, total mass and damage of the vehicle.
#pragma once

struct load_mass_fields
{
};
