// The renderers draw the scene graph's models and tracks: the scene graph and the models link each other; the
// renderer puts its matrix stacks into the models' hooks; the tracks build their geometry for the sections.
#include "tests/support/installs.h"

#include "renderer/opengl/install.h"
#include "scene/install.h"
#include "track/install.h"

void install_linked_folders()
{
    scene::install();
    track::install();
    renderer_opengl::install();
}
