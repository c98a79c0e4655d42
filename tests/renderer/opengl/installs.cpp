// The renderers draw the scene graph's models: the scene graph and the models link each other; the renderer puts
// its matrix stacks into the models' hooks.
#include "tests/support/installs.h"

#include "renderer/opengl/install.h"
#include "scene/install.h"

void install_linked_folders()
{
    scene::install();
    renderer_opengl::install();
}
