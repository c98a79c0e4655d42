// The command slot of the vehicle and the commands exchanged with coupled vehicles.
#pragma once

struct vehicle_command_fields
{
};
