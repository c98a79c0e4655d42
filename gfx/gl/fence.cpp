/*
 * Places a sync object in the GL command stream and polls its status, so callers can test for
 * completion without blocking.
 */
#include "gfx/gl/fence.h"

#include <epoxy/gl.h>

namespace gl
{

fence::fence() : m_sync(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) {}

fence::~fence()
{
    glDeleteSync(m_sync);
}

bool fence::is_signalled() const
{
    GLsizei length = 0;
    GLint status = 0;
    glGetSynciv(m_sync, GL_SYNC_STATUS, 1, &length, &status);
    return length == 1 && status == GL_SIGNALED;
}

} // namespace gl
