/*
 * Makes, binds and frees off-screen targets through the core framebuffer calls or the older EXT
 * ones. One shared flag picks the set for every helper, so select_entry_points() has to run, and
 * succeed, before a target is made. The makers build the attachments, join them to a new
 * framebuffer, ask GL whether it is complete and leave framebuffer 0 bound. The names they return
 * are freed through release().
 */
#include "renderer/opengl/legacy_framebuffers.h"

#include <epoxy/gl.h>

namespace legacy_framebuffers
{

namespace
{

// the extension's entry points instead of the core ones
bool use_extension = false;

void gen_framebuffer(GLuint& name)
{
    use_extension ? glGenFramebuffersEXT(1, &name) : glGenFramebuffers(1, &name);
}

void gen_renderbuffer(GLuint& name, GLenum format, int width, int height)
{
    if (use_extension)
    {
        glGenRenderbuffersEXT(1, &name);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        return;
    }
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Acts on the framebuffer bound at the time, as do attach_renderbuffer() and is_complete(), so
// bind() comes first.
void attach_texture(GLenum attachment, GLenum target, GLuint texture)
{
    use_extension ? glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture, 0)
                  : glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, 0);
}

void attach_renderbuffer(GLenum attachment, GLuint renderbuffer)
{
    use_extension ? glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, renderbuffer)
                  : glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}

bool is_complete()
{
    auto const status = use_extension ? glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)
                                      : glCheckFramebufferStatus(GL_FRAMEBUFFER);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// The null data reserves storage without filling it, so the contents are undefined until something
// is drawn. There is only level 0, so the filter must not be one that needs mipmaps.
GLuint texture_2d(GLint internal_format, int width, int height, GLenum format, GLenum type, GLint filter)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

} // namespace

// Needs a current context. Version 30 means GL 3.0, where the calls are core; the ARB extension
// uses the same names. False means neither set is there, and no target may be made.
bool select_entry_points()
{
    if (epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"))
    {
        use_extension = false;
        return true;
    }
    use_extension = epoxy_has_gl_extension("GL_EXT_framebuffer_object");
    return use_extension;
}

void bind(std::uint32_t framebuffer)
{
    use_extension ? glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer)
                  : glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

target colour_target(int width, int height, int filter)
{
    target made;
    made.colour = texture_2d(GL_RGBA8, width, height, GL_BGRA, GL_UNSIGNED_BYTE, filter);
    // A renderbuffer suffices for the depth, as it is only tested against and never sampled.
    gen_renderbuffer(made.depth, GL_DEPTH_COMPONENT24, width, height);
    gen_framebuffer(made.framebuffer);
    bind(made.framebuffer);
    attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made.colour);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, made.depth);
    made.complete = is_complete();
    bind(0);
    return made;
}

// The depth texture is returned in the colour member, and no renderbuffer is made.
target depth_target(int size)
{
    target made;
    made.colour = texture_2d(GL_DEPTH_COMPONENT24, size, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_LINEAR);
    // a lookup compares the generated depth with the stored one: 1 lit, 0 shadowed
    glBindTexture(GL_TEXTURE_2D, made.colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glBindTexture(GL_TEXTURE_2D, 0);
    gen_framebuffer(made.framebuffer);
    bind(made.framebuffer);
    attach_texture(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, made.colour);
    // There is no colour attachment, and older GL calls such a framebuffer incomplete unless both
    // buffers are off. The setting belongs to the framebuffer object, so it is made while that is
    // bound and before the check.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    made.complete = is_complete();
    bind(0);
    return made;
}

target cube_target(int size)
{
    target made;
    glGenTextures(1, &made.colour);
    glBindTexture(GL_TEXTURE_CUBE_MAP, made.colour);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The six face targets have consecutive values. All faces need the same size and format, or
    // the cube cannot be sampled.
    for (GLenum face = 0; face < 6; ++face)
    {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    gen_renderbuffer(made.depth, GL_DEPTH_COMPONENT24, size, size);
    gen_framebuffer(made.framebuffer);
    bind(made.framebuffer);
    // One face is enough for the completeness check; attach_cube_face() puts the others in its
    // place.
    attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, made.colour);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, made.depth);
    made.complete = is_complete();
    bind(0);
    return made;
}

// Face runs from 0 to 5, in the order +X, -X, +Y, -Y, +Z, -Z. The cube's own framebuffer has to be
// bound, and its depth buffer is shared by the faces, so it needs clearing between them.
void attach_cube_face(std::uint32_t cube, int face)
{
    attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), cube);
}

// A name of 0 is skipped, so a target without a renderbuffer can be passed as it is. The names are
// copies: the caller's own keep their values and must not be used again.
void release(std::uint32_t framebuffer, std::uint32_t texture, std::uint32_t renderbuffer)
{
    if (framebuffer != 0)
    {
        use_extension ? glDeleteFramebuffersEXT(1, &framebuffer) : glDeleteFramebuffers(1, &framebuffer);
    }
    if (renderbuffer != 0)
    {
        use_extension ? glDeleteRenderbuffersEXT(1, &renderbuffer) : glDeleteRenderbuffers(1, &renderbuffer);
    }
    if (texture != 0)
    {
        glDeleteTextures(1, &texture);
    }
}

} // namespace legacy_framebuffers
