/*
 * Carries out install_linked_folders by calling the launcher's own install function.
 */
#include "launcher/install.h"
#include "tests/support/installs.h"

void install_linked_folders()
{
    launcher::install();
}
