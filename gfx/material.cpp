#include "gfx/material.h"

#include "gfx/renderer.h"

opengl_material::~opengl_material() = default;

// Reading material files and binding them to textures and shaders belongs to the
// material store of the drawing renderers; the default material has nothing to bind.
void opengl_material::finalize(bool)
{
    parse_info.reset();
}

bool opengl_material::reload()
{
    return false;
}

float opengl_material::opacity() const
{
    if (m_opacity)
    {
        return *m_opacity;
    }
    return is_translucent() ? 0.f : 0.5f;
}

bool opengl_material::is_translucent() const
{
    return textures[0] != null_texture_handle && current_renderer &&
           current_renderer->texture_const(textures[0]).has_alpha();
}

texture_handle opengl_material::texture(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(max_textures))
    {
        return null_texture_handle;
    }
    return textures[static_cast<std::size_t>(slot)];
}
