#pragma once

// Releases resources that have not been used for a while, a few entries per call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/timer.h"

// Sweeps a container whose entries hold the resource in `first` and its last use
// (nanoseconds of the timer clock, 0 = not used since its last release) in `second`.
// The owner stamps last use with timestamp(), so last-use times advance only when
// a sweep runs.
template <class Container_>
class resource_sweeper
{
public:
    resource_sweeper(Container_& container, std::int64_t idle_limit_ns, std::int64_t entries_per_call, std::string name)
        : m_idlelimit(idle_limit_ns), m_entriespercall(entries_per_call), m_name(std::move(name)),
          m_container(container), m_now(timer_clock_now())
    {
    }

    // Checks the next batch of entries with the timer clock's time; returns the count released.
    template <class Release_>
    std::size_t sweep(Release_ release)
    {
        return sweep(timer_clock_now(), release);
    }
    // The same with a given time.
    template <class Release_>
    std::size_t sweep(std::int64_t now, Release_ release)
    {
        m_now = now;
        std::size_t released = 0;
        auto const count = static_cast<std::size_t>(m_container.size());
        auto const end = std::min(count, m_position + static_cast<std::size_t>(m_entriespercall));
        for (auto index = m_position; index < end; ++index)
        {
            auto& entry = m_container[index];
            if (entry.second != 0 && m_now - entry.second > m_idlelimit)
            {
                release(entry.first);
                entry.second = 0;
                ++released;
            }
        }
        m_position += static_cast<std::size_t>(m_entriespercall);
        if (m_position >= count)
        {
            m_position = 0;
        }
        return released;
    }

    std::int64_t timestamp() const { return m_now; }
    std::int64_t idle_limit() const { return m_idlelimit; }
    std::int64_t entries_per_call() const { return m_entriespercall; }
    std::string const& name() const { return m_name; }
    std::size_t position() const { return m_position; }

private:
    std::int64_t m_idlelimit;
    std::int64_t m_entriespercall;
    std::string m_name;
    Container_& m_container;
    std::size_t m_position{0};
    std::int64_t m_now;
};
