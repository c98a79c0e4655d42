/*
 * Runs the application folder's install step, then the gfx folder's.
 */
#include "tests/support/installs.h"
#include "application/install.h"
#include "gfx/install.h"

void install_linked_folders()
{
    application::install();
    gfx::install();
}
