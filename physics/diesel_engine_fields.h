// State of diesel engines, transmissions, retarder and the thermal model.
#pragma once

struct diesel_engine_fields
{
};
