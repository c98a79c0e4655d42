#pragma once

// The messages that cross the network between a server and its clients, and the records of the server's frame
// backbuffer: their objects, their little-endian encoding, the decoder of a received body and the framing that puts
// a message on a byte stream.
//
// A frame is the magic "KQ29", a u32 length of the rest (kind plus body, at most `max_frame_length`), a u16 kind
// and the body. A backbuffer record is the kind and the body alone.
//
// The decoder reads a body against its own length: a field running past it, a count larger than the bytes left can
// hold, or a kind it does not know give no message and the line "net: Bad message: ..." in the log.

#include "application/command_queue.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace network
{

enum class message_kind : std::uint16_t
{
    client_hello = 0,
    server_hello = 1,
    frame_info = 2,
    request_command = 3,
};

inline constexpr std::uint32_t protocol_version = 2;
inline constexpr std::uint32_t max_frame_length = 100000;
inline constexpr std::size_t frame_header_size = 8;
inline constexpr char frame_magic[4] = {'K', 'Q', '2', '9'};

class message
{
public:
    explicit message(message_kind kind) : kind(kind) {}
    virtual ~message() = default;

    // The body alone.
    virtual void serialize(std::ostream&) const {}
    // The kind as u16, then the body: the form of a frame's payload and of a backbuffer record.
    void serialize_typed(std::ostream& output) const;

    message_kind const kind;
};

class client_hello : public message
{
public:
    client_hello() : message(message_kind::client_hello) {}
    void serialize(std::ostream& output) const override;

    std::int32_t version = protocol_version;
    std::uint32_t frames_received = 0;
};

class server_hello : public message
{
public:
    server_hello() : message(message_kind::server_hello) {}
    void serialize(std::ostream& output) const override;

    std::uint32_t seed = 0;
    std::int64_t start_time = 0; // whole seconds
    std::string scenery;
};

class request_command : public message
{
public:
    request_command() : message(message_kind::request_command) {}
    void serialize(std::ostream& output) const override;

    command_batch commands;

protected:
    explicit request_command(message_kind kind) : message(kind) {}
};

class frame_info : public request_command
{
public:
    frame_info() : request_command(message_kind::frame_info) {}
    void serialize(std::ostream& output) const override;

    double frame_time = 0.0; // the server's real frame duration, seconds
    double time_step = 0.0;  // seconds
    double checksum = 0.0;
};

using message_ptr = std::shared_ptr<message>;

// The message a typed payload (u16 kind, then the body) holds, read against the payload's own length; null, after
// its "net: Bad message: " line, when the payload is cut, lies about a count or has an unknown kind. Bytes after the
// last field are ignored.
message_ptr decode_message(std::string_view payload);
// The same for the next typed record of a stream that holds at most `limit` bytes more; `consumed` receives the
// bytes the record took. The stream is left failed or past the limit only when null is returned.
message_ptr decode_message(std::istream& input, std::uint64_t limit, std::uint64_t& consumed);

// Appends one frame of the message to the output. A message over `max_frame_length` bytes after the header is
// logged as "net: message too big" and left out: nothing of it reaches the output. True when the frame was
// written.
bool frame_message(message const& message, std::ostream& output);
// The frames of several messages, one after another, as one buffer.
std::string frame_messages(std::vector<message_ptr> const& messages);

// The length a frame header announces, or -1 after its "net: Bad frame: " line when the magic differs or the length
// is below 2 (no room for the kind) or above `max_frame_length`.
std::int64_t read_frame_header(std::string_view header);

// Splits a byte stream of whole frames into their messages; false at the first bad header or body (the peer is then
// dropped) or at a cut frame at the end.
bool read_frames(std::string_view bytes, std::vector<message_ptr>& messages);

// The frame records of a backbuffer file's bytes, in order; false at the first record that is not a whole frame
// record.
bool read_backbuffer_records(std::istream& input, std::uint64_t size, std::vector<message_ptr>& records);

} // namespace network
