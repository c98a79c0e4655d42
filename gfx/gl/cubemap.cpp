/*
 * Creates a cube-map texture, gives its six faces storage and binds it for sampling. Apart from
 * bind, the methods work on whichever texture unit is active and leave no cube map bound there.
 */
#include "gfx/gl/cubemap.h"

#include <epoxy/gl.h>

#include "gfx/opengl_texture.h"

namespace gl
{

cubemap::cubemap()
{
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_id);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

cubemap::~cubemap()
{
    glDeleteTextures(1, &m_id);
}

void cubemap::alloc(std::uint32_t internal_format, int width, int height, std::uint32_t format, std::uint32_t type)
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_id);
    // The six face enums are consecutive, from +X to -Z, so the loop can count through them.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
    {
        glTexImage2D(face, 0, static_cast<GLint>(internal_format), width, height, 0, format, type, nullptr);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void cubemap::bind(std::uint32_t unit)
{
    // the active unit goes through the texture-unit cache, so that the next 2D bind there makes its own unit active
    opengl_texture::set_active_unit(static_cast<int>(unit - GL_TEXTURE0));
    // The cube-map target has its own binding on each unit, so a 2D texture bound there stays
    // bound.
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_id);
}

void cubemap::generate_mipmaps()
{
    // The smaller levels are computed from level 0, so call this after the faces are drawn, and
    // again whenever they change.
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_id);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

} // namespace gl
