#pragma once

// The multiplayer network: one process is the server and drives the simulation clock, any number of clients replay
// its steps. The manager owns the servers, their shared frame backbuffer and the client; the transports (backends)
// make the connections and run their completed operations inside `manager::poll`, on the main thread.
//
// Peers are checked on every message: a server takes only hellos and command requests, a client only the server's
// hello and frames; a message of another kind, a second hello, a request before an accepted hello or a record the
// peer may not ask for drops the peer. What a client may command is network/request_check.h.

#include "application/network_link.h"
#include "network/backbuffer.h"
#include "network/message.h"
#include "network/request_check.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace network
{

class server;
class client;

class backend_manager
{
public:
    virtual ~backend_manager() = default;
    // A server listening at the address; throws std::runtime_error, its text the line to report, when it cannot.
    virtual std::shared_ptr<server> create_server(std::shared_ptr<backbuffer> frames, std::string const& address) = 0;
    // The client of the server at the address, not yet connected; throws as `create_server` when the address
    // cannot be used.
    virtual std::shared_ptr<client> create_client(std::string const& address) = 0;
    // Runs the completed operations without blocking.
    virtual void poll() = 0;
};

// The backends by name. Nothing is ever removed.
class backend_registry
{
public:
    static void add(std::string const& name, std::shared_ptr<backend_manager> backend);
    static backend_manager* find(std::string const& name);
    static void poll_all();
};

enum class connection_state
{
    fresh = 0,
    catching_up = 1,
    live = 2,
    dropped = 3,
};

// One peer of a server, or the one connection of a client.
class connection
{
public:
    using message_handler = std::function<void(connection&, message_ptr const&)>;

    static constexpr int replay_batch_limit = 300;

    explicit connection(bool client_side) : client_side(client_side) {}
    virtual ~connection() = default;

    // The transport reports the peer connected; a client's connection then says hello.
    virtual void connected();
    virtual void send_message(message_ptr const& message) { send_messages({message}); }
    // The messages framed into one buffer and written at once.
    virtual void send_messages(std::vector<message_ptr> const& messages) = 0;
    // Drops the peer.
    virtual void disconnect();

    void set_handler(message_handler handler) { handler_ = std::move(handler); }
    // Called by the transport with each message it read.
    void receive(message_ptr const& message);
    // Called by the transport after each write completed, whatever its result.
    void message_sent();
    // Sends the next batch of the backbuffer, or goes live when it is exhausted.
    void replay_backbuffer();

    bool const client_side;
    connection_state state = connection_state::fresh;
    std::shared_ptr<backbuffer> frames;
    std::uint64_t replay_position = 0;
    std::uint32_t frame_count = 0;
    bool leave_out_logged = false; // a record the peer may not ask for was logged

private:
    message_handler handler_;
};

// The server side of one listening address.
class server
{
public:
    // One step's peer commands stay within this many bytes of a frame; a connection with more than
    // `max_waiting_bytes` waiting is dropped.
    static constexpr std::size_t max_waiting_bytes = 64 * 1024;

    explicit server(std::shared_ptr<backbuffer> frames) : frames_(std::move(frames)) {}
    // Its connections no longer reach it: the transport may still hold them.
    virtual ~server();

    // The transport hands over each accepted peer.
    void accept(std::shared_ptr<connection> peer);
    void handle_message(connection& peer, message_ptr const& message);
    // Sends the frame to every live connection and removes the dropped ones.
    void send_to_all(message_ptr const& frame);
    // Moves waiting peer commands into the batch, oldest first, while they fit into `budget` bytes of a frame.
    void pop_commands(command_batch& into, std::size_t& budget);
    // What its clients may command; the servers of one manager share it, so that a client of one cannot drive the
    // train of another's.
    void share_policy(std::shared_ptr<command_policy> policy) { policy_ = std::move(policy); }

    std::vector<std::shared_ptr<connection>> const& connections() const { return connections_; }

private:
    struct waiting_command
    {
        connection* peer;
        command_recipient recipient;
        queued_command record;
        std::size_t bytes;
    };

    void drop_waiting(connection const& peer);

    std::shared_ptr<backbuffer> frames_;
    std::vector<std::shared_ptr<connection>> connections_;
    std::deque<waiting_command> waiting_;
    std::unordered_map<connection const*, std::size_t> waiting_bytes_;
    std::shared_ptr<command_policy> policy_ = std::make_shared<command_policy>();
};

// How a client paces the server's frames: it keeps a small adaptive reserve of queued frames against the network's
// jitter, plays frames at the pace the server made them, catches up when the reserve grows too large and drains the
// queue when nothing has arrived for a second. Counts are frames; clock values nanoseconds of the timer clock.
struct frame_pacing
{
    float max_backlog = 60.f;    // above it a frame is always handed out; the cap of the target and of the credit
    float peak_decay = 0.998f;   // of the peak deviation, at each adaptation
    float target_base = 2.f;     // the least target backlog below the cap
    float target_gain = 2.f;     // weight of the peak deviation in the target backlog
    float smoothing = 0.98f;     // weight of the old target backlog in its running average
    float rate_gain = 0.05f;     // how strongly the distance from the target changes the credit
    float target_backlog = 20.f; // T
    float peak_deviation = 1.f;  // V
    float credit = 0.f;          // F: server frames the client may still consume, earned one per drawn frame
    std::int64_t last_receipt = 0;
    std::int64_t last_frame_start = 0;
    std::int64_t frame_duration = 0;
};

// The client: its connection to the server, the frames received and the reconnection.
class client : public link_client
{
public:
    static constexpr int reconnect_interval = 60;

    ~client() override;

    // Makes a new connection to the server and hands it to `use_connection`.
    virtual void connect() = 0;

    frame_record get_next_delta(int step) override;
    void send_commands(command_batch const& commands) override;
    std::size_t frames_received() const override { return static_cast<std::size_t>(frames_received_); }
    std::size_t frames_waiting() const override { return queue_.size(); }

    // Once per poll: releases a dropped connection and connects again when the countdown allows.
    void update();
    void handle_message(connection& peer, message_ptr const& message);

    connection* current() const { return current_.get(); }
    frame_pacing const& pacing() const { return pacing_; }

protected:
    // Takes the new connection of `connect`; it says hello once the transport reports it connected.
    void use_connection(std::shared_ptr<connection> peer);

private:
    std::shared_ptr<connection> current_;
    std::uint64_t frames_received_ = 0;
    int reconnect_countdown_ = 0;
    std::deque<std::shared_ptr<frame_info>> queue_;
    frame_pacing pacing_;
};

class manager : public link_manager
{
public:
    struct options
    {
        std::filesystem::path backbuffer_path = "backbuffer.bin";
        std::uint64_t backbuffer_limit = default_backbuffer_limit;
    };

    manager() : manager(options{}) {}
    explicit manager(options settings) : options_(std::move(settings)) {}
    ~manager() override;

    // Throws std::runtime_error, its text the line to report, when the backbuffer or the address cannot be used.
    void create_server(std::string const& backend, std::string const& address) override;
    void create_client(std::string const& backend, std::string const& address) override;
    command_batch pop_commands() override;
    void push_delta(double frame_time, double time_step, double checksum, command_batch const& commands) override;
    void poll() override;
    network::client* client() override { return client_.get(); }
    bool has_servers() const override { return !servers_.empty(); }

    std::vector<std::shared_ptr<server>> const& servers() const { return servers_; }

private:
    options options_;
    std::shared_ptr<backbuffer> frames_;
    std::shared_ptr<command_policy> policy_;
    std::vector<std::shared_ptr<server>> servers_;
    std::shared_ptr<network::client> client_;
};

} // namespace network
