#pragma once

// The framebuffer objects of the legacy renderer: through the OpenGL 3.0 entry points where the context has them,
// else through those of GL_EXT_framebuffer_object. A context with neither has no framebuffer objects at all, and the
// renderer draws without the targets made here.

#include <cstdint>

namespace legacy_framebuffers
{

// What one target is made of; names 0 where it has no such part.
struct target
{
    std::uint32_t framebuffer{0};
    std::uint32_t colour{0}; // a texture: 2D colour, 2D depth or the cube
    std::uint32_t depth{0};  // a renderbuffer
    bool complete{false};
};

// Chooses the entry points the context offers; false when it offers none.
bool select_entry_points();

// A size x size RGBA8 texture with a 24-bit depth renderbuffer.
target colour_target(int width, int height, int filter);
// A size x size 24-bit depth texture, linearly filtered and compared (lit 1, shadowed 0), with no colour buffer
// drawn or read.
target depth_target(int size);
// A cube of six size x size RGBA8 faces (linear, clamped to the edges) and a depth renderbuffer, the +X face
// attached.
target cube_target(int size);

void bind(std::uint32_t framebuffer);
// attaches the cube face (GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) as colour attachment 0 of the bound framebuffer
void attach_cube_face(std::uint32_t cube, int face);
// deletes what exists of the target's parts
void release(std::uint32_t framebuffer, std::uint32_t texture, std::uint32_t renderbuffer);

} // namespace legacy_framebuffers
