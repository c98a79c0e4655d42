#pragma once

namespace vehicle
{

// Installs the operations of vehicles into the events, the sounds, the smoke, the models, the track network, the
// scene graph, the physics and the driving mode's update, after the install() of the physics and of the events. A
// second call does nothing.
void install();

// The part of install() defined beside the operations it installs (hooks.cpp).
void install_vehicle_operations();

} // namespace vehicle
