// Records the GL calls of a stretch of code: while a gl_call_log lives, the binding and state calls below go through
// a recorder that notes each call with its arguments and then makes it. The calls go through libepoxy's entry-point
// variables, so the recorder swaps those and puts the driver's entry points behind them; a context must be current.
#pragma once

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct gl_call
{
    std::string name;
    std::vector<std::int64_t> arguments;

    bool operator==(gl_call const&) const = default;
};

namespace gl_call_detail
{

inline std::vector<gl_call>& calls()
{
    static std::vector<gl_call> list;
    return list;
}

template <typename Value>
std::int64_t argument(Value value)
{
    if constexpr (std::is_pointer_v<Value>)
    {
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
    }
    else
    {
        return static_cast<std::int64_t>(value);
    }
}

template <auto* Slot, typename Function>
struct hook;

template <auto* Slot, typename... Arguments>
struct hook<Slot, void (*)(Arguments...)>
{
    static inline void (*driver)(Arguments...) = nullptr;
    static inline void (*previous)(Arguments...) = nullptr;
    static inline char const* name = nullptr;

    static void record(Arguments... values)
    {
        calls().push_back({name, {argument(values)...}});
        driver(values...);
    }
    static void install(char const* entry_point)
    {
        name = entry_point;
        driver = reinterpret_cast<void (*)(Arguments...)>(glfwGetProcAddress(entry_point));
        previous = *Slot;
        if (driver != nullptr)
        {
            *Slot = &record;
        }
    }
    static void remove() { *Slot = previous; }
};

} // namespace gl_call_detail

#define KQ29_GL_HOOKS(apply)                                                                                           \
    apply(glBindBuffer) apply(glBindBufferBase) apply(glBindVertexArray) apply(glVertexAttribPointer)                  \
        apply(glEnableVertexAttribArray) apply(glDisableVertexAttribArray) apply(glUseProgram)                         \
            apply(glBindFramebuffer) apply(glBindRenderbuffer) apply(glDrawBuffers) apply(glReadBuffer)                \
                apply(glBeginQuery) apply(glEndQuery) apply(glActiveTexture) apply(glBindTexture)                      \
                    apply(glBindTextureUnit) apply(glBindTextures)

// the GL names are libepoxy's macros for its entry-point variables
#define KQ29_GL_HOOK(function) gl_call_detail::hook<&function, decltype(function)>

class gl_call_log
{
public:
    gl_call_log()
    {
        gl_call_detail::calls().clear();
#define KQ29_GL_INSTALL(function) KQ29_GL_HOOK(function)::install(#function);
        KQ29_GL_HOOKS(KQ29_GL_INSTALL)
#undef KQ29_GL_INSTALL
    }
    ~gl_call_log()
    {
#define KQ29_GL_REMOVE(function) KQ29_GL_HOOK(function)::remove();
        KQ29_GL_HOOKS(KQ29_GL_REMOVE)
#undef KQ29_GL_REMOVE
    }
    gl_call_log(gl_call_log const&) = delete;
    gl_call_log& operator=(gl_call_log const&) = delete;

    // every call recorded since the log was made or last taken, and the list emptied
    std::vector<gl_call> take()
    {
        return std::exchange(gl_call_detail::calls(), {});
    }
    // the calls of the entry point among those recorded, and the whole list emptied
    std::vector<gl_call> take(std::string_view name)
    {
        std::vector<gl_call> found;
        for (auto& call : take())
        {
            if (call.name == name)
            {
                found.push_back(std::move(call));
            }
        }
        return found;
    }
};
