#include "tests/support/installs.h"
#include "simulation/install.h"

void install_linked_folders()
{
    simulation::install();
}
