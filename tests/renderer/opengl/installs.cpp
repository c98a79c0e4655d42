// The renderers draw the scene graph's models: the scene graph and the models link each other.
#include "tests/support/installs.h"

#include "scene/install.h"

void install_linked_folders()
{
    scene::install();
}
