// The models and the scene graph link each other.
#include "tests/support/installs.h"
#include "scene/install.h"

void install_linked_folders()
{
    scene::install();
}
