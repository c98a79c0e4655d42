/*
 * Answers the whole renderer interface without a window or a graphics context. Geometry and
 * materials are really stored, so what was inserted can be read back by its handle; drawing,
 * binding, picking and updating do nothing and return fixed values. Code written against
 * gfx_renderer therefore runs unchanged as long as it asks for no shader or texture object and
 * copes with null results from the pick and interface queries.
 */
#pragma once

// The renderer that draws nothing: it keeps geometry and materials for code that
// runs without a window, such as the model conversion.

#include <memory>
#include <string>
#include <vector>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/renderer.h"

class null_renderer : public gfx_renderer
{
public:
    ~null_renderer() override = default;

    // Reports success without looking at the window, so a null window will do.
    bool init(GLFWwindow*) override { return true; }
    // An extra viewport is refused, while render() below reports success for a frame that draws
    // nothing.
    bool add_viewport(extraviewport_config const&) override { return false; }
    void shutdown() override {}
    bool render() override { return true; }
    void swap_buffers() override {}
    // A constant above zero, so a frame time derived from it stays finite: 1 / 10 gives 0.1
    // seconds.
    float framerate() override { return 10.f; }

    // Geometry is the part with real work: create a bank first, then insert chunks into it, then
    // replace, append or read by the chunk's handle.
    gfx::geometry_handle create_geometry_bank() override;
    gfx::geometry_handle insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                         gfx::geometry_handle bank, int type) override;
    gfx::geometry_handle insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                 gfx::userdata_array& userdata, gfx::geometry_handle bank,
                                                 int type) override;
    bool replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata, gfx::geometry_handle chunk,
                          int type, std::size_t offset) override;
    bool append_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata, gfx::geometry_handle chunk,
                         int type) override;
    gfx::index_array const& geometry_indices(gfx::geometry_handle chunk) const override;
    gfx::vertex_array const& geometry_vertices(gfx::geometry_handle chunk) const override;
    gfx::userdata_array const& geometry_userdata(gfx::geometry_handle chunk) const override;

    // a new material carrying only the name: handles 1, 2, 3, ..., also for a name seen before
    material_handle fetch_material(std::string const& name, bool load_now = true) override;
    // Binding accepts any handle, even one that material() would reject, because the handle is not
    // looked at.
    void bind_material(material_handle, TSubModel const* = nullptr, scene::lighting_data const* = nullptr) override {}
    // a handle outside 1..count throws std::out_of_range
    IMaterial const& material(material_handle material) const override;
    // shaders and textures are not available: these throw std::runtime_error("not impl")
    std::shared_ptr<gl::program> fetch_shader(std::string const& name) override;
    texture_handle fetch_texture(std::string const& name, bool load_now = true,
                                 int format_hint = texture_format_srgb_alpha) override;
    // Unlike fetch_texture and texture, the bind calls do not throw, so drawing code that binds a
    // null handle passes through.
    void bind_texture(std::size_t, texture_handle) override {}
    void bind_texture_default(texture_handle) override {}
    ITexture& texture(texture_handle texture) override;
    ITexture const& texture_const(texture_handle texture) const override;

    // the callbacks are dropped uncalled
    void request_control_pick(control_pick_callback callback) override;
    void request_node_pick(node_pick_callback callback) override;
    // Nothing is ever picked: callers must expect null here and the origin as the mouse position.
    TSubModel* last_picked_control() const override { return nullptr; }
    scene::basic_node* last_picked_node() const override { return nullptr; }
    glm::dvec3 mouse_world_position() const override { return glm::dvec3(0.0); }

    void update(double) override {}
    void resolve_control_pick() override {}
    void resolve_node_pick() override {}
    glm::dvec3 resolve_mouse_world_position() override { return glm::dvec3(0.0); }

    bool debug_window_visible(std::optional<bool> = std::nullopt) override { return false; }
    std::string const& frame_timing_text() const override { return m_emptystring; }
    std::string const& frame_stats_text() const override { return m_emptystring; }
    // Null: there is no interface renderer, and callers must test for that before using it.
    imgui_renderer* ui_renderer() override { return nullptr; }
    void save_screenshot() override {}

private:
    // Returned by reference from both text queries, so it has to be a member that lives as long as
    // the renderer.
    std::string m_emptystring;
    gfx::geometrybank_manager m_geometry;
    // Held by pointer, so a reference obtained from material() stays valid when a later fetch
    // makes the vector grow. Entries are not removed, which keeps handle n at element n - 1.
    std::vector<std::shared_ptr<opengl_material>> m_materials;
};
