#pragma once

// Loading of a vehicle: the scenery entry's options and what the loading keeps of them.

struct loading_fields
{
};
