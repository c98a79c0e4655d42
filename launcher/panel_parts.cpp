/*
 * Gives the panels translated labels and drawable pictures. A picture passes through in steps: its
 * path becomes a handle, the handle a texture once that is ready, and the texture an ID and a
 * width for drawing.
 */
#include "launcher/panel_parts.h"

#include "core/translation.h"
#include "gfx/renderer.h"
#include "ui/imgui_backend.h"

#include <cstdint>

namespace launcher
{

char const* translated(char const* text)
{
    return translation_table_instance().lookup_cstr(text, true);
}

std::string translated_name(char const* text)
{
    return translation_table_instance().lookup(text, false);
}

void request_picture(std::string& path, texture_handle& handle)
{
    // Without a renderer the path is kept, so a later call can still make the request.
    if (path.empty() || !current_renderer)
    {
        return;
    }
    handle = current_renderer->fetch_texture(path, true, texture_format_srgb_alpha);
    path.clear();
}

ITexture* drawable_picture(texture_handle handle)
{
    if (handle == null_texture_handle || !current_renderer)
    {
        return nullptr;
    }
    ITexture& texture = current_renderer->texture(handle);
    // Creation comes before the readiness test, and a native handle of ~0u counts as not drawable.
    texture.create(false);
    if (!texture.is_ready() || texture.native_handle() == ~0u)
    {
        return nullptr;
    }
    return &texture;
}

ImTextureID image_id(ITexture const& texture)
{
    return ui::image_id(texture);
}

float picture_width(ITexture const& texture, float height)
{
    if (texture.width() <= 0 || texture.height() <= 0)
    {
        return height;
    }
    // A picture of 400 by 100 drawn at height 50 becomes 200 wide.
    return height * static_cast<float>(texture.width()) / static_cast<float>(texture.height());
}

} // namespace launcher
