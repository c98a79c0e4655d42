#pragma once

// What each thread last bound through the OpenGL object wrappers. Every cached bind compares with this record and
// issues its GL call only when the object differs, so that binding an object that is already bound costs one
// comparison. The record is per thread: the cab-screen viewers draw on threads of their own, each with a GL context
// that shares objects with the main one but keeps bindings of its own.

#include <array>
#include <cstddef>
#include <cstdint>

namespace gl
{

class program;
class framebuffer;
class vao;
class renderbuffer;
class query;

// The GL targets of buffer operations, by index.
enum class buffer_target : std::uint8_t
{
    array = 0,
    atomic_counter = 1,
    copy_read = 2,
    copy_write = 3,
    dispatch_indirect = 4,
    draw_indirect = 5,
    element_array = 6,
    pixel_pack = 7,
    pixel_unpack = 8,
    shader_storage = 9,
    texture = 10,
    transform_feedback = 11,
    uniform = 12,
};
inline constexpr std::size_t buffer_target_count = 13;
// The GL enum of a buffer target.
std::uint32_t gl_buffer_target(buffer_target target);

// The GL targets of queries, by index.
enum class query_target : std::uint8_t
{
    samples_passed = 0,
    any_samples_passed = 1,
    any_samples_passed_conservative = 2,
    primitives_generated = 3,
    transform_feedback_primitives_written = 4,
    time_elapsed = 5,
};
inline constexpr std::size_t query_target_count = 6;
// The GL enum of a query target.
std::uint32_t gl_query_target(query_target target);

} // namespace gl

struct gl_binding_cache
{
    // A buffer entry that matches no buffer: the next bind on that target is issued whatever it binds, and an unbind
    // binds 0. Binding a vertex array object changes the element-array binding behind the cache's back; the entry
    // then holds this unless the array's own element buffer is known.
    static constexpr std::uint32_t unknown_buffer = ~0u;

    gl::program const* program{nullptr};
    // none: the default framebuffer, or nothing recorded
    gl::framebuffer const* framebuffer{nullptr};
    gl::vao const* vertex_array{nullptr};
    gl::renderbuffer const* renderbuffer{nullptr};
    // GL buffer names by target index, 0 for none
    std::array<std::uint32_t, gl::buffer_target_count> buffers{};
    // the running query of each target
    std::array<gl::query*, gl::query_target_count> queries{};
    // Without vertex array objects the attributes are set on one array object the thread's context keeps bound, made
    // on first use: a core profile takes no attribute calls while array 0 is bound. 0 until made.
    std::uint32_t default_vertex_array{0};

    // The rule of every cached bind: true when the entry held another object and now holds this one (the caller
    // issues the bind), false when it held this one already.
    template <typename Object>
    static bool take(Object const*& entry, Object const* object)
    {
        if (entry == object)
        {
            return false;
        }
        entry = object;
        return true;
    }
    // Clears the entry when it holds the object, which is going away: a new object in its storage is not bound.
    template <typename Object>
    static void forget(Object const*& entry, Object const* object)
    {
        if (entry == object)
        {
            entry = nullptr;
        }
    }

    // The calling thread's record, created empty on its first use.
    static gl_binding_cache& current();
    // Forgets everything the calling thread's record holds, for a thread that makes a new context current: nothing
    // of the previous context is taken for bound in the new one.
    static void reset();
};
