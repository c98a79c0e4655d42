#pragma once

namespace events
{

// Registers the kinds of event by their type keywords and installs the operations of events, memory cells and
// launchers into the scene graph, the track network, the models and the mouse, after the install() of the track
// network. A second call does nothing.
void install();

// The parts of install(), each defined beside the objects whose operations it installs.
void install_scene_and_track_operations(); // hooks.cpp
void install_model_operations();           // instance_events.cpp

} // namespace events
