#include "network/install.h"

#include "application/install.h"
#include "core/installs.h"
#include "network/manager.h"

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
}

} // namespace network
