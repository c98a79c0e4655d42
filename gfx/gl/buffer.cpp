/*
 * Wraps GL buffer names so that data operations bind their target through the calling thread's
 * record before they touch the buffer. The uniform buffer keeps one index and can be bound there
 * again. The read-back buffer starts with request_read; later calls to is_busy or read_data poll a
 * fence, and the pixels are copied only once it has passed.
 */
#include "gfx/gl/buffer.h"

#include <cstring>

#include <epoxy/gl.h>

namespace gl
{

namespace
{

std::uint32_t& entry(buffer_target target)
{
    return gl_binding_cache::current().buffers[static_cast<std::size_t>(target)];
}

} // namespace

buffer::buffer()
{
    glGenBuffers(1, &m_id);
}

buffer::~buffer()
{
    // One buffer can be recorded on several targets at once, so the whole record is scanned
    // instead of stopping at the first match.
    for (auto& name : gl_binding_cache::current().buffers)
    {
        if (name == m_id)
        {
            name = 0;
        }
    }
    glDeleteBuffers(1, &m_id);
}

void buffer::bind(buffer_target target) const
{
    auto& bound = entry(target);
    if (bound == m_id)
    {
        return;
    }
    glBindBuffer(gl_buffer_target(target), m_id);
    bound = m_id;
}

void buffer::allocate(buffer_target target, std::ptrdiff_t size, std::uint32_t usage)
{
    bind(target);
    glBufferData(gl_buffer_target(target), size, nullptr, usage);
}

void buffer::upload(buffer_target target, void const* data, std::ptrdiff_t offset, std::ptrdiff_t size)
{
    bind(target);
    glBufferSubData(gl_buffer_target(target), offset, size, data);
}

bool buffer::download(buffer_target target, void* destination, std::ptrdiff_t offset, std::ptrdiff_t size)
{
    bind(target);
    GLenum const gl_target = gl_buffer_target(target);
    // OpenGL ES has no glGetBufferSubData, so there the range is mapped for reading and copied
    // out.
    if (epoxy_is_desktop_gl())
    {
        glGetBufferSubData(gl_target, offset, size, destination);
        return true;
    }
    void const* mapped = glMapBufferRange(gl_target, offset, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        return false;
    }
    std::memcpy(destination, mapped, static_cast<std::size_t>(size));
    glUnmapBuffer(gl_target);
    return true;
}

void buffer::bind_base(buffer_target target, std::uint32_t index)
{
    // Issued even when the cache shows this buffer on the target: the cache follows only the
    // generic binding and can't tell what is bound at an index.
    glBindBufferBase(gl_buffer_target(target), index, m_id);
    entry(target) = m_id;
}

void buffer::unbind(buffer_target target)
{
    auto& bound = entry(target);
    // An unknown_buffer entry isn't 0, so it passes this test and the unbind is issued.
    if (bound == 0)
    {
        return;
    }
    glBindBuffer(gl_buffer_target(target), 0);
    bound = 0;
}

void buffer::unbind_all()
{
    for (std::size_t target = 0; target < buffer_target_count; ++target)
    {
        unbind(static_cast<buffer_target>(target));
    }
}

// --- uniform buffer ---

ubo::ubo(std::ptrdiff_t size, std::uint32_t index, std::uint32_t usage) : m_index(index)
{
    m_buffer.allocate(buffer_target::uniform, size, usage);
    m_buffer.bind_base(buffer_target::uniform, m_index);
}

void ubo::bind_uniform()
{
    m_buffer.bind_base(buffer_target::uniform, m_index);
}

void ubo::update(void const* data, std::ptrdiff_t offset, std::ptrdiff_t size)
{
    m_buffer.upload(buffer_target::uniform, data, offset, size);
}

// --- pixel read-back ---

void pbo::request_read(int x, int y, int width, int height, int bytes_per_pixel, std::uint32_t format,
                       std::uint32_t type)
{
    int const size = bytes_per_pixel * width * height;
    // Storage is reused while the byte count stays the same: 2 x 2 and 4 x 1 pixels of 4 bytes
    // both need 16.
    if (size != m_size)
    {
        m_buffer.allocate(buffer_target::pixel_pack, size, GL_STREAM_DRAW);
    }
    m_size = size;
    // The earlier result and its fence are dropped first, so that old pixels can't be handed out
    // as the answer to this request.
    m_data_ready = false;
    m_fence.reset();
    m_buffer.bind(buffer_target::pixel_pack);
    // With a pixel-pack buffer bound, the null pointer means offset 0 in that buffer, not client
    // memory.
    glReadPixels(x, y, width, height, format, type, nullptr);
    // If the buffer stayed bound, a later glReadPixels into client memory would have its pointer
    // taken as an offset.
    buffer::unbind(buffer_target::pixel_pack);
    m_fence.emplace();
}

bool pbo::is_busy()
{
    if (!m_fence)
    {
        // Not busy doesn't mean that data is there: no request may have been made, or its pixels
        // may already have been read.
        return false;
    }
    if (!m_fence->is_signalled())
    {
        return true;
    }
    m_data_ready = true;
    m_fence.reset();
    return false;
}

bool pbo::read_data(int width, int height, void* destination, int bytes_per_pixel)
{
    // Called for its side effect: it sets m_data_ready once the fence has passed, so a caller
    // needn't poll first.
    is_busy();
    if (!m_data_ready || bytes_per_pixel * width * height != m_size)
    {
        return false;
    }
    bool const read = m_buffer.download(buffer_target::pixel_pack, destination, 0, m_size);
    buffer::unbind(buffer_target::pixel_pack);
    // Each request gives out its data once; a failed mapping uses it up as well.
    m_data_ready = false;
    return read;
}

} // namespace gl
