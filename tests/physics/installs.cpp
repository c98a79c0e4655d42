/*
 * Sets up the linked folders by handing over to physics::install.
 */
#include "tests/support/installs.h"
#include "physics/install.h"

void install_linked_folders()
{
    physics::install();
}
