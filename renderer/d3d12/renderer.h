#pragma once

// The advanced renderer: the implementation of gfx_renderer on the project's graphics layer. It owns the device
// back-end, its configuration ("config.vesko"), the root of the named-resource registry, the G-buffers and every
// pass, the geometry banks, the materials and the gathered scene. Registered as "advanced" and "advanced_d3d12".
//
// It answers no picks: pick callbacks are dropped uncalled and the mouse's world position is (0, 0, 0).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "gfx/renderer.h"
#include "renderer/d3d12/auto_exposure.h"
#include "renderer/d3d12/bloom.h"
#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/config.h"
#include "renderer/d3d12/contact_shadows.h"
#include "renderer/d3d12/draw_constants.h"
#include "renderer/d3d12/environment.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/gbuffer_blit_pass.h"
#include "renderer/d3d12/gbuffer_lighting.h"
#include "renderer/d3d12/geometry_bank.h"
#include "renderer/d3d12/imgui_renderer.h"
#include "renderer/d3d12/motion_cache.h"
#include "renderer/d3d12/passes.h"
#include "renderer/d3d12/quad_tree.h"
#include "renderer/d3d12/render_pass.h"
#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/sky.h"
#include "renderer/d3d12/scene_records.h"
#include "renderer/d3d12/shadow_map.h"
#include "renderer/d3d12/ssao.h"
#include "renderer/d3d12/tonemap_pass.h"
#include "renderer/d3d12/track_batch.h"
#include "renderer/d3d12/upscaler.h"

struct skin_set;
class TSubModel;

class NvRenderer final : public gfx_renderer, public VeResourceRegistry
{
public:
    enum class device_kind : std::int32_t
    {
        direct3d12 = 1, // the back-end on the graphics layer
        vulkan = 2,     // refused
    };

    using RenderPass = NvRenderPass;
    using FrustumTester = NvFrustumTester;

    struct MaterialTemplate;

    // A material record; handles count from 1. Its registry's parent is its template: a binding the material does
    // not provide resolves to the template's (the noise texture), then to the renderer's.
    struct MaterialCache final : IMaterial, VeResourceRegistry
    {
        // pass slots: variant (0 plain, 1 instanced) × 4 + pass (0 G-buffer, 1 forward, 2 cube face, 3 shadow)
        static constexpr std::size_t slot_count = 8;
        // a material unused for more frames than this lets go of its binding sets
        static constexpr std::uint64_t unused_frames = 100;

        explicit MaterialCache(VeResourceRegistry* Template = nullptr) : VeResourceRegistry(Template) {}

        void finalize(bool) override {}
        bool reload() override { return false; }
        // the explicit opacity; else 0 for a masked material, 0.5 for another
        float opacity() const override;
        bool is_translucent() const override { return masked; }
        glm::vec2 size() const override { return glm::vec2(m_size); }
        std::string name() const override { return m_name; }
        std::optional<float> selfillum() const override { return std::nullopt; }
        int shadow_rank() const override { return m_shadow_rank; }
        texture_handle texture(int Binding) const override;

        // The pipeline of the pass slot; none when the material is not drawn there.
        rhi::graphics_pipeline* Pipeline(std::size_t Slot) const { return Slot < slot_count ? pipelines[Slot] : nullptr; }
        // For a draw in the pass slot: the binding set, rebuilt first when a texture the material maps was made
        // again since it was built; none when the material is not drawn in that slot. A draw marks the material
        // used in the frame and hands the draw's position to its textures for distance unloading.
        rhi::binding_set* PrepareDraw(std::size_t Slot, std::uint64_t Frame, glm::dvec3 const& Position);
        // Lets go of the binding sets; the next draw builds them again.
        void DropBindingSets();
        // whether the material is drawn in the pass: materials ranked above "gfx.shadow.rank.cutoff" stay out of
        // shadow cascades and cube faces
        bool CastsInPass(RenderPass const& Pass) const;

        std::array<std::uint64_t, slot_count> binding_set_generations{};
        std::string m_name;
        std::array<rhi::graphics_pipeline*, slot_count> pipelines{};
        std::array<rhi::binding_set_handle, slot_count> binding_sets;
        std::array<texture_handle, slot_count> textures{};
        glm::dvec3 last_position{0.0};
        MaterialTemplate* material_template = nullptr;
        bool masked = false;
        int m_shadow_rank = 0;
        std::uint64_t last_used_frame = 0;
        std::optional<float> m_opacity;
        glm::dvec2 m_size{-1.0};
    };

    struct DrawStats
    {
        struct pair
        {
            std::int32_t draws = 0;
            std::int32_t triangles = 0;
        };
        pair shapes, lines, animated_models, dynamics, tracks, instances;
    };

    // the eight draw switches of the passes, and whether the scene's animations are held
    struct DebugSwitches : frame_math::DrawSwitches
    {
        bool pause_animation_updates = false;
    };

    // the gathered scene (scene_records.h)
    using DrawItem = nv_scene::DrawItem;
    using LightRecord = nv_scene::LightRecord;
    using GatheredModel = nv_scene::GatheredModel;
    using ShapeRecord = nv_scene::ShapeRecord;
    using AnimObjRecord = nv_scene::AnimObjRecord;
    using DynamicRecord = nv_scene::DynamicRecord;
    using AnimatedTrackCell = nv_scene::AnimatedTrackCell;
    using TrackBatch = nv_scene::TrackBatch;
    using InstanceBatch = nv_scene::InstanceBatch;

    static constexpr std::uint32_t no_vehicle = ~0u;

    explicit NvRenderer(device_kind Kind) : m_device_kind(Kind) {}
    ~NvRenderer() override;

    static std::unique_ptr<gfx_renderer> create_d3d12();
    // The configuration of the current renderer when it is an NvRenderer; none otherwise.
    static VeConfig const* CurrentConfig();

    bool init(GLFWwindow* window) override;
    bool add_viewport(extraviewport_config const& config) override;
    void shutdown() override {}
    bool render() override;
    void swap_buffers() override;
    float framerate() override { return 0.f; }

    gfx::geometry_handle create_geometry_bank() override;
    gfx::geometry_handle insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                         gfx::geometry_handle bank, int type) override;
    gfx::geometry_handle insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                 gfx::userdata_array& userdata, gfx::geometry_handle bank,
                                                 int type) override;
    bool replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata, gfx::geometry_handle chunk,
                          int type, std::size_t offset) override;
    bool append_geometry(gfx::vertex_array&, gfx::userdata_array&, gfx::geometry_handle, int) override
    {
        return false;
    }
    gfx::index_array const& geometry_indices(gfx::geometry_handle chunk) const override;
    gfx::vertex_array const& geometry_vertices(gfx::geometry_handle chunk) const override;
    gfx::userdata_array const& geometry_userdata(gfx::geometry_handle chunk) const override;

    material_handle fetch_material(std::string const& name, bool load_now = true) override;
    void bind_material(material_handle, TSubModel const* = nullptr, scene::lighting_data const* = nullptr) override {}
    IMaterial const& material(material_handle material) const override;
    std::shared_ptr<gl::program> fetch_shader(std::string const&) override { return nullptr; }
    texture_handle fetch_texture(std::string const& name, bool load_now = true,
                                 int format_hint = texture_format_srgb_alpha) override;
    void bind_texture(std::size_t, texture_handle) override {}
    void bind_texture_default(texture_handle) override {}
    ITexture& texture(texture_handle texture) override;
    ITexture const& texture_const(texture_handle texture) const override;

    void request_control_pick(control_pick_callback callback) override;
    void request_node_pick(node_pick_callback callback) override;
    TSubModel* last_picked_control() const override { return nullptr; }
    scene::basic_node* last_picked_node() const override { return nullptr; }
    glm::dvec3 mouse_world_position() const override { return glm::dvec3(0.0); }

    void update(double) override {}
    void resolve_control_pick() override {}
    void resolve_node_pick() override {}
    glm::dvec3 resolve_mouse_world_position() override { return glm::dvec3(0.0); }

    bool debug_window_visible(std::optional<bool> visible = std::nullopt) override;
    std::string const& frame_timing_text() const override;
    std::string const& frame_stats_text() const override;
    imgui_renderer* ui_renderer() override { return m_imgui_renderer.get(); }
    void save_screenshot() override;

    // Geometry: the chunk's buffers made and written through the pass's list once the chunk carries the pass's
    // frame number (set by the draw that binds it); the box of a chunk's positions; the chunk a handle names (none
    // for a handle that names no chunk).
    void UploadChunk(gfx::geometry_handle Chunk, RenderPass const& Pass);
    static void ChunkBounds(NvGeometryChunk& Chunk) { NvGeometryBanks::ComputeBounds(Chunk); }
    std::array<double, 6> GetChunkBounds(gfx::geometry_handle Chunk) const { return m_geometry.Bounds(Chunk); }
    NvGeometryChunk* GetChunk(gfx::geometry_handle Chunk) { return m_geometry.Find(Chunk); }
    NvGeometryBanks& GetGeometry() { return m_geometry; }
    // The chunks last drawn farther than "basedrawrange" from the camera give their buffers back.
    void ReleaseDistantGeometry(glm::dvec3 const& Camera);

    // The per-draw push constants of the pass's kind, into the pass's list (the pipeline is bound already):
    // draw items in kinds 0 to 3, lines in kinds 0 and 1; nothing in other kinds.
    void PushDrawConstants(RenderPass const& Pass, glm::dmat4 const& Current, glm::dmat4 const& Previous,
                           float AlphaThreshold, float Opacity, float Emission, glm::vec3 const& Diffuse);
    void PushLineConstants(RenderPass const& Pass, glm::dmat4 const& Current, glm::dmat4 const& Previous,
                           NvLineStyle const& Style);
    // The frustum of the camera's projection × view rotation, built at the start of each drawn frame.
    FrustumTester const& CameraFrustum() const { return m_camera_frustum; }

    // Materials. The templates of "shaders/project.vesko" and what every material pipeline shares: the draw
    // constants, the small binding sets, the vertex shaders and input layouts of the two vertex variants, the
    // default shadow pipelines and the line pipeline. Throws the YAML reader's errors for a file it cannot use.
    bool InitMaterialTemplates();
    MaterialTemplate* FindMaterialTemplate(std::string_view Name) const;
    // The record of a handle (0 and handles beyond the store: the first); none before any material exists.
    MaterialCache* GetMaterial(material_handle Material);
    std::size_t MaterialCount() const { return m_materials.size(); }
    // Every material unused for more than 100 frames before the frame lets go of its binding sets.
    void DropUnusedBindingSets(std::uint64_t Frame);
    rhi::graphics_pipeline* DefaultShadowPipeline(std::size_t Variant, bool Masked) const;
    rhi::graphics_pipeline_handle const& LinePipeline() const { return m_line_pipeline; }
    rhi::binding_set_handle const& LineBindingSet() const { return m_line_binding_set; }
    rhi::binding_set_handle const& ShadowBindingSet() const { return m_shadow_binding_set; }
    rhi::buffer_handle const& DrawDataBuffer() const { return m_draw_data; }
    // The drawn frames counted so far: the frame number of the passes and of a material's last use.
    std::uint64_t FrameIndex() const { return m_frame_index; }

    device_kind DeviceKind() const { return m_device_kind; }
    NvRendererBackend* GetBackend() const { return m_backend.get(); }
    VeConfig const* GetConfig() const { return m_config.get(); }
    NvGbuffer* GetShadowGbuffer() const { return m_gbuffer_shadow.get(); }
    GbufferLighting* GetGbufferLighting() const { return m_gbuffer_lighting.get(); }
    VeShadowMap* GetShadowMap() const { return m_shadow_map.get(); }
    VeContactShadows* GetContactShadows() const { return m_contact_shadows.get(); }
    NvSsao* GetSsao() const { return m_ssao.get(); }
    NvGbuffer* GetGbuffer() const { return m_gbuffer.get(); }
    NvGbuffer* GetEnvironmentGbuffer() const { return m_gbuffer_cube.get(); }
    VeAutoExposure* GetAutoExposure() const { return m_auto_exposure.get(); }
    NvFSR* GetFSR() const { return m_fsr.get(); }
    Bloom* GetBloom() const { return m_bloom.get(); }
    // The "Renderer Debug" window, while it is visible; drawn once a frame into the open user-interface frame.
    void DrawDebugWindow();
    // Whether a Dear ImGui frame is open to draw windows into.
    static bool UiFrameOpen();
    GbufferBlitPass* GetGbufferBlit() const { return m_gbuffer_blit.get(); }
    TonemapPass* GetTonemap() const { return m_tonemap.get(); }
    rhi::framebuffer_handle const& GetForwardFramebuffer() const { return m_forward_framebuffer; }
    DrawStats& GetDrawStats() { return m_draw_stats; }
    DebugSwitches& GetDebugSwitches() { return m_debug_switches; }

    // What a drawn frame computes first: camera position P, view rotation V, far distance F, fovy (radians), the
    // reversed-depth projection Pr and the jittered projection Pj.
    struct FrameValues
    {
        glm::dvec3 position{0.0};
        glm::dmat4 view{1.0};
        double far_distance = 0.0;
        double fovy = 0.0;
        glm::dmat4 projection{1.0};
        glm::dmat4 jittered_projection{1.0};
    };
    FrameValues frame_values() const;
    // The projection constants last written ("Draw Constants"), and their buffer.
    frame_math::DrawConstants const& FrameConstants() const { return m_frame_constants; }
    rhi::buffer_handle const& DrawConstantsBuffer() const { return m_draw_constants; }
    bool ScenePrepared() const { return m_scene_prepared; }
    Sky* GetSky() const { return m_sky.get(); }
    // The shadow cascades the last drawn frame set up passes for.
    std::size_t ShadowCascadesDrawn() const { return m_shadow_cascades_drawn; }
    // The drawn frame's two lists, the sky's look-up tables and the main one; none before the first drawn frame.
    rhi::command_list const* SkyCommands() const { return m_sky_commands.get(); }
    VeEnvironment* GetEnvironment() const { return m_environment.get(); }
    // The passes of the environment's cube faces, as the last frame that redrew them set them up.
    std::array<RenderPass, 6> const& EnvironmentFaces() const { return m_environment_faces; }
    bool EnvironmentDrawn() const { return m_environment_drawn; }
    rhi::command_list const* MainCommands() const { return m_main_commands.get(); }

    // --- the gathered scene (scene_gathering.cpp) ---

    // Once, in the first ready frame: the sections' geometry, then the collectors in their order.
    void GatherScene();
    void CollectInstances();
    void CollectTracks();
    void CollectShapesAndLines();
    void CollectAnimObjs();
    void CollectAnimatedTrackCells();
    void CollectDynamics();
    // Once a frame before drawing: the camera's motion entry, the vehicles, moving tracks and animated models.
    void UpdateScene(glm::dvec3 const& Camera, double DrawRange, std::uint64_t Frame);
    void GatherDynamic(DynamicRecord& Record, std::uint64_t Frame);
    // The walk of a sub-model chain and everything below it into the target: an owner distance below 0 leaves the
    // ranges to the draw and keeps no motion.
    void GatherModel(GatheredModel& Target, TSubModel* First, skin_set const* Skins, double OwnerDistance2,
                     glm::dmat4 const& Parent);
    // Translation to the position, then the turns about y, x and z by the angles in degrees.
    static glm::dmat4 ModelPlacement(glm::dvec3 const& Position, glm::vec3 const& Angles);
    void GatherAnimObj(AnimObjRecord& Record, glm::dvec3 const& Camera, std::uint64_t Frame);
    // What every drawn frame runs before drawing: the vehicle records follow the vehicle table, then UpdateScene
    // unless "Pause Animation updates" is on.
    void FrameUpdate(glm::dvec3 const& Camera, double DrawRange, std::uint64_t Frame);
    // Records of vehicles whose table slot emptied go dead; vehicles new in the table get records.
    void SyncVehicleRecords();
    // The handler of a track batch's source chunk: the rebuilt chunk's vertices into the batch's part; false, and
    // nothing changed, when they are more than the part holds.
    bool UpdateTrackBatchVertices(std::size_t Batch, std::size_t Range, gfx::vertex_array const& Vertices);
    std::vector<TrackBatch> const& TrackBatches() const { return m_track_batches; }
    std::vector<InstanceBatch> const& InstanceBatches() const { return m_instance_batches; }
    QuadTree const& InstanceBatchTree() const { return m_instance_batch_tree; }
    // The 48-byte rows of a batch's instance buffer: the first three rows of (translation by minus the batch box
    // centre) × placement, for every placement.
    static std::vector<float> InstanceRows(InstanceBatch const& Batch);
    // The batches of the last DrawInstances in their drawing order: {material × 2^32 + translucent, batch}.
    struct BatchEntry
    {
        std::uint64_t key = 0;
        std::uint32_t index = 0;
    };
    std::vector<BatchEntry> const& BatchOrder() const { return m_batch_list; }
    QuadTree const& TrackBatchTree() const { return m_track_batch_tree; }
    // The model is about to be deleted: its record and motion entries go.
    void ForgetModel(TAnimModel const* Model);
    // Empties every gathered table; the next ready frame gathers again.
    void ResetScene();
    // Gathered from a region that is no longer the current one.
    bool SceneOutdated() const;
    // Centre and half extent of the chunk's vertex positions; zeros for no chunk.
    void SceneChunkBounds(std::uint64_t Geometry, glm::dvec3& Centre, glm::dvec3& HalfExtent) const;

    bool SceneGathered() const { return m_scene_prepared; }
    std::vector<ShapeRecord> const& Shapes() const { return m_shapes; }
    QuadTree const& ShapeTree() const { return m_shape_tree; }
    std::vector<ShapeRecord> const& Lines() const { return m_lines; }
    QuadTree const& LineTree() const { return m_line_tree; }
    std::vector<AnimObjRecord>& AnimObjs() { return m_animobjs; }
    QuadTree const& AnimObjTree() const { return m_animobj_tree; }
    std::vector<AnimatedTrackCell> const& AnimatedTrackCells() const { return m_animated_track_cells; }
    QuadTree const& AnimatedTrackCellTree() const { return m_animated_track_cell_tree; }
    std::vector<DynamicRecord>& Dynamics() { return m_dynamics; }
    std::vector<std::uint32_t> const& VisibleDynamics() const { return m_visible_dynamics; }
    std::uint32_t ControlledDynamic() const { return m_controlled_dynamic; }
    std::vector<LightRecord> const& Lights() const { return m_lights; }
    MotionCache& GetMotionCache();
    bool IsInstanced(void const* Owner, void const* SubModel) const;

    // --- drawing the gathered scene (scene_drawing.cpp) ---

    bool BindGeometry(std::uint64_t Geometry, RenderPass const& Pass, rhi::graphics_state& State,
                      std::uint32_t& DrawCount, bool& Indexed);
    bool BindMaterial(std::int32_t Material, bool Instanced, RenderPass const& Pass, rhi::graphics_state& State,
                      float& AlphaThreshold);
    bool BindLinePipeline(RenderPass const& Pass, rhi::graphics_state& State);
    void ApplyPassTargets(RenderPass const& Pass, rhi::graphics_state& State) const;
    void DrawItemList(std::vector<DrawItem> const& Items, RenderPass const& Pass,
                      glm::dvec3 const& PreviousCameraTranslation, double OwnerDistance2);
    void DrawControlledCab(RenderPass const& Pass);
    void DrawShapes(RenderPass const& Pass);
    void DrawDynamicsAndAnimObjs(RenderPass const& Pass);
    void DrawLines(RenderPass const& Pass);
    void DrawInstances(RenderPass const& Pass);
    void DrawTracks(RenderPass const& Pass);
    void GatherLights(RenderPass const& Pass);
    // The order of the last DrawDynamicsAndAnimObjs: {key, kind (0 animated model, 1 vehicle), index}.
    std::vector<nv_scene::SortEntry> const& DrawOrder() const { return m_sort_list; }

private:
    // one draw of one instance, counted into the statistics pair being filled
    void record_draw(RenderPass const& Pass, std::uint32_t Count, bool Indexed);
    bool load_noise_texture();
    // A texture of the store made from RGBA bytes (four a texel) on the device, ready for shaders; its handle.
    std::uint64_t add_texture(std::string const& Name, std::uint32_t Width, std::uint32_t Height,
                              std::uint8_t const* Rgba);
    // What a material binding that names no texture shows, by the binding's format hint: white for a colour (the
    // material's own colour alone), a normal facing straight out for a normal map, black for other data; made on
    // first use.
    std::uint64_t neutral_texture(int FormatHint);
    // the main G-buffer's width and height from "gfx.framebuffer.width" and "height"
    std::pair<std::uint32_t, std::uint32_t> main_target_size() const;
    void clear_back_buffer();
    void prepare_scene();
    void draw_scene();
    void draw_environment_faces(rhi::command_list& List, FrameValues const& Values);
    // A pass of the frame over the main G-buffer, with the frame's camera and switches.
    RenderPass scene_pass(NvPassKind Kind, FrameValues const& Values, rhi::command_list& List) const;
    static rhi::viewport viewport_of(rhi::framebuffer_handle const& Framebuffer);

    // in the order of their release, last first
    device_kind m_device_kind;
    std::shared_ptr<NvRendererBackend> m_backend;
    std::shared_ptr<NvRendererMessageCallback> m_message_callback;
    std::shared_ptr<NvImguiRenderer> m_imgui_renderer;
    std::shared_ptr<NvGbuffer> m_gbuffer;
    std::shared_ptr<NvGbuffer> m_gbuffer_cube;
    std::shared_ptr<NvGbuffer> m_gbuffer_shadow;
    std::shared_ptr<GbufferLighting> m_gbuffer_lighting;
    std::shared_ptr<GbufferBlitPass> m_gbuffer_blit;
    std::shared_ptr<NvSsao> m_ssao;
    std::shared_ptr<MotionCache> m_motion_cache;
    std::shared_ptr<InstanceBank> m_instance_bank;
    std::shared_ptr<TonemapPass> m_tonemap;
    std::shared_ptr<NvFSR> m_fsr;
    std::shared_ptr<VeEnvironment> m_environment;
    std::shared_ptr<VeShadowMap> m_shadow_map;
    std::shared_ptr<VeContactShadows> m_contact_shadows;
    std::shared_ptr<Bloom> m_bloom;
    std::shared_ptr<Sky> m_sky;
    std::shared_ptr<VeAutoExposure> m_auto_exposure;
    std::shared_ptr<VeConfig> m_config;
    glm::dmat4 m_previous_view_projection{1.0};
    glm::dmat4 m_previous_view_rotation{1.0};
    bool m_debug_window_visible = false;
    std::mutex m_frame_mutex;
    NvGeometryBanks m_geometry;
    FrustumTester m_camera_frustum;
    std::vector<MaterialCache> m_materials;
    std::unordered_map<std::string, material_handle> m_material_names;
    std::unordered_map<int, std::uint64_t> m_neutral_textures; // by format hint
    std::unordered_map<std::string_view, std::shared_ptr<MaterialTemplate>> m_material_templates;
    rhi::buffer_handle m_draw_data;
    rhi::binding_layout_handle m_draw_layout_a;
    rhi::binding_layout_handle m_draw_layout_b;
    rhi::binding_layout_handle m_shadow_layout;
    rhi::binding_layout_handle m_line_layout;
    rhi::binding_layout_handle m_masked_shadow_layout;
    rhi::binding_set_handle m_draw_binding_set_a;
    rhi::binding_set_handle m_draw_binding_set_b;
    rhi::binding_set_handle m_shadow_binding_set;
    rhi::binding_set_handle m_line_binding_set;
    std::unordered_map<std::string, rhi::shader_handle> m_material_vertex_shaders;
    rhi::shader_handle m_shadow_masked_shader;
    std::array<rhi::input_layout_handle, 2> m_input_layouts;
    std::array<std::array<rhi::graphics_pipeline_handle, 2>, 2> m_default_shadow_pipelines;
    rhi::graphics_pipeline_handle m_line_pipeline;
    std::uint64_t m_frame_index = 0;
    bool m_scene_prepared = false;
    bool m_environment_drawn = false;
    rhi::framebuffer_handle m_forward_framebuffer;
    rhi::buffer_handle m_draw_constants;
    rhi::command_list_handle m_frame_commands;
    rhi::command_list_handle m_sky_commands;
    rhi::command_list_handle m_main_commands;
    std::uint64_t m_sky_submission = 0;
    std::array<RenderPass, 6> m_environment_faces;
    std::array<FrustumTester, 6> m_environment_frusta;
    frame_math::DrawConstants m_frame_constants;
    std::size_t m_shadow_cascades_drawn = 0;
    // the culling of each shadow cascade's pass
    std::vector<NvFrustumTester> m_shadow_frusta;
    // drawn frames; the noise of the screen-space shadows and occlusion turns with it
    std::uint64_t m_drawn_frames = 0;
    glm::mat4 m_previous_projection{1.f};
    DrawStats m_draw_stats;
    DebugSwitches m_debug_switches;

    // the gathered scene
    struct InstancedKeyHash
    {
        std::size_t operator()(std::pair<void const*, void const*> const& Key) const
        {
            return std::hash<void const*>()(Key.first) * 31 ^ std::hash<void const*>()(Key.second);
        }
    };
    std::vector<ShapeRecord> m_shapes;
    QuadTree m_shape_tree;
    std::vector<ShapeRecord> m_lines;
    QuadTree m_line_tree;
    std::vector<AnimObjRecord> m_animobjs;
    QuadTree m_animobj_tree;
    std::vector<AnimatedTrackCell> m_animated_track_cells;
    QuadTree m_animated_track_cell_tree;
    std::vector<DynamicRecord> m_dynamics;
    std::vector<TrackBatch> m_track_batches;
    std::vector<InstanceBatch> m_instance_batches;
    QuadTree m_instance_batch_tree;
    std::vector<BatchEntry> m_batch_list;
    QuadTree m_track_batch_tree;
    std::vector<TDynamicObject const*> m_vehicle_slots; // the vehicle each table slot held at the last look
    std::vector<std::uint32_t> m_visible_dynamics;
    std::uint32_t m_controlled_dynamic = no_vehicle;
    // {owner, sub-model}; sub-model none: the whole owner
    std::unordered_set<std::pair<void const*, void const*>, InstancedKeyHash> m_instanced;
    std::vector<LightRecord> m_lights;
    std::vector<nv_scene::SortEntry> m_sort_list;
    std::uint64_t m_gathered_region = 0; // the serial of the region gathered from
    DrawStats::pair* m_stats_pair = nullptr;
};
