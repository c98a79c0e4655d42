#pragma once

// A transport inside the process for the tests: servers listen under an address text, a client's connect pairs two
// connections, and every write is framed into bytes that the next poll reads back through the frame reader and
// hands to the other end, then reports the write done. A peer that drops its end is seen by the other end at the
// next poll.

#include "core/log.h"
#include "network/manager.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace test_network
{

inline constexpr char const* memory_backend_name = "memory-test";

class memory_backend;

class memory_connection : public network::connection, public std::enable_shared_from_this<memory_connection>
{
public:
    memory_connection(bool client_side, memory_backend& backend) : connection(client_side), backend_(backend) {}

    void send_messages(std::vector<network::message_ptr> const& messages) override;
    void disconnect() override;

    std::weak_ptr<memory_connection> other;
    std::size_t bytes_written = 0;
    std::vector<std::size_t> batches; // the number of messages of each write

private:
    memory_backend& backend_;
};

class memory_server : public network::server
{
public:
    using server::server;
};

class memory_client : public network::client
{
public:
    memory_client(memory_backend& backend, std::string address) : backend_(backend), address_(std::move(address)) {}
    void connect() override;
    int connects = 0;

private:
    memory_backend& backend_;
    std::string address_;
};

class memory_backend : public network::backend_manager
{
public:
    std::shared_ptr<network::server> create_server(std::shared_ptr<network::backbuffer> frames,
                                                   std::string const& address) override
    {
        auto made = std::make_shared<memory_server>(std::move(frames));
        listening_[address] = made;
        return made;
    }
    std::shared_ptr<network::client> create_client(std::string const& address) override
    {
        return std::make_shared<memory_client>(*this, address);
    }
    // Delivers what was written before this poll; what the deliveries write waits for the next.
    void poll() override
    {
        auto events = std::move(events_);
        events_.clear();
        for (auto& event : events)
        {
            event();
        }
    }

    // Pairs a new client connection with a server listening at the address; false when none listens.
    bool pair(std::string const& address, std::shared_ptr<memory_connection> const& client_end)
    {
        auto const found = listening_.find(address);
        auto server = found == listening_.end() ? nullptr : found->second.lock();
        if (!server)
        {
            return false;
        }
        auto server_end = std::make_shared<memory_connection>(false, *this);
        server_end->other = client_end;
        client_end->other = server_end;
        server->accept(server_end);
        later([client_end] { client_end->connected(); });
        return true;
    }
    void stop_listening(std::string const& address) { listening_.erase(address); }

    template <typename Event> void later(Event event) { events_.emplace_back(std::move(event)); }

    // The backend of the registry, made on first use.
    static memory_backend& registered()
    {
        static auto const backend = []
        {
            auto made = std::make_shared<memory_backend>();
            network::backend_registry::add(memory_backend_name, made);
            return made;
        }();
        return *backend;
    }

private:
    std::map<std::string, std::weak_ptr<memory_server>> listening_;
    std::deque<std::function<void()>> events_;
};

inline void memory_connection::send_messages(std::vector<network::message_ptr> const& messages)
{
    batches.push_back(messages.size());
    auto bytes = network::frame_messages(messages);
    bytes_written += bytes.size();
    backend_.later(
        [self = shared_from_this(), bytes = std::move(bytes)]
        {
            if (auto to = self->other.lock(); to && to->state != network::connection_state::dropped &&
                                              self->state != network::connection_state::dropped)
            {
                std::vector<network::message_ptr> received;
                bool const whole = network::read_frames(bytes, received);
                for (auto const& message : received)
                {
                    to->receive(message);
                }
                if (!whole)
                {
                    to->disconnect();
                }
            }
            self->message_sent();
        });
}

inline void memory_connection::disconnect()
{
    if (state == network::connection_state::dropped)
    {
        return;
    }
    connection::disconnect();
    backend_.later(
        [weak = other]
        {
            if (auto to = weak.lock())
            {
                to->disconnect();
            }
        });
}

inline void memory_client::connect()
{
    ++connects;
    auto end = std::make_shared<memory_connection>(true, backend_);
    use_connection(end);
    if (!backend_.pair(address_, end))
    {
        write_log("net: failed to connect: " + address_, log_type::net);
        end->disconnect();
    }
}

} // namespace test_network
