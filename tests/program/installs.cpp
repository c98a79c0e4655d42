// The GL tests of the whole program run the program's own installs.
#include "application/program_install.h"
#include "tests/support/installs.h"

void install_linked_folders()
{
    install_program_folders();
}
