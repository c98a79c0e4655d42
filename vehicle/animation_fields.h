#pragma once

// The sub-model animations: wheels, doors, steps, mirrors, pantographs and wipers.

struct animation_fields
{
};
