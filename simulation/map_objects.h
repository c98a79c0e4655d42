#pragma once

// The map view's part in a load: once the scenery has been read, the map builds its objects (the tracks, signals and
// stations it shows) from the scenario's tables. The map view installs the building; until it does there is nothing
// to build.

namespace map
{

// Builds the map view's objects after a load.
void build_map_objects();
// Replaces the building; null leaves nothing to build. Returns the one it replaced.
using build_operation = void (*)();
build_operation install_build_map_objects(build_operation Build);

} // namespace map
