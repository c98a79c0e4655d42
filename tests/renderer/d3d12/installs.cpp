#include "tests/support/installs.h"

// The advanced renderer installs nothing of its own so far.
void install_linked_folders() {}
