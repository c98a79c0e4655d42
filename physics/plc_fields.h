// The vehicle's PLC program and its state.
#pragma once

struct plc_fields
{
};
