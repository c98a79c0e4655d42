/*
 * Runs the editor's install step, preceded by those of scene, track and renderer where
 * KQ29_EDITOR_DRAWS_SCENERY is defined.
 */
#include "tests/support/installs.h"
#include "editor/install.h"

#if defined(KQ29_EDITOR_DRAWS_SCENERY)
#include "renderer/opengl/install.h"
#include "scene/install.h"
#include "track/install.h"
#endif

void install_linked_folders()
{
#if defined(KQ29_EDITOR_DRAWS_SCENERY)
    scene::install();
    track::install();
    renderer_opengl::install();
#endif
    editor::install();
}
