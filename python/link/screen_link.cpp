/*
 * Turns the three messages between the simulator and its screen worker into bytes and back, and
 * moves those bytes over a socket as length-prefixed frames. The encoders append fields through a
 * writer; the decoders take them in the same order through a bounds-checked reader, whose
 * exceptions end inside the decode template and become a reason. A field added to an encoder
 * therefore needs its counterpart at the same place in the decoder. Frame reading uses one
 * deadline for head and body, and meanwhile drains a second descriptor. Nothing is shared between
 * calls, apart from the descriptor and callback the caller passes in.
 */
#include "python/link/screen_link.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace screen_link
{

namespace
{

// Appends fields to one growing string, with no padding or alignment between them. It checks no
// limits: those of the header are applied when the bytes are read.
class writer
{
public:
    void u8(std::uint8_t Value) { bytes.push_back(static_cast<char>(Value)); }
    void u32(std::uint32_t Value)
    {
        // Shifting the value instead of copying its memory gives the same bytes on any host: 258
        // (0x0102) goes out as 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((Value >> (8 * i)) & 0xff));
    }
    void f64(double Value)
    {
        std::uint64_t bits;
        // Copying the bits keeps the value exact, NaN and infinities included, and avoids the
        // undefined behaviour of reading a double through an integer pointer.
        std::memcpy(&bits, &Value, sizeof(bits));
        // The low half goes first, so the eight bytes are little-endian as a whole: 1.0, bits
        // 0x3ff0000000000000, ends in f0 3f.
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void f32(float Value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &Value, sizeof(bits));
        u32(bits);
    }
    void text(std::string_view Text)
    {
        u32(static_cast<std::uint32_t>(Text.size()));
        bytes.append(Text);
    }
    void lines(std::vector<log_line> const& Lines)
    {
        u32(static_cast<std::uint32_t>(Lines.size()));
        for (auto const& line : Lines)
        {
            u8(line.error ? 1 : 0);
            text(line.text);
        }
    }

    std::string bytes;
};

// Thrown by the reader at the first broken rule and caught in decode, so the field readers can
// return plain values with no error checks between them.
struct bad_message : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Walks over bytes it does not own, which must outlive it. The position never passes the end,
// because whatever moves it calls need first. The What arguments serve only to name the field in
// the reason.
class reader
{
public:
    explicit reader(std::span<char const> Bytes) : m_bytes(Bytes) {}

    std::uint8_t u8(char const* What)
    {
        need(1, What);
        return static_cast<std::uint8_t>(m_bytes[m_at++]);
    }
    std::uint32_t u32(char const* What)
    {
        need(4, What);
        std::uint32_t value = 0;
        // The inner cast to unsigned matters where char is signed: a byte 0xff would otherwise
        // widen to 0xffffffff and set the higher bits of the value too.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_bytes[m_at + i])) << (8 * i);
        m_at += 4;
        return value;
    }
    double f64(char const* What)
    {
        std::uint64_t const low = u32(What);
        std::uint64_t const high = u32(What);
        std::uint64_t const bits = low | (high << 32);
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    float f32(char const* What)
    {
        std::uint32_t const bits = u32(What);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    bool flag(char const* What)
    {
        // Only 0 and 1 are taken, so a reader that has slipped out of step with its fields is
        // likelier to be noticed than if any non-zero byte meant true.
        std::uint8_t const value = u8(What);
        if (value > 1)
            throw bad_message(std::string(What) + " is " + std::to_string(value) + ", neither 0 nor 1");
        return value == 1;
    }
    // A count of records that take at least Least bytes each, at most Largest.
    std::uint32_t count(char const* What, std::size_t Least, std::uint32_t Largest = largest_count)
    {
        // Callers size vectors by this count before reading the records, so it is held against the
        // bytes left first: a count of 1000 records of at least 5 bytes is refused when fewer than
        // 5000 bytes follow. Least must be the smallest encoding of a record, or valid messages
        // would be refused.
        std::uint32_t const value = u32(What);
        if (value > Largest)
            throw bad_message(std::string(What) + " count " + std::to_string(value) + " is more than " +
                              std::to_string(Largest));
        // The product is taken in 64 bits, since a 32-bit count times a record size could wrap to
        // a small number and pass.
        if (static_cast<std::uint64_t>(value) * Least > left())
            throw bad_message(std::string(What) + " count " + std::to_string(value) + " runs past the end");
        return value;
    }
    std::string text(char const* What)
    {
        std::uint32_t const size = u32(What);
        // Both checks come before the string is made, so a false length costs no allocation.
        if (size > largest_text)
            throw bad_message(std::string(What) + " of " + std::to_string(size) + " bytes is longer than " +
                              std::to_string(largest_text));
        need(size, What);
        std::string value(m_bytes.data() + m_at, size);
        m_at += size;
        return value;
    }
    std::vector<log_line> lines()
    {
        // The smallest log line is 5 bytes: one for the kind and four for the length of an empty
        // text.
        std::vector<log_line> result(count("log line", 5));
        for (auto& line : result)
        {
            line.error = flag("log line kind");
            line.text = text("log line");
        }
        return result;
    }
    // Returns a view into the message's own bytes, not a copy; it is valid only as long as they
    // are.
    std::span<char const> take(std::size_t Size, char const* What)
    {
        need(Size, What);
        auto const part = m_bytes.subspan(m_at, Size);
        m_at += Size;
        return part;
    }
    void kind(std::uint8_t Expected)
    {
        std::uint8_t const value = u8("message kind");
        if (value != Expected)
            throw bad_message("message kind " + std::to_string(value) + " where " + std::to_string(Expected) +
                              " was due");
    }
    // Bytes left over mean that sender and reader disagree on the layout, so they fail the message
    // instead of being ignored.
    void end()
    {
        if (left() != 0)
            throw bad_message(std::to_string(left()) + " bytes after the message");
    }
    std::size_t left() const { return m_bytes.size() - m_at; }

private:
    void need(std::size_t Size, char const* What)
    {
        // Compared with what is left, not as position plus Size, so a huge Size cannot wrap around
        // and pass.
        if (Size > left())
            throw bad_message(std::string(What) + " runs past the end");
    }

    std::span<char const> m_bytes;
    std::size_t m_at{0};
};

// Runs Body over the bytes and requires it to use them all. Only bad_message becomes a reason;
// another exception, such as a failed allocation, goes on to the caller.
template <typename Message, typename Read>
decoded<Message> decode(std::span<char const> Bytes, Read Body)
{
    decoded<Message> result;
    try
    {
        reader input(Bytes);
        result.message = Body(input);
        input.end();
    }
    catch (bad_message const& bad)
    {
        // The message is already set when end() is what throws, so it is cleared here: a result
        // holds either a message or a reason.
        result.message.reset();
        result.reason = bad.what();
    }
    return result;
}

} // namespace

std::string encode(ready const& Message)
{
    writer output;
    output.u8(kind_ready);
    output.u8(Message.ok ? 1 : 0);
    output.lines(Message.lines);
    return output.bytes;
}

// The five lists go out in a fixed order with no tags between them, so decode_render must read
// them in this same order.
std::string encode(render const& Message)
{
    writer output;
    output.u8(kind_render);
    output.text(Message.renderer);
    auto const& values = Message.values;
    output.u32(static_cast<std::uint32_t>(values.floats.size()));
    for (auto const& [name, value] : values.floats)
    {
        output.text(name);
        output.f64(value);
    }
    output.u32(static_cast<std::uint32_t>(values.integers.size()));
    for (auto const& [name, value] : values.integers)
    {
        output.text(name);
        // A negative integer travels as its two's complement: -1 is written as ff ff ff ff, and
        // the decoder's cast turns it back into -1.
        output.u32(static_cast<std::uint32_t>(value));
    }
    output.u32(static_cast<std::uint32_t>(values.bools.size()));
    for (auto const& [name, value] : values.bools)
    {
        output.text(name);
        output.u8(value ? 1 : 0);
    }
    output.u32(static_cast<std::uint32_t>(values.strings.size()));
    for (auto const& [name, value] : values.strings)
    {
        output.text(name);
        output.text(value);
    }
    output.u32(static_cast<std::uint32_t>(values.vec2_lists.size()));
    for (auto const& [name, points] : values.vec2_lists)
    {
        output.text(name);
        output.u32(static_cast<std::uint32_t>(points.size()));
        for (auto const& point : points)
        {
            output.f32(point.x);
            output.f32(point.y);
        }
    }
    return output.bytes;
}

// An answer with more than largest_count lines or commands, or with a text over largest_text, is
// still encoded here but refused whole by decode_answer. The picture is counted in bytes, not
// pixels, and an empty one writes a count of 0.
std::string encode(answer const& Message)
{
    writer output;
    output.u8(kind_answer);
    output.u8(Message.made ? 1 : 0);
    output.lines(Message.lines);
    output.u32(Message.width);
    output.u32(Message.height);
    output.u32(static_cast<std::uint32_t>(Message.pixels.size()));
    output.bytes.append(reinterpret_cast<char const*>(Message.pixels.data()), Message.pixels.size());
    output.u32(static_cast<std::uint32_t>(Message.commands.size()));
    for (auto const& command : Message.commands)
        output.text(command);
    return output.bytes;
}

decoded<ready> decode_ready(std::span<char const> Bytes)
{
    return decode<ready>(Bytes,
                         [](reader& Input)
                         {
                             Input.kind(kind_ready);
                             ready message;
                             message.ok = Input.flag("ready flag");
                             message.lines = Input.lines();
                             return message;
                         });
}

// Lifts the limit on the counts only; each text must still fit largest_text.
decoded<render> decode_render(std::span<char const> Bytes)
{
    return decode<render>(
        Bytes,
        [](reader& Input)
        {
            Input.kind(kind_render);
            render message;
            message.renderer = Input.text("renderer name");
            auto& values = message.values;
            // the simulator's own values: as many as the bytes hold
            auto const unbounded = std::numeric_limits<std::uint32_t>::max();
            // The least sizes add the 4-byte length of an empty name to the value: 12 for a
            // double, 8 for an integer, 5 for a flag, 8 for a text, and 8 for a point list that
            // holds only its count.
            for (auto n = Input.count("number", 12, unbounded); n > 0; --n)
            {
                // The name is read in a statement of its own because the order in which call
                // arguments are evaluated is not fixed; read inside the call, the value could be
                // taken before the name.
                auto name = Input.text("number name");
                values.floats.emplace_back(std::move(name), Input.f64("number"));
            }
            for (auto n = Input.count("integer", 8, unbounded); n > 0; --n)
            {
                auto name = Input.text("integer name");
                values.integers.emplace_back(std::move(name), static_cast<std::int32_t>(Input.u32("integer")));
            }
            for (auto n = Input.count("flag", 5, unbounded); n > 0; --n)
            {
                auto name = Input.text("flag name");
                values.bools.emplace_back(std::move(name), Input.flag("flag"));
            }
            for (auto n = Input.count("text", 8, unbounded); n > 0; --n)
            {
                auto name = Input.text("text name");
                values.strings.emplace_back(std::move(name), Input.text("text"));
            }
            for (auto n = Input.count("point list", 8, unbounded); n > 0; --n)
            {
                auto name = Input.text("point list name");
                // A point is two floats of 4 bytes, so the vector made here holds no more points
                // than the remaining bytes can fill.
                std::vector<glm::vec2> points(Input.count("point", 8, unbounded));
                for (auto& point : points)
                {
                    point.x = Input.f32("point");
                    point.y = Input.f32("point");
                }
                values.vec2_lists.emplace_back(std::move(name), std::move(points));
            }
            return message;
        });
}

decoded<answer> decode_answer(std::span<char const> Bytes)
{
    return decode<answer>(
        Bytes,
        [](reader& Input)
        {
            Input.kind(kind_answer);
            answer message;
            message.made = Input.flag("renderer made");
            message.lines = Input.lines();
            message.width = Input.u32("width");
            message.height = Input.u32("height");
            std::uint32_t const size = Input.u32("picture size");
            // The sides are checked only when a picture comes along; with a size of 0 they are
            // passed on as received.
            if (size != 0)
            {
                if (message.width < 1 || message.width > largest_side || message.height < 1 ||
                    message.height > largest_side)
                    throw bad_message("a picture of " + std::to_string(message.width) + " x " +
                                      std::to_string(message.height) + " pixels, not 1 to " +
                                      std::to_string(largest_side) + " a side");
                // Four bytes a pixel, with no row padding: 2 x 3 pixels must come with exactly 24
                // bytes. Code that uses the picture can then index it by width and height without
                // running past the end.
                if (static_cast<std::uint64_t>(message.width) * message.height * 4 != size)
                    throw bad_message("a picture of " + std::to_string(size) + " bytes for " +
                                      std::to_string(message.width) + " x " + std::to_string(message.height) +
                                      " pixels");
                auto const bytes = Input.take(size, "picture");
                message.pixels.assign(reinterpret_cast<std::uint8_t const*>(bytes.data()),
                                      reinterpret_cast<std::uint8_t const*>(bytes.data()) + bytes.size());
            }
            message.commands.resize(Input.count("command", 4));
            for (auto& command : message.commands)
                command = Input.text("command name");
            return message;
        });
}

// Sends length and body from one buffer and loops, because send may take only part of it. After a
// failure part of the frame may already be out, so the stream can no longer be used for further
// frames.
bool write_frame(int Socket, std::string const& Bytes)
{
    std::string framed;
    framed.reserve(Bytes.size() + 4);
    for (int i = 0; i < 4; ++i)
        framed.push_back(static_cast<char>((Bytes.size() >> (8 * i)) & 0xff));
    framed += Bytes;
    std::size_t sent = 0;
    while (sent < framed.size())
    {
        // MSG_NOSIGNAL turns writing to a closed peer into an error return; without it SIGPIPE
        // would by default end the process.
        ssize_t const written = ::send(Socket, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

namespace
{

// What one look at a descriptor beside the socket reads at most, so that one that never runs dry cannot hold the
// reader away from its socket.
constexpr std::size_t beside_chunk = 64 * 1024;
// At 64 KiB a chunk, one look hands on at most 1 MiB.
constexpr int beside_chunks = 16;

// Reads exactly the bytes asked for before the deadline, handing on what comes beside meanwhile; the result of the
// first failure otherwise.
read_result read_exactly(int Socket, char* Into, std::size_t Size,
                         std::optional<std::chrono::steady_clock::time_point> Deadline, beside* Also)
{
    std::size_t got = 0;
    while (got < Size)
    {
        int wait = -1;
        if (Deadline)
        {
            // Worked out anew on each pass, so interrupted waits and bytes that trickle in do not
            // extend the deadline. The cast drops fractions, so less than a millisecond left
            // counts as late.
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(*Deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return read_result::late;
            wait = static_cast<int>(std::min<std::int64_t>(left.count(), 1'000'000));
        }
        // poll skips an entry whose descriptor is negative, which covers both no beside and one
        // that has ended. The entries are rebuilt on each pass because read_beside may have set
        // the descriptor to -1.
        pollfd ready[2] = {{Socket, POLLIN, 0}, {Also != nullptr ? Also->descriptor : -1, POLLIN, 0}};
        int const polled = ::poll(ready, 2, wait);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0)
            return read_result::closed;
        if (polled == 0)
            return read_result::late;
        // Served before the socket, so a peer blocked on a full pipe can go on and send its frame.
        // Any event counts, as a hangup or error comes without POLLIN and is found by the read
        // itself.
        if (ready[1].revents != 0)
            read_beside(*Also);
        if (ready[0].revents == 0)
            continue;
        ssize_t const count = ::recv(Socket, Into + got, Size - got, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // 0 means that the peer closed its end; in the middle of a frame this is a failure like
        // any other.
        if (count <= 0)
            return read_result::closed;
        got += static_cast<std::size_t>(count);
    }
    return read_result::frame;
}

} // namespace

// The descriptor must be non-blocking: the loop reads on until the kernel reports nothing more to
// read, and on a blocking one that last read would wait.
void read_beside(beside& Also)
{
    char chunk[beside_chunk];
    for (int i = 0; i < beside_chunks && Also.descriptor >= 0; ++i)
    {
        ssize_t const count = ::read(Also.descriptor, chunk, sizeof(chunk));
        // An interrupted read uses up one of the turns, so the loop stays bounded even then.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0)
        {
            // Set before the callback runs, so the callback already sees the descriptor as ended.
            // It is only forgotten here, not closed; closing it stays with its owner.
            Also.descriptor = -1;
            if (Also.take)
                Also.take({});
            return;
        }
        if (Also.take)
            Also.take(std::string_view(chunk, static_cast<std::size_t>(count)));
    }
}

// Reads the four length bytes, then the body, against the same deadline. After any result but
// frame the position in the stream is lost, so the socket cannot be read for another frame.
frame read_frame(int Socket, int Milliseconds, beside* Also)
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (Milliseconds >= 0)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    frame result;
    unsigned char head[4];
    result.result = read_exactly(Socket, reinterpret_cast<char*>(head), sizeof(head), deadline, Also);
    if (result.result != read_result::frame)
        return result;
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // reach the sign bit of an int.
    std::uint32_t const size = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
    // Checked before the buffer is sized, so a peer cannot make this side allocate up to 4 GiB
    // with four bytes. The body of such a frame is left unread.
    if (size > largest_frame)
    {
        result.result = read_result::too_long;
        return result;
    }
    result.bytes.resize(size);
    // A length of 0 succeeds at once with no bytes; the decoders then refuse the empty message for
    // want of its kind.
    result.result = read_exactly(Socket, result.bytes.data(), size, deadline, Also);
    if (result.result != read_result::frame)
        result.bytes.clear();
    return result;
}

} // namespace screen_link
