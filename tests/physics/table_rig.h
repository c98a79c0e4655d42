// A vehicle and a definition reader of its own, for calling section and row
// readers directly: the rows advance the reader's row counter.
#pragma once

#include <string>

#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

struct table_rig
{
    TVehicleParameters mvp{0.0, "t1", "v1", 0};
    fiz_reader reader{mvp};
};

// A row reader of the vehicle, for tables of cases.
using row_reader_call = bool (TVehicleParameters::*)(fiz_reader&, std::string const&);
