// The command intake of a cab: the map from command number to handler, the cab's queue taken once a step, and the
// hand-over from one handler to another.

#include <string>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "core/log.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace cab
{

std::vector<std::span<handler_entry const>> handler_families()
{
    return {
        controller_handlers(),
        door_handlers(),
        light_handlers(),
        cab_light_handlers(),
        safety_handlers(),
        brake_handlers(),
        power_handlers(),
        pantograph_handlers(),
        drive_handlers(),
        auxiliary_handlers(),
        coupling_handlers(),
    };
}

void run_handler(TDriverCab& Cab, command_id Command, queued_command const& Record)
{
    // a joint lever's two sides hand over to each other at their common end; a second hand-over would only
    // come back
    static bool handing_over = false;
    if (handing_over)
    {
        return;
    }
    auto const& handlers = TDriverCab::CommandHandlers();
    auto const found = handlers.find(Command);
    if (found == handlers.end())
    {
        return;
    }
    queued_command record = Record;
    record.command = Command;
    handing_over = true;
    struct done
    {
        ~done() { handing_over = false; }
    } const guard;
    found->second(Cab, record);
}

} // namespace cab

command_handler_map const& TDriverCab::CommandHandlers()
{
    static command_handler_map const handlers = []
    {
        command_handler_map map;
        for (auto const family : cab::handler_families())
        {
            for (auto const& entry : family)
            {
                map.emplace(entry.command, entry.handler);
            }
        }
        return map;
    }();
    return handlers;
}

void TDriverCab::TakeCommands()
{
    auto const address = make_recipient(command_recipient_kind::vehicle, NetworkId());
    auto& mailbox = command_mailbox_instance();
    auto const& handlers = CommandHandlers();
    queued_command command;
    while (mailbox.pop(address, command))
    {
        auto const found = handlers.find(command.command);
        if (found == handlers.end())
        {
            continue;
        }
        if (command.action == command_press)
        {
            std::string const name = Occupied != nullptr ? Occupied->Name : std::string();
            write_log(name + " received command: [" + std::string(command_table[command.command].name) + "]",
                      log_type::generic);
        }
        found->second(*this, command);
    }
}
