/*
 * Builds the sky's GPU tables and answers for its light on the processor. Sky owns the constant
 * buffer that both table makers bind, so Sky::Init creates that buffer first, then the
 * transmittance pass, then the aerial pass, which binds the transmittance texture. RenderLuts
 * keeps the same order per frame: write the constants, draw the transmittance, dispatch the two
 * compute tables that sample it. The light queries bypass the tables and build a SkyLightModel
 * from the same settings, so edits in the settings window reach both.
 */
#include "renderer/d3d12/sky.h"

#include <cmath>

#include <glm/matrix.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/renderer.h"
#include "simulation/world_environment.h"

namespace
{

// The buffer is volatile with up to 16 versions because its contents are written anew in every
// RenderLuts, ahead of the draw or dispatch that reads them.
rhi::buffer_handle make_volatile_constants(rhi::device& Device, std::uint64_t Size, char const* Name)
{
    rhi::buffer_desc desc;
    desc.byte_size = Size;
    desc.debug_name = Name;
    desc.is_constant_buffer = true;
    desc.is_volatile = true;
    desc.max_versions = 16;
    desc.initial_state = rhi::resource_states::constant_buffer;
    desc.keep_initial_state = true;
    return Device.create_buffer(desc);
}

// Rounds up so that a partly filled last group is still dispatched: 128 texels in groups of 8 give
// 135 / 8 = 16, while 130 would give 137 / 8 = 17. Group must not be 0.
std::uint32_t groups(std::uint32_t Size, std::uint32_t Group)
{
    return (Size + Group - 1) / Group;
}

} // namespace

SkyConstants MakeSkyConstants(SkySettings const& Settings, std::int32_t DayOfYear)
{
    auto const aerosol = sky_light::AerosolOf(Settings.aerosol_type);
    SkyConstants constants;
    constants.aerosol_absorption = aerosol.absorption;
    constants.aerosol_scattering = aerosol.scattering;
    // One slider value is spread over all four spectral lanes, so the ground is grey.
    constants.ground_albedo = glm::vec4(Settings.ground_albedo);
    constants.aerosol_height = aerosol.scale_height;
    constants.aerosol_turbidity = Settings.aerosol_turbidity;
    constants.aerosol_base = aerosol.base_density;
    // An aerosol type other than 0 and 1 has a base density of 0; the test gives a ratio of 0
    // there instead of an infinity in the constants. For type 0 the ratio is 2000 / 8.544e15,
    // about 2.3e-13.
    constants.aerosol_background =
        aerosol.base_density > 0.f ? sky_light::aerosol_background / aerosol.base_density : 0.f;
    constants.ozone_column = static_cast<float>(sky_light::OzoneColumn(DayOfYear));
    constants.fog_factor = static_cast<float>(sky_light::FogFactor(Settings.visibility));
    constants.fog_offset = Settings.fog_offset;
    constants.fog_height = Settings.fog_height;
    return constants;
}

// Dividing the two entries cancels n / (F - n) and leaves F: with n = 0.1 and F = 1000 they are
// about 0.10001 and 0.00010001, and the quotient is 1000. An infinite far plane makes [2][2] zero,
// and the answer is then 0.
double FarPlaneOf(glm::dmat4 const& Projection)
{
    // [3][2] = F n / (F - n) and [2][2] = n / (F - n)
    return Projection[2][2] != 0.0 ? Projection[3][2] / Projection[2][2] : 0.0;
}

SkyDispatchConstants MakeSkyDispatchConstants(glm::dmat4 const& Projection, glm::dmat4 const& View,
                                              glm::vec3 const& Sun, glm::vec3 const& Moon, float CameraHeight)
{
    SkyDispatchConstants constants;
    glm::dmat4 rotation = glm::inverse(View);
    // glm indexes by column and then row, so the loop clears the bottom row of the first three
    // columns, and the assignment after it replaces the translation column. What stays is the 3 x
    // 3 camera-to-world rotation, even if the view carried a translation.
    for (int column = 0; column < 3; ++column)
    {
        rotation[column][3] = 0.0;
    }
    rotation[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    constants.inverse_view_rotation = glm::mat4(rotation);
    // Inverted in double precision and narrowed afterwards, so that the inversion itself does not
    // work on rounded floats.
    constants.inverse_projection = glm::mat4(glm::inverse(Projection));
    constants.sun_direction = Sun;
    constants.moon_direction = Moon;
    constants.camera_height = CameraHeight;
    constants.far_distance = static_cast<float>(FarPlaneOf(Projection));
    return constants;
}

char const* AerosolTypePreview(std::int32_t Type)
{
    switch (Type)
    {
    case 0:
        return "Rural";
    case 1:
        return "Urban";
    default:
        return "INVALID";
    }
}

// Nothing is cached: each call reads the live state, so two calls agree only while the clock, the
// sky bodies and the camera stay put. The height is the camera's world y, the axis SkyLightModel
// also takes as up.
SkyView CurrentSkyView()
{
    SkyView view;
    view.sun = simulation::Environment.sun.direction();
    view.moon = simulation::Environment.moon.direction();
    view.day_of_year = scenario_clock_instance().year_day;
    view.camera_height = static_cast<float>(Global.camera.position.y);
    return view;
}

// ---- the transmittance table

bool SkyTransmittancePass::Init()
{
    auto* device = m_backend->GetDevice();
    m_pixel_shader = m_backend->CreateUtilityShader("sky_transmittance", rhi::shader_type::pixel);
    if (!m_pixel_shader)
    {
        return false;
    }
    rhi::texture_desc desc;
    desc.width = size;
    desc.height = size;
    // An unorm format holds values from 0 to 1 in steps of 1/255, the range a transmittance has.
    desc.format = rhi::pixel_format::rgba8_unorm;
    desc.is_render_target = true;
    desc.initial_state = rhi::resource_states::shader_resource;
    desc.keep_initial_state = true;
    m_texture = device->create_texture(desc);

    rhi::binding_set_desc set;
    // Binds the buffer that exists at this moment, so Sky must have made its constants before this
    // runs. If that buffer were ever recreated, this set would have to be rebuilt as well.
    set.items.push_back(rhi::binding_set_item::constant_buffer(13, m_sky->ConstantBuffer()));
    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::pixel;
    // The kind is taken from the set's own item, which keeps layout and set in agreement.
    layout.items.push_back({set.items.back().kind, 13, 0});
    m_binding_layout = device->create_binding_layout(layout);
    m_binding_set = device->create_binding_set(set, m_binding_layout);

    rhi::framebuffer_desc framebuffer;
    framebuffer.colour.push_back({m_texture});
    m_framebuffer = device->create_framebuffer(framebuffer);
    // The base's Init comes last, once the shader, layout and framebuffer that the overrides hand
    // out are in place, and is skipped if the set or the framebuffer failed.
    return m_binding_set && m_framebuffer && FullScreenPass::Init();
}

void SkyTransmittancePass::CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc)
{
    // The base fills in its part first, so that the pixel shader set below is the one that stands.
    FullScreenPass::CreatePipelineDesc(PipelineDesc);
    PipelineDesc.ps = m_pixel_shader;
    PipelineDesc.binding_layouts.push_back(m_binding_layout);
}

void SkyTransmittancePass::Render(rhi::command_list& CommandList)
{
    rhi::graphics_state state;
    InitState(state);
    // Appended after whatever InitState put in, just as CreatePipelineDesc appends the layout
    // after the base's; sets and layouts have to line up by position.
    state.bindings.push_back(m_binding_set);
    CommandList.set_graphics_state(state);
    Draw(CommandList);
}

// ---- the aerial perspective and the sky texture

bool SkyAerialLut::Init(rhi::texture_handle const& Transmittance)
{
    auto* device = m_backend->GetDevice();
    m_constants = make_volatile_constants(*device, sizeof(SkyDispatchConstants), "Sky Aerial LUT Dispatch Constants");

    rhi::texture_desc lut;
    lut.width = lut_width;
    lut.height = lut_height;
    lut.array_size = lut_slices;
    lut.dimension = rhi::texture_dimension::texture_2d_array;
    lut.format = rhi::pixel_format::rgba16_float;
    lut.is_uav = true;
    lut.initial_state = rhi::resource_states::common;
    lut.keep_initial_state = true;
    lut.debug_name = "Sky Aerial LUT";
    // clear air until the first frame computes it: nothing scattered in, nothing taken out
    lut.clear_value = {0.f, 0.f, 0.f, 1.f};
    m_aerial_lut = device->create_texture(lut);
    // Starts as a copy, so the format, the unordered access and the states carry over from the
    // volume; a change to those above changes the sky texture too.
    rhi::texture_desc sky = lut;
    sky.width = sky_width;
    sky.height = sky_height;
    sky.array_size = 1;
    sky.dimension = rhi::texture_dimension::texture_2d;
    sky.debug_name = "Sky Texture";
    sky.clear_value = {0.f, 0.f, 0.f, 0.f};
    m_sky_texture = device->create_texture(sky);

    auto lut_shader = m_backend->CreateUtilityShader("sky_aerial_lut", rhi::shader_type::compute);
    auto sky_shader = m_backend->CreateUtilityShader("sky", rhi::shader_type::compute);
    if (!lut_shader || !sky_shader || !m_aerial_lut || !m_sky_texture)
    {
        return false;
    }

    rhi::sampler_desc sampler;
    // Clamping makes a lookup beyond the table's edge take the edge texel instead of wrapping
    // round to the opposite end.
    sampler.address_u = sampler.address_v = sampler.address_w = rhi::sampler_address::clamp;
    sampler.border_colour = {1.f, 1.f, 1.f, 1.f};
    m_sampler = device->create_sampler(sampler);

    // The inputs both shaders share. Slot 13 appears three times without a clash because constant
    // buffers, textures and samplers are numbered separately.
    auto const common = [&](rhi::binding_set_desc& Set) {
        Set.items.push_back(rhi::binding_set_item::constant_buffer(0, m_constants));
        Set.items.push_back(rhi::binding_set_item::constant_buffer(13, m_sky->ConstantBuffer()));
        Set.items.push_back(rhi::binding_set_item::texture_srv(13, Transmittance));
        Set.items.push_back(rhi::binding_set_item::sampler(13, m_sampler));
    };
    auto const layout_of = [&](rhi::binding_set_desc const& Set) {
        rhi::binding_layout_desc layout;
        layout.visibility = rhi::shader_stages::compute;
        for (auto const& item : Set.items)
        {
            layout.items.push_back({item.kind, item.slot, 0});
        }
        return device->create_binding_layout(layout);
    };
    rhi::binding_set_desc lut_set;
    common(lut_set);
    lut_set.items.push_back(rhi::binding_set_item::texture_uav(0, m_aerial_lut));
    rhi::binding_set_desc sky_set;
    common(sky_set);
    // The sky texture is written through slot 1 and the volume through slot 0, so the two passes
    // need separate layouts.
    sky_set.items.push_back(rhi::binding_set_item::texture_uav(1, m_sky_texture));
    auto const lut_layout = layout_of(lut_set);
    auto const sky_layout = layout_of(sky_set);
    m_lut_set = device->create_binding_set(lut_set, lut_layout);
    m_sky_set = device->create_binding_set(sky_set, sky_layout);
    rhi::compute_pipeline_desc pipeline;
    pipeline.cs = lut_shader;
    pipeline.binding_layouts = {lut_layout};
    m_lut_pipeline = device->create_compute_pipeline(pipeline);
    // The description is reused, so both the shader and the layout must be replaced before the
    // second pipeline is made.
    pipeline.cs = sky_shader;
    pipeline.binding_layouts = {sky_layout};
    m_sky_pipeline = device->create_compute_pipeline(pipeline);
    return m_lut_set && m_sky_set && m_lut_pipeline && m_sky_pipeline;
}

void SkyAerialLut::Render(rhi::command_list& CommandList, SkyDispatchConstants const& Constants)
{
    // One write serves both dispatches below.
    CommandList.write_buffer(m_constants, &Constants, sizeof(Constants));
    rhi::compute_state state;
    state.pipeline = m_lut_pipeline;
    state.bindings = {m_lut_set};
    CommandList.set_compute_state(state);
    // 16 x 32 groups of 8 x 8 texels. The depth count is 1 although the volume has 16 slices, so
    // the shader has to fill all slices from one layer of groups.
    CommandList.dispatch(groups(lut_width, 8), groups(lut_height, 8), 1);
    state.pipeline = m_sky_pipeline;
    state.bindings = {m_sky_set};
    CommandList.set_compute_state(state);
    CommandList.dispatch(groups(sky_width, 8), groups(sky_height, 8), 1);
}

// ---- the sky

Sky::Sky(NvRenderer* Renderer)
    : VeResourceRegistry(Renderer), m_backend(Renderer->GetBackend()),
      m_transmittance(std::make_shared<SkyTransmittancePass>(m_backend, this)),
      m_aerial(std::make_shared<SkyAerialLut>(m_backend, this))
{
}

Sky::~Sky() = default;

bool Sky::Init()
{
    if (m_backend == nullptr || m_backend->GetDevice() == nullptr)
    {
        return false;
    }
    CreateTextureManager();
    m_constants = make_volatile_constants(*m_backend->GetDevice(), sizeof(SkyConstants), "Sky constants");
    // The || chain fixes the order: the transmittance texture is asked for only after its pass has
    // been set up successfully.
    if (!m_constants || !m_transmittance->Init() || !m_aerial->Init(m_transmittance->Texture()))
    {
        write_error_log("Bad init: the sky's tables could not be made");
        return false;
    }
    // Reached only when everything above succeeded, so a failed Init publishes no half-made table.
    RegisterResource(true, "sky_aerial_lut", m_aerial->AerialLut(), 1);
    return true;
}

void Sky::UpdateConstants(rhi::command_list& CommandList)
{
    auto const constants = MakeSkyConstants(settings, scenario_clock_instance().year_day);
    CommandList.write_buffer(m_constants, &constants, sizeof(constants));
}

void Sky::RenderLuts(rhi::command_list& CommandList, glm::dmat4 const& Projection, glm::dmat4 const& View)
{
    UpdateConstants(CommandList);
    CommandList.begin_marker("Sky transmittance");
    m_transmittance->Render(CommandList);
    CommandList.end_marker();
    // One snapshot supplies sun, moon and height, so the values in the dispatch constants belong
    // together.
    auto const view = CurrentSkyView();
    m_aerial->Render(CommandList,
                     MakeSkyDispatchConstants(Projection, View, view.sun, view.moon, view.camera_height));
}

// Building the model is cheap; the cost lies in its queries. DominantLight marches 32 steps
// towards the sun and 32 towards the moon per call, so a caller needing the light repeatedly
// should keep the result.
sky_light::SkyLightModel Sky::LightModel() const
{
    auto const view = CurrentSkyView();
    return sky_light::SkyLightModel(settings, view.day_of_year, view.camera_height);
}

Sky::Light Sky::DominantLight() const
{
    // The override affects this answer alone: SunColor and the GPU tables go on following the real
    // sky.
    if (fixed_light)
    {
        return *fixed_light;
    }
    auto const view = CurrentSkyView();
    return LightModel().DominantLight(view.sun, view.moon);
}

glm::vec3 Sky::SunColor() const
{
    return LightModel().SunColor(CurrentSkyView().sun);
}

void Sky::DrawSettingsWindow()
{
    // windows are made only inside the user interface's frame
    auto const* context = ImGui::GetCurrentContext();
    // The null test must stand before the look into the context.
    if (!settings_open || context == nullptr || !context->WithinFrameScope)
    {
        return;
    }
    if (ImGui::Begin("Sky settings", &settings_open, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::SliderFloat("Visibility", &settings.visibility, 10.f, 30000.f, "%.3f");
        ImGui::SliderFloat("Fog Offset", &settings.fog_offset, 0.f, 10.f, "%.3f");
        // The slider starts at .01 rather than 0 because the fog's height falloff divides by this
        // value.
        ImGui::SliderFloat("Fog Height", &settings.fog_height, .01f, 10.f, "%.3f");
        if (ImGui::BeginCombo("Aerosol Type", AerosolTypePreview(settings.aerosol_type)))
        {
            for (std::int32_t type = 0; type < 2; ++type)
            {
                if (ImGui::Selectable(AerosolTypePreview(type), settings.aerosol_type == type))
                {
                    settings.aerosol_type = type;
                }
            }
            // EndCombo belongs to an opened combo only, whereas End below must follow Begin even
            // when Begin returned false.
            ImGui::EndCombo();
        }
        ImGui::SliderFloat("Aerosol Turbidity", &settings.aerosol_turbidity, 0.f, 10.f, "%.3f");
        ImGui::SliderFloat("Ground Albedo", &settings.ground_albedo, 0.f, 10.f, "%.3f");
    }
    ImGui::End();
}
