#pragma once

// What the vehicle table's step keeps per vehicle: neighbours, gaps and load slots.

struct vehicle_table_fields
{
};
