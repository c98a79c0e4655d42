#include "tests/support/installs.h"
#include "ui/install.h"

void install_linked_folders()
{
    ui::install();
}
