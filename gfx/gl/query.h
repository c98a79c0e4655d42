#pragma once

// A GL query object (occlusion, primitive counts, GPU time). At most one query per target runs on a thread at a
// time: beginning one ends the one running on its target.

#include <cstdint>
#include <optional>

#include "gfx/gl/binding_cache.h"

namespace gl
{

class query
{
public:
    // glGenQueries
    explicit query(query_target target);
    // end, then glDeleteQueries
    ~query();
    query(query const&) = delete;
    query& operator=(query const&) = delete;

    void begin();
    // ends the query when it is the one running on its target; otherwise nothing
    void end();
    // ends the query; its count once the GPU has it, nothing while it has not (never waits)
    std::optional<std::uint64_t> result();

    std::uint32_t id() const { return m_id; }
    query_target target() const { return m_target; }

private:
    std::uint32_t m_id{0};
    query_target m_target;
};

} // namespace gl
