#pragma once

// The sky of the advanced renderer: the atmosphere settings, the light of the sky (the brighter of sun and moon,
// from the model in sky_light.h) and the sky's GPU tables, rebuilt at the start of every drawn frame ("Sky LUT
// render"):
// 1. "Sky constants": the coefficients of the atmosphere for the settings and the day of year;
// 2. the transmittance table (128 x 128), drawn by SkyTransmittancePass;
// 3. the aerial-perspective volume "Sky Aerial LUT" (128 x 256 x 16, registered as "sky_aerial_lut") and the sky
//    radiance "Sky Texture" (256 x 512), computed by SkyAerialLut from this frame's transmittance.
// The layout of the tables, for writers and readers, is in shaders/sky_common.hlsli.
//
// The sky bodies' directions come from the world environment, the day of year from the scenario clock and the
// camera height from the camera record of the settings.

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "renderer/d3d12/fullscreen_pass.h"
#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"
#include "renderer/d3d12/sky_light.h"

class NvRenderer;
class NvRendererBackend;
class Sky;

// "Sky constants", as the shaders read them at b13.
struct SkyConstants
{
    glm::vec4 aerosol_absorption{0.f};
    glm::vec4 aerosol_scattering{0.f};
    glm::vec4 ground_albedo{0.f};
    float aerosol_height = 0.f;
    float aerosol_turbidity = 0.f;
    float aerosol_base = 0.f;
    float aerosol_background = 0.f; // the background density over the base density
    float ozone_column = 0.f;
    float fog_factor = 0.f;
    float fog_offset = 0.f;
    float fog_height = 0.f;
};
static_assert(sizeof(SkyConstants) == 80);
SkyConstants MakeSkyConstants(SkySettings const& Settings, std::int32_t DayOfYear);

// "Sky Aerial LUT Dispatch Constants", at b0 of the two table dispatches.
struct SkyDispatchConstants
{
    glm::mat4 inverse_view_rotation{1.f};
    glm::mat4 inverse_projection{1.f};
    glm::vec3 sun_direction{0.f};
    float camera_height = 0.f;
    glm::vec3 moon_direction{0.f};
    float far_distance = 0.f;
};
static_assert(sizeof(SkyDispatchConstants) == 160);
// From the projection without jitter (whose far plane it takes) and the view rotation.
SkyDispatchConstants MakeSkyDispatchConstants(glm::dmat4 const& Projection, glm::dmat4 const& View,
                                              glm::vec3 const& Sun, glm::vec3 const& Moon, float CameraHeight);

// The far distance of a reversed-depth projection of the frame.
double FarPlaneOf(glm::dmat4 const& Projection);

// What the "Aerosol Type" box shows for a value: "Rural", "Urban", or "INVALID".
char const* AerosolTypePreview(std::int32_t Type);

// Where the sky is seen from: the sky bodies, the day of year and the camera's height.
struct SkyView
{
    glm::vec3 sun{0.f, 1.f, 0.f};
    glm::vec3 moon{0.f, -1.f, 0.f};
    std::int32_t day_of_year = 1;
    float camera_height = 0.f;
};
// The world environment's sun and moon, the scenario clock's day and the camera of the settings, as they stand.
SkyView CurrentSkyView();

class SkyTransmittancePass : public FullScreenPass
{
public:
    static constexpr std::uint32_t size = 128;

    SkyTransmittancePass(NvRendererBackend* Backend, Sky* Owner) : FullScreenPass(Backend), m_sky(Owner) {}

    bool Init() override;
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override;
    rhi::framebuffer_handle GetFramebuffer() override { return m_framebuffer; }
    void Render(rhi::command_list& CommandList) override;

    rhi::texture_handle const& Texture() const { return m_texture; }

private:
    Sky* m_sky;
    rhi::shader_handle m_pixel_shader;
    rhi::binding_layout_handle m_binding_layout;
    rhi::binding_set_handle m_binding_set;
    rhi::framebuffer_handle m_framebuffer;
    rhi::texture_handle m_texture;
};

class SkyAerialLut
{
public:
    static constexpr std::uint32_t lut_width = 128;
    static constexpr std::uint32_t lut_height = 256;
    static constexpr std::uint32_t lut_slices = 16;
    static constexpr std::uint32_t sky_width = 256;
    static constexpr std::uint32_t sky_height = 512;

    SkyAerialLut(NvRendererBackend* Backend, Sky* Owner) : m_backend(Backend), m_sky(Owner) {}
    bool Init(rhi::texture_handle const& Transmittance);
    // Writes the constants and dispatches the volume, then the sky texture.
    void Render(rhi::command_list& CommandList, SkyDispatchConstants const& Constants);

    rhi::texture_handle const& AerialLut() const { return m_aerial_lut; }
    rhi::texture_handle const& SkyTexture() const { return m_sky_texture; }
    rhi::sampler_handle const& Sampler() const { return m_sampler; }

private:
    NvRendererBackend* m_backend;
    Sky* m_sky;
    rhi::texture_handle m_aerial_lut;
    rhi::texture_handle m_sky_texture;
    rhi::buffer_handle m_constants;
    rhi::sampler_handle m_sampler;
    rhi::compute_pipeline_handle m_lut_pipeline;
    rhi::compute_pipeline_handle m_sky_pipeline;
    rhi::binding_set_handle m_lut_set;
    rhi::binding_set_handle m_sky_set;
};

class Sky : public VeResourceRegistry
{
public:
    using Light = sky_light::SkyLightModel::Light;

    explicit Sky(NvRenderer* Renderer);
    ~Sky() override;

    // Before the deferred lighting's: makes the constants and both table makers, registers "sky_aerial_lut".
    bool Init();
    // "Sky LUT render": the constants, the transmittance, the volume and the sky texture, in that order.
    void RenderLuts(rhi::command_list& CommandList, glm::dmat4 const& Projection, glm::dmat4 const& View);
    void UpdateConstants(rhi::command_list& CommandList);
    // The "Sky settings" window, while it is open; changes hold from the next frame on.
    void DrawSettingsWindow();
    void OpenSettingsWindow() { settings_open = true; }

    sky_light::SkyLightModel LightModel() const;
    // The brighter of sun and moon, seen from the camera.
    Light DominantLight() const;
    glm::vec3 SunColor() const;

    rhi::buffer_handle const& ConstantBuffer() const { return m_constants; }
    SkyTransmittancePass* TransmittancePass() const { return m_transmittance.get(); }
    SkyAerialLut* AerialLut() const { return m_aerial.get(); }

    SkySettings settings;
    bool settings_open = false;
    // While set, DominantLight answers this light instead of the model's: the lighting checked under a chosen light.
    std::optional<Light> fixed_light;

private:
    NvRendererBackend* m_backend = nullptr;
    rhi::buffer_handle m_constants;
    std::shared_ptr<SkyTransmittancePass> m_transmittance;
    std::shared_ptr<SkyAerialLut> m_aerial;
};
