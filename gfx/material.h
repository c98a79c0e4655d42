#pragma once

// Materials: how a surface is drawn. A material names up to eight textures, three four-component parameter vectors
// for its shader, the shader, an opacity, a self-illumination level, a glossiness, a shadow rank and a nominal size.
// It is read from a ".mat" file (or made from a texture of the name), and blocks of that file may hold entries that
// count only in one season or one weather; finalize then places the textures and parameters by the binding tables
// of the shader.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/gl/param_binding.h"
#include "gfx/texture.h"

class cParser;

namespace gl
{
class program;
}

// Index of a material in the renderer's store; 0 is the default material.
using material_handle = int;

inline constexpr material_handle null_material_handle = 0;

struct IMaterial
{
    virtual ~IMaterial() = default;

    // binds the read definition to textures and to the shader
    virtual void finalize(bool load_now) = 0;
    // reads and finalizes the material again; true when that worked
    virtual bool reload() = 0;
    virtual float opacity() const = 0;
    virtual bool is_translucent() const = 0;
    virtual glm::vec2 size() const = 0;
    virtual std::string name() const = 0;
    virtual std::optional<float> selfillum() const = 0;
    virtual int shadow_rank() const = 0;
    virtual texture_handle texture(int slot) const = 0;
};

// The block keys of material files: the seasons, and every weather the world environment sets.
std::unordered_set<std::string> const& material_season_keys();
std::unordered_set<std::string> const& material_weather_keys();
// The texture paths under which season- or weather-dependent materials were first read, in the order they came;
// a material keeps the index of its path, so that a reload finds its textures where the first reading did.
std::vector<std::string> const& material_texture_paths();

// The OpenGL material record; a default-constructed one is the default material.
class opengl_material : public IMaterial
{
public:
    static constexpr std::size_t max_textures = 8;
    static constexpr std::size_t param_count = 3;

    opengl_material() = default;
    opengl_material(opengl_material&&) = default;
    opengl_material& operator=(opengl_material&&) = default;
    ~opengl_material() override;

    // Places the read textures and parameters, by the shader's binding tables in shader mode (the OpenGL 3.3
    // renderer) and by slot otherwise, fetches a default shader for a material without one, and fills what the
    // definition left unset. Every problem is reported and leaves the material not ready. A shader that cannot be
    // built throws gl::shader_exception.
    void finalize(bool load_now) override;
    // For season- and weather-dependent materials: the file read again under the texture path of the first reading.
    bool reload() override;
    // the explicit opacity, else 0 with a first texture that has alpha, else 0.5
    float opacity() const override;
    // the first texture has alpha
    bool is_translucent() const override;
    glm::vec2 size() const override { return m_size; }
    std::string name() const override { return m_name; }
    std::optional<float> selfillum() const override { return m_selfillum; }
    int shadow_rank() const override { return m_shadowrank; }
    texture_handle texture(int slot) const override;

    void set_name(std::string name) { m_name = std::move(name); }

    // Reads the entries of a material text into a new parse state; true when there was at least one.
    bool deserialize(cParser& input, bool load_now);
    // Reads one entry with the priority (-1 while skipping a block); false at "}" or at the end of the text.
    bool deserialize_mapping(cParser& input, int priority, bool load_now);
    // "bad material: " + name + ": " + text, to the error log as a material message; the material is not ready
    void log_error(std::string const& text);

    // entries read from a material file, kept until finalize binds them
    struct parse_state
    {
        struct texture_entry
        {
            std::string name;
            int priority;
        };
        struct param_entry
        {
            glm::vec4 data;
            int priority;
        };
        std::unordered_map<std::string, texture_entry> textures;
        std::unordered_map<std::string, param_entry> params;
        int depth{0}; // blocks open
        bool too_deep{false};
    };

    std::array<texture_handle, max_textures> textures{};
    std::array<glm::vec4, param_count> params{glm::vec4(std::numeric_limits<float>::quiet_NaN()),
                                              glm::vec4(std::numeric_limits<float>::quiet_NaN()),
                                              glm::vec4(std::numeric_limits<float>::quiet_NaN())};
    // components filled at draw time from the drawn object's colours or the glossiness
    std::vector<gl::param_binding> params_state;
    std::shared_ptr<gl::program> shader;
    std::optional<float> m_opacity;
    std::optional<float> m_selfillum;
    float glossiness{10.f};
    int m_shadowrank{0};
    std::string m_name;
    glm::vec2 m_size{-1.f, -1.f};
    // set by finalize when nothing went wrong
    bool ready{false};
    int texture_path_index{-1};
    bool update_on_weather_change{false};
    bool update_on_season_change{false};
    int shader_priority{-1};
    int opacity_priority{-1};
    int selfillum_priority{-1};
    int glossiness_priority{-1};
    std::unique_ptr<parse_state> parse_info;

    // Blocks nested deeper than this are skipped whole, with a report.
    static constexpr int max_block_depth = 32;

private:
    void finalize_textures(bool load_now);
    void finalize_params();
    void fill_param_defaults();
    void hint_texture_formats();
    // a texture entry, a parameter entry or a guarded value, by the key and the priority
    void read_texture_entry(cParser& input, std::string const& key, int priority);
    void read_param_entry(cParser& input, std::string const& key, int priority);
    void read_shader(cParser& input, int priority);
    // a value (choice) as a float; none, with a report, when it is no number
    std::optional<float> read_number(cParser& input, std::string const& key);
    void read_block(cParser& input, int priority, bool load_now);
    void skip_value(cParser& input);
    void skip_block(cParser& input);
};

// The materials of a renderer, by handle and by name. Handle 0 is the default material, there from the start; a
// handle stays valid as long as the store.
class material_manager
{
public:
    material_manager();

    // The handle of the material of that name: one made before, or a new one read from its ".mat" file or made from
    // the texture of the name. 0 when neither exists, when the name leaves the data tree, or when the shader the
    // material falls back to cannot be built. A name that failed is not searched again under the same texture path.
    material_handle create(std::string const& name, bool load_now);
    // The handle of a material known under the name (tried after the texture path, as it is and after "textures/"),
    // or 0.
    material_handle find_by_name(std::string const& name) const;
    // The ".mat" file of the name: the path without extension and the extension, both empty when there is none.
    static std::pair<std::string, std::string> find_on_disk(std::string const& name);
    // Reload the season-dependent, or the weather-dependent, materials in handle order; called when the season key or
    // the weather key of the settings has changed.
    void on_season_change();
    void on_weather_change();

    // the material of a handle from create; not checked
    opengl_material& material(material_handle handle) { return m_materials[static_cast<std::size_t>(handle)]; }
    opengl_material const& material(material_handle handle) const
    {
        return m_materials[static_cast<std::size_t>(handle)];
    }
    // materials made so far, the default one not counted
    std::size_t count() const { return m_materials.size() - 1; }

private:
    std::vector<opengl_material> m_materials;
    std::unordered_map<std::string, material_handle> m_materialmappings;
    // texture path and name of each request that made nothing
    std::unordered_set<std::string> m_failed;
};
