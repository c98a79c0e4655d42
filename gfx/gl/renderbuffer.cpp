/*
 * Owns one GL renderbuffer name and gives it storage, binding it first through the current binding
 * cache so that a repeated bind can skip the GL call.
 */
#include "gfx/gl/renderbuffer.h"

#include <epoxy/gl.h>

#include "gfx/gl/binding_cache.h"

namespace gl
{

renderbuffer::renderbuffer()
{
    glGenRenderbuffers(1, &m_id);
}

renderbuffer::~renderbuffer()
{
    // Dropped from the cache first, so that no entry points at a destroyed object.
    gl_binding_cache::forget(gl_binding_cache::current().renderbuffer, this);
    glDeleteRenderbuffers(1, &m_id);
}

void renderbuffer::bind()
{
    if (gl_binding_cache::take(gl_binding_cache::current().renderbuffer, this))
    {
        glBindRenderbuffer(GL_RENDERBUFFER, m_id);
    }
}

void renderbuffer::alloc(std::uint32_t format, int width, int height, int samples)
{
    bind();
    if (samples == 1)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    else
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    }
}

} // namespace gl
