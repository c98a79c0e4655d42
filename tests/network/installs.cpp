/*
 * Forwards one test support call to network::install, keeping callers free of network headers.
 */
#include "tests/support/installs.h"
#include "network/install.h"

void install_linked_folders()
{
    network::install();
}
