// The network as the main loop of a session peer sees it, keeping the checksum of every step: those the server made
// and sent, and those the client was sent and handed out. The session programs write them for their tests to compare.
#pragma once

#include "application/network_link.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The network's client, keeping the checksum of every step it hands out.
class recording_client : public network::link_client
{
public:
    explicit recording_client(network::link_client& real) : real_(real) {}
    network::frame_record get_next_delta(int step) override
    {
        auto record = real_.get_next_delta(step);
        if (record.time_step != 0.0)
        {
            checksums.push_back(record.checksum);
        }
        return record;
    }
    void send_commands(command_batch const& commands) override { real_.send_commands(commands); }
    std::size_t frames_received() const override { return real_.frames_received(); }
    std::size_t frames_waiting() const override { return real_.frames_waiting(); }

    std::vector<double> checksums;

private:
    network::link_client& real_;
};

// The network manager, keeping the checksum of every step the server makes.
class recording_manager : public network::link_manager
{
public:
    explicit recording_manager(std::unique_ptr<network::link_manager> real) : real_(std::move(real)) {}
    void create_server(std::string const& backend, std::string const& address) override
    {
        real_->create_server(backend, address);
    }
    void create_client(std::string const& backend, std::string const& address) override
    {
        real_->create_client(backend, address);
        client_.emplace(*real_->client());
    }
    command_batch pop_commands() override { return real_->pop_commands(); }
    void push_delta(double frame_time, double time_step, double checksum, command_batch const& commands) override
    {
        if (time_step != 0.0)
        {
            checksums.push_back(checksum);
        }
        real_->push_delta(frame_time, time_step, checksum, commands);
    }
    void poll() override { real_->poll(); }
    network::link_client* client() override { return client_ ? &*client_ : nullptr; }
    bool has_servers() const override { return real_->has_servers(); }

    recording_client* recorder() { return client_ ? &*client_ : nullptr; }
    network::link_manager& real() { return *real_; }
    // The steps of this process's role: the server's made, or the client's handed out.
    std::vector<double> const& steps() const { return client_ ? client_->checksums : checksums; }

    std::vector<double> checksums;

private:
    std::unique_ptr<network::link_manager> real_;
    std::optional<recording_client> client_;
};
