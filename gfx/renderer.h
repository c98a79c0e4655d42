#pragma once

// The interface of every renderer, the registry of named renderers and the one
// current renderer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "gfx/vertex.h"

struct GLFWwindow;
struct extraviewport_config;
class TSubModel;
class imgui_renderer;
namespace scene
{
class basic_node;
struct lighting_data;
} // namespace scene
namespace gl
{
class program;
}

// GL_SRGB_ALPHA, the format hint of textures shown as they are
inline constexpr int texture_format_srgb_alpha = 0x8C42;

class gfx_renderer
{
public:
    // called with the picked cab control (or null) and the position on its surface in texture coordinates
    using control_pick_callback = std::function<void(TSubModel*, glm::vec2)>;
    using node_pick_callback = std::function<void(scene::basic_node*)>;

    virtual ~gfx_renderer() = default;

    // called once right after creation; false stops start-up
    virtual bool init(GLFWwindow* window) = 0;
    // called after init for each configured extra viewport, in order; the first false fails start-up
    virtual bool add_viewport(extraviewport_config const& config) = 0;
    // releases what must go before the graphics context
    virtual void shutdown() = 0;
    // draws a frame; false ends the main loop
    virtual bool render() = 0;
    // presents the frame drawn by a successful render
    virtual void swap_buffers() = 0;
    // frames per second
    virtual float framerate() = 0;

    // geometry; the lists handed in are consumed
    virtual gfx::geometry_handle create_geometry_bank() = 0;
    virtual gfx::geometry_handle insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                                 gfx::geometry_handle bank, int type) = 0;
    virtual gfx::geometry_handle insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                         gfx::userdata_array& userdata, gfx::geometry_handle bank,
                                                         int type) = 0;
    virtual bool replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                  gfx::geometry_handle chunk, int type, std::size_t offset) = 0;
    virtual bool append_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata, gfx::geometry_handle chunk,
                                 int type) = 0;
    virtual gfx::index_array const& geometry_indices(gfx::geometry_handle chunk) const = 0;
    virtual gfx::vertex_array const& geometry_vertices(gfx::geometry_handle chunk) const = 0;
    virtual gfx::userdata_array const& geometry_userdata(gfx::geometry_handle chunk) const = 0;

    // materials
    virtual material_handle fetch_material(std::string const& name, bool load_now = true) = 0;
    // parameters bound to the ambient, diffuse or specular colour take the submodel's or the shape's colours
    virtual void bind_material(material_handle material, TSubModel const* submodel = nullptr,
                               scene::lighting_data const* lighting = nullptr) = 0;
    // callers test the handle for 0 before asking
    virtual IMaterial const& material(material_handle material) const = 0;
    virtual std::shared_ptr<gl::program> fetch_shader(std::string const& name) = 0;

    // textures
    virtual texture_handle fetch_texture(std::string const& name, bool load_now = true,
                                         int format_hint = texture_format_srgb_alpha) = 0;
    // handle 0 leaves the unit without a texture
    virtual void bind_texture(std::size_t unit, texture_handle texture) = 0;
    virtual void bind_texture_default(texture_handle texture) = 0;
    virtual ITexture& texture(texture_handle texture) = 0;
    virtual ITexture const& texture_const(texture_handle texture) const = 0;

    // picking; a callback may never be called
    virtual void request_control_pick(control_pick_callback callback) = 0;
    virtual void request_node_pick(node_pick_callback callback) = 0;
    virtual TSubModel* last_picked_control() const = 0;
    virtual scene::basic_node* last_picked_node() const = 0;
    virtual glm::dvec3 mouse_world_position() const = 0;

    // once a frame, with the seconds since the last frame
    virtual void update(double delta_time) = 0;
    virtual void resolve_control_pick() = 0;
    virtual void resolve_node_pick() = 0;
    virtual glm::dvec3 resolve_mouse_world_position() = 0;

    // with a value: sets the visibility of the renderer's debug window; returns the current visibility
    virtual bool debug_window_visible(std::optional<bool> visible = std::nullopt) = 0;
    virtual std::string const& frame_timing_text() const = 0;
    virtual std::string const& frame_stats_text() const = 0;
    // the user interface's drawing back-end, or null
    virtual imgui_renderer* ui_renderer() = 0;
    virtual void save_screenshot() = 0;
};

// The one current renderer; storing a new one destroys the previous one.
extern std::unique_ptr<gfx_renderer> current_renderer;

// Registry of renderers by name (exact, case-sensitive). The folder of each renderer registers it from its
// install().
class gfx_renderer_factory
{
public:
    using create_method = std::function<std::unique_ptr<gfx_renderer>()>;

    // the registry, created on the first call
    static gfx_renderer_factory& get_instance();
    // stores the factory under the name, replacing any stored there; always true
    bool register_renderer(std::string const& name, create_method factory);
    // a new renderer, or null (with an error-log line) for a name that is not registered
    std::unique_ptr<gfx_renderer> create(std::string const& name) const;

private:
    gfx_renderer_factory() = default;

    std::unordered_map<std::string, create_method> m_renderers;
};
