#pragma once

// The renderer's image-based lighting, kept up to date with the sky and the surroundings, and the sky behind the
// scene.
//
// The frame draws the scene around the camera into the six faces of the environment G-buffer whenever
// ShouldRenderFaces allows it; at the end of every frame from then on UpdateDynamicEnvironment takes one step of a
// refresh cycle, spread over frames by a budget of 256 x 256 texels (of every face) a call:
//   stage 0  a new cycle waits for the GPU to finish the last one, then snapshots the sky's textures;
//   stage 1  lights the faces into level 0 of the working cube "Dynamic Skybox"[1], tile by tile, then its mips;
//   stage 2  convolves the diffuse irradiance cube (64 x 64) in one dispatch;
//   stage 3  pre-filters the six mips of the specular cube, tile by tile;
//   stage 4  copies both into the published cubes ("env_dynamic_diffuse", "env_dynamic_specular") and arms the
//            GPU query the next cycle and the next face redraw wait for.
// The stages run on in one call as far as the budget goes. "env_brdf_lut" (512 x 512, the split-sum table) is
// computed once at start-up. The cubes' layout and what they hold is in shaders/envmap_common.hlsli.
//
// EnvironmentRenderPass, the skybox, draws the live sky texture into the main G-buffer's emission wherever the
// depth still holds its cleared far value.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/fullscreen_pass.h"
#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvGbuffer;
class NvRenderer;
class NvRendererBackend;
class Sky;
class VeEnvironment;

// The cube lighting's push constants.
struct CubeLightingConstants
{
    std::uint32_t tile_x = 0;
    std::uint32_t tile_y = 0;
    std::uint32_t unused0 = 0;
    std::uint32_t unused1 = 0;
    glm::vec3 light_direction{0.f};
    float camera_height = 0.f;
    glm::vec3 light_colour{0.f};
};
static_assert(sizeof(CubeLightingConstants) == 44);

// The convolutions' push constants.
struct IblConstants
{
    float one = 1.f;
    float roughness = 0.f;
    float sample_count = 32.f;
    float source_size = 2048.f;
    float lod_bias = 0.f;
    std::uint32_t tile_x = 0;
    std::uint32_t tile_y = 0;
    std::uint32_t unused = 0;

    static IblConstants GenerateMip(std::uint32_t TileX, std::uint32_t TileY);
    static IblConstants Diffuse(std::uint32_t SourceWidth);
    // Level `Level` of `Levels`, from a source of `SourceWidth` into a target of `TargetWidth` at level 0.
    static IblConstants Specular(std::uint32_t Level, std::uint32_t Levels, std::uint32_t SourceWidth,
                                 std::uint32_t TargetWidth, std::uint32_t TileX, std::uint32_t TileY);
    static IblConstants IntegrateBrdf();
};
static_assert(sizeof(IblConstants) == 32);

// The refresh cycle's course on the processor: which stage runs, which tiles it dispatches in one call.
class EnvironmentRefresh
{
public:
    struct Dispatch
    {
        int stage = 0; // 1 lighting (level 0) or mip, 2 diffuse, 3 specular
        std::uint32_t level = 0;
        std::uint32_t tile_x = 0;
        std::uint32_t tile_y = 0;
        std::uint32_t width = 0; // texels of the tile, on each face
        std::uint32_t height = 0;
    };
    struct Step
    {
        bool snapshot = false; // stage 0 ran: the sky's textures are copied
        std::vector<Dispatch> dispatches;
        bool publish = false; // stage 4 ran: the cubes are published, the query armed
    };

    // `Size` texels a side of the working cube with `Mips` levels; the specular cube `Size` with `SpecularMips`.
    EnvironmentRefresh(std::uint32_t Size, std::uint32_t Mips, std::uint32_t SpecularMips, std::uint32_t TileSize);

    // One call's work, from the stage where the last call left off.
    Step Advance();

    int stage = 0;
    std::uint32_t level = 0;
    std::uint32_t tile_x = 0;
    std::uint32_t tile_y = 0;

private:
    // level by level, tile by tile, within the budget; true once every level is done
    bool tiles(int Stage, std::uint32_t Levels, std::uint32_t& Budget, Step& Result);

    std::uint32_t m_size;
    std::uint32_t m_mips;
    std::uint32_t m_specular_mips;
    std::uint32_t m_tile_size;
};

// The roughness the specular cube's level is filtered for: (level / (levels - 1))^2.
float SpecularRoughness(std::uint32_t Level, std::uint32_t Levels);

class EnvironmentRenderPass : public FullScreenPass
{
public:
    // The constants of one draw.
    struct Constants
    {
        glm::mat4 inverse_view_projection{1.f};
        glm::mat4 reprojection{1.f};
        glm::vec3 sun_direction{0.f};
        float camera_height = 0.f;
        glm::vec3 moon_direction{0.f};
    };
    static_assert(sizeof(Constants) == 156);

    EnvironmentRenderPass(NvRendererBackend* Backend, NvGbuffer* Gbuffer, VeEnvironment* Owner, Sky* SkyModel)
        : FullScreenPass(Backend), m_gbuffer(Gbuffer), m_environment(Owner), m_sky(SkyModel)
    {
    }

    bool Init() override;
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override;
    rhi::framebuffer_handle GetFramebuffer() override;
    void Render(rhi::command_list& CommandList) override;

    // J, P, V, M in double precision: the jitter, the camera's projection and view, the previous view-projection.
    static Constants MakeConstants(glm::dmat4 const& Jitter, glm::dmat4 const& Projection, glm::dmat4 const& View,
                                   glm::dmat4 const& Reprojection, glm::vec3 const& Sun, glm::vec3 const& Moon,
                                   float CameraHeight);
    void UpdateConstants(rhi::command_list& CommandList, Constants const& Values);

private:
    NvGbuffer* m_gbuffer;
    VeEnvironment* m_environment;
    Sky* m_sky;
    rhi::buffer_handle m_constants;
    rhi::texture_handle m_skybox;
    rhi::binding_layout_handle m_binding_layout;
    std::array<rhi::binding_set_handle, 2> m_binding_sets;
    rhi::shader_handle m_pixel_shader;
};

class VeEnvironment : public VeResourceRegistry
{
public:
    static constexpr std::uint32_t tile_size = 256;
    static constexpr std::uint32_t diffuse_size = 64;
    static constexpr std::uint32_t specular_mips = 6;
    static constexpr std::uint32_t brdf_size = 512;

    VeEnvironment(NvRenderer* Renderer, NvGbuffer* Gbuffer, Sky* SkyModel);
    ~VeEnvironment() override;

    // The sky and the G-buffers exist; the sky image's name is not read.
    bool Init(std::string const& SkyImage = {});
    // Whether the frame may redraw the environment faces: no cycle yet, or the last one finished on the GPU.
    bool ShouldRenderFaces();
    // One step of the refresh from the environment G-buffer's faces.
    void UpdateDynamicEnvironment(NvGbuffer const& Faces);
    std::int32_t GetDynamicIndex() const { return m_published_index; }
    void DrawSkybox(rhi::command_list& CommandList, glm::dmat4 const& Jitter, glm::dmat4 const& Projection,
                    glm::dmat4 const& View, glm::dmat4 const& Reprojection);

    std::uint32_t Size() const { return m_size; }
    EnvironmentRefresh const& Refresh() const { return m_refresh; }
    // What the last call of UpdateDynamicEnvironment did.
    EnvironmentRefresh::Step const& LastStep() const { return m_last_step; }
    rhi::texture_handle const& Skybox() const { return m_skybox; }
    rhi::texture_handle const& DynamicSkybox(std::size_t Index) const { return m_dynamic_skybox[Index]; }
    rhi::texture_handle const& DiffuseIbl(std::size_t Index) const { return m_diffuse[Index]; }
    rhi::texture_handle const& SpecularIbl(std::size_t Index) const { return m_specular[Index]; }
    rhi::texture_handle const& BrdfLut() const { return m_brdf; }
    rhi::texture_handle const& EnvmapSkyTexture() const { return m_sky_texture; }
    rhi::texture_handle const& EnvmapAerialLut() const { return m_aerial_lut; }
    rhi::buffer_handle const& InverseFaceProjectionBuffer() const { return m_inverse_face_projection; }
    rhi::sampler_handle const& LinearClampSampler() const { return m_linear_clamp; }
    rhi::sampler_handle const& LinearClampVRepeatHSampler() const { return m_linear_wrap_u; }
    EnvironmentRenderPass* RenderPass() const { return m_pass.get(); }

    // The inverse of the faces' reversed-depth projection (90 degrees, aspect 1, near 0.1 m, far `Far`).
    static glm::mat4 InverseFaceProjection(double Far);

private:
    rhi::binding_set_handle const& binding_set(int Stage, std::uint32_t Level, NvGbuffer const& Faces);
    rhi::texture_handle make_cube(char const* Name, std::uint32_t Size, std::uint32_t Mips, bool Published);

    NvRenderer* m_renderer;
    NvRendererBackend* m_backend;
    NvGbuffer* m_gbuffer;
    Sky* m_sky;
    std::uint32_t m_size = 256;
    std::uint32_t m_mips = 9;
    EnvironmentRefresh m_refresh{256, 9, specular_mips, tile_size};
    EnvironmentRefresh::Step m_last_step;
    rhi::event_query_handle m_query;
    bool m_query_armed = false;
    std::int32_t m_published_index = 0;

    rhi::texture_handle m_skybox;
    std::array<rhi::texture_handle, 2> m_dynamic_skybox;
    std::array<rhi::texture_handle, 2> m_diffuse;
    std::array<rhi::texture_handle, 2> m_specular;
    rhi::texture_handle m_brdf;
    rhi::texture_handle m_sky_texture;
    rhi::texture_handle m_aerial_lut;
    rhi::buffer_handle m_inverse_face_projection;
    rhi::sampler_handle m_linear_wrap_u;
    rhi::sampler_handle m_linear_clamp;
    rhi::sampler_handle m_point_clamp;
    rhi::binding_layout_handle m_layout_lighting;
    rhi::binding_layout_handle m_layout_convolution;
    rhi::binding_layout_handle m_layout_brdf;
    rhi::compute_pipeline_handle m_cube_lighting;
    rhi::compute_pipeline_handle m_generate_mip;
    rhi::compute_pipeline_handle m_diffuse_ibl;
    rhi::compute_pipeline_handle m_specular_ibl;
    rhi::compute_pipeline_handle m_integrate_brdf;
    // made on first use: (stage, level, set index)
    std::map<std::tuple<int, std::uint32_t, int>, rhi::binding_set_handle> m_binding_sets;
    std::shared_ptr<EnvironmentRenderPass> m_pass;
};
