#include "tests/support/installs.h"
#include "events/install.h"
#include "tests/events/probe_kind.h"

void install_linked_folders()
{
    events::install();
    // the tests' own kind of event, next to those of the events
    register_probe_kind();
}
