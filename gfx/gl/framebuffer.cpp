/*
 * Sets up framebuffer objects and copies between them. The attachment, clear, status and
 * draw-buffer methods call bind first, because GL applies them to the bound framebuffer; bind
 * skips the GL call when the thread's record already holds this object. blit sets separate read
 * and draw bindings outside that record, so it ends by binding the default framebuffer and
 * clearing the entry to match.
 */
#include "gfx/gl/framebuffer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <epoxy/gl.h>

#include "core/log.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/cubemap.h"
#include "gfx/gl/renderbuffer.h"
#include "gfx/opengl_texture.h"

namespace gl
{

namespace
{

constexpr int max_draw_buffers = 8;

} // namespace

framebuffer::framebuffer()
{
    glGenFramebuffers(1, &m_id);
}

framebuffer::~framebuffer()
{
    // GL falls back to the default framebuffer when the bound one is deleted, and a null entry
    // stands for that.
    gl_binding_cache::forget(gl_binding_cache::current().framebuffer, this);
    glDeleteFramebuffers(1, &m_id);
}

void framebuffer::bind()
{
    if (gl_binding_cache::take(gl_binding_cache::current().framebuffer, this))
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_id);
    }
}

void framebuffer::bind_id(std::uint32_t id)
{
    glBindFramebuffer(GL_FRAMEBUFFER, id);
}

void framebuffer::attach_texture(opengl_texture const& texture, std::uint32_t attachment)
{
    bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, static_cast<GLenum>(texture.target), texture.id, 0);
}

void framebuffer::attach_layer(opengl_texture const& texture, std::uint32_t attachment, int layer)
{
    bind();
    glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture.id, 0, layer);
}

void framebuffer::attach_cubemap_face(cubemap const& texture, int face, std::uint32_t attachment)
{
    bind();
    // The face enums are consecutive, so face 3 gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                           texture.id(), 0);
}

void framebuffer::attach_renderbuffer(renderbuffer const& storage, std::uint32_t attachment)
{
    bind();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, storage.id());
}

void framebuffer::detach(std::uint32_t attachment)
{
    bind();
    // Attaching renderbuffer 0 empties the attachment point, whether it held a renderbuffer or a
    // texture.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
}

void framebuffer::clear(std::uint32_t mask)
{
    bind();
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // glClear obeys the depth mask, so with writes off the depth buffer would keep its old
        // contents. The mask stays on afterwards.
        glDepthMask(GL_TRUE);
    }
    glClear(mask);
}

bool framebuffer::is_complete()
{
    bind();
    GLenum const status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        return true;
    }
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned int>(status));
    write_error_log(std::string("framebuffer status: error ") + code, log_type::generic);
    return false;
}

void framebuffer::setup_drawing(int n)
{
    bind();
    std::array<GLenum, max_draw_buffers> buffers{};
    // A count of 3 selects attachments 0, 1 and 2; zero or a negative count leaves no colour
    // buffer to draw into.
    int const count = std::clamp(n, 0, max_draw_buffers);
    for (int index = 0; index < count; ++index)
    {
        buffers[static_cast<std::size_t>(index)] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index);
    }
    glDrawBuffers(count, buffers.data());
}

void framebuffer::blit(framebuffer* source, framebuffer* destination, int x, int y, int width, int height,
                       std::uint32_t mask, std::uint32_t attachment)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source != nullptr ? source->m_id : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination != nullptr ? destination->m_id : 0);
    if ((mask & GL_COLOR_BUFFER_BIT) != 0)
    {
        glReadBuffer(attachment);
        std::array<GLenum, max_draw_buffers> buffers;
        buffers.fill(GL_NONE);
        // The list position has to match the attachment number: for attachment 2 the list is none,
        // none, attachment 2, and three entries are passed.
        auto const slot = std::min<std::uint32_t>(attachment - GL_COLOR_ATTACHMENT0, max_draw_buffers - 1);
        // OpenGL ES names the back buffer of the default framebuffer GL_BACK only
        GLenum const back = epoxy_is_desktop_gl() ? GL_BACK_LEFT : GL_BACK;
        buffers[slot] = destination != nullptr ? attachment : back;
        // GL keeps this list with the destination framebuffer, so drawing into several attachments
        // afterwards needs setup_drawing again.
        glDrawBuffers(static_cast<GLsizei>(slot + 1), buffers.data());
    }
    // GL takes corners, not sizes: x 10 and width 100 read columns 10 up to 110 and write 0 up to
    // 100. Both rectangles have the same size, so nothing is scaled.
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, mask, GL_NEAREST);
    // Without this, a bind of the framebuffer recorded before the blit would be skipped while the
    // default one is bound.
    gl_binding_cache::current().framebuffer = nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void framebuffer::blit_from(framebuffer* other, int width, int height, std::uint32_t mask, std::uint32_t attachment)
{
    blit(other, this, 0, 0, width, height, mask, attachment);
}

void framebuffer::blit_to(framebuffer* other, int width, int height, std::uint32_t mask, std::uint32_t attachment)
{
    blit(this, other, 0, 0, width, height, mask, attachment);
}

} // namespace gl
