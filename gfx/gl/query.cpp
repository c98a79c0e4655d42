/*
 * Counts GL work between begin and end and reads the count later without waiting. The query
 * running on each target is noted in the current binding cache: begin ends the one noted there and
 * notes itself, and end acts only for the query that is noted.
 */
#include "gfx/gl/query.h"

#include <epoxy/gl.h>

#include "core/globals.h"

namespace gl
{

namespace
{

gl::query*& running(query_target target)
{
    return gl_binding_cache::current().queries[static_cast<std::size_t>(target)];
}

} // namespace

query::query(query_target target) : m_target(target)
{
    glGenQueries(1, &m_id);
}

query::~query()
{
    end();
    glDeleteQueries(1, &m_id);
}

void query::begin()
{
    // GL allows one active query per target, so the running one must end before glBeginQuery; its
    // end also empties the entry.
    if (auto* other = running(m_target); other != nullptr)
    {
        other->end();
    }
    glBeginQuery(gl_query_target(m_target), m_id);
    running(m_target) = this;
}

void query::end()
{
    auto& entry = running(m_target);
    if (entry != this)
    {
        return;
    }
    glEndQuery(gl_query_target(m_target));
    entry = nullptr;
}

std::optional<std::uint64_t> query::result()
{
    end();
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(m_id, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available != GL_TRUE)
    {
        return std::nullopt;
    }
    if (Global.gfx_usegles)
    {
        // OpenGL ES reads 32 bits only
        GLuint count = 0;
        glGetQueryObjectuiv(m_id, GL_QUERY_RESULT, &count);
        return count;
    }
    GLuint64 count = 0;
    glGetQueryObjectui64v(m_id, GL_QUERY_RESULT, &count);
    return count;
}

} // namespace gl
