#pragma once

#include <cstdint>

namespace gl
{

class renderbuffer
{
public:
    // glGenRenderbuffers
    renderbuffer();
    // glDeleteRenderbuffers; the thread's current entry is cleared when it is this one
    ~renderbuffer();
    renderbuffer(renderbuffer const&) = delete;
    renderbuffer& operator=(renderbuffer const&) = delete;

    // cached bind; storage of the format and size, multisampled for any sample count but 1
    void alloc(std::uint32_t format, int width, int height, int samples = 1);

    std::uint32_t id() const { return m_id; }

private:
    void bind();

    std::uint32_t m_id{0};
};

} // namespace gl
