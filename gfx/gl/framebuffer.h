#pragma once

// GL framebuffer objects: attachments, completeness, draw buffers, clears and blits.

#include <cstdint>

class opengl_texture;

namespace gl
{

class cubemap;
class renderbuffer;

class framebuffer
{
public:
    // glGenFramebuffers
    framebuffer();
    // glDeleteFramebuffers; the thread's current entry is cleared when it is this one
    ~framebuffer();
    framebuffer(framebuffer const&) = delete;
    framebuffer& operator=(framebuffer const&) = delete;

    // cached glBindFramebuffer (GL_FRAMEBUFFER)
    void bind();
    // glBindFramebuffer (GL_FRAMEBUFFER) of a raw name; the cache is left as it is, so the caller clears its entry
    static void bind_id(std::uint32_t id);

    // level 0 of the texture, at its own target
    void attach_texture(opengl_texture const& texture, std::uint32_t attachment);
    // level 0 of one layer of an array texture
    void attach_layer(opengl_texture const& texture, std::uint32_t attachment, int layer);
    // level 0 of a face, 0 to 5 in the order +X, -X, +Y, -Y, +Z, -Z
    void attach_cubemap_face(cubemap const& texture, int face, std::uint32_t attachment);
    void attach_renderbuffer(renderbuffer const& storage, std::uint32_t attachment);
    void detach(std::uint32_t attachment);
    // binds and clears; a depth clear switches depth writes on first
    void clear(std::uint32_t mask);
    // binds and checks; anything but complete writes "framebuffer status: error 0x" and the status to the error log
    bool is_complete();
    // binds and draws into colour attachments 0 to n - 1, at most 8 of them
    void setup_drawing(int n);

    // Copies the rectangle (x, y, width, height) of the source (none: the default framebuffer) to (0, 0) of the
    // destination (none: the default framebuffer), nearest-filtered; a colour copy reads and writes `attachment`
    // (GL_COLOR_ATTACHMENT0 to 7), or the back buffer on the default framebuffer. The default framebuffer is bound
    // afterwards.
    static void blit(framebuffer* source, framebuffer* destination, int x, int y, int width, int height,
                     std::uint32_t mask, std::uint32_t attachment);
    // blit from the other framebuffer into this one, from (0, 0)
    void blit_from(framebuffer* other, int width, int height, std::uint32_t mask, std::uint32_t attachment);
    // blit from this framebuffer into the other one, from (0, 0)
    void blit_to(framebuffer* other, int width, int height, std::uint32_t mask, std::uint32_t attachment);

    std::uint32_t id() const { return m_id; }

private:
    std::uint32_t m_id{0};
};

} // namespace gl
