// The GL tests of the whole program run the program's own installs.
#include "tests/support/installs.h"
#include "application/program_install.h"

void install_linked_folders()
{
    install_program_folders();
}
