#include "vehicle/skin_fields.h"

// The materials of the skins come with the skins' own reader; until then a skin text leaves the set as
// the model section made it.
void parse_skin_set(skin_set&, std::string const&) {}
