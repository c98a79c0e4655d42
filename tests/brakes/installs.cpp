// The programs of the brakes link no folder that installs anything.
#include "tests/support/installs.h"

void install_linked_folders() {}
