/*
 * Carries simulation frames from a server to its clients and the clients' commands back. The
 * manager passes each frame to its servers, which send it to live connections, and then appends it
 * to the shared backbuffer, from which a connection that is catching up is fed until it turns
 * live. Client requests are checked, queued per server and drained under one byte budget. On the
 * other side a client checks incoming frames, queues them and releases them at a pace fitted to
 * its own drawing rate. Disconnecting here only marks a connection as dropped; `send_to_all` and
 * `client::update` let go of it later.
 */
#include "network/manager.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "network/request_check.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace network
{
namespace
{

// Of a frame's 100000 bytes, what the peers' commands of one step may take; the rest is the server user's own.
constexpr std::size_t peer_command_budget = 90000;
// Charged for every command, even when several share a recipient, so the count does not depend on
// how the commands are grouped later.
constexpr std::size_t group_header_bytes = 8;
constexpr double max_time_step = 1.0;

// A local static is built on the first call, so a backend can be registered whatever the
// initialization order of other globals.
std::unordered_map<std::string, std::shared_ptr<backend_manager>>& backends()
{
    static std::unordered_map<std::string, std::shared_ptr<backend_manager>> table;
    return table;
}

std::size_t encoded_size(queued_command const& record)
{
    // Together with the group header, a command with 10 characters of text counts as 47 + 10 + 8 =
    // 65 bytes.
    return 47 + record.text.size();
}

bool finite_commands(command_batch const& commands)
{
    for (auto const& [recipient, group] : commands)
    {
        for (auto const& record : group)
        {
            if (!std::isfinite(record.param1) || !std::isfinite(record.param2) || !std::isfinite(record.time) ||
                !std::isfinite(record.location.x) || !std::isfinite(record.location.y) ||
                !std::isfinite(record.location.z))
            {
                return false;
            }
        }
    }
    return true;
}

// A scenery path a server may name: relative and inside the data tree.
bool safe_scenery_path(std::string const& path)
{
    // An empty name passes; a leading slash or backslash, or a colon in second place as in "C:x",
    // is refused.
    if (path.empty() || path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':'))
    {
        return path.empty();
    }
    std::size_t start = 0;
    while (start <= path.size())
    {
        auto end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        // Only a whole component equal to ".." is refused: "a/../b" fails, while "a..b/c" passes.
        if (path.compare(start, end - start, "..") == 0)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

void backend_registry::add(std::string const& name, std::shared_ptr<backend_manager> backend)
{
    // The first backend under a name stays; adding the same name again changes nothing.
    backends().try_emplace(name, std::move(backend));
}

backend_manager* backend_registry::find(std::string const& name)
{
    auto const found = backends().find(name);
    return found == backends().end() ? nullptr : found->second.get();
}

void backend_registry::poll_all()
{
    for (auto const& [name, backend] : backends())
    {
        backend->poll();
    }
}

// connection

void connection::connected()
{
    write_log("net: socket connected", log_type::net);
    if (client_side)
    {
        auto hello = std::make_shared<client_hello>();
        // `client::use_connection` put the number of frames already received here, so after a
        // reconnect the server can skip them in its replay.
        hello->frames_received = frame_count;
        send_message(hello);
    }
}

void connection::disconnect()
{
    // Repeated calls are harmless, and the object stays in its owner's list, so a handler may drop
    // the very connection it is working on.
    if (state == connection_state::dropped)
    {
        return;
    }
    write_log("net: peer dropped", log_type::net);
    state = connection_state::dropped;
}

void connection::receive(message_ptr const& message)
{
    if (state == connection_state::dropped)
    {
        return;
    }
    if (!message)
    {
        disconnect();
        return;
    }
    if (handler_)
    {
        handler_(*this, message);
    }
}

void connection::message_sent()
{
    // The replay advances from here one batch at a time. The server's hello is the first message
    // sent in this state, so its completion starts the replay.
    if (!client_side && state == connection_state::catching_up)
    {
        replay_backbuffer();
    }
}

void connection::replay_backbuffer()
{
    auto& input = frames->reader();
    // The reader is shared by all connections of the backbuffer. Error flags left by another
    // replay would make the seek fail, and its position is not ours.
    input.clear();
    input.seekg(static_cast<std::streamoff>(replay_position));
    auto const size = frames->size();
    auto position = replay_position;
    std::vector<message_ptr> batch;
    while (true)
    {
        if (batch.size() == replay_batch_limit)
        {
            // The position is stored before the send, so a `message_sent` raised by that send goes
            // on after this batch. If the batch ended exactly at the last record, the next call
            // finds nothing left and only turns the connection live.
            replay_position = position;
            send_messages(batch);
            return;
        }
        if (position >= size)
        {
            replay_position = position;
            // The state changes before the last batch is sent; otherwise the completion of that
            // send would start the replay again.
            state = connection_state::live;
            if (!batch.empty())
            {
                send_messages(batch);
            }
            return;
        }
        std::uint64_t consumed = 0;
        auto record = decode_message(input, size - position, consumed);
        if (!record || record->kind != message_kind::frame_info)
        {
            disconnect();
            return;
        }
        position += consumed;
        // Here `frame_count` is what the client already has: with 3, the first three records are
        // decoded and discarded and the fourth is the first one sent. Skipped records do not count
        // towards the batch limit.
        if (frame_count > 0)
        {
            --frame_count;
        }
        else
        {
            batch.push_back(std::move(record));
        }
    }
}

// server

server::~server()
{
    for (auto const& peer : connections_)
    {
        // The handler captures `this`, and a connection can outlive the server through another
        // shared pointer.
        peer->set_handler({});
    }
}

void server::accept(std::shared_ptr<connection> peer)
{
    peer->set_handler([this](connection& from, message_ptr const& message) { handle_message(from, message); });
    connections_.push_back(std::move(peer));
}

void server::handle_message(connection& peer, message_ptr const& message)
{
    if (message->kind == message_kind::client_hello)
    {
        auto const& hello = static_cast<client_hello const&>(*message);
        // A hello is accepted once per connection, with the same protocol version, and not before
        // the seed, start time and scenery for the answer are settled.
        if (peer.state != connection_state::fresh || hello.version != static_cast<std::int32_t>(protocol_version) ||
            !Global.start_time_ready)
        {
            peer.disconnect();
            return;
        }
        if (!frames_->complete())
        {
            write_log("net: client refused, the backbuffer is incomplete", log_type::net);
            peer.disconnect();
            return;
        }
        auto answer = std::make_shared<server_hello>();
        answer->seed = Global.randomseed;
        answer->start_time = Global.start_time;
        answer->scenery = Global.sceneryfile;
        // The replay fields are set before the answer is sent, because `message_sent` acts only on
        // a connection that is catching up and reads them at once.
        peer.state = connection_state::catching_up;
        peer.frames = frames_;
        peer.replay_position = 0;
        peer.frame_count = hello.frames_received;
        peer.send_message(answer);
        write_log("net: client accepted", log_type::net);
        return;
    }
    if (message->kind != message_kind::request_command ||
        (peer.state != connection_state::catching_up && peer.state != connection_state::live))
    {
        peer.disconnect();
        return;
    }
    // the whole request is checked before anything of it is kept
    auto request = static_cast<request_command const&>(*message).commands;
    bool left_out = false;
    for (auto& [recipient, group] : request)
    {
        for (auto it = group.begin(); it != group.end();)
        {
            auto const verdict = policy_->check(peer, recipient, *it);
            if (verdict == request_verdict::drop_peer)
            {
                write_log("net: Bad request: a command the peer may not send", log_type::net);
                // Commands from the peer's earlier requests are removed too, so none of them runs
                // after the drop.
                drop_waiting(peer);
                peer.disconnect();
                return;
            }
            if (verdict == request_verdict::leave_out)
            {
                left_out = true;
                it = group.erase(it);
                continue;
            }
            ++it;
        }
    }
    if (left_out && !peer.leave_out_logged)
    {
        peer.leave_out_logged = true;
        write_log("net: a client's command for another user was left out", log_type::net);
    }
    auto& waiting = waiting_bytes_[&peer];
    for (auto& [recipient, group] : request)
    {
        for (auto& record : group)
        {
            auto const bytes = encoded_size(record) + group_header_bytes;
            waiting += bytes;
            waiting_.push_back({&peer, recipient, std::move(record), bytes});
        }
    }
    // The limit covers everything the peer has waiting, not just this request. `drop_waiting`
    // erases the entry that `waiting` refers to, so the reference must not be used after it.
    if (waiting > max_waiting_bytes)
    {
        write_log("net: Bad request: too many commands waiting", log_type::net);
        drop_waiting(peer);
        peer.disconnect();
    }
}

void server::drop_waiting(connection const& peer)
{
    // The queue holds plain pointers to connections, so this has to run before a connection is
    // released.
    std::erase_if(waiting_, [&peer](waiting_command const& command) { return command.peer == &peer; });
    waiting_bytes_.erase(&peer);
}

void server::pop_commands(command_batch& into, std::size_t& budget)
{
    // Draining stops at the first command that does not fit, even if a smaller one follows, which
    // keeps the order of arrival. With 65-byte commands, a budget of 90000 lets 1384 through.
    while (!waiting_.empty() && waiting_.front().bytes <= budget)
    {
        auto& command = waiting_.front();
        budget -= command.bytes;
        waiting_bytes_[command.peer] -= command.bytes;
        // The policy sees the record before the next line moves it away.
        policy_->running(*command.peer, command.recipient, command.record);
        into[command.recipient].push_back(std::move(command.record));
        waiting_.pop_front();
    }
}

void server::send_to_all(message_ptr const& frame)
{
    bool const complete = frames_->complete();
    std::erase_if(connections_,
                  [this, complete](std::shared_ptr<connection> const& peer)
                  {
                      // Connections already live need nothing from the file and stay.
                      if (!complete && peer->state == connection_state::catching_up)
                      {
                          // its replay would have a gap
                          peer->disconnect();
                      }
                      if (peer->state != connection_state::dropped)
                      {
                          return false;
                      }
                      // The queue and the policy are told while the connection still exists;
                      // returning true then gives up the server's reference.
                      drop_waiting(*peer);
                      policy_->release(*peer);
                      return true;
                  });
    for (auto const& peer : connections_)
    {
        // A connection that is catching up is passed over, as it reads this frame from the
        // backbuffer once it is appended.
        if (peer->state == connection_state::live)
        {
            peer->send_message(frame);
        }
    }
}

// client

client::~client()
{
    if (current_)
    {
        current_->set_handler({});
    }
}

void client::use_connection(std::shared_ptr<connection> peer)
{
    peer->frame_count = static_cast<std::uint32_t>(frames_received_);
    peer->set_handler([this](connection& from, message_ptr const& message) { handle_message(from, message); });
    current_ = std::move(peer);
}

void client::update()
{
    if (current_ && current_->state == connection_state::dropped)
    {
        current_.reset();
    }
    if (!current_)
    {
        // The countdown runs only while there is no connection. With an interval of 3 and failing
        // attempts, `connect` is called on every third update.
        if (reconnect_countdown_ == 0)
        {
            connect();
            reconnect_countdown_ = reconnect_interval;
        }
        --reconnect_countdown_;
    }
}

void client::handle_message(connection& peer, message_ptr const& message)
{
    if (message->kind == message_kind::server_hello && peer.state == connection_state::fresh)
    {
        auto const& hello = static_cast<server_hello const&>(*message);
        if (!safe_scenery_path(hello.scenery))
        {
            write_log("net: Bad message: the server names a scenery outside the data tree", log_type::net);
            peer.disconnect();
            return;
        }
        // After a reconnect the game is already running, so its values are kept and only the seed
        // is compared; a different one means another game.
        if (Global.start_time_ready)
        {
            if (hello.seed != Global.randomseed)
            {
                write_error_log("net: seed mismatch", log_type::net);
                peer.disconnect();
                return;
            }
        }
        else
        {
            Global.randomseed = hello.seed;
            Global.simulation_random.seed(hello.seed);
            Global.start_time = hello.start_time;
            {
                std::lock_guard<std::mutex> const lock(log_lock);
                Global.sceneryfile = hello.scenery;
            }
            // Set after the values it vouches for; from now on a hello is only compared with them.
            Global.start_time_ready = true;
        }
        peer.state = connection_state::live;
        write_log("net: accept received", log_type::net);
        return;
    }
    if (message->kind == message_kind::frame_info && peer.state == connection_state::live)
    {
        auto const frame = std::static_pointer_cast<frame_info>(message);
        // The time step is tested with negated comparisons so that NaN, for which every comparison
        // is false, is refused as well.
        if (!std::isfinite(frame->frame_time) || !std::isfinite(frame->checksum) || !(frame->time_step >= 0.0) ||
            !(frame->time_step <= max_time_step) || !finite_commands(frame->commands))
        {
            write_log("net: Bad message: a frame with numbers out of range", log_type::net);
            peer.disconnect();
            return;
        }
        ++frames_received_;
        queue_.push_back(frame);
        pacing_.last_receipt = timer_clock_now();
        return;
    }
    // Whatever comes out of turn ends the connection, such as a frame before the hello or a second
    // hello.
    peer.disconnect();
}

void client::send_commands(command_batch const& commands)
{
    // Commands given while there is no connection are discarded, not kept for the next one.
    if (!current_ || current_->state == connection_state::dropped || commands.empty())
    {
        return;
    }
    auto request = std::make_shared<request_command>();
    request->commands = commands;
    current_->send_message(request);
}

// Step `step` of a drawn frame (1 first): the oldest queued frame when the pacing hands it out now.
frame_record client::get_next_delta(int step)
{
    auto& p = pacing_;
    auto const now = timer_clock_now();
    // A drawn frame may ask for several steps, but its duration is measured only at the first.
    if (step == 1)
    {
        p.frame_duration = now - p.last_frame_start;
        p.last_frame_start = now;
    }
    frame_record record;
    if (queue_.empty())
    {
        return record;
    }
    // Credit is counted in drawn frames: each one adds about 1 and a released server frame costs
    // `rate`. A server frame of 0.05 s drawn at 0.01 s per frame gives a rate of 5, so about every
    // fifth drawn frame releases one.
    float const backlog = static_cast<float>(queue_.size()) - p.credit;
    float const frame_seconds = static_cast<float>(p.frame_duration) / 1e9f;
    // how many of the client's drawn frames one server frame lasts
    auto const rate = static_cast<float>(queue_.front()->frame_time / static_cast<double>(frame_seconds));
    if (step == 1 && 2.f * p.max_backlog > backlog)
    {
        float const target = std::min(p.max_backlog, p.peak_deviation * p.target_gain + p.target_base);
        // `smoothing` is the weight of the old value: at 0.9, a new target of 4 and an old one of
        // 2 give 0.4 + 1.8 = 2.2.
        p.target_backlog = target * (1.f - p.smoothing) + p.smoothing * p.target_backlog;
        // A large deviation counts at once and then fades by `peak_decay`, so the target reacts
        // quickly to uneven arrival and relaxes slowly.
        p.peak_deviation = std::max(std::abs(backlog - p.target_backlog), p.peak_deviation * p.peak_decay);
        p.credit = p.credit + 1.f + (backlog - p.target_backlog) * p.rate_gain;
    }
    float const since_receipt = static_cast<float>(now - p.last_receipt) / 1e9f;
    bool const earned = p.credit > rate;
    // A frame is also released without enough credit when the backlog is too long, or when nothing
    // has arrived for over a second, so that the rest of the queue is played out.
    if (!(backlog > p.max_backlog || earned || since_receipt > 1.f))
    {
        return record;
    }
    // Only an earned release is paid for; the forced ones leave the credit as it is.
    if (earned)
    {
        p.credit = std::clamp(p.credit - rate, -p.max_backlog, p.max_backlog);
    }
    auto const frame = queue_.front();
    queue_.pop_front();
    record.frame_time = frame->frame_time;
    record.time_step = frame->time_step;
    record.checksum = frame->checksum;
    record.commands = frame->commands;
    return record;
}

// manager

manager::~manager()
{
    client_.reset();
    // This gives up only the manager's reference; the file closes when the last server or
    // connection sharing it lets go.
    frames_.reset();
    servers_.clear();
}

void manager::create_server(std::string const& backend, std::string const& address)
{
    auto* found = backend_registry::find(backend);
    if (!found)
    {
        write_error_log("net: unknown backend: " + backend, log_type::generic);
        return;
    }
    // All servers share one backbuffer and one policy. A second backbuffer on the same path would
    // fail on the file lock, even within this process.
    if (!frames_)
    {
        frames_ = std::make_shared<backbuffer>(options_.backbuffer_path, options_.backbuffer_limit);
        policy_ = std::make_shared<command_policy>();
    }
    servers_.push_back(found->create_server(frames_, address));
    servers_.back()->share_policy(policy_);
}

void manager::create_client(std::string const& backend, std::string const& address)
{
    auto* found = backend_registry::find(backend);
    if (!found)
    {
        write_error_log("net: unknown backend: " + backend, log_type::generic);
        return;
    }
    client_ = found->create_client(address);
}

command_batch manager::pop_commands()
{
    command_batch result;
    // One budget serves all servers, so those created first draw on it first and the others get
    // what is left.
    std::size_t budget = peer_command_budget;
    for (auto const& server : servers_)
    {
        server->pop_commands(result, budget);
    }
    return result;
}

void manager::push_delta(double frame_time, double time_step, double checksum, command_batch const& commands)
{
    // A step that neither advances time nor carries commands is neither sent nor recorded.
    if (time_step == 0.0 && commands.empty())
    {
        return;
    }
    auto frame = std::make_shared<frame_info>();
    frame->frame_time = frame_time;
    frame->time_step = time_step;
    frame->checksum = checksum;
    frame->commands = commands;
    if (policy_)
    {
        policy_->settle();
    }
    for (auto const& server : servers_)
    {
        server->send_to_all(frame);
    }
    if (frames_)
    {
        // If this append fails, the live connections already have the frame, and the next
        // `send_to_all` drops those still catching up.
        frames_->append(*frame);
    }
}

void manager::poll()
{
    // Polling comes first, so a drop noticed there is handled by the client's update in the same
    // call.
    backend_registry::poll_all();
    if (client_)
    {
        client_->update();
    }
}

} // namespace network
