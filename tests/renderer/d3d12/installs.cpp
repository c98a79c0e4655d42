// The renderer gathers the scene graph's shapes, wires and models: the scene graph and the tracks build their
// geometry for the sections.
#include "tests/support/installs.h"

#include "renderer/d3d12/install.h"
#include "scene/install.h"
#include "track/install.h"

void install_linked_folders()
{
    scene::install();
    track::install();
    renderer_d3d12::install();
}
