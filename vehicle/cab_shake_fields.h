#pragma once

// The cab shake of the vehicle the user sits in, and the vehicle services around it.

struct cab_shake_fields
{
};
