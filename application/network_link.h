#pragma once

// What the application shell asks of the multiplayer network: the manager that start-up creates from the settings,
// the frame records the main loop exchanges with the peers, and the command batches inside them.
//
// The network itself is built above the application shell and installs its manager with `set_manager_factory`.
// Until it does, `standin_manager` is made: it knows no backend, so every server or client it is asked for is
// refused with "net: unknown backend: " and the name, and it never has a client.

#include "application/command_queue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace network
{

// One frame of the server: its wall-clock frame time (for the client's pacing), the simulation time step, the
// synchronisation checksum, and the commands to execute in that step.
struct frame_record
{
    double frame_time = 0.0;
    double time_step = 0.0;
    double checksum = 0.0;
    command_batch commands;
};

class link_client
{
public:
    virtual ~link_client() = default;

    // The oldest received record when one is due by the client's pacing, removed from the queue; otherwise an
    // empty record with time step 0 and checksum 0. `step` is the number of the step within the frame, 1 first.
    virtual frame_record get_next_delta(int step) = 0;
    // Sends the batch to the server when connected and the batch is not empty.
    virtual void send_commands(command_batch const& commands) = 0;
    // Frame records received so far, and those still waiting in the queue.
    virtual std::size_t frames_received() const = 0;
    virtual std::size_t frames_waiting() const = 0;
};

class link_manager
{
public:
    virtual ~link_manager() = default;

    // Opens the frame backbuffer and a server through the named backend.
    virtual void create_server(std::string const& backend, std::string const& address) = 0;
    // Creates the client through the named backend; throws std::runtime_error, its text the line to report, when
    // the address cannot be used.
    virtual void create_client(std::string const& backend, std::string const& address) = 0;
    // The commands received from all clients since the last call.
    virtual command_batch pop_commands() = 0;
    // Sends a frame record to every client and keeps it in the backbuffer; nothing when the time step is 0 and the
    // batch is empty.
    virtual void push_delta(double frame_time, double time_step, double checksum, command_batch const& commands) = 0;
    // Services every backend and the client.
    virtual void poll() = 0;
    // The client, or null when this process is none.
    virtual link_client* client() = 0;
    // True when this process serves clients: at least one server was created.
    virtual bool has_servers() const = 0;
};

using manager_factory = std::function<std::unique_ptr<link_manager>()>;

// Installs the maker of the network manager; an empty one restores the stand-in.
void set_manager_factory(manager_factory factory);
// A new manager from the installed maker.
std::unique_ptr<link_manager> make_manager();

// A manager without backends.
class standin_manager : public link_manager
{
public:
    void create_server(std::string const& backend, std::string const& address) override;
    void create_client(std::string const& backend, std::string const& address) override;
    command_batch pop_commands() override { return {}; }
    void push_delta(double, double, double, command_batch const&) override {}
    void poll() override {}
    link_client* client() override { return nullptr; }
    bool has_servers() const override { return false; }
};

} // namespace network
