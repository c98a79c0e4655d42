#pragma once

// The map view's redraw flag: while it is set, the map view rebuilds its points (the icons of signals and other
// objects, which show what memory cells hold) before it next draws, and clears it. The events that write memory
// cells set it, and so does the map view when its own objects change. It starts set, so that the first drawing of
// the map builds them.

namespace map
{
extern bool objects_changed;
}
