#pragma once

// Materials: how a surface is drawn.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/gl/param_binding.h"
#include "gfx/texture.h"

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

    void finalize(bool load_now) override;
    bool reload() override;
    float opacity() const override;
    bool is_translucent() const override;
    glm::vec2 size() const override { return m_size; }
    std::string name() const override { return m_name; }
    std::optional<float> selfillum() const override { return m_selfillum; }
    int shadow_rank() const override { return m_shadowrank; }
    texture_handle texture(int slot) const override;

    void set_name(std::string name) { m_name = std::move(name); }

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
};
