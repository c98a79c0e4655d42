#pragma once

// Registers what the driver's cab provides to the folders below it. Programs and tests that link the cab call it
// once at start; a second call does nothing.

namespace cab
{

void install();

} // namespace cab
