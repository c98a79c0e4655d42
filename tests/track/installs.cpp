/*
 * Installs the track code for the tests through one common function.
 */
#include "tests/support/installs.h"
#include "track/install.h"

void install_linked_folders()
{
    track::install();
}
