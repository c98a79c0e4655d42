#include "scene/sound_table.h"

namespace simulation
{

sound_table Sounds;

} // namespace simulation
