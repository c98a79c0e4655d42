#include "tests/support/installs.h"
#include "cab/install.h"
#include "tests/cab/recorded_screens.h"

void install_linked_folders()
{
    cab::install();
    // in place of the screen renderers, which lie above the cab: the queued requests are kept for the tests
    set_script_screen_factory([] { return std::make_unique<recorded_screens>(); });
}
