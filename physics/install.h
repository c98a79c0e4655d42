#pragma once

namespace physics
{

// Installs the reading of the load weights into the application's start-up. A second call does nothing.
void install();

} // namespace physics
