/*
 * Gives the test support an install_linked_folders that runs ai::install alone.
 */
#include "tests/support/installs.h"
#include "ai/install.h"

void install_linked_folders()
{
    ai::install();
}
