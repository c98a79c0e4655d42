#include "network/request_check.h"

#include "application/command.h"
#include "application/player_cab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace network
{
namespace
{

constexpr std::array server_only_commands{
    command_named("quitsimulation"), command_named("pausetoggle"),       command_named("focuspauseset"),
    command_named("debugtoggle"),    command_named("timejump"),          command_named("timejumplarge"),
    command_named("timejumpsmall"),  command_named("setdatetime"),       command_named("setweather"),
    command_named("settemperature"),
};

bool finite(queued_command const& record)
{
    return std::isfinite(record.param1) && std::isfinite(record.param2) && std::isfinite(record.time) &&
           std::isfinite(record.location.x) && std::isfinite(record.location.y) && std::isfinite(record.location.z);
}

} // namespace

request_verdict check_peer_command(command_recipient recipient, queued_command& record)
{
    if (!is_command(record.command) || !finite(record))
    {
        return request_verdict::drop_peer;
    }
    auto const kind = recipient_kind(recipient);
    auto const index = recipient_index(recipient);
    if (kind != command_table[static_cast<std::size_t>(record.command)].recipient ||
        (kind != command_recipient_kind::vehicle && index != 0))
    {
        return request_verdict::drop_peer;
    }
    if (kind == command_recipient_kind::camera ||
        std::find(server_only_commands.begin(), server_only_commands.end(), record.command) !=
            server_only_commands.end())
    {
        return request_verdict::leave_out;
    }
    if (kind == command_recipient_kind::vehicle && index == 0)
    {
        return request_verdict::leave_out;
    }
    if (auto* own = player_train())
    {
        auto const own_id = own->network_id();
        if ((kind == command_recipient_kind::vehicle && index == own_id) ||
            (record.command == command_named("entervehicle") && record.param2 == static_cast<double>(own_id)))
        {
            return request_verdict::leave_out;
        }
    }
    record.freefly = false;
    return request_verdict::accept;
}

} // namespace network
