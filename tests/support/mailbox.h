// Reading the program's command mailbox in tests.
#pragma once

#include <vector>

#include "application/command_queue.h"

// Every live record of the recipient, oldest first, leaving its queue empty.
inline std::vector<queued_command> pop_all(command_recipient recipient)
{
    std::vector<queued_command> records;
    queued_command record;
    while (command_mailbox_instance().pop(recipient, record))
    {
        records.push_back(record);
    }
    return records;
}
