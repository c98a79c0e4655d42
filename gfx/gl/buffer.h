#pragma once

// GL buffer objects: the plain buffer, the uniform buffer bound at a binding index, and the pixel read-back buffer
// that lets a pixel be read one or more frames after it was asked for, without waiting for the GPU.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gfx/gl/binding_cache.h"
#include "gfx/gl/fence.h"

namespace gl
{

class buffer
{
public:
    // glGenBuffers
    buffer();
    // glDeleteBuffers; entries of the thread's cache that hold the name are cleared, since GL unbinds it and may hand
    // the name to a new buffer
    ~buffer();
    buffer(buffer const&) = delete;
    buffer& operator=(buffer const&) = delete;

    // cached glBindBuffer
    void bind(buffer_target target) const;
    // bind, then glBufferData without data
    void allocate(buffer_target target, std::ptrdiff_t size, std::uint32_t usage);
    // bind, then glBufferSubData
    void upload(buffer_target target, void const* data, std::ptrdiff_t offset, std::ptrdiff_t size);
    // bind, then reads the range into the destination: glGetBufferSubData on desktop OpenGL, a mapping on OpenGL ES.
    // False when the range could not be mapped; the destination is then left as it was.
    bool download(buffer_target target, void* destination, std::ptrdiff_t offset, std::ptrdiff_t size);
    // glBindBufferBase at the index; it binds the generic target as well, and the cache follows
    void bind_base(buffer_target target, std::uint32_t index);

    // cached bind of no buffer on the target: issued only when the cache does not show the target empty
    static void unbind(buffer_target target);
    // unbind on every target
    static void unbind_all();

    std::uint32_t id() const { return m_id; }

private:
    std::uint32_t m_id{0};
};

// A uniform buffer: allocated on the uniform target and bound at its binding index when made.
class ubo
{
public:
    ubo(std::ptrdiff_t size, std::uint32_t index, std::uint32_t usage);

    // binds the buffer at its index again
    void bind_uniform();
    void update(void const* data, std::ptrdiff_t offset, std::ptrdiff_t size);

    std::uint32_t id() const { return m_buffer.id(); }
    std::uint32_t index() const { return m_index; }

private:
    buffer m_buffer;
    std::uint32_t m_index{0};
};

// Reads pixels of the bound read framebuffer into a buffer in one frame and hands them out in a later one: idle
// (nothing asked), pending (asked, the fence not passed), ready (the fence passed) and idle again once read. A new
// request starts over from any state.
class pbo
{
public:
    // glReadPixels into the buffer, which grows or shrinks to the request, and a fence after it
    void request_read(int x, int y, int width, int height, int bytes_per_pixel, std::uint32_t format,
                      std::uint32_t type);
    // true while the GPU has not reached the fence of the last request; never waits
    bool is_busy();
    // Copies the read pixels into the destination once they are there and the size is that of the request; false
    // otherwise, and the data stays for a read of the right size.
    bool read_data(int width, int height, void* destination, int bytes_per_pixel);

private:
    buffer m_buffer;
    std::optional<fence> m_fence;
    int m_size{0};
    bool m_data_ready{false};
};

} // namespace gl
