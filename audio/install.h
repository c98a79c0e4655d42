#pragma once

namespace audio
{

// Installs the opening of the program's audio device into the application's start-up, after the shell's own
// install(). A second call does nothing.
void install();

} // namespace audio
