#include "application/network_link.h"

#include "core/log.h"

namespace network
{
namespace
{

manager_factory& installed_factory()
{
    static manager_factory factory;
    return factory;
}

} // namespace

void set_manager_factory(manager_factory factory)
{
    installed_factory() = std::move(factory);
}

std::unique_ptr<manager> make_manager()
{
    if (auto const& factory = installed_factory())
        return factory();
    return std::make_unique<standin_manager>();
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
