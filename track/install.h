#pragma once

namespace track
{

// Installs the operations of tracks and overhead wires into the scene graph, and the track network's view for the
// outside program's requests into the application shell, after the scene graph's install(). A second call does
// nothing.
void install();

// The parts of install(), each defined beside the objects whose operations it installs.
void install_track_operations(); // track.cpp
void install_wire_operations();  // traction.cpp
void install_network_view();     // occupancy.cpp

} // namespace track
