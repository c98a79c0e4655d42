#include "application/network_link.h"

#include "application/installable_factory.h"
#include "core/installs.h"

#include "core/log.h"

namespace network
{
namespace
{

using manager_slot = installable_factory<link_manager, standin_manager>;

} // namespace

void set_manager_factory(manager_factory factory)
{
    manager_slot::install(std::move(factory));
}

std::unique_ptr<link_manager> make_manager()
{
    // Built once, on the first call, whereas the check runs before each manager is made.
    static installs::fillers const filled_by{"network"};
    filled_by.check();
    return manager_slot::make();
}

void standin_manager::create_server(std::string const& backend, std::string const&)
{
    write_log("net: unknown backend: " + backend, log_type::net);
}

void standin_manager::create_client(std::string const& backend, std::string const&)
{
    write_log("net: unknown backend: " + backend, log_type::net);
}

} // namespace network
