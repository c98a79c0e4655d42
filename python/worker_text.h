#pragma once

// The text a screen worker hands the simulator for its logs: the log lines of its answers, the names of the commands
// it asks for that are not known, and what it writes to its standard error. The worker runs downloaded code, so what
// it may write is bounded, in lines and in bytes: per render (from one render's request to the next) and per minute.
// A line longer than what is left is cut (between characters); once nothing is left, the lines that follow are left
// out. What was left out is counted and said in one error-log line: when the render ends (or the watch of the worker
// next looks, or the worker ends), or, when the minute's bound was the one passed, once the minute is over (or the
// queue stops).
//
// Each line of standard error goes to the error log as "kq29-screens: " and the line.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct worker_text_limits
{
    // A traceback of a deep call fits in one render; a script that fails every frame fills a minute's share in a
    // few seconds and then its lines stop for the rest of the minute.
    std::size_t render_lines{100};
    std::size_t render_bytes{64 * 1024};
    std::size_t minute_lines{500};
    std::size_t minute_bytes{256 * 1024};
    std::chrono::milliseconds minute{60000}; // the span of the second bound
};

class worker_text
{
public:
    using clock = std::chrono::steady_clock;
    // where the lines go; the program's logs when none is given
    using sink = std::function<void(std::string const& Text, bool Error)>;

    explicit worker_text(worker_text_limits const& Limits, sink Write = {});

    // A new render: its bound starts afresh, after the count of the last one is said.
    void next_render(clock::time_point Now);
    // One line of an answer, to the error log or the log.
    void line(std::string_view Text, bool Error, clock::time_point Now);
    // Bytes of the worker's standard error: each line as it ends; no bytes: the stream ended (the last line with it).
    void standard_error(std::string_view Bytes, clock::time_point Now);
    // The counts that are due by now: the last render's, and the minute's once it is over.
    void say_counts(clock::time_point Now);
    // Every count, the minute's too: no more text comes.
    void say_all();

private:
    struct amount
    {
        std::size_t lines{0};
        std::size_t bytes{0};
    };

    // Says the minute's count and starts the next once the minute is over; false while it goes on.
    bool close_minute(clock::time_point Now);
    void say_left_out(bool Minute);

    void write(std::string const& Text, bool Error);

    worker_text_limits const m_limits;
    sink const m_write;
    amount m_render;             // written since the render began
    amount m_minute;             // written in the minute
    amount m_left;               // left out and not said yet
    bool m_minute_passed{false}; // a line was cut or left out by the minute's bound
    bool m_minute_open{false};
    clock::time_point m_minute_start{};
    std::string m_partial;        // the standard error's line so far, at most one render's bytes
    std::size_t m_partial_cut{0}; // the bytes of that line beyond them
};
