#include "tests/support/installs.h"

#include "renderer/d3d12/install.h"

void install_linked_folders()
{
    renderer_d3d12::install();
}
