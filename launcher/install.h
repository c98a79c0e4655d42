#pragma once

// Puts the launcher in place as the program's first mode (mode 0). A second call does nothing.

namespace launcher
{
void install();
} // namespace launcher
