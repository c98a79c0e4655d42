#pragma once

// The three memory cells through which the scenery's scripts and events see and set the weather, the time and the
// date: "__simulation.weather" (weather keyword, overcast, fog end distance), "__simulation.time" (day-or-night
// keyword, hour, minute) and "__simulation.date" (season keyword, day of the year).

namespace simulation
{

// Makes the three cells at the start of every load, owned by the memory-cell table and placed in the region. They are
// not exported: every load makes them anew.
void create_system_memcells();

// Once a frame: once the simulation has started, what a script wrote into the weather cell since the last frame
// becomes the overcast (clamped to 0..2, with the weather keyword recomputed) and the fog end distance (clamped to
// 10..25000 m); then the settings are written into the three cells and remembered as this frame's values.
void refresh_system_memcells();

} // namespace simulation
