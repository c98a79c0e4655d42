// State of the brake operations: handle positions, releaser, load setting and the universal buttons.
#pragma once

struct brake_operation_fields
{
};
