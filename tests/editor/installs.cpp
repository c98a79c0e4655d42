#include "tests/support/installs.h"
#include "editor/install.h"

void install_linked_folders()
{
    editor::install();
}
