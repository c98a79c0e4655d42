#pragma once

// The scenery's sound nodes, which the scenario owns; found by the sound's name. The region's cells only point at
// them.

#include "audio/sound_source.h"
#include "scene/named_table.h"

namespace simulation
{

class sound_table : public named_table<sound_source>
{
public:
    // Deletes every sound. A new load does it once the region that points at them has gone.
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern sound_table Sounds;

} // namespace simulation
