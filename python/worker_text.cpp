/*
 * Passes a worker's text on to a sink or the logs while two budgets last, one for the render and
 * one for the minute. Standard error is gathered into lines first and then takes the same path
 * through line() as the answers' lines. Whatever does not fit adds to a single count, and
 * m_minute_passed decides whether that count is said at the next render or held until the minute
 * closes.
 */
#include "python/worker_text.h"

#include <algorithm>
#include <utility>

#include "core/log.h"

namespace
{

// The longest start of the text of at most Size bytes that does not end inside a character (UTF-8).
std::string_view cut(std::string_view Text, std::size_t Size)
{
    if (Text.size() <= Size)
    {
        return Text;
    }
    // Text[Size] is the first byte left out; while it is a continuation byte (10xxxxxx) the cut
    // would split a character. A two-byte character with Size 1 gives an empty result.
    while (Size > 0 && (static_cast<unsigned char>(Text[Size]) & 0xC0) == 0x80)
    {
        --Size;
    }
    return Text.substr(0, Size);
}

std::size_t left_of(std::size_t Bound, std::size_t Used)
{
    return Bound > Used ? Bound - Used : 0;
}

} // namespace

worker_text::worker_text(worker_text_limits const& Limits, sink Write) : m_limits(Limits), m_write(std::move(Write)) {}

void worker_text::write(std::string const& Text, bool Error)
{
    if (m_write)
    {
        m_write(Text, Error);
    }
    else if (Error)
    {
        write_error_log(Text);
    }
    else
    {
        write_log(Text);
    }
}

bool worker_text::close_minute(clock::time_point Now)
{
    if (!m_minute_open || Now - m_minute_start < m_limits.minute)
    {
        return false;
    }
    // Said before the flag is cleared, because the flag chooses which bound the message names. The
    // next minute starts with the next line, not at once.
    say_left_out(m_minute_passed);
    m_minute = {};
    m_minute_passed = false;
    m_minute_open = false;
    return true;
}

void worker_text::say_left_out(bool Minute)
{
    if (m_left.lines == 0 && m_left.bytes == 0)
    {
        return;
    }
    // Goes straight to write(), so the notice itself uses up neither budget.
    write("Python Interpreter: the screen worker's text passed its bound of " +
              std::to_string(Minute ? m_limits.minute_lines : m_limits.render_lines) + " lines or " +
              std::to_string(Minute ? m_limits.minute_bytes : m_limits.render_bytes) + " bytes a " +
              (Minute ? "minute" : "render") + ": " +
              (m_left.lines == 0 ? std::string() : std::to_string(m_left.lines) + " more lines and ") +
              std::to_string(m_left.bytes) + " more bytes left out",
          true);
    m_left = {};
}

void worker_text::say_counts(clock::time_point Now)
{
    // When close_minute returns true it has said the count already; when the minute's bound was
    // passed and the minute still runs, the count waits and keeps growing over the renders.
    if (!close_minute(Now) && !m_minute_passed)
    {
        say_left_out(false);
    }
}

void worker_text::say_all()
{
    say_left_out(m_minute_passed);
}

void worker_text::next_render(clock::time_point Now)
{
    say_counts(Now);
    m_render = {};
}

void worker_text::line(std::string_view Text, bool Error, clock::time_point Now)
{
    close_minute(Now);
    if (!m_minute_open)
    {
        m_minute_open = true;
        m_minute_start = Now;
    }
    std::size_t const render_lines = left_of(m_limits.render_lines, m_render.lines);
    std::size_t const minute_lines = left_of(m_limits.minute_lines, m_minute.lines);
    std::size_t const render_bytes = left_of(m_limits.render_bytes, m_render.bytes);
    std::size_t const minute_bytes = left_of(m_limits.minute_bytes, m_minute.bytes);
    std::size_t const lines = std::min(render_lines, minute_lines);
    std::string_view const kept = cut(Text, std::min(render_bytes, minute_bytes));
    // An empty line still passes while lines are left; a text of which not one whole character
    // fits is left out as a line.
    if (lines == 0 || (kept.empty() && !Text.empty()))
    {
        m_left.lines += 1;
        m_left.bytes += Text.size();
        m_minute_passed = m_minute_passed || (lines == 0 ? minute_lines == 0 : minute_bytes <= render_bytes);
        return;
    }
    if (kept.size() < Text.size())
    {
        // Only bytes are counted here: with 536 bytes left, a line of 1000 is written as 536 and
        // adds 464, and no line. On a tie the minute is taken as the bound passed.
        m_left.bytes += Text.size() - kept.size();
        m_minute_passed = m_minute_passed || minute_bytes <= render_bytes;
    }
    write(std::string(kept), Error);
    m_render.lines += 1;
    m_render.bytes += kept.size();
    m_minute.lines += 1;
    m_minute.bytes += kept.size();
}

void worker_text::standard_error(std::string_view Bytes, clock::time_point Now)
{
    auto const end_line = [&]
    {
        if (!m_partial.empty())
        {
            line("kq29-screens: " + m_partial, true, Now);
        }
        // Added after line(), which may close the minute and reset the count; these bytes then
        // belong to the new one. Blank lines are dropped without a count.
        m_left.bytes += m_partial_cut;
        m_partial.clear();
        m_partial_cut = 0;
    };
    if (Bytes.empty())
    {
        end_line();
        return;
    }
    while (!Bytes.empty())
    {
        auto const newline = Bytes.find('\n');
        auto const piece = Bytes.substr(0, newline);
        // Bounds the memory held for a line that never ends: beyond render_bytes its bytes are
        // only counted.
        std::size_t const room = left_of(m_limits.render_bytes, m_partial.size());
        m_partial.append(piece.substr(0, room));
        m_partial_cut += piece.size() - std::min(piece.size(), room);
        if (newline == std::string_view::npos)
        {
            return;
        }
        end_line();
        Bytes.remove_prefix(newline + 1);
    }
}
