#pragma once

// What the simulator and its screen worker (the program "kq29-screens", which runs the cab screens' scripts) say to
// each other over their socket. Each message is a frame: a 32-bit length, then that many bytes; numbers are
// little-endian, a text is a 32-bit length and its bytes.
//
//     the worker, once set up:  u8 1, u8 ready, its log lines
//     the simulator, a render:  u8 2, the renderer's name, the values (five counted lists, as dictionary_source)
//     the worker, its answer:   u8 3, u8 renderer made, its log lines, u32 width, u32 height, the picture's bytes
//                               (counted; none when there is no new picture), the command names (a counted list)
//     log lines:                a counted list of u8 error-log line, text
//
// The worker runs downloaded code: everything it sends is outside input. The reader checks every length and count
// against the bytes there are and against the bounds below, and a message that breaks one is refused whole with a
// "Bad screen worker: " reason; the simulator then ends that worker.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/dictionary_source.h"

namespace screen_link
{

inline constexpr std::uint8_t kind_ready = 1;
inline constexpr std::uint8_t kind_render = 2;
inline constexpr std::uint8_t kind_answer = 3;

// The largest side of a picture, pixels, and the largest frame: the largest picture with room for the rest.
inline constexpr std::uint32_t largest_side = 8192;
inline constexpr std::uint32_t largest_frame = largest_side * largest_side * 4 + (std::uint32_t(16) << 20);
// Log lines and command names of one answer, and the bytes of one text.
inline constexpr std::uint32_t largest_count = 4096;
inline constexpr std::uint32_t largest_text = std::uint32_t(1) << 20;

struct log_line
{
    bool error{false};
    std::string text;
    bool operator==(log_line const&) const = default;
};

struct ready
{
    bool ok{false};
    std::vector<log_line> lines;
};

struct render
{
    std::string renderer;
    dictionary_source values;
};

struct answer
{
    bool made{false}; // the renderer could be made; a renderer that could not is refused from then on
    std::vector<log_line> lines;
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes, or none
    std::vector<std::string> commands;
};

std::string encode(ready const& Message);
std::string encode(render const& Message);
std::string encode(answer const& Message);

// The message of a frame's bytes; nothing with the reason when they are not one message of the kind.
template <typename Message>
struct decoded
{
    std::optional<Message> message;
    std::string reason;
};
decoded<ready> decode_ready(std::span<char const> Bytes);
decoded<render> decode_render(std::span<char const> Bytes);
decoded<answer> decode_answer(std::span<char const> Bytes);

// Frames on a socket. Writing: false when the socket failed. Reading: the frame's bytes; nothing when the peer
// closed or failed, a frame was longer than largest_frame, or the deadline passed first (the deadline bounds the
// whole frame, however slowly its bytes come).
bool write_frame(int Socket, std::string const& Bytes);
enum class read_result
{
    frame,
    closed,
    too_long,
    late,
};
struct frame
{
    read_result result{read_result::closed};
    std::string bytes;
};
// A descriptor read beside the socket while a frame is awaited (the worker's standard error, which must not fill
// up while the worker writes a frame): whatever it holds is handed to `take` as it comes, and once it ends or fails
// `take` is given no bytes and `descriptor` is set to -1.
struct beside
{
    int descriptor{-1};
    std::function<void(std::string_view Bytes)> take;
};
// A negative Milliseconds waits without end.
frame read_frame(int Socket, int Milliseconds, beside* Also = nullptr);
// Hands on what the descriptor holds now, without waiting (as `read_frame` does beside its socket).
void read_beside(beside& Also);

} // namespace screen_link
