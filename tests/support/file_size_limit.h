// The largest file this process may write, as a full disk sets it: a write that would take a file past the limit
// writes what fits and fails. The limit and the signal the system sends for it (ignored meanwhile) are given back
// when the object goes, however the test ends.
#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

class file_size_limit
{
public:
    explicit file_size_limit(std::uint64_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(Bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    file_size_limit(file_size_limit const&) = delete;
    file_size_limit& operator=(file_size_limit const&) = delete;

    // The limit is in force.
    bool set() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};
