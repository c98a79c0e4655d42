/*
 * Moves framed messages over asio sockets, with the same connection code on the listening and the
 * connecting side. Reading is a chain: a finished header read starts the body read, and a handled
 * body starts the next header read. Sending queues framed strings and writes them one after
 * another. The chain pauses while the owner's hold answers true, and the manager's poll starts it
 * again. Handlers share ownership of their connection and check for the dropped state before they
 * read, write or connect further. Setup failures of a listener throw, while later failures drop
 * the peer concerned.
 */
#include "network/tcp.h"

#include "core/log.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace network::tcp
{
namespace
{

// Never returning is part of the contract: literal_address ends in this call without a return
// value of its own.
[[noreturn]] void fail(std::string const& what, char const* step, std::string const& reason)
{
    throw std::runtime_error(what + ": " + step + ": " + reason);
}

// Runs one setup step of a socket or an acceptor, and fails naming it.
template <typename Step>
void setup_step(std::string const& what, char const* name, Step&& step)
{
    std::error_code error;
    step(error);
    if (error)
    {
        fail(what, name, error.message());
    }
}

} // namespace

address_text split_address(std::string const& text)
{
    address_text split;
    auto const colon = text.find(':');
    // Without a colon the count is npos, so the whole text becomes the address and the port stays
    // 0.
    split.address = text.substr(0, colon);
    if (colon != std::string::npos)
    {
        int port = 0;
        auto const* first = text.data() + colon + 1;
        // Parsing stops at the first character that is no digit, so "7000x" gives 7000. A colon at
        // the very end leaves an empty range, which is an error and gives 0.
        if (std::from_chars(first, text.data() + text.size(), port).ec != std::errc())
        {
            port = 0;
        }
        split.port = static_cast<std::uint16_t>(port);
    }
    return split;
}

asio::ip::address literal_address(std::string const& text, std::string const& what)
{
    std::error_code error;
    auto const v6 = asio::ip::make_address_v6(text, error);
    if (!error)
    {
        return v6;
    }
    auto const v4 = asio::ip::make_address_v4(text, error);
    if (!error)
    {
        return v4;
    }
    fail(what, "address", "not a literal IPv6 or IPv4 address: «" + text + "»");
}

// connection

connection::connection(bool client_side, asio::io_context& context, std::size_t max_waiting_bytes)
    : network::connection(client_side), socket(context), max_waiting_bytes_(max_waiting_bytes)
{
}

connection::~connection()
{
    close_socket();
}

// Reached from disconnect, close and the destructor, often more than once for one connection; the
// open check turns the later calls into nothing. Errors are dropped because shutdown fails on a
// socket that never got connected, and it has to be closed all the same.
void connection::close_socket()
{
    if (!socket.is_open())
    {
        return;
    }
    std::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// Starts the read chain, so it may run only once per connection: a second chain would read into
// the same header_ and body_ and split the stream between them.
void connection::connected()
{
    network::connection::connected();
    read_header();
}

void connection::disconnect()
{
    network::connection::disconnect();
    close_socket();
    // the buffer being written stays until its operation ends
    while (writes_.size() > 1)
    {
        // The front buffer keeps its share of the count, which its write handler subtracts. With
        // 100, 50 and 30 bytes queued and the 100 being written, the count falls from 180 to 100
        // here and to 0 in the handler.
        waiting_bytes_ -= writes_.back().size();
        writes_.pop_back();
    }
}

void connection::close()
{
    // The state is set before the socket closes, so the reads and connects that end because of it
    // return at once. Clearing hold_reading matters too: the client's one captures a pointer to
    // the client, which is about to go.
    state = connection_state::dropped;
    hold_reading = {};
    set_handler({});
    frames.reset();
    close_socket();
}

void connection::send_messages(std::vector<message_ptr> const& messages)
{
    if (messages.empty() || state == connection_state::dropped)
    {
        return;
    }
    auto framed = frame_messages(messages);
    if (framed.empty())
    {
        return;
    }
    // one write is always taken (a replay sends its next batch only when the last one is written): the peer falls
    // behind only when what still waits for it passes the bound
    if (waiting_bytes_ > max_waiting_bytes_)
    {
        write_log("net: Bad peer: " + std::to_string(waiting_bytes_) + " bytes wait for it to read", log_type::net);
        disconnect();
        return;
    }
    // With the default bound of 8 MiB, a 20 MiB batch is taken while nothing waits; the next send
    // before it is written finds 20 MiB waiting and drops the peer. A count equal to the bound
    // still passes.
    waiting_bytes_ += framed.size();
    writes_.push_back(std::move(framed));
    // A size of 1 means no write was under way. Otherwise the handler of the running write starts
    // the next one, since two writes at once on one socket could mix their bytes.
    if (writes_.size() == 1)
    {
        write_next();
    }
}

void connection::write_next()
{
    // Needs a non-empty queue. The reference stays valid while the write runs, because push_back
    // on a deque does not move its elements.
    auto& buffer = writes_.front();
    asio::async_write(socket, asio::buffer(buffer),
                      [self = shared_from_this()](std::error_code const& error, std::size_t)
                      {
                          self->waiting_bytes_ -= self->writes_.front().size();
                          self->writes_.pop_front();
                          if (error)
                          {
                              self->disconnect();
                          }
                          // may send again (the next batch of a replay), which starts its write when none is left
                          auto const left = self->writes_.size();
                          self->message_sent();
                          // The size was taken before message_sent for a reason. If it was 0 and
                          // message_sent queued a batch, send_messages has already started that
                          // write, and testing the present size would write the same buffer twice.
                          if (left > 0 && self->state != connection_state::dropped)
                          {
                              self->write_next();
                          }
                      });
}

void connection::read_header()
{
    asio::async_read(socket, asio::buffer(header_),
                     [self = shared_from_this()](std::error_code const& error, std::size_t read)
                     {
                         // Closing the socket ends this read with an error, so the state is looked
                         // at first; otherwise a connection already dropped would be disconnected
                         // again.
                         if (self->state == connection_state::dropped)
                         {
                             return;
                         }
                         if (error || read != frame_header_size)
                         {
                             self->disconnect();
                             return;
                         }
                         // the length is checked before anything is sized by it
                         auto const length =
                             read_frame_header(std::string_view(self->header_.data(), self->header_.size()));
                         // A negative length marks a refused header. The test must precede the
                         // cast below, which would turn -1 into a huge size.
                         if (length < 0)
                         {
                             self->disconnect();
                             return;
                         }
                         self->read_body(static_cast<std::size_t>(length));
                     });
}

void connection::read_body(std::size_t length)
{
    // The header read has ended, so nothing is reading into body_ and it can be resized and reused
    // from frame to frame.
    body_.resize(length);
    asio::async_read(socket, asio::buffer(body_),
                     [self = shared_from_this(), length](std::error_code const& error, std::size_t read)
                     {
                         if (self->state == connection_state::dropped)
                         {
                             return;
                         }
                         if (error || read != length)
                         {
                             self->disconnect();
                             return;
                         }
                         auto const message = decode_message(self->body_);
                         if (!message)
                         {
                             self->disconnect();
                             return;
                         }
                         self->receive(message);
                         // Handling the message may itself have dropped the connection, and then
                         // no further read may start.
                         if (self->state == connection_state::dropped)
                         {
                             return;
                         }
                         if (self->hold_reading && self->hold_reading())
                         {
                             // No read is outstanding from here on, so only the backend's list can
                             // restart the chain. The list holds a weak pointer and does not keep
                             // the connection alive.
                             self->held_ = true;
                             backend().watch_held(self);
                             return;
                         }
                         self->read_header();
                     });
}

// The answer tells poll whether to take the connection off its list, so a dropped one also answers
// true, without reading again.
bool connection::resume_reading()
{
    if (!held_)
    {
        return true;
    }
    if (state == connection_state::dropped)
    {
        held_ = false;
        return true;
    }
    if (hold_reading && hold_reading())
    {
        return false;
    }
    held_ = false;
    read_header();
    return true;
}

// server

server::server(std::shared_ptr<backbuffer> frames, asio::io_context& context, address_text const& at, limits bounds)
    : network::server(std::move(frames)), context_(context), acceptor_(context), limits_(bounds),
      self_(std::make_shared<server*>(this))
{
    auto const what = "net: cannot listen at «" + at.address + ":" + std::to_string(at.port) + "»";
    asio::ip::tcp::endpoint const endpoint(literal_address(at.address, what), at.port);
    // The order matters: options need an open acceptor, and reuse_address has to be set before
    // bind to affect it.
    setup_step(what, "open", [&](std::error_code& error) { acceptor_.open(endpoint.protocol(), error); });
    setup_step(what, "set_option",
               [&](std::error_code& error) { acceptor_.set_option(asio::socket_base::reuse_address(true), error); });
    setup_step(what, "set_option",
               [&](std::error_code& error) { acceptor_.set_option(asio::ip::tcp::no_delay(true), error); });
    setup_step(what, "bind", [&](std::error_code& error) { acceptor_.bind(endpoint, error); });
    setup_step(what, "listen", [&](std::error_code& error) { acceptor_.listen(10, error); });
    // Asked of the acceptor and not copied from the given address, because binding to port 0 lets
    // the system choose a free one.
    port_ = acceptor_.local_endpoint().port();
    accept_next();
}

server::~server()
{
    *self_ = nullptr;
    std::error_code ignored;
    // The pending accept ends with an error, but its handler runs in a later poll, finds the way
    // back empty and returns without touching this server.
    acceptor_.close(ignored);
    // the peers' outstanding reads end with their sockets
    for (auto const& peer : connections())
    {
        static_cast<connection&>(*peer).close();
    }
}

// Keeps one accept pending, with the connection made beforehand because asio needs a socket to
// accept into.
void server::accept_next()
{
    auto peer = std::make_shared<connection>(false, context_, limits_.max_waiting_bytes);
    peer->frame_count = 0;
    acceptor_.async_accept(peer->socket,
                           [self = std::weak_ptr<server*>(self_), peer](std::error_code const& error)
                           {
                               auto const owner = self.lock();
                               if (!owner || *owner == nullptr)
                               {
                                   return;
                               }
                               auto& listening = **owner;
                               if (error)
                               {
                                   peer->state = connection_state::dropped;
                                   write_log("net: failed to accept client: " + error.message(), log_type::net);
                               }
                               else
                               {
                                   std::error_code ignored;
                                   peer->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                                   // The server is handed the peer before connected starts the
                                   // first read.
                                   listening.accept(peer);
                                   peer->connected();
                               }
                               // Runs after a failed accept too, so one failure does not end the
                               // listening.
                               listening.accept_next();
                           });
}

// client

client::client(asio::io_context& context, asio::ip::address address, std::uint16_t port, limits bounds)
    : context_(context), address_(std::move(address)), port_(port), limits_(bounds)
{
}

client::~client()
{
    if (auto* peer = static_cast<connection*>(current()))
    {
        peer->close();
    }
}

void client::connect()
{
    if (current())
    {
        return;
    }
    auto peer = std::make_shared<connection>(true, context_, limits_.max_waiting_bytes);
    // Exactly 100000 waiting frames, the default limit, still let the next one be read; 100001
    // hold it.
    peer->hold_reading = [this] { return frames_waiting() > limits_.max_queued_frames; };
    use_connection(peer);
    asio::ip::tcp::endpoint const endpoint(address_, port_);
    std::error_code error;
    // Opened explicitly, in the address's own family, so that no_delay can be set before
    // connecting.
    peer->socket.open(endpoint.protocol(), error);
    if (!error)
    {
        peer->socket.set_option(asio::ip::tcp::no_delay(true), error);
    }
    if (error)
    {
        write_log("net: failed to connect: " + error.message(), log_type::net);
        peer->disconnect();
        return;
    }
    peer->socket.async_connect(endpoint,
                               [peer](std::error_code const& failure)
                               {
                                   // A connection dropped while connecting has its operation
                                   // aborted; returning here keeps that from being logged as a
                                   // failed connect.
                                   if (peer->state == connection_state::dropped)
                                   {
                                       return;
                                   }
                                   if (failure)
                                   {
                                       write_log("net: failed to connect: " + failure.message(), log_type::net);
                                       peer->disconnect();
                                       return;
                                   }
                                   peer->connected();
                               });
}

// backend

std::shared_ptr<network::server> asio_manager::create_server(std::shared_ptr<backbuffer> frames,
                                                             std::string const& address)
{
    return std::make_shared<server>(std::move(frames), context_, split_address(address), limits_);
}

std::shared_ptr<network::client> asio_manager::create_client(std::string const& address)
{
    // The address is parsed when the client is made, so a bad one throws here and not at connect.
    auto const split = split_address(address);
    auto const what = "net: cannot connect to «" + split.address + ":" + std::to_string(split.port) + "»";
    return std::make_shared<client>(context_, literal_address(split.address, what), split.port, limits_);
}

void asio_manager::watch_held(std::weak_ptr<connection> held)
{
    held_.push_back(std::move(held));
}

void asio_manager::poll()
{
    // Held connections come first, so a read resumed here can already complete in this poll.
    // Resuming only starts an asynchronous read, so no handler adds to the list during the walk.
    std::erase_if(held_,
                  [](std::weak_ptr<connection> const& held)
                  {
                      auto const peer = held.lock();
                      return !peer || peer->resume_reading();
                  });
    // The context stops itself when it runs out of work, and until it is restarted poll_one would
    // run nothing.
    if (context_.stopped())
    {
        context_.restart();
    }
    for (int run = 0; run < limits_.handlers_per_poll; ++run)
    {
        if (context_.poll_one() == 0)
        {
            break;
        }
    }
}

asio_manager& backend()
{
    // Servers, clients and connections keep references to this instance's context, so none of them
    // may be used after it is destroyed at process exit.
    static asio_manager instance;
    return instance;
}

} // namespace network::tcp
