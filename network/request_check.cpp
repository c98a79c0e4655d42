/*
 * Judges the commands that peers request and keeps track of which peer drives which cabs. A
 * request goes through check, which accepts it, leaves it out or has the peer dropped. Entering a
 * vehicle takes several steps: check notes the take-over, running marks it as run, and settle
 * reads the resulting cabs from the train tables and gives them to the peer. When a peer goes,
 * release puts its cabs on a waiting list, from which the next peer to command one receives it.
 */
#include "network/request_check.h"

#include "application/command.h"
#include "application/player_cab.h"
#include "application/simulation_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace network
{
namespace
{

// These are well-formed requests that a client may not make, so check leaves them out and keeps
// the peer.
constexpr std::array server_only_commands{
    command_named("quitsimulation"), command_named("pausetoggle"),       command_named("focuspauseset"),
    command_named("debugtoggle"),    command_named("timejump"),          command_named("timejumplarge"),
    command_named("timejumpsmall"),  command_named("setdatetime"),       command_named("setweather"),
    command_named("settemperature"),
};

constexpr command_id entervehicle = command_named("entervehicle");

// Must hold before check_take_over turns param2 into a cab id: a NaN has no defined conversion to
// an integer.
bool finite(queued_command const& record)
{
    return std::isfinite(record.param1) && std::isfinite(record.param2) && std::isfinite(record.time) &&
           std::isfinite(record.location.x) && std::isfinite(record.location.y) && std::isfinite(record.location.z);
}

bool contains(std::vector<std::uint16_t> const& ids, std::uint16_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Zero stands for no cab, here and in the requests.
std::uint16_t server_users_cab()
{
    auto* own = player_train();
    return own != nullptr ? own->network_id() : 0;
}

// The vehicles coupled to the named one, by couplings of any kind, itself included; empty when there is none.
std::unordered_set<simulated_vehicle const*> consist_of(std::string const& name)
{
    std::unordered_set<simulated_vehicle const*> consist;
    auto* head = simulation_tables().find_vehicle(name);
    if (head == nullptr)
    {
        return consist;
    }
    // the walk ahead stops at a vehicle met before, so that a ring of couplings ends too
    while (consist.insert(head).second && head->coupled_ahead() != nullptr)
    {
        head = head->coupled_ahead();
    }
    // The walk back starts at the front vehicle, which is already in the set; without the clear
    // its first insert would fail and end the walk. For a train A, B, C asked for by B, the walk
    // ahead collects B and A, and the walk back then collects A, B and C.
    consist.clear();
    for (auto* vehicle = head; vehicle != nullptr; vehicle = vehicle->coupled_behind())
    {
        if (!consist.insert(vehicle).second)
        {
            break;
        }
    }
    return consist;
}

// The network ids of the cabs users drive the named vehicle's consist from, in train table order.
std::vector<std::uint16_t> cabs_on_consist(std::string const& name)
{
    auto const consist = consist_of(name);
    std::vector<std::uint16_t> cabs;
    for (auto const& cab : simulation_tables().user_cabs())
    {
        if (cab.vehicle != nullptr && consist.contains(cab.vehicle))
        {
            cabs.push_back(cab.network_id);
        }
    }
    return cabs;
}

} // namespace

// The order of the tests matters: is_command comes before the record indexes command_table.
// Requests that are malformed or sent to the wrong kind of recipient drop the peer, while
// well-formed ones it may not make are left out. An accepted record may have been changed, as its
// free-camera flag is cleared except for entervehicle.
request_verdict command_policy::check(connection const& peer, command_recipient recipient, queued_command& record)
{
    if (!is_command(record.command) || !finite(record))
    {
        return request_verdict::drop_peer;
    }
    auto const kind = recipient_kind(recipient);
    auto const index = recipient_index(recipient);
    // Only a vehicle recipient carries an index; for the other kinds it has to be zero.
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
    // Creates the entry on the first request that gets this far. Entries are keyed by the address
    // of the connection, so one left behind would be found by a later connection at the same
    // address; release removes it.
    auto& sender = peers_[&peer];
    if (kind == command_recipient_kind::vehicle)
    {
        auto const verdict = check_vehicle(sender, index);
        if (verdict == request_verdict::accept)
        {
            record.freefly = false;
        }
        return verdict;
    }
    if (record.command == entervehicle)
    {
        // the free view is what asks a vehicle to be entered: the flag stays, and the vehicle entered is the one of
        // the name wherever the view is
        return check_take_over(sender, record);
    }
    record.freefly = false;
    return request_verdict::accept;
}

request_verdict command_policy::check_vehicle(peer_trains& sender, std::uint16_t cab)
{
    if (cab == 0 || cab == server_users_cab())
    {
        return request_verdict::leave_out;
    }
    if (contains(sender.cabs, cab))
    {
        return request_verdict::accept;
    }
    if (auto const waiting = std::find(waiting_for_user_.begin(), waiting_for_user_.end(), cab);
        waiting != waiting_for_user_.end())
    {
        // Leaves the waiting list as it joins the peer, so the cab has one holder. If a peer with
        // cab 3 goes, the next peer to command cab 3 gets it, and a third peer asking later is
        // refused.
        waiting_for_user_.erase(waiting);
        sender.cabs.push_back(cab);
        return request_verdict::accept;
    }
    return request_verdict::leave_out;
}

// Accepts at most one pending take-over per peer; a newer one replaces it. Nothing changes hands
// yet, since the cabs on the consist are known only after the simulation has run the command.
request_verdict command_policy::check_take_over(peer_trains& sender, queued_command const& record)
{
    // the cab the client leaves, which the simulation moves or hands back to the computer
    auto const leaves = static_cast<std::uint16_t>(std::trunc(std::clamp(record.param2, 0.0, 65535.0)));
    if (record.param2 != 0.0 && !contains(sender.cabs, leaves))
    {
        return request_verdict::leave_out;
    }
    if (simulation_tables().find_vehicle(record.text) == nullptr)
    {
        return request_verdict::leave_out;
    }
    for (auto const cab : cabs_on_consist(record.text))
    {
        if (someone_elses(cab, sender))
        {
            return request_verdict::leave_out;
        }
    }
    // A take-over accepted for another peer but not yet settled may show no cab in the tables, so
    // the check above cannot see it. Comparing consists keeps two peers from being granted the
    // same train between two calls of settle.
    auto const consist = consist_of(record.text);
    for (auto const& [other_peer, other] : peers_)
    {
        if (&other != &sender && !other.taking_over.empty())
        {
            // Looked up again by name, because the vehicle may no longer be found by now.
            auto const* taken = simulation_tables().find_vehicle(other.taking_over);
            if (taken != nullptr && consist.contains(taken))
            {
                return request_verdict::leave_out;
            }
        }
    }
    sender.taking_over = record.text;
    sender.leaving = leaves;
    sender.take_over_ran = false;
    return request_verdict::accept;
}

// Cabs on the waiting list count as someone else's, so a take-over cannot claim the train of a
// peer that has gone. The sender must be the entry inside peers_, as it is told apart by address.
bool command_policy::someone_elses(std::uint16_t cab, peer_trains const& sender) const
{
    if (contains(sender.cabs, cab))
    {
        return false;
    }
    if (cab == server_users_cab() || contains(waiting_for_user_, cab))
    {
        return true;
    }
    return std::any_of(peers_.begin(), peers_.end(),
                       [&](auto const& entry) { return &entry.second != &sender && contains(entry.second.cabs, cab); });
}

void command_policy::running(connection const& peer, command_recipient recipient, queued_command const& record)
{
    if (recipient_kind(recipient) != command_recipient_kind::simulation || record.command != entervehicle)
    {
        return;
    }
    // The name must match the pending take-over, so an older request that a newer one has replaced
    // does not mark it as run.
    if (auto const found = peers_.find(&peer); found != peers_.end() && found->second.taking_over == record.text)
    {
        found->second.take_over_ran = true;
    }
}

// Has to come after the simulation has run the commands reported to running, because it reads the
// cabs they made. Take-overs that are accepted but not yet run stay pending. If a peer leaves cab
// 4 for a consist that now has cab 9, it gains 9 and loses 4; if cab 4 itself moved to that
// consist, it keeps it.
void command_policy::settle()
{
    for (auto& [peer, trains] : peers_)
    {
        if (!trains.take_over_ran)
        {
            continue;
        }
        auto const taken = cabs_on_consist(trains.taking_over);
        for (auto const cab : taken)
        {
            if (!someone_elses(cab, trains) && !contains(trains.cabs, cab))
            {
                trains.cabs.push_back(cab);
            }
        }
        // a cab left for another consist stays with the train it drove, which the computer drives now: nobody's
        if (trains.leaving != 0 && !contains(taken, trains.leaving))
        {
            std::erase(trains.cabs, trains.leaving);
        }
        // a take-over that made no cab (a vehicle without one) ends here as well
        trains.taking_over.clear();
        trains.leaving = 0;
        trains.take_over_ran = false;
    }
}

void command_policy::release(connection const& peer)
{
    auto const found = peers_.find(&peer);
    if (found == peers_.end())
    {
        return;
    }
    // The cabs are copied before the erase, which destroys the list they come from. A pending
    // take-over ends with the entry.
    waiting_for_user_.insert(waiting_for_user_.end(), found->second.cabs.begin(), found->second.cabs.end());
    peers_.erase(found);
}

// Returns a reference, so the empty list is static to outlive the call. A reference to a peer's
// own list ends with release.
std::vector<std::uint16_t> const& command_policy::cabs_of(connection const& peer) const
{
    static std::vector<std::uint16_t> const none;
    auto const found = peers_.find(&peer);
    return found != peers_.end() ? found->second.cabs : none;
}

} // namespace network
