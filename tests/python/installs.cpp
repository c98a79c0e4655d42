/*
 * Forwards install_linked_folders to python::install, the one call it makes.
 */
#include "tests/support/installs.h"
#include "python/install.h"

void install_linked_folders()
{
    python::install();
}
