// The programs of the core link no folder that installs anything.
#include "tests/support/installs.h"

void install_linked_folders() {}
