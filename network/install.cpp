#include "network/install.h"

#include "application/install.h"
#include "core/installs.h"
#include "network/manager.h"
#include "network/tcp.h"

namespace network
{

void install()
{
    installs::scope const scope("network");
    if (!scope.first())
    {
        return;
    }
    application::install();
    set_manager_factory([] { return std::make_unique<manager>(); });
    // the backend lives as long as the process: the registry holds it without owning it
    backend_registry::add("tcp", std::shared_ptr<backend_manager>(std::shared_ptr<void>(), &tcp::backend()));
}

} // namespace network
