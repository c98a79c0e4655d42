#pragma once

// The three memory cells through which the scenery's scripts and events see and set the weather, the time and the
// date: "__simulation.weather", "__simulation.time" and "__simulation.date".

namespace simulation
{

// Makes the three cells at the start of every load, owned by the memory-cell table and placed in the region.
void create_system_memcells();

} // namespace simulation
