// A renderer for the static geometry's tests, benchmarks and fuzz targets: the null renderer's geometry banks, and one
// material per name, as the material manager keeps them, so that shapes of one material merge. A test may give a
// material name a first texture (its name, its trait letters and whether it has alpha) and an opacity.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx/null_renderer.h"

// Hands out materials and textures through one-based handles that index two vectors, so the
// lookups subtract one. Textures and opacities are first noted under a material's name; the first
// fetch of that name builds the material from those notes and keeps its handle, and later fetches
// return the same handle. A definition therefore has to come before the first fetch of its
// material, or the material never gets it. The struct at the end keeps such a renderer installed
// for as long as it lives.
class material_renderer : public null_renderer
{
public:
    void define_texture(std::string const& Material, std::string Texture, std::string Traits, bool Alpha)
    {
        // The handle is taken before the texture is stored: with two textures held this gives 3,
        // and the push below puts the third at index 2. Defining a name again points it at the new
        // texture, while the old one stays in the vector.
        m_texture_of[Material] = static_cast<texture_handle>(m_textures.size() + 1);
        m_textures.push_back(std::make_unique<fake_texture>(std::move(Texture), std::move(Traits), Alpha));
    }
    void define_opacity(std::string const& Material, float Opacity) { m_opacity_of[Material] = Opacity; }

    material_handle fetch_material(std::string const& Name, bool = true) override
    {
        if (auto const known = m_handles.find(Name); known != m_handles.end())
        {
            return known->second;
        }
        auto material = std::make_unique<opengl_material>();
        material->set_name(Name);
        if (auto const texture = m_texture_of.find(Name); texture != m_texture_of.end())
        {
            material->textures[0] = texture->second;
        }
        if (auto const opacity = m_opacity_of.find(Name); opacity != m_opacity_of.end())
        {
            material->m_opacity = opacity->second;
        }
        // Stored before the handle is made, because the size after the push is the handle: the
        // first material gets 1.
        m_materials.push_back(std::move(material));
        return m_handles[Name] = static_cast<material_handle>(m_materials.size());
    }
    IMaterial const& material(material_handle Material) const override
    {
        // Handle 0 wraps to the largest index, so at() throws std::out_of_range.
        return *m_materials.at(static_cast<std::size_t>(Material) - 1);
    }
    ITexture const& texture_const(texture_handle Texture) const override
    {
        return *m_textures.at(static_cast<std::size_t>(Texture) - 1);
    }
    std::size_t material_count() const { return m_materials.size(); }

private:
    class fake_texture : public ITexture
    {
    public:
        fake_texture(std::string Name, std::string Traits, bool Alpha)
            : m_name(std::move(Name)), m_traits(std::move(Traits)), m_alpha(Alpha)
        {
        }
        bool create(bool) override { return true; }
        int width() const override { return 1; }
        int height() const override { return 1; }
        unsigned int native_handle() const override { return 0; }
        void release() override {}
        void make_stub() override {}
        std::string_view traits() const override { return m_traits; }
        std::string_view name() const override { return m_name; }
        std::string_view type() const override { return "fake"; }
        bool is_stub() const override { return false; }
        bool has_alpha() const override { return m_alpha; }
        bool is_ready() const override { return true; }
        void set_format_hint(int) override {}
        void make_from_memory(int, int, unsigned char const*) override {}
        void update_from_memory(int, int, unsigned char const*) override {}

    private:
        std::string m_name;
        std::string m_traits;
        bool m_alpha;
    };

    std::unordered_map<std::string, material_handle> m_handles;
    std::unordered_map<std::string, texture_handle> m_texture_of;
    std::unordered_map<std::string, float> m_opacity_of;
    std::vector<std::unique_ptr<opengl_material>> m_materials;
    std::vector<std::unique_ptr<fake_texture>> m_textures;
};

// The renderer as the current one for a test, a benchmark or a fuzz input.
struct material_renderer_installed
{
    // current_renderer owns the new object; the member is only a reference for reaching its
    // definition methods. The destructor deletes the object through reset() and leaves no renderer
    // current, so one that was installed earlier does not come back.
    material_renderer_installed() : renderer(*new material_renderer) { current_renderer.reset(&renderer); }
    ~material_renderer_installed() { current_renderer.reset(); }
    material_renderer_installed(material_renderer_installed const&) = delete;
    material_renderer_installed& operator=(material_renderer_installed const&) = delete;

    material_renderer& renderer;
};
