#pragma once

// What a client may ask the server to run. A peer's record must name a command of the table, be addressed to that
// command's kind of recipient and carry finite numbers, or the peer is dropped. What only the server's own user may
// do is left out and the peer stays: the camera, the train the server's user drives (vehicle index 0, its network
// id), and the commands that act on the whole simulation. A record kept acts on the vehicle it is addressed to, never
// through the free camera's reach.
//
// A client drives only its own consist. It takes a train over with "entervehicle", which names the vehicle to enter
// and, as its second value, the client's cab it leaves (0 for none); that is kept only when no other user drives a
// vehicle of the target's consist or is taking it over, and when the cab it leaves is the client's own. Once the
// server's step has run the take-over, the cabs on that consist are the client's (a cab left behind on another
// consist, whose train the computer drives again, is nobody's), and a vehicle command is kept only for a cab of the
// sender's. The cabs of a client that is gone wait for it: the first client to command one of them (the same user,
// reconnected) makes it its own. The servers of one manager share one policy.

#include "application/command_queue.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace network
{

class connection;

enum class request_verdict
{
    accept,
    leave_out,
    drop_peer,
};

class command_policy
{
public:
    // The verdict on one record of the peer. May clear the record's free-camera flag; a take-over kept is noted.
    request_verdict check(connection const& peer, command_recipient recipient, queued_command& record);
    // The step took this record of the peer out of its queue to run it.
    void running(connection const& peer, command_recipient recipient, queued_command const& record);
    // After the server's step: the cabs of each take-over that ran are its client's own.
    void settle();
    // The peer is gone; its cabs wait for their user.
    void release(connection const& peer);

    // The cabs the peer drives, in the order it got them.
    std::vector<std::uint16_t> const& cabs_of(connection const& peer) const;

private:
    struct peer_trains
    {
        std::vector<std::uint16_t> cabs;
        std::string taking_over;   // the vehicle of a take-over kept, until its step has run
        std::uint16_t leaving = 0; // the cab that take-over leaves, 0 for none
        bool take_over_ran = false;
    };

    bool someone_elses(std::uint16_t cab, peer_trains const& sender) const;
    request_verdict check_take_over(peer_trains& sender, queued_command const& record);
    request_verdict check_vehicle(peer_trains& sender, std::uint16_t cab);

    std::unordered_map<connection const*, peer_trains> peers_;
    std::vector<std::uint16_t> waiting_for_user_;
};

} // namespace network
