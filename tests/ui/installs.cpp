/*
 * Installs the user interface, then the OpenGL renderer where the build defines it.
 */
#include "tests/support/installs.h"
#include "ui/install.h"
#ifdef KQ29_TESTS_WITH_RENDERER_OPENGL
#include "renderer/opengl/install.h"
#endif

void install_linked_folders()
{
    ui::install();
#ifdef KQ29_TESTS_WITH_RENDERER_OPENGL
    renderer_opengl::install();
#endif
}
