/*
 * Holds the installed registry in one atomic pointer; each read first runs the check that "scene"
 * was installed.
 */
#include "core/node_groups.h"

#include "core/installs.h"
#include <atomic>

namespace
{
std::atomic<node_group_registry*> registry{nullptr};
}

void install_node_group_registry(node_group_registry* Registry)
{
    registry.store(Registry);
}

node_group_registry* installed_node_group_registry()
{
    static installs::fillers const filled_by{"scene"};
    filled_by.check();
    return registry.load();
}
