/*
 * Installs the linked folders, which here means calling gfx::install alone.
 */
#include "tests/support/installs.h"
#include "gfx/install.h"

void install_linked_folders()
{
    gfx::install();
}
