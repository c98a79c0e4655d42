#pragma once

// A cube-map texture whose six faces are drawn into (the environment map).

#include <cstdint>

namespace gl
{

class cubemap
{
public:
    // glGenTextures, with every wrap mode clamped to the edge
    cubemap();
    ~cubemap();
    cubemap(cubemap const&) = delete;
    cubemap& operator=(cubemap const&) = delete;

    // storage of level 0 of each face, without data
    void alloc(std::uint32_t internal_format, int width, int height, std::uint32_t format, std::uint32_t type);
    // binds the cube map at the unit, given as GL_TEXTURE0 + n; the 2D textures recorded for the units stay as they
    // are, the active unit is recorded
    void bind(std::uint32_t unit);
    void generate_mipmaps();

    std::uint32_t id() const { return m_id; }

private:
    std::uint32_t m_id{0};
};

} // namespace gl
