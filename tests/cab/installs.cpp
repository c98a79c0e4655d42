#include "tests/support/installs.h"
#include "cab/install.h"

void install_linked_folders()
{
    cab::install();
}
