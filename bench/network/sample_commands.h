// The commands of a server frame in the network benchmarks: `count` vehicle commands for four trains, every fourth
// with a text.
#pragma once

#include "application/command_queue.h"

inline command_batch sample_commands(int count)
{
    command_batch commands;
    for (int i = 0; i < count; ++i)
    {
        queued_command command;
        command.command = 3 + i % 50;
        command.param1 = i * 0.5;
        command.location = {1.f, 2.f, 3.f};
        command.text = i % 4 == 0 ? "event_name" : "";
        commands[make_recipient(command_recipient_kind::vehicle, static_cast<std::uint16_t>(1 + i % 4))].push_back(
            command);
    }
    return commands;
}
