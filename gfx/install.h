#pragma once

namespace gfx
{

// Registers the null renderer and gives the settings reader the switch that turns vertex array objects off. A
// second call does nothing.
void install();

} // namespace gfx
