#pragma once

// The fixed-function OpenGL 2.1 renderer, "legacy" (and "simple") in the settings: the older twin of
// opengl33_renderer, with the same geometry, material and texture stores, drawn through GL lights, client arrays or
// display lists and the fixed-function matrices that `OpenGLMatrices` mirrors. `init` checks the context and makes
// its targets (see opengl_renderer.cpp); the frame, the upkeep and the picks are in legacy_frame.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/imgui_renderer.h"
#include "gfx/material.h"
#include "gfx/render_camera.h"
#include "gfx/renderer.h"
#include "gfx/texture_manager.h"
#include "renderer/opengl/legacy_effect_drawers.h"
#include "renderer/opengl/render_pass.h"

namespace scene
{
class cell;
class lines_node;
class section;
class shape_node;
} // namespace scene
class TAnimModel;
class TDynamicObject;
class TModel3d;
class TTraction;
struct skin_set;
namespace simulation
{
struct vehicle_light;
class light_array;
} // namespace simulation

// A fixed-function GL light: the sun (GL_LIGHT0) or one of the vehicle lights after it.
struct opengl_light
{
    glm::vec4 ambient{0.f, 0.f, 0.f, 1.f};
    glm::vec4 diffuse{1.f};
    glm::vec4 specular{1.f};
    glm::vec3 position{0.f}; // relative to the camera
    glm::vec3 direction{0.f};
    bool directional{false};
    std::uint32_t id{~0u}; // GL_LIGHTn; none until given one

    // the colours, scaled by the intensity (clamped to 0.05 .. 1, alpha kept) unless it is 1
    void apply_intensity(float intensity = 1.f) const;
    // w 0 for a directional light; a spot light also gets its direction
    void apply_position() const;
};

namespace renderer_opengl
{

// The draw-range factor after one once-a-second step at the measured frame rate: "targetfps" (when not 0) or
// "fpsaverage" with "fpsdeviation" give the band; below it the factor drops by 0.05 to no less than 1, above it
// rises by 0.05 to no more than 3; "gfx.drawrange.factor.max" caps both. A factor already below the floor is not
// raised by a lowering step.
float legacy_draw_range(float factor, float framerate, float target, float average, float deviation,
                        float factor_max);

// The 1-based index a pick colour stands for: red << 16 | green << 8 | blue.
std::size_t pick_index(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Whether the vehicle light `a` takes a slot before `b`: a dark light (intensity 0) never comes first; otherwise the
// smaller squared distance to the camera divided by the intensity does.
bool legacy_light_first(simulation::vehicle_light const& a, simulation::vehicle_light const& b,
                        glm::dvec3 const& camera);

// The sun's and the moon's alpha: thinned by the overcast (the sun gone from 1.5 on) or the daylight and the sun
// beside the moon, and by a fog range below 2000 m.
float legacy_sun_alpha(float overcast, float fog_range);
float legacy_moon_alpha(float daylight, float moon_sun, float fog_range);

} // namespace renderer_opengl

class opengl_renderer : public gfx_renderer
{
public:
    // the legacy renderer's own pass kinds
    enum class rendermode : int
    {
        none = 0,
        color = 1,
        shadows = 2,
        cabshadows = 3,
        reflections = 4,
        pickcontrols = 5,
        pickscenery = 6,
    };

    // one pass: its camera (position, matrices and frustum), kind, reach and what it drew
    struct renderpass_config
    {
        render_camera camera;
        glm::dvec3 camera_position{0.0};
        glm::mat4 projection{1.f};
        glm::mat4 modelview{1.f}; // rotation only: the scene is drawn relative to the camera position
        rendermode draw_mode{rendermode::none};
        float draw_range{0.f};
        ::draw_stats draw_stats{};
    };

    static std::unique_ptr<gfx_renderer> create();

    opengl_renderer();
    ~opengl_renderer() override;

    bool init(GLFWwindow* window) override;
    bool add_viewport(extraviewport_config const&) override { return false; }
    void shutdown() override {}
    // the colour pass and the user interface; always true
    bool render() override;
    void swap_buffers() override;
    float framerate() override { return m_framerate; }

    // a vertex-buffer bank with "usevbo", else a display-list bank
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
    // the material's first texture on the diffuse unit, its second on the second-texture unit; handle 0 empties both
    void bind_material(material_handle material, TSubModel const* submodel = nullptr,
                       scene::lighting_data const* lighting = nullptr) override;
    IMaterial const& material(material_handle material) const override;
    // no shaders here
    std::shared_ptr<gl::program> fetch_shader(std::string const&) override { return nullptr; }

    // always asked for as GL_RGBA: the fixed-function pipeline does no sRGB conversion
    texture_handle fetch_texture(std::string const& name, bool load_now = true,
                                 int format_hint = texture_format_srgb_alpha) override;
    void bind_texture(std::size_t unit, texture_handle texture) override;
    void bind_texture_default(texture_handle texture) override;
    ITexture& texture(texture_handle texture) override;
    ITexture const& texture_const(texture_handle texture) const override;

    void request_control_pick(control_pick_callback callback) override;
    void request_node_pick(node_pick_callback callback) override;
    TSubModel* last_picked_control() const override { return m_pickcontrolitem; }
    scene::basic_node* last_picked_node() const override { return m_picksceneryitem; }
    glm::dvec3 mouse_world_position() const override { return glm::dvec3(m_worldmousecoordinates); }

    void update(double dt) override;
    void resolve_control_pick() override;
    void resolve_node_pick() override;
    glm::dvec3 resolve_mouse_world_position() override;

    bool debug_window_visible(std::optional<bool> = std::nullopt) override { return false; }
    std::string const& frame_timing_text() const override { return m_debugtimestext; }
    std::string const& frame_stats_text() const override { return m_debugstatstext; }
    imgui_renderer* ui_renderer() override { return &m_imgui_renderer; }
    void save_screenshot() override {}

    // The user interface's back-end: Dear ImGui's OpenGL 2 one as published.
    class opengl_imgui_renderer : public imgui_renderer
    {
    public:
        bool init() override;
        void shutdown() override;
        void begin_frame() override;
        // the array buffer unbound first
        void render() override;
    };

    // --- beside the interface ---

    // the context's version, extensions and limits; caps the texture, shadow and light settings
    bool check_capabilities();
    // runs a pass of the mode, described by `setup_pass`
    void Render_pass(rendermode mode);
    // describes a pass of the mode into the record: its reach, camera and matrices
    void setup_pass(renderpass_config& config, rendermode mode, float znear = 0.f, float zfar = 1.f,
                    bool ignore_debug = false);
    // the vehicle lights, nearest for their strength first, into the GL lights after the sun
    void Update_Lights(simulation::light_array& lights);
    // the current pass's projection and rotation-only model-view into the matrix stacks, and the reflection unit's
    // texture matrix in the colour pass
    void setup_matrices();
    // blending and the alpha test for translucent or opaque drawing; lighting, shading and fog for the pass kind
    void setup_drawing(bool alpha);
    // the combiners of every texture unit for what the drawing takes: the diffuse texture, the shadow map and the
    // reflections
    void setup_units(bool diffuse, bool shadows, bool reflections);
    // only which units take part
    void switch_units(bool diffuse, bool shadows, bool reflections);
    // the shadow depth texture on the shadow unit, with the eye planes of its texture matrix
    void setup_shadow_map(std::uint32_t texture, glm::mat4 const& matrix);
    // the reflection unit's constant colour, which the shadowed fragments are multiplied by
    void setup_shadow_color(glm::vec4 const& colour);

    // what the units were last set up for
    struct unit_state
    {
        bool diffuse{false};
        bool shadows{false};
        bool reflections{false};
    };
    unit_state const& units_state() const { return m_unitstate; }
    glm::vec4 const& shadow_color() const { return m_shadowcolor; }
    void set_shadow_color(glm::vec4 const& colour) { m_shadowcolor = colour; }
    float fog_range() const { return m_fogrange; }
    // the cube face (0 .. 5, +X to -Z) the reflections pass draws
    void set_environment_face(int face) { m_environmentcubetextureface = face; }
    double environment_update_time() const { return m_environmentupdatetime; }
    glm::dvec3 const& environment_update_location() const { return m_environmentupdatelocation; }
    renderpass_config const& shadow_pass() const { return m_shadowpass; }
    renderpass_config const& cab_shadow_pass() const { return m_cabshadowpass; }
    glm::mat4 const& shadow_texture_matrix() const { return m_shadowtexturematrix; }
    std::uint32_t reflection_cube() const { return m_reflectiontexturecube; }
    // the moon's cell in its texture atlas, as last drawn
    glm::vec2 moon_atlas_cell() const { return m_moonatlascell; }
    // the alpha of a wire seen from the distance (m), by its radius and thickness
    static float wire_alpha(float distance, float radius, float thickness);

    // --- what the passes draw of the world ---

    void Render_Alpha(TTraction& wire);
    void Render_Alpha(scene::lines_node& lines);
    void Render(TAnimModel& instance);
    void Render_Alpha(TAnimModel& instance);
    // walks the model's sub-models at the offset and angles (degrees, y, x, z); true when the masks let it walk
    bool Render(TModel3d& model, skin_set const* skins, double distance, glm::vec3 const& offset,
                glm::vec3 const& angles, bool translucent);
    // the vehicle in the pass; true when it was drawn
    bool Render(TDynamicObject& vehicle);
    bool Render_Alpha(TDynamicObject& vehicle);
    // the vehicle's cab model, lit by the cab's light level
    bool Render_cab(TDynamicObject const* vehicle, float light_level, bool translucent);
    // the sky dome, the sun and the moon; the shadow colour follows the sun. False in wireframe
    bool Render_environment();
    void Render_precipitation();

    // the passes run, in order, since the last call (for the tests)
    std::vector<rendermode> take_pass_log() { return std::exchange(m_passlog, {}); }

    // read by the tests and the passes
    gfx::geometrybank_manager& geometry() { return m_geometry; }
    material_manager& materials() { return m_materials; }
    texture_manager& textures() { return m_textures; }
    std::vector<opengl_light> const& lights() const { return m_lights; }
    opengl_light const& sun() const { return m_sunlight; }
    // the sun as the frame takes it from the daylight, for drawing without a frame
    void set_sun(opengl_light const& sun) { m_sunlight = sun; }
    bool framebuffers_enabled() const { return m_framebuffersupport; }
    bool reflections_ready() const { return m_reflectionsupport; }
    std::uint32_t pick_framebuffer() const { return m_pickframebuffer; }
    std::uint32_t shadow_framebuffer() const { return m_shadowframebuffer; }
    std::uint32_t cab_shadow_framebuffer() const { return m_cabshadowframebuffer; }
    std::uint32_t reflection_framebuffer() const { return m_reflectionframebuffer; }
    std::uint32_t shadow_texture() const { return m_shadowtexture; }
    std::uint32_t cab_shadow_texture() const { return m_cabshadowtexture; }
    int shadow_map_size() const { return m_shadowbuffersize; }
    material_handle invalid_material() const { return m_invalid_material; }
    gfx::geometry_handle billboard_geometry() const { return m_billboardgeometry; }
    // glare, sun, moon, reflections, smoke
    std::array<texture_handle, 5> common_textures() const
    {
        return {m_glaretexture, m_suntexture, m_moontexture, m_reflectiontexture, m_smoketexture};
    }
    struct texture_unit_numbers
    {
        int reflections;
        int shadows;
        int helper;
        int diffuse;
    };
    texture_unit_numbers units() const
    {
        return {m_environmentunit, m_shadowunit, m_helpertextureunit, m_diffusetextureunit};
    }
    float specular_intensity() const { return m_speculartranslucentscale; }
    float opaque_specular_intensity() const { return m_specularopaquescale; }
    renderpass_config const& current_pass() const { return m_renderpass; }
    renderpass_config const& colour_pass() const { return m_colorpass; }
    std::vector<TSubModel*>& pickable_controls() { return m_pickcontrolsitems; }
    std::vector<scene::basic_node*>& pickable_nodes() { return m_picksceneryitems; }
    std::uint32_t frame_count() const { return m_framestamp; }

    static constexpr int pick_target_size = 1024;
    static constexpr int reflection_size = 256;

private:
    // the index under the cursor in the pick target just drawn; 0 for none
    std::size_t picked_index() const;
    glm::ivec2 window_size() const;
    static glm::ivec2 framebuffer_size();
    // the diffuse unit's texture alone takes part, the others' targets off
    void diffuse_unit_only();
    // whether the shadow map takes part when asked for
    bool shadows_switch(bool requested) const;
    void render_colour_pass();
    void render_shadow_pass(bool cab);
    void render_reflection_pass();
    glm::mat4 shadow_matrix(renderpass_config const& shadows) const;

    // what the passes draw of the world, by their own order
    void Render_region();
    void Render_sections();
    void Render_cells();
    void Render_shape(scene::shape_node& shape, bool ignore_range);
    void Render_paths(scene::cell& cell);
    void Render_path_picks(scene::cell& cell);
    void Render_translucent_cells();
    // the low-poly interiors of the driven unit (opaque only)
    void Render_interior(bool translucent);
    // the vehicle's low-poly interior with its load, lit as an interior; with its own transform placed and prepared
    // first. False without a low-poly interior.
    bool Render_lowpoly(TDynamicObject& vehicle, double distance, bool own_transform, bool translucent);
    void Render_player_vehicle_translucent();
    void render_instance(TAnimModel& instance, bool translucent);
    bool walk_model(TModel3d& model, skin_set const* skins, double distance, bool translucent);
    // the sub-model chain (with its siblings, or the first alone) and what lies below it, without recursion
    void walk_submodels(TSubModel* first, bool translucent, bool with_siblings);
    void draw_submodel(TSubModel& node, bool translucent);
    void draw_lit_submodel(TSubModel& node, material_handle material, bool translucent);
    void draw_glare(TSubModel& node, bool translucent);
    // a text sub-model: the child of each character of the current text, one after another
    void draw_text(TSubModel& node);
    material_handle resolved_material(TSubModel const& node) const;
    void draw_vehicle(TDynamicObject& vehicle, double distance, bool translucent);
    // |(p - c) / zoom|^2 / draw-range factor; c the main camera's position or the pass camera's
    double scaled_distance_squared(glm::dvec3 const& point, bool from_main_camera) const;
    bool visible_from_pass(glm::dvec3 const& centre, float radius) const;
    void count_draw(std::uint32_t draw_stats::*counter);
    void draw_geometry(gfx::geometry_handle handle);

    GLFWwindow* m_window{nullptr};
    gfx::geometrybank_manager m_geometry;
    material_manager m_materials;
    texture_manager m_textures;
    opengl_light m_sunlight;
    std::vector<opengl_light> m_lights;
    opengl_sky_dome_drawer m_skydomerenderer;
    opengl_precipitation_drawer m_precipitationrenderer;
    opengl_smoke_drawer m_smokerenderer;
    gfx::geometry_handle m_billboardgeometry{0, 0};
    texture_handle m_glaretexture{-1};
    texture_handle m_suntexture{-1};
    texture_handle m_moontexture{-1};
    texture_handle m_reflectiontexture{-1};
    texture_handle m_smoketexture{-1};
    material_handle m_invalid_material{null_material_handle};
    bool m_framebuffersupport{false};
    std::uint32_t m_pickframebuffer{0};
    std::uint32_t m_picktexture{0};
    std::uint32_t m_pickdepthbuffer{0};
    int m_shadowbuffersize{2048};
    std::uint32_t m_shadowframebuffer{0};
    std::uint32_t m_shadowtexture{0};
    glm::mat4 m_shadowtexturematrix{1.f};
    std::uint32_t m_cabshadowframebuffer{0};
    std::uint32_t m_cabshadowtexture{0};
    glm::mat4 m_cabshadowtexturematrix{1.f};
    std::uint32_t m_reflectionframebuffer{0};
    std::uint32_t m_reflectiontexturecube{0};
    std::uint32_t m_reflectiondepthbuffer{0};
    bool m_reflectionsupport{false};
    int m_environmentunit{0};
    int m_shadowunit{1};
    int m_helpertextureunit{2};
    int m_diffusetextureunit{3};
    std::uint32_t m_framestamp{0};
    float m_framerate{0.f};
    double m_updateaccumulator{0.0};
    std::string m_debugtimestext;
    std::string m_debugstatstext;
    // the (weather, season) last given to the materials; empty until the first once-a-second step
    std::string m_weather;
    std::string m_season;
    glm::vec4 m_baseambient{0.f, 0.f, 0.f, 1.f};
    glm::vec4 m_shadowcolor{0.25f, 0.3f, 0.35f, 1.f};
    float m_fogrange{2000.f};
    float m_specularopaquescale{1.f};
    float m_speculartranslucentscale{1.f};
    renderpass_config m_renderpass;
    renderpass_config m_colorpass;
    renderpass_config m_shadowpass;
    renderpass_config m_cabshadowpass;
    std::vector<scene::section*> m_sectionqueue;
    std::vector<std::pair<double, scene::cell*>> m_cellqueue;
    struct current_model
    {
        std::uint32_t mask{0};
        double distance{0.0};
        TModel3d* model{nullptr};
        skin_set const* skins{nullptr};
    } m_currentmodel;
    // on while a vehicle or the cab is drawn
    bool m_specular{false};
    glm::vec2 m_moonatlascell{0.f, 1.f};
    std::vector<TSubModel*> m_pickcontrolsitems;
    TSubModel* m_pickcontrolitem{nullptr};
    std::vector<scene::basic_node*> m_picksceneryitems;
    scene::basic_node* m_picksceneryitem{nullptr};
    glm::vec3 m_worldmousecoordinates{0.f};
    std::vector<control_pick_callback> m_control_pick_requests;
    std::vector<node_pick_callback> m_node_pick_requests;
    bool m_isATI{false};
    unit_state m_unitstate;
    int m_environmentcubetextureface{0};
    double m_environmentupdatetime{0.0};
    glm::dvec3 m_environmentupdatelocation{0.0};
    bool m_environmentdrawn{false};
    std::vector<rendermode> m_passlog;
    opengl_imgui_renderer m_imgui_renderer;
};

namespace renderer_opengl
{

// The squared distance a vehicle is measured by in a pass of the legacy renderer; none where the pass leaves it out.
std::optional<double> legacy_vehicle_measure(opengl_renderer::rendermode pass, glm::dvec3 const& vehicle,
                                             glm::dvec3 const& main_camera, glm::dvec3 const& pass_camera, double zoom,
                                             bool free_fly, double reflection_range);

} // namespace renderer_opengl
