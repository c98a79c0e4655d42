#pragma once

// What a client may ask the server to run. A peer's record must name a command of the table, be addressed to that
// command's kind of recipient and carry finite numbers, or the peer is dropped. What only the server's own user may
// do is left out and the peer stays: the camera, the train the server's user drives (vehicle index 0, its network
// id, entering it), and the commands that act on the whole simulation. A record kept acts on the vehicle it is
// addressed to, never through the free camera's reach.

#include "application/command_queue.h"

namespace network
{

enum class request_verdict
{
    accept,
    leave_out,
    drop_peer,
};

// May clear the record's free-camera flag.
request_verdict check_peer_command(command_recipient recipient, queued_command& record);

} // namespace network
