/*
 * Gives the test program one call that installs graphics, then sound.
 */
#include "tests/support/installs.h"
#include "audio/install.h"
#include "gfx/install.h"

void install_linked_folders()
{
    gfx::install();
    audio::install();
}
