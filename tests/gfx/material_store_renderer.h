// A renderer for the tests and the fuzz target of materials: the null renderer's geometry with a real texture store
// and material store, as the drawing renderers hold them. It notes the name of every shader asked for; without a
// graphics context it has no programs to give, and a test on a context hands it the function that builds them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/material.h"
#include "gfx/null_renderer.h"
#include "gfx/texture_manager.h"

class material_store_renderer : public null_renderer
{
public:
    using shader_maker = std::function<std::shared_ptr<gl::program>(std::string const&)>;

    material_handle fetch_material(std::string const& Name, bool LoadNow = true) override
    {
        return materials.create(Name, LoadNow);
    }
    IMaterial const& material(material_handle Material) const override { return materials.material(Material); }
    std::shared_ptr<gl::program> fetch_shader(std::string const& Name) override
    {
        shaders_asked.push_back(Name);
        return make_shader ? make_shader(Name) : nullptr;
    }
    texture_handle fetch_texture(std::string const& Name, bool LoadNow = true,
                                 int FormatHint = texture_format_srgb_alpha) override
    {
        return textures.create(Name, LoadNow, FormatHint);
    }
    ITexture& texture(texture_handle Texture) override { return textures.texture(Texture); }
    ITexture const& texture_const(texture_handle Texture) const override { return textures.texture(Texture); }

    opengl_material const& made(material_handle Material) const { return materials.material(Material); }
    // the name of the texture in a slot of the material, empty for none
    std::string texture_name(material_handle Material, int Slot) const
    {
        auto const texture = materials.material(Material).texture(Slot);
        return texture == null_texture_handle ? std::string() : std::string(textures.texture(texture).name());
    }

    texture_manager textures;
    material_manager materials;
    shader_maker make_shader;
    std::vector<std::string> shaders_asked;
};

// The renderer as the current one while the object lives.
struct material_store_installed
{
    material_store_installed() : renderer(*new material_store_renderer) { current_renderer.reset(&renderer); }
    ~material_store_installed() { current_renderer.reset(); }
    material_store_installed(material_store_installed const&) = delete;
    material_store_installed& operator=(material_store_installed const&) = delete;

    material_store_renderer& renderer;
};
