#pragma once

// Puts the user-interface folder's parts in place: the Dear ImGui library as the back-end of every mode's
// user-interface layer. A second call does nothing.

namespace ui
{
void install();
} // namespace ui
