/*
 * Provides install_linked_folders for the tests by calling vehicle::install.
 */
#include "tests/support/installs.h"
#include "vehicle/install.h"

void install_linked_folders()
{
    vehicle::install();
}
