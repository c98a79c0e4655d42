#pragma once

// The user interface's drawing back-end: every renderer implements it and hands it out through
// `gfx_renderer::ui_renderer`. The user-interface layer calls `init` once after it has created the library's context
// and fonts, `begin_frame` at the start of every UI frame, `render` when the renderer draws the UI at the end of its
// frame, and `shutdown` at exit. All on the main thread with the main window's context current.
//
// The renderer owns its back-end as a member; it has the renderer's lifetime and is never deleted through this
// interface.

#include <cstdint>

#include "gfx/texture.h"

class imgui_renderer
{
public:
    // The id under which the library draws the texture (its ImTextureID), or null when this back-end cannot draw
    // it. The OpenGL back-ends draw by the texture's GL name, the answer given here.
    virtual void* texture_id(ITexture const& Texture) const
    {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Texture.native_handle()));
    }

    // sets the back-end up after the library's context exists; false fails the UI start-up
    virtual bool init() = 0;
    // frees the back-end's GPU objects
    virtual void shutdown() = 0;
    // prepares a UI frame (creates the device objects on first use)
    virtual void begin_frame() = 0;
    // draws the library's current draw data
    virtual void render() = 0;

protected:
    ~imgui_renderer() = default;
};
