#pragma once

// The OpenGL 3.3 core / OpenGL ES 3.0 renderer, "modern" in the settings. It owns the geometry banks, materials,
// textures and shader programs of the running program, the uniform blocks the shaders read, its viewports with
// their render targets, and the targets of the shadow, environment, pick and depth passes. `init` makes all of
// them in order (see opengl33_renderer.cpp); the passes that draw a frame fill `render`.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/imgui_renderer.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/cubemap.h"
#include "gfx/gl/framebuffer.h"
#include "gfx/gl/postfx.h"
#include "gfx/gl/query.h"
#include "gfx/gl/renderbuffer.h"
#include "gfx/gl/shader.h"
#include "gfx/gl/uniform_blocks.h"
#include "gfx/gl/vao.h"
#include "gfx/material.h"
#include "gfx/renderer.h"
#include "gfx/texture_manager.h"
#include "renderer/opengl/drawing_rules.h"
#include "renderer/opengl/effect_drawers.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/viewports.h"

class TAnimModel;
class TDynamicObject;
class TModel3d;
class TTraction;
struct skin_set;
namespace simulation
{
class light_array;
} // namespace simulation
namespace scene
{
class cell;
class lines_node;
class section;
class shape_node;
} // namespace scene

// A light of the renderer: the sun, or one of the vehicle lights.
struct opengl33_light
{
    glm::vec4 ambient{0.f, 0.f, 0.f, 1.f};
    glm::vec4 diffuse{1.f};
    glm::vec4 specular{1.f};
    glm::vec3 position{0.f}; // relative to the camera
    glm::vec3 direction{0.f};
    bool directional{false};
    int number{-1};
    float intensity{0.f};
};

// The order of the vehicle lights: a light of intensity 0 never comes first; otherwise the nearer one for its
// intensity (squared distance from the camera / intensity) does.
template <class Light_>
bool light_comes_first(Light_ const& a, Light_ const& b, glm::dvec3 const& camera)
{
    if (a.intensity == 0.f)
    {
        return false;
    }
    if (b.intensity == 0.f)
    {
        return true;
    }
    auto const da = glm::dot(camera - glm::dvec3(a.position), camera - glm::dvec3(a.position));
    auto const db = glm::dot(camera - glm::dvec3(b.position), camera - glm::dvec3(b.position));
    return da / a.intensity < db / b.intensity;
}

class opengl33_renderer : public gfx_renderer
{
public:
    static std::unique_ptr<gfx_renderer> create();

    ~opengl33_renderer() override;

    bool init(GLFWwindow* window) override;
    bool add_viewport(extraviewport_config const& config) override;
    // the VR back-end goes
    void shutdown() override;
    // one frame: a colour pass for every viewport; false when drawing ran out of memory
    bool render() override;
    void swap_buffers() override;
    float framerate() override { return m_framerate; }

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

    material_handle fetch_material(std::string const& name, bool load_now = true) override;
    void bind_material(material_handle material, TSubModel const* submodel = nullptr,
                       scene::lighting_data const* lighting = nullptr) override;
    IMaterial const& material(material_handle material) const override;
    std::shared_ptr<gl::program> fetch_shader(std::string const& name) override;

    texture_handle fetch_texture(std::string const& name, bool load_now = true,
                                 int format_hint = texture_format_srgb_alpha) override;
    void bind_texture(std::size_t unit, texture_handle texture) override;
    void bind_texture_default(texture_handle texture) override { bind_texture(0, texture); }
    ITexture& texture(texture_handle texture) override;
    ITexture const& texture_const(texture_handle texture) const override;

    // with "rendercab" the callback waits for the next pick read; without it answers at once with no control
    void request_control_pick(control_pick_callback callback) override;
    void request_node_pick(node_pick_callback callback) override;
    TSubModel* last_picked_control() const override { return m_lastpickedcontrol; }
    scene::basic_node* last_picked_node() const override { return m_lastpickednode; }
    // the last world position under the cursor, relative to the colour pass camera
    glm::dvec3 mouse_world_position() const override { return glm::dvec3(m_worldmousecoordinates); }

    // resolves the pending picks; once a second measures the frame rate, adapts the draw range, follows the season
    // and the weather, sweeps idle resources, keeps the hover picks going and drains the GL error queue
    void update(double dt) override;
    // deliver the read that came back to the queued callbacks, then start a read for those still waiting
    void resolve_control_pick() override;
    void resolve_node_pick() override;
    // the world position under the cursor from the depth read back; the far plane keeps the last one
    glm::dvec3 resolve_mouse_world_position() override;

    bool debug_window_visible(std::optional<bool> visible = std::nullopt) override;
    std::string const& frame_timing_text() const override { return m_frametimingtext; }
    std::string const& frame_stats_text() const override { return m_framestatstext; }
    imgui_renderer* ui_renderer() override { return &m_imgui_renderer; }
    void save_screenshot() override {}

    // --- operations beside the interface ---

    // The user interface's drawing back-end: the renderer's own copy of the library's OpenGL 3 back-end.
    class opengl33_imgui_renderer : public imgui_renderer
    {
    public:
        // "#version 300 es" with the precision line on GLES, else "#version 330 core"
        bool init() override;
        void shutdown() override;
        void begin_frame() override;
        // the array-buffer target unbound in the binding cache first
        void render() override;
    };

    // --- the passes ---

    // draws the viewport in the mode, after `setup_pass` described it
    void Render_pass(viewport_config& viewport, rendermode mode);
    // describes a pass of the mode: near and far of 1 or less are fractions of its range (0: the default near)
    void setup_pass(viewport_config& viewport, renderpass_config& config, rendermode mode, float znear, float zfar,
                    bool ignore_debug_camera);
    // the current pass's projection and rotation-only view into the matrix stacks
    void setup_matrices();
    // translucent: blending on, depth writes off; opaque the other way; culls front faces for shadows only
    void setup_drawing(bool translucent);
    // the shadow map on its unit and the cascades' matrices from the current view into the scene block
    void setup_shadow_bind_map();
    // the sun and the nearest vehicle lights, and the fog, into the light and model blocks
    void Update_Lights();
    void Update_Lights(simulation::light_array& lights);
    // the renderer's debug windows, drawn in the user interface's frame
    void debug_ui();

    // --- what the passes draw of the world ---

    // the sections and cells around the pass camera, their opaque scenery, models and vehicles
    void Render_region();
    // the translucent scenery of the colour pass's cells, farthest first
    void Render_translucent_cells();
    void Render_Alpha(TTraction& wire);
    void Render_Alpha(scene::lines_node& lines);
    void Render(TAnimModel& instance);
    void Render_Alpha(TAnimModel& instance);
    // walks the model's sub-models at the offset and angles (degrees, y, x, z); true when the masks let it walk
    bool render_model(TModel3d& model, skin_set const* skins, double distance, glm::vec3 const& offset,
                      glm::vec3 const& angles, bool translucent);
    // the vehicle once per pass; true when it was drawn
    bool Render(TDynamicObject& vehicle);
    bool Render_Alpha(TDynamicObject& vehicle);
    // the vehicle's cab model, lit by the cab light level
    bool Render_cab(TDynamicObject const* vehicle, float cab_light, bool translucent);
    // the sky dome, the sun and the moon; the shadow colour follows the sun
    void Render_environment();
    void Render_precipitation();
    // the first colour parameter of the materials of the tree's nodes
    void set_cloud_colour(TSubModel* first, glm::vec4 const& colour);
    glm::vec4 const& shadow_color() const { return m_shadowcolor; }
    // the moon's cell in its texture atlas, as last drawn
    glm::vec2 moon_atlas_cell() const { return m_moonatlascell; }

    renderpass_config const& current_pass() const { return m_renderpass; }
    renderpass_config const& colour_pass() const { return m_colorpass; }
    std::array<renderpass_config, 3> const& shadow_passes() const { return m_shadowpass; }
    gl::scene_ubo_data const& scene_block() const { return m_sceneubodata; }
    float fog_range() const { return m_fogrange; }
    void set_shadow_color(glm::vec4 const& color) { m_shadowcolor = color; }
    // the environment map's cube face the reflection pass draws
    void set_environment_face(int face) { m_environmentcubetextureface = face; }
    gl::cubemap* environment_map() const { return m_env_tex.get(); }
    opengl_texture* shadow_map() const { return m_shadow_tex.get(); }
    // when the environment map was last drawn (real time) and where the camera stood
    double environment_update_time() const { return m_environmentupdatetime; }
    glm::dvec3 const& environment_update_location() const { return m_environmentupdatelocation; }

    // draws the chunks with positions, normals and texture coordinates, the uniform blocks as they are
    void Draw_Geometry(gfx::geometry_handle handle);
    void Draw_Geometry_Range(std::vector<gfx::geometry_handle>::const_iterator first,
                             std::vector<gfx::geometry_handle>::const_iterator last);
    // the same after the model block took the top of the model-view stack
    void draw(gfx::geometry_handle handle);
    void draw_range(std::vector<gfx::geometry_handle>::const_iterator first,
                    std::vector<gfx::geometry_handle>::const_iterator last);
    void bind_shadow_material(material_handle material);
    void update_model_block(glm::mat4 const& modelview);
    void setup_sunlight_intensity(float intensity);
    static glm::vec3 pick_color(std::size_t index);
    // the light level of a low-poly interior: s' - 0.5 x max((daylight - overcast) x s', 0.3), within 0..1, s' the
    // vehicle's light level or 1 without one
    static float interior_light_level(float shade, float daylight, float overcast);
    void Update_AnimModel(TAnimModel& model);
    static void unbind_framebuffer();
    static void unbind_program();
    static std::unique_ptr<gl::program> make_program(std::string const& vertex, std::string const& fragment);

    // the GL version and the extensions the renderer needs; caps the texture, shadow and light settings
    bool check_capabilities();
    static void debug_message(std::uint32_t source, std::uint32_t type, std::uint32_t id, std::uint32_t severity,
                              int length, char const* message, void const* user);
    bool init_viewport(viewport_config& viewport);
    // the culling and the drawing projection of a planar screen
    std::pair<glm::mat4, glm::mat4> perspective_projection(viewport_config::screen_corners const& screen,
                                                           float znear, float zfar) const;

    // read by the tests and the passes
    std::vector<std::unique_ptr<viewport_config>> const& viewports() const { return m_viewports; }
    std::vector<opengl33_light> const& lights() const { return m_lights; }
    gl::model_ubo_data const& model_block() const { return m_modelubodata; }
    gl::light_ubo_data const& light_block() const { return m_lightubodata; }
    material_manager& materials() { return m_materials; }
    texture_manager& textures() { return m_textures; }
    gfx::geometrybank_manager& geometry() { return m_geometry; }
    bool has_depth_pointer_program() const { return m_depthpointer_shader != nullptr; }
    bool has_gpu_timer() const { return m_gltimequery.has_value(); }
    bool wide_lines() const { return m_widelines_supported; }
    int shadow_map_size() const { return m_shadowbuffersize; }
    material_handle invalid_material() const { return m_invalid_material; }
    std::array<texture_handle, 5> const& common_textures() const
    {
        return m_commontextures;
    }
    // the shaping of the headlights, edited in the "Headlight config" window
    struct headlight_config
    {
        float in_cutoff{1.005f};
        float out_cutoff{0.993f};
        float falloff_linear{0.15f};
        float falloff_quadratic{0.15f};
        float intensity{1.f};
        float ambient{0.f};
    };
    headlight_config& headlight_settings() { return m_headlightconfig; }
    // what the pick passes drew, by the index their colours carry
    std::vector<TSubModel*> const& pick_controls() const { return m_pickcontrolsitems; }
    std::vector<TSubModel*> const& pick_surfaces() const { return m_picksurfaceitems; }
    std::vector<scene::basic_node*> const& pick_nodes() const { return m_picksceneryitems; }
    std::size_t queued_control_picks() const { return m_controlpickrequests.size(); }
    // set by the drawing state switch of the passes
    void set_translucent_drawing(bool translucent) { m_blendingenabled = translucent; }

private:
    bool init_targets();
    void render_frame();
    void render_colour_pass(viewport_config& viewport);
    void render_shadow_pass(viewport_config& viewport);
    void render_reflection_pass();
    void post_process(viewport_config& viewport, glm::ivec2 const& output);
    void prepare_pick_target();
    void draw_user_interface(viewport_config const& viewport);
    // the size of what the viewport shows: the main window's framebuffer, else the viewport's own
    glm::ivec2 output_size(viewport_config const& viewport) const;
    // the scenery's motion against the vehicle the camera rides in, for the motion blur
    glm::mat4 scenery_future_matrix() const;
    std::optional<glm::vec3> camera_vehicle_displacement() const;

    // what the passes draw of the world, by their own order
    void Render_sections();
    void Render_cells();
    void Render_shape(scene::shape_node& shape, bool ignore_range);
    void Render_paths(scene::cell& cell);
    void Render_path_picks(scene::cell& cell);
    void render_instance(TAnimModel& instance, bool translucent);
    bool walk_model(TModel3d& model, skin_set const* skins, double distance, bool translucent);
    // the sub-model chain (with its siblings, or the first alone) and what lies below it, without recursion
    void walk_submodels(TSubModel* first, bool translucent, bool with_siblings);
    void draw_submodel(TSubModel& node, bool translucent);
    // a free spot light of the translucent walk: its glare and its cone
    void draw_spot_light(TSubModel& node);
    // stars, while the daylight is below their threshold
    void draw_stars(TSubModel& node);
    // a text sub-model: the child of each character of the current text, one after another
    void draw_text(TSubModel& node);
    material_handle resolved_material(TSubModel const& node) const;
    void draw_vehicle(TDynamicObject& vehicle, double distance, bool translucent);
    static glm::mat4 vehicle_orientation(TDynamicObject const& vehicle);
    TDynamicObject const* camera_vehicle() const;
    // the user's cab in the current pass
    void Render_cab(bool translucent);
    // the low-poly interiors of the user's unit, farthest first when translucent
    void Render_interior(bool translucent);
    void Render_lowpoly(TDynamicObject& vehicle, double distance, bool translucent);
    void Render_vehicle_translucent();
    void Render_vr_models();
    void Render_cab_controls();

    // |(p - c) / zoom|^2 / draw-range factor, c the user camera in shadow passes
    double scaled_distance_squared(glm::dvec3 const& point) const;
    // the node's range, the pass's reach and the screen-size test
    bool in_reach(double distance_squared, double range_min, double range_max, float radius) const;
    bool visible_from_pass(glm::dvec3 const& centre, float radius) const;
    void count_draw(std::uint32_t draw_stats::*counter);

    struct current_model
    {
        std::uint32_t mask{0};
        double distance{0.0};
        TModel3d* model{nullptr};
        skin_set const* skins{nullptr};
    } m_currentmodel;
    std::vector<scene::section*> m_sectionqueue;
    std::vector<std::pair<double, scene::cell*>> m_cellqueue;
    std::unordered_set<TDynamicObject const*> m_drawnvehicles;
    std::unordered_set<TDynamicObject const*> m_drawnvehiclesalpha;
    // the animated sub-models' last matrices, for their motion by the next frame
    renderer_opengl::submodel_motion m_submodelmotion;
    // each free spot light's occlusion query: whether its cone was seen in the last frame
    std::unordered_map<TSubModel const*, std::unique_ptr<gl::query>> m_spotqueries;
    glm::vec2 m_moonatlascell{0.f, 1.f};
    // the rain's yaw of the last frame, degrees
    float m_precipitationyaw{0.f};
    opengl33_imgui_renderer m_imgui_renderer;
    renderpass_config m_renderpass;
    renderpass_config m_colorpass;
    std::array<renderpass_config, 3> m_shadowpass;
    viewport_config* m_current_viewport{nullptr};
    float m_fogrange{2000.f};
    int m_environmentcubetextureface{0};
    double m_environmentupdatetime{0.0};
    glm::dvec3 m_environmentupdatelocation{0.0};
    // the first colour pass draws the map whatever the interval
    bool m_environmentdrawn{false};
    std::vector<TSubModel*> m_pickcontrolsitems;
    std::vector<TSubModel*> m_picksurfaceitems;
    std::vector<scene::basic_node*> m_picksceneryitems;
    std::vector<control_pick_callback> m_controlpickrequests;
    std::vector<node_pick_callback> m_nodepickrequests;
    TSubModel* m_lastpickedcontrol{nullptr};
    scene::basic_node* m_lastpickednode{nullptr};
    // relative to the colour pass camera
    glm::vec3 m_worldmousecoordinates{0.f};
    headlight_config m_headlightconfig;

    GLFWwindow* m_window{nullptr};
    gfx::geometrybank_manager m_geometry;
    material_manager m_materials;
    std::unordered_map<std::string, std::shared_ptr<gl::program>> m_shaders;
    texture_manager m_textures;
    opengl33_light m_sunlight;
    std::vector<opengl33_light> m_lights;
    gfx::geometry_handle m_billboardgeometry{0, 0};
    // glare, sun, moon, smoke, headlights
    std::array<texture_handle, 5> m_commontextures{-1, -1, -1, -1, -1};
    int m_shadowbuffersize{2048};
    glm::vec4 m_shadowcolor{0.25f, 0.3f, 0.35f, 1.f};
    int m_framestamp{0};
    float m_framerate{0.f};
    double m_updateaccumulator{0.0};
    // the (weather, season) seen last; empty until the first once-a-second step
    std::pair<std::string, std::string> m_weatherseason;
    std::string m_frametimingtext;
    std::string m_framestatstext;
    opengl33_sky_dome_drawer m_skydomerenderer;
    opengl33_precipitation_drawer m_precipitationrenderer;
    opengl33_smoke_drawer m_smokerenderer;
    std::optional<gl::query> m_gltimequery;
    std::uint64_t m_gllasttime{0};
    std::unique_ptr<gl::shader> m_vertex_shader;
    std::unique_ptr<gl::ubo> scene_ubo;
    std::unique_ptr<gl::ubo> model_ubo;
    std::unique_ptr<gl::ubo> light_ubo;
    gl::scene_ubo_data m_sceneubodata;
    gl::model_ubo_data m_modelubodata;
    gl::light_ubo_data m_lightubodata;
    std::unique_ptr<gl::program> m_line_shader;
    std::unique_ptr<gl::program> m_freespot_shader;
    std::unique_ptr<gl::program> m_stars_shader;
    std::unique_ptr<gl::program> m_billboard_shader;
    std::unique_ptr<gl::program> m_celestial_shader;
    std::unique_ptr<gl::program> m_hiddenarea_shader;
    std::unique_ptr<gl::program> m_copy_shader;
    std::unique_ptr<gl::program> m_shadow_shader;
    std::unique_ptr<gl::program> m_alpha_shadow_shader;
    std::unique_ptr<gl::program> m_pick_shader;
    std::unique_ptr<gl::program> m_pick_surface_shader;
    std::unique_ptr<gl::program> m_depthpointer_shader;
    std::unique_ptr<gl::vao> m_empty_vao;
    std::vector<std::unique_ptr<viewport_config>> m_viewports;
    std::optional<gl::postfx> m_pfx_motionblur;
    std::optional<gl::postfx> m_pfx_tonemapping;
    std::optional<gl::postfx> m_pfx_chromaticaberration;
    std::unique_ptr<gl::framebuffer> m_shadow_fb;
    std::unique_ptr<opengl_texture> m_shadow_tex;
    std::unique_ptr<gl::cubemap> m_empty_cubemap;
    std::unique_ptr<gl::framebuffer> m_env_fb;
    std::unique_ptr<gl::renderbuffer> m_env_rb;
    std::unique_ptr<gl::cubemap> m_env_tex;
    std::unique_ptr<gl::framebuffer> m_pick_fb;
    std::unique_ptr<opengl_texture> m_pick_tex;
    std::unique_ptr<gl::renderbuffer> m_pick_rb;
    std::unique_ptr<gl::pbo> m_picking_pbo;
    std::unique_ptr<gl::pbo> m_picking_node_pbo;
    std::unique_ptr<gl::pbo> m_depth_pointer_pbo;
    std::unique_ptr<gl::framebuffer> m_depth_pointer_fb;
    std::unique_ptr<gl::framebuffer> m_depth_pointer_fb2;
    std::unique_ptr<gl::renderbuffer> m_depth_pointer_rb;
    std::unique_ptr<opengl_texture> m_depth_pointer_tex;
    material_handle m_invalid_material{null_material_handle};
    bool m_blendingenabled{false};
    bool m_widelines_supported{false};
    // GL_ARB_multi_bind, looked up once by the capability check
    bool m_multibind{false};
    std::unique_ptr<vr_backend> m_vr;
    bool m_debugwindowvisible{false};
    // the GL names bound per unit by the multi-bind path; forgotten whenever anything else binds those units
    std::array<std::uint32_t, gl::material_texture_units> m_unitnames{};
public:
    // what the material binding believes its units hold is forgotten: the next binding issues its call
    void forget_material_units() { m_unitnames.fill(0); }
private:
};
