// Collects what the code under test writes to the log: a marker line is
// posted first, and after the log service has handled everything queued the
// lines that follow the marker in the log history are the new ones. Error log
// lines show there too, through their copy in the main log.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/log.h"

class log_lines
{
public:
    log_lines() : m_marker("-- test log mark " + std::to_string(++counter())), m_debuglog(Global.debuglog)
    {
        Global.debuglog = 0; // no log files, no console echo: only the history
        write_log(m_marker, log_type::generic);
    }
    // The log's setting as it was, once the lines written meanwhile are handled under this one's.
    ~log_lines()
    {
        log_service_start();
        log_service_drain();
        Global.debuglog = m_debuglog;
    }
    log_lines(log_lines const&) = delete;
    log_lines& operator=(log_lines const&) = delete;

    // The lines written since construction. Lets the log service handle
    // everything queued and leaves it stopped: log_service_start() lets it go on.
    std::vector<std::string> take() const
    {
        log_service_start();
        log_service_drain();
        auto const history = log_history_copy();
        auto const mark = std::find(history.begin(), history.end(), m_marker);
        if (mark == history.end())
        {
            return {};
        }
        return {mark + 1, history.end()};
    }

    // How many of the lines written since construction begin with the text.
    std::size_t count_starting_with(std::string const& Text) const
    {
        auto const lines = take();
        return std::count_if(lines.begin(), lines.end(),
                             [&](std::string const& line) { return line.rfind(Text, 0) == 0; });
    }

private:
    static std::atomic<int>& counter()
    {
        static std::atomic<int> value{0};
        return value;
    }

    std::string m_marker;
    int m_debuglog;
};
