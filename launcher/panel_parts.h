#pragma once

// What the launcher's panels share: labels through the translation table, and pictures from the current renderer,
// each requested once by its path (the emptied path marks the request as made) and kept by its handle.
//
// Main thread only, while the user-interface library draws.

#include "gfx/texture.h"

#include <imgui.h>

#include <string>

namespace launcher
{

// a label or format text of the launcher, looked up once for the literal
char const* translated(char const* text);
// a name kept by its panel
std::string translated_name(char const* text);

// Requests the picture of the path from the current renderer when the path is not empty (then empties it, so the
// request is made once) and keeps the handle.
void request_picture(std::string& path, texture_handle& handle);
// The texture of the handle, made on the GPU, when it can be drawn: ready and with a name the library can draw.
// Null otherwise, also while no renderer exists.
ITexture* drawable_picture(texture_handle handle);
// The library's name of the texture.
ImTextureID image_id(ITexture const& texture);
// Width for a picture drawn at that height with its own aspect; a picture of no size is drawn square.
float picture_width(ITexture const& texture, float height);

} // namespace launcher
