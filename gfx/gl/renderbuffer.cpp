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
    auto& cache = gl_binding_cache::current();
    if (cache.renderbuffer == this)
    {
        cache.renderbuffer = nullptr;
    }
    glDeleteRenderbuffers(1, &m_id);
}

void renderbuffer::bind()
{
    auto& cache = gl_binding_cache::current();
    if (cache.renderbuffer == this)
    {
        return;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_id);
    cache.renderbuffer = this;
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
