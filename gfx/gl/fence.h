#pragma once

// A GL sync object placed after the commands issued so far.

struct __GLsync;

namespace gl
{

class fence
{
public:
    // glFenceSync on the GPU commands issued until now
    fence();
    ~fence();
    fence(fence const&) = delete;
    fence& operator=(fence const&) = delete;

    // whether the GPU has finished every command issued before the fence; never waits
    bool is_signalled() const;

private:
    __GLsync* m_sync{nullptr};
};

} // namespace gl
