/*
 * Turns the wrapper's target indices into GL enums and keeps one record of bindings per thread.
 * The cached binds elsewhere read and change that record through current(), while reset() empties
 * it.
 */
#include "gfx/gl/binding_cache.h"

#include <epoxy/gl.h>

namespace gl
{

std::uint32_t gl_buffer_target(buffer_target target)
{
    // The order must follow the buffer_target values, since the target is the index: element_array
    // is 6 and picks GL_ELEMENT_ARRAY_BUFFER.
    static constexpr std::array<GLenum, buffer_target_count> targets{
        GL_ARRAY_BUFFER,          GL_ATOMIC_COUNTER_BUFFER,    GL_COPY_READ_BUFFER,
        GL_COPY_WRITE_BUFFER,     GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_ELEMENT_ARRAY_BUFFER,  GL_PIXEL_PACK_BUFFER,        GL_PIXEL_UNPACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_TEXTURE_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_UNIFORM_BUFFER,
    };
    return targets[static_cast<std::size_t>(target)];
}

std::uint32_t gl_query_target(query_target target)
{
    static constexpr std::array<GLenum, query_target_count> targets{
        GL_SAMPLES_PASSED,
        GL_ANY_SAMPLES_PASSED,
        GL_ANY_SAMPLES_PASSED_CONSERVATIVE,
        GL_PRIMITIVES_GENERATED,
        GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN,
        GL_TIME_ELAPSED,
    };
    return targets[static_cast<std::size_t>(target)];
}

} // namespace gl

gl_binding_cache& gl_binding_cache::current()
{
    thread_local gl_binding_cache cache;
    return cache;
}

void gl_binding_cache::reset()
{
    // default_vertex_array goes back to 0 too, without deleting the array.
    current() = gl_binding_cache{};
}
