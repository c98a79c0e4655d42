#pragma once

// The appearance file's sounds, locations and internal data.

struct appearance_data_fields
{
};
