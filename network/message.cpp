/*
 * Turns messages into bytes and back. Sending runs from frame_messages through frame_message and
 * serialize_typed to the body's serialize; receiving runs from read_frames through
 * read_frame_header and decode_message to read_body. Backbuffer records use the same decoder
 * without a frame around them, so the end of a record is found by counting what its fields took.
 * Writer and reader each spell out the field order, so a change on one side needs the same order
 * and widths on the other. Bad input ends in a log line and a null, -1 or false result.
 */
#include "network/message.h"

#include "core/binary_stream.h"
#include "core/log.h"

#include <cstring>
#include <sstream>
#include <type_traits>

namespace network
{
namespace
{

// The bytes a recipient group or a command takes at the least: key and count; the fixed fields and the text's NUL.
constexpr std::uint64_t min_group_size = 8;
// The sum is 47, the size of a command with an empty text. A field added to write_commands belongs
// in this sum too, or the count check in read_commands grows looser than it could be.
constexpr std::uint64_t min_command_size = 4 + 4 + 8 + 8 + 8 + 2 + 12 + 1;

// Each count is written ahead of its items, so that read_commands can judge it against the bytes
// left before it builds anything.
void write_commands(std::ostream& output, command_batch const& commands)
{
    stream_write_u32(output, static_cast<std::uint32_t>(commands.size()));
    for (auto const& [recipient, group] : commands)
    {
        stream_write_u32(output, recipient);
        stream_write_u32(output, static_cast<std::uint32_t>(group.size()));
        for (auto const& command : group)
        {
            stream_write_u32(output, static_cast<std::uint32_t>(command.command));
            stream_write_i32(output, command.action);
            stream_write_f64(output, command.param1);
            stream_write_f64(output, command.param2);
            stream_write_f64(output, command.time);
            stream_write_bool16(output, command.freefly);
            stream_write_f32(output, command.location.x);
            stream_write_f32(output, command.location.y);
            stream_write_f32(output, command.location.z);
            stream_write_cstring(output, command.text);
        }
    }
}

// Reads fields of one record, never past the bytes the record may hold; the first shortfall is kept as the fault.
class bounded_reader
{
public:
    // The limit may be smaller than what the stream still holds. left_ counts down from it as
    // fields are read; the position of the stream is not consulted.
    bounded_reader(std::istream& input, std::uint64_t limit) : input_(input), left_(limit) {}

    bool ok() const { return fault_.empty(); }
    std::string const& fault() const { return fault_; }
    std::uint64_t left() const { return left_; }
    std::uint64_t used(std::uint64_t limit) const { return limit - left_; }

    void fail(std::string fault)
    {
        if (fault_.empty())
        {
            fault_ = std::move(fault);
        }
    }

    // The size must be exactly what read takes from the stream, because left_ is lowered by it
    // without measuring. After a fault nothing more is read and a zero value comes back, so a
    // caller can read a whole record and test ok() once at the end.
    template <typename Read>
    std::invoke_result_t<Read, std::istream&> field(std::uint64_t size, char const* name, Read read)
    {
        if (!ok() || left_ < size)
        {
            fail(std::string(name) + " runs past the end");
            return {};
        }
        auto value = read(input_);
        // The stream can end before the limit does, for instance when a file is shorter than the
        // size given for it.
        if (!input_)
        {
            fail(std::string(name) + " runs past the end");
            return {};
        }
        left_ -= size;
        return value;
    }

    std::uint16_t u16(char const* name) { return field(2, name, stream_read_u16); }
    std::uint32_t u32(char const* name) { return field(4, name, stream_read_u32); }
    std::uint64_t u64(char const* name) { return field(8, name, stream_read_u64); }
    double f64(char const* name) { return field(8, name, stream_read_f64); }
    float f32(char const* name) { return field(4, name, stream_read_f32); }
    bool bool16(char const* name) { return field(2, name, stream_read_bool16); }

    // Goes byte by byte because the length is known only at the NUL. The NUL counts as used but
    // stays out of the text, so a text of two characters takes three bytes. On a fault the part
    // read so far is returned, and the caller has to look at ok().
    std::string cstring(char const* name)
    {
        std::string text;
        while (ok())
        {
            if (left_ == 0)
            {
                fail(std::string(name) + " has no end");
                break;
            }
            auto const c = input_.get();
            // get() returns an int, which keeps the byte 0xFF apart from the end of the stream.
            if (c == std::char_traits<char>::eof())
            {
                fail(std::string(name) + " has no end");
                break;
            }
            --left_;
            if (c == 0)
            {
                break;
            }
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

private:
    std::istream& input_;
    std::uint64_t left_;
    std::string fault_;
};

void read_commands(bounded_reader& in, command_batch& commands)
{
    auto const groups = in.u32("group count");
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 20 bytes
    // left, 20 / 8 allows 2 groups, and a count of 3 is a fault before any group is read.
    if (in.ok() && groups > in.left() / min_group_size)
    {
        in.fail("group count " + std::to_string(groups) + " exceeds the body");
    }
    for (std::uint32_t g = 0; in.ok() && g < groups; ++g)
    {
        auto const recipient = in.u32("recipient");
        auto const count = in.u32("command count");
        // The same test for commands: 100 bytes left allow 100 / 47 = 2 of them, so a huge count
        // cannot make the loop below build records that have no bytes behind them.
        if (in.ok() && count > in.left() / min_command_size)
        {
            in.fail("command count " + std::to_string(count) + " exceeds the body");
        }
        std::deque<queued_command> group;
        for (std::uint32_t c = 0; in.ok() && c < count; ++c)
        {
            queued_command command;
            command.command = static_cast<command_id>(in.u32("command"));
            command.action = static_cast<std::int32_t>(in.u32("action"));
            command.param1 = in.f64("parameter");
            command.param2 = in.f64("parameter");
            command.time = in.f64("time");
            command.freefly = in.bool16("free-camera flag");
            command.location.x = in.f32("location");
            command.location.y = in.f32("location");
            command.location.z = in.f32("location");
            command.text = in.cstring("text");
            // A command cut short by a fault is still pushed here, but its group is then not moved
            // into the batch.
            group.push_back(std::move(command));
        }
        // a recipient repeated in one message keeps its first group
        if (in.ok())
        {
            commands.try_emplace(recipient, std::move(group));
        }
    }
}

// May return a partly filled object when a field failed; decode_message tests the reader
// afterwards and discards it. The switch has no default, so an unknown kind falls through to the
// fault at the end.
message_ptr read_body(bounded_reader& in, std::uint16_t kind)
{
    switch (static_cast<message_kind>(kind))
    {
    case message_kind::client_hello:
    {
        auto hello = std::make_shared<client_hello>();
        hello->version = static_cast<std::int32_t>(in.u32("version"));
        hello->frames_received = in.u32("frame count");
        return hello;
    }
    case message_kind::server_hello:
    {
        auto hello = std::make_shared<server_hello>();
        hello->seed = in.u32("seed");
        hello->start_time = static_cast<std::int64_t>(in.u64("start time"));
        // The value is dropped, but its eight bytes must be read to reach the scenery path;
        // server_hello::serialize writes a zero there.
        in.u64("reserved field");
        hello->scenery = in.cstring("scenery path");
        return hello;
    }
    case message_kind::frame_info:
    {
        auto frame = std::make_shared<frame_info>();
        frame->frame_time = in.f64("frame time");
        frame->time_step = in.f64("time step");
        frame->checksum = in.f64("checksum");
        read_commands(in, frame->commands);
        return frame;
    }
    case message_kind::request_command:
    {
        auto request = std::make_shared<request_command>();
        read_commands(in, request->commands);
        return request;
    }
    }
    in.fail("unknown kind " + std::to_string(kind));
    return nullptr;
}

} // namespace

// Writes the kind here and leaves the body to the virtual serialize, so a derived message cannot
// forget or misplace its kind.
void message::serialize_typed(std::ostream& output) const
{
    stream_write_u16(output, static_cast<int>(kind));
    serialize(output);
}

void client_hello::serialize(std::ostream& output) const
{
    stream_write_i32(output, version);
    stream_write_u32(output, frames_received);
}

void server_hello::serialize(std::ostream& output) const
{
    stream_write_u32(output, seed);
    stream_write_i64(output, start_time);
    stream_write_u64(output, 0);
    stream_write_cstring(output, scenery);
}

void request_command::serialize(std::ostream& output) const
{
    write_commands(output, commands);
}

void frame_info::serialize(std::ostream& output) const
{
    stream_write_f64(output, frame_time);
    stream_write_f64(output, time_step);
    stream_write_f64(output, checksum);
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // to this method and never end.
    request_command::serialize(output);
}

message_ptr decode_message(std::istream& input, std::uint64_t limit, std::uint64_t& consumed)
{
    bounded_reader in(input, limit);
    auto const kind = in.u16("kind");
    message_ptr result;
    if (in.ok())
    {
        result = read_body(in, kind);
    }
    // Set before the fault is tested, so the caller gets a count on failure as well. A client
    // hello takes 2 + 4 + 4 = 10 bytes, whatever the limit was.
    consumed = in.used(limit);
    if (!in.ok())
    {
        write_log("net: Bad message: " + in.fault(), log_type::net);
        return nullptr;
    }
    return result;
}

// Texts are copied out while decoding, so the message returned does not refer to the payload.
message_ptr decode_message(std::string_view payload)
{
    // reads the payload where it stands
    struct view_buffer : std::streambuf
    {
        explicit view_buffer(std::string_view bytes)
        {
            // setg takes a non-const pointer; the buffer serves an istream, which only reads
            // through it.
            auto* begin = const_cast<char*>(bytes.data());
            setg(begin, begin, begin + bytes.size());
        }
    } buffer(payload);
    std::istream input(&buffer);
    std::uint64_t consumed = 0;
    return decode_message(input, payload.size(), consumed);
}

bool frame_message(message const& message, std::ostream& output)
{
    // the frame is made apart and then appended, so that a frame left out leaves no trace in the output
    std::ostringstream frame;
    frame.write(frame_magic, sizeof(frame_magic));
    // Holds the place of the length, which is known only once the body is written. For a client
    // hello the stream then stands at 18, the length is 18 - 8 = 10, and the seek to offset 4
    // overwrites this zero without cutting what follows.
    stream_write_u32(frame, 0);
    message.serialize_typed(frame);
    auto const length = static_cast<std::uint64_t>(frame.tellp()) - frame_header_size;
    if (length > max_frame_length)
    {
        write_error_log("net: message too big", log_type::net);
        return false;
    }
    frame.seekp(4);
    stream_write_u32(frame, static_cast<std::uint32_t>(length));
    auto const bytes = frame.str();
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

std::string frame_messages(std::vector<message_ptr> const& messages)
{
    std::ostringstream buffer;
    for (auto const& message : messages)
    {
        // The result is not used: a message that is too big is left out and the others still go
        // into the buffer.
        frame_message(*message, buffer);
    }
    return buffer.str();
}

std::int64_t read_frame_header(std::string_view header)
{
    // The size is tested first, so that memcmp and the length bytes below do not read past a short
    // header.
    if (header.size() < frame_header_size || std::memcmp(header.data(), frame_magic, sizeof(frame_magic)) != 0)
    {
        write_log("net: Bad frame: wrong magic", log_type::net);
        return -1;
    }
    auto const* bytes = reinterpret_cast<unsigned char const*>(header.data());
    // The lowest byte comes first: A0 86 01 00 gives 100000, the largest length accepted. The last
    // byte is widened to unsigned before its shift, since shifting an int by 24 could reach the
    // sign bit.
    std::uint32_t const length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    if (length < 2 || length > max_frame_length)
    {
        write_log("net: Bad frame: length " + std::to_string(length), log_type::net);
        return -1;
    }
    return length;
}

// Messages decoded ahead of a bad frame stay in the vector when false is returned. An empty input
// is a success with no messages.
bool read_frames(std::string_view bytes, std::vector<message_ptr>& messages)
{
    while (!bytes.empty())
    {
        if (bytes.size() < frame_header_size)
        {
            write_log("net: Bad frame: cut header", log_type::net);
            return false;
        }
        auto const length = read_frame_header(bytes.substr(0, frame_header_size));
        if (length < 0)
        {
            return false;
        }
        bytes.remove_prefix(frame_header_size);
        // substr would quietly return a shorter body, so the cut has to be found here.
        if (bytes.size() < static_cast<std::size_t>(length))
        {
            write_log("net: Bad frame: cut body", log_type::net);
            return false;
        }
        auto message = decode_message(bytes.substr(0, static_cast<std::size_t>(length)));
        if (!message)
        {
            return false;
        }
        messages.push_back(std::move(message));
        // Moves on by the announced length, not by what the decoder used, so extra bytes at the
        // end of a body do not shift the next header.
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

// Records carry no length of their own, so one bad record makes the start of the next unknown and
// the reading ends there. Records read before it stay in the vector.
bool read_backbuffer_records(std::istream& input, std::uint64_t size, std::vector<message_ptr>& records)
{
    while (size > 0)
    {
        std::uint64_t consumed = 0;
        auto record = decode_message(input, size, consumed);
        if (!record)
        {
            return false;
        }
        if (record->kind != message_kind::frame_info)
        {
            write_log("net: Bad message: a backbuffer record of kind " +
                          std::to_string(static_cast<int>(record->kind)),
                      log_type::net);
            return false;
        }
        records.push_back(std::move(record));
        // Cannot wrap below zero, as the decoder never counts more than the size it was given. A
        // frame without commands takes 2 + 24 + 4 = 30 bytes, so a size of 60 holds two of them.
        size -= consumed;
    }
    return true;
}

} // namespace network
