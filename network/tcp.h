#pragma once

// The TCP transport, registered as "tcp": servers listen at a literal IPv6 or IPv4 address, the client connects to
// one, and every connection reads frames whole (the 8-byte header, then exactly the length it announces) and writes
// framed messages in the order they were sent. All of it runs on one I/O context whose handlers run only inside
// `asio_manager::poll`, on the main thread; nothing here starts a thread.
//
// Peers are held to bounds: a header announcing a length the frame format does not allow drops the peer before any
// body byte is read; a peer that does not read what is written to it is dropped when more is sent to it while over
// `limits::max_waiting_bytes` wait; a client stops reading while more than `limits::max_queued_frames` frames wait
// for its steps; one poll runs at most `limits::handlers_per_poll` handlers, so a peer that streams without pause
// cannot hold the main loop. A dropped connection's socket is shut down and closed at once, which ends its
// outstanding operations.

#include "network/manager.h"

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace network::tcp
{

struct limits
{
    std::size_t max_waiting_bytes = 8 * 1024 * 1024;
    std::size_t max_queued_frames = 100000;
    int handlers_per_poll = 20000;
};

// An address text split at its first ':' into the address and a decimal port; a missing or unreadable port is 0.
struct address_text
{
    std::string address;
    std::uint16_t port = 0;
};
address_text split_address(std::string const& text);
// The literal IPv6, else IPv4 address; throws std::runtime_error naming `what` for anything else (host names too).
asio::ip::address literal_address(std::string const& text, std::string const& what);

class connection : public network::connection, public std::enable_shared_from_this<connection>
{
public:
    connection(bool client_side, asio::io_context& context, std::size_t max_waiting_bytes);
    ~connection() override;

    void connected() override;
    void send_messages(std::vector<message_ptr> const& messages) override;
    // Drops the peer and closes the socket, so that every outstanding operation ends.
    void disconnect() override;
    // Ends the connection without a word, when its owner goes: what its outstanding operations find is a dropped
    // connection holding nothing of the owner's.
    void close();

    // While this answers true after a frame was handled, the next frame is not read; `resume_reading` asks again.
    std::function<bool()> hold_reading;
    // Starts reading again when reading was held and the hold is over; true when the connection no longer waits.
    bool resume_reading();
    bool reading_held() const { return held_; }

    std::size_t waiting_bytes() const { return waiting_bytes_; }

    asio::ip::tcp::socket socket;

private:
    void read_header();
    void read_body(std::size_t length);
    void write_next();
    void close_socket();

    std::size_t const max_waiting_bytes_;
    std::array<char, frame_header_size> header_{};
    std::string body_;
    std::deque<std::string> writes_; // the front one is being written
    std::size_t waiting_bytes_ = 0;
    bool held_ = false;
};

class server : public network::server
{
public:
    // Listens at once; throws std::runtime_error naming the failing step ("address", "open", "set_option", "bind",
    // "listen") and the system's error.
    server(std::shared_ptr<backbuffer> frames, asio::io_context& context, address_text const& at, limits bounds);
    ~server() override;

    std::uint16_t port() const { return port_; }

private:
    void accept_next();

    asio::io_context& context_;
    asio::ip::tcp::acceptor acceptor_;
    limits const limits_;
    std::uint16_t port_ = 0;
    std::shared_ptr<server*> self_; // the accept handler's way back, empty once the server is gone
};

class client : public network::client
{
public:
    client(asio::io_context& context, asio::ip::address address, std::uint16_t port, limits bounds);
    ~client() override;

    void connect() override;

private:
    asio::io_context& context_;
    asio::ip::address const address_;
    std::uint16_t const port_;
    limits const limits_;
};

class asio_manager : public backend_manager
{
public:
    std::shared_ptr<network::server> create_server(std::shared_ptr<backbuffer> frames,
                                                   std::string const& address) override;
    // Throws std::runtime_error when the address is not a literal IPv6 or IPv4 address.
    std::shared_ptr<network::client> create_client(std::string const& address) override;
    void poll() override;

    // The bounds given to the servers and clients made afterwards.
    void set_limits(limits bounds) { limits_ = bounds; }
    limits const& current_limits() const { return limits_; }

    // A connection whose reading is held, looked at again by every poll.
    void watch_held(std::weak_ptr<connection> held);

    asio::io_context& context() { return context_; }

private:
    asio::io_context context_;
    limits limits_;
    std::vector<std::weak_ptr<connection>> held_;
};

// The process's one TCP backend, made on first use.
asio_manager& backend();

} // namespace network::tcp
