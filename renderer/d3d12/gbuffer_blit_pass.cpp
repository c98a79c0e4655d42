/*
 * Lights the G-buffer with a compute shader that writes the lit scene. Init creates the constants,
 * samplers and two output textures, registers them by name, looks up what other passes have
 * registered, and ties it all into binding sets and a compute pipeline. Each frame RenderLighting
 * writes the constants, has Render dispatch the shader and then copies the depth into the
 * published scene depth. Although it derives from FullScreenPass, its Init does not call the base
 * Init, so no graphics pipeline or quad takes part. The passes whose resources it looks up have to
 * register them before Init runs.
 */
#include "renderer/d3d12/gbuffer_blit_pass.h"

#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "core/log.h"
#include "core/timer.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/lighting_inputs.h"
#include "renderer/d3d12/renderer.h"

namespace
{

// Passed beside the name when a resource is registered or looked up, so both sides have to use the
// same kind for one name.
constexpr std::uint8_t kind_texture = 1;
constexpr std::uint8_t kind_structured = 5;
constexpr std::uint8_t kind_constant = 9;
constexpr std::uint8_t kind_volatile_constant = 10;
constexpr std::uint8_t kind_sampler = 11;

rhi::binding_set_item texture_item(std::uint32_t Slot, rhi::texture_handle const& Texture)
{
    return rhi::binding_set_item::texture_srv(Slot, Texture);
}

// A texture read as an array of slices, whatever its own dimension (one shadow cascade is a plain 2D texture).
rhi::binding_set_item array_item(std::uint32_t Slot, rhi::texture_handle const& Texture)
{
    auto item = rhi::binding_set_item::texture_srv(Slot, Texture);
    // NvGbuffer::Init makes a plain 2D texture for an array size of 1 and a 2D array above that.
    // Fixing the view's dimension lets the shader declare one array type for both.
    item.dimension = rhi::texture_dimension::texture_2d_array;
    item.dimension_given = true;
    return item;
}

rhi::texture_handle as_texture(std::shared_ptr<rhi::resource> const& Resource)
{
    // The cast yields null for an empty pointer as well as for a resource of another type, so the
    // null check in Init catches a missing input and a mistyped one alike.
    return std::dynamic_pointer_cast<rhi::texture>(Resource);
}

rhi::buffer_handle as_buffer(std::shared_ptr<rhi::resource> const& Resource)
{
    return std::dynamic_pointer_cast<rhi::buffer>(Resource);
}

void store(float (&Target)[16], glm::dmat4 const& Matrix)
{
    // Narrowing to float comes last, after the callers have inverted in double precision. Target
    // is a reference to an array, so sizeof gives its full 64 bytes and not the size of a pointer.
    glm::mat4 const narrowed(Matrix);
    std::memcpy(Target, glm::value_ptr(narrowed), sizeof(Target));
}

} // namespace

// Renderer is dereferenced here and must not be null. The other pointers are merely stored: Init
// checks the two G-buffers, and RenderLighting copes with a null Sky.
GbufferBlitPass::GbufferBlitPass(NvRenderer* Renderer, NvGbuffer* Gbuffer, NvGbuffer* ShadowGbuffer, NvSsao* Ssao,
                                 VeEnvironment* Environment, VeShadowMap* ShadowMap, VeContactShadows* ContactShadows,
                                 Sky* Sky)
    : FullScreenPass(Renderer->GetBackend()), VeResourceRegistry(Renderer), m_renderer(Renderer), m_gbuffer(Gbuffer),
      m_gbuffer_shadow(ShadowGbuffer), m_ssao(Ssao), m_environment(Environment), m_shadow_map(ShadowMap),
      m_contact_shadows(ContactShadows), m_sky(Sky)
{
}

std::uint32_t GbufferBlitPass::environment_slot() const
{
    // the environment map swaps between two sets of cubes; until it is drawn the one set of stand-ins serves
    return 0;
}

bool GbufferBlitPass::make_samplers()
{
    auto* device = m_backend->GetDevice();
    struct row
    {
        char const* name;
        rhi::sampler_address u;
        bool comparison;
    };
    // linear filtering, a white border, no anisotropy; only the last repeats, horizontally
    for (auto const& [name, address_u, comparison] :
         {row{"shadow_sampler_comp", rhi::sampler_address::clamp, true},
          row{"sampler_linear_wrap", rhi::sampler_address::clamp, false},
          row{"sampler_linear_clamp", rhi::sampler_address::clamp, false},
          row{"sampler_linear_clamp_v_repeat_h", rhi::sampler_address::wrap, false}})
    {
        rhi::sampler_desc desc;
        desc.min_filter = desc.mag_filter = desc.mip_filter = true;
        desc.address_u = address_u;
        desc.address_v = desc.address_w = rhi::sampler_address::clamp;
        desc.border_colour = {1.f, 1.f, 1.f, 1.f};
        desc.max_anisotropy = 1.f;
        desc.mip_bias = 0.f;
        desc.reduction = comparison ? rhi::sampler_reduction::comparison : rhi::sampler_reduction::standard;
        // Under reversed depth greater means nearer: a surface at depth 0.7 against a stored 0.5
        // passes and counts as lit, one at 0.3 fails. Changing the depth direction of the shadow
        // maps would mean changing this too.
        desc.comparison = comparison ? rhi::compare_op::greater : rhi::compare_op::less;
        auto sampler = device->create_sampler(desc);
        if (!sampler)
        {
            return false;
        }
        // Registering makes the sampler known by name; Init fetches three of the four back that
        // way for its binding set, so this has to run before the set is filled.
        RegisterResource(true, name, sampler, kind_sampler);
    }
    return true;
}

// Works in a fixed order: its own resources are created and registered first, then the inputs are
// looked up, then layout, sets and pipeline are built on them. Each failure returns false at once,
// and as the compute pipeline is made last, a first Init that fails leaves it empty, which Render
// and RenderLighting take as the sign to do nothing. The sets hold the texture handles of this
// moment, so after the G-buffer's targets are replaced Init has to run again.
bool GbufferBlitPass::Init()
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    // A depth texture stands for an initialised G-buffer here; the shadow one is depth-only and
    // has nothing else to test.
    if (device == nullptr || m_gbuffer == nullptr || !m_gbuffer->GetDepth() || m_gbuffer_shadow == nullptr ||
        !m_gbuffer_shadow->GetDepth())
    {
        return false;
    }
    // 1
    CreateTextureManager();
    // 2
    {
        rhi::buffer_desc desc;
        desc.byte_size = sizeof(Constants);
        desc.debug_name = "GBuffer Lighting Constants";
        desc.is_constant_buffer = true;
        desc.is_volatile = true;
        desc.max_versions = 16;
        desc.initial_state = rhi::resource_states::constant_buffer;
        desc.keep_initial_state = true;
        m_constant_buffer = device->create_buffer(desc);
        if (!m_constant_buffer)
        {
            return false;
        }
        RegisterResource(true, "gbuffer_lighting_constants", m_constant_buffer, kind_volatile_constant);
    }
    if (!make_samplers())
    {
        return false;
    }
    // 3
    {
        // Starting from the G-buffer depth's own description keeps size and layout equal, which
        // the copy in RenderLighting relies on. R32_FLOAT belongs to the same typeless family as
        // D32, so D3D12 allows the copy without conversion. The texture is filled by that copy and
        // needs no render-target use.
        auto desc = m_gbuffer->GetDepth()->desc();
        desc.format = rhi::pixel_format::r32_float;
        desc.is_render_target = false;
        desc.clear_value = {0.f, 0.f, 0.f, 0.f};
        desc.initial_state = rhi::resource_states::shader_resource;
        desc.debug_name = "Scene Depth";
        m_scene_depth = device->create_texture(desc);
        auto const& framebuffer = m_gbuffer->GetFramebuffer()->info();
        rhi::texture_desc lit;
        lit.width = framebuffer.width;
        // The lit scene has the G-buffer's size, so one shader pixel matches one G-buffer pixel.
        // It needs unordered access because the compute shader writes it through slot 0.
        lit.height = framebuffer.height;
        lit.format = rhi::pixel_format::rgba16_float;
        lit.dimension = rhi::texture_dimension::texture_2d;
        lit.mip_levels = 1;
        lit.is_shader_resource = true;
        lit.is_render_target = true;
        lit.is_uav = true;
        lit.initial_state = rhi::resource_states::shader_resource;
        lit.keep_initial_state = true;
        m_lit_scene = device->create_texture(lit);
        if (!m_scene_depth || !m_lit_scene)
        {
            return false;
        }
        // The name refers to the copy, not to the G-buffer's own depth: a reader sees the depth as
        // it stood at the latest RenderLighting.
        RegisterResource(true, "gbuffer_depth", m_scene_depth, kind_texture);
        RegisterResource(true, "scene_lit_texture", m_lit_scene, kind_texture);
    }

    // 4, 5: what the other passes publish is looked up by name
    auto const shadow_projections = as_buffer(FindResource("shadow_projection_buffer", kind_constant).resource);
    auto const light_grid = as_texture(FindResource("forwardplus_index_grid_opaque", kind_texture).resource);
    auto const light_indices = as_buffer(FindResource("forwardplus_index_buffer_opaque", kind_structured).resource);
    auto const lights = as_buffer(FindResource("forwardplus_light_buffer", kind_structured).resource);
    auto const ambient_occlusion = as_texture(FindResource(lighting_inputs::ambient_occlusion, kind_texture).resource);
    auto const contact_shadows = as_texture(FindResource(lighting_inputs::contact_shadows, kind_texture).resource);
    auto const env_diffuse = as_texture(FindResource("env_dynamic_diffuse", kind_texture).resource);
    auto const env_specular = as_texture(FindResource("env_dynamic_specular", kind_texture).resource);
    auto const env_brdf = as_texture(FindResource("env_brdf_lut", kind_texture).resource);
    auto const aerial = as_texture(FindResource("sky_aerial_lut", kind_texture).resource);
    auto sampler = [this](char const* Name)
    { return std::dynamic_pointer_cast<rhi::sampler>(FindResource(Name, kind_sampler).resource); };
    // One missing input fails the whole pass, since the binding set below has an entry for each of
    // them. The samplers are not tested, as make_samplers has just registered them.
    if (!shadow_projections || !light_grid || !light_indices || !lights || !ambient_occlusion || !contact_shadows ||
        !env_diffuse || !env_specular || !env_brdf || !aerial)
    {
        write_error_log("The deferred lighting's inputs are not all of their kinds");
        return false;
    }
    // The shadow projections belong to another pass and may be volatile or not. The kind is taken
    // from the buffer itself, and the layout and the set both use it for slot 11, so the two agree
    // either way.
    auto const projections_kind = shadow_projections->desc().is_volatile ? rhi::binding_kind::volatile_constant_buffer
                                                                         : rhi::binding_kind::constant_buffer;
    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::compute;
    // The entries have to match the set's below in kind and slot, and the registers the shader
    // declares. Constant buffers, textures, samplers and writable textures are numbered
    // separately, so slot 11 can stand for a constant buffer, a texture and a sampler at once.
    layout.items = {
        {rhi::binding_kind::volatile_constant_buffer, 2, 0},
        {projections_kind, 11, 0},
        {rhi::binding_kind::texture_srv, 0, 0},
        {rhi::binding_kind::texture_srv, 1, 0},
        {rhi::binding_kind::texture_srv, 2, 0},
        {rhi::binding_kind::texture_srv, 3, 0},
        {rhi::binding_kind::texture_srv, 4, 0},
        {rhi::binding_kind::texture_srv, 5, 0},
        {rhi::binding_kind::texture_srv, 8, 0},
        {rhi::binding_kind::texture_srv, 9, 0},
        {rhi::binding_kind::texture_srv, 10, 0},
        {rhi::binding_kind::texture_srv, 11, 0},
        {rhi::binding_kind::texture_srv, 12, 0},
        {rhi::binding_kind::texture_srv, 14, 0},
        {rhi::binding_kind::texture_srv, 16, 0},
        {rhi::binding_kind::buffer_srv, 17, 0},
        {rhi::binding_kind::buffer_srv, 18, 0},
        {rhi::binding_kind::sampler, 8, 0},
        {rhi::binding_kind::sampler, 11, 0},
        {rhi::binding_kind::sampler, 13, 0},
        {rhi::binding_kind::texture_uav, 0, 0},
    };
    m_binding_layout = device->create_binding_layout(layout);
    if (!m_binding_layout)
    {
        return false;
    }
    auto projections_item = rhi::binding_set_item::constant_buffer(11, shadow_projections);
    projections_item.kind = projections_kind;
    rhi::binding_set_desc set;
    // Slot 4 reads the G-buffer's depth directly, not the copy in m_scene_depth, so the lighting
    // does not depend on the copy having been made.
    set.items = {
        rhi::binding_set_item::constant_buffer(2, m_constant_buffer),
        projections_item,
        texture_item(0, m_gbuffer->GetDiffuse()),
        texture_item(1, m_gbuffer->GetEmission()),
        texture_item(2, m_gbuffer->GetParams()),
        texture_item(3, m_gbuffer->GetNormal()),
        texture_item(4, m_gbuffer->GetDepth()),
        texture_item(5, ambient_occlusion),
        texture_item(8, env_diffuse),
        texture_item(9, env_specular),
        texture_item(10, env_brdf),
        array_item(11, m_gbuffer_shadow->GetDepth()),
        texture_item(12, contact_shadows),
        array_item(14, aerial),
        texture_item(16, light_grid),
        rhi::binding_set_item::buffer_srv(17, light_indices),
        rhi::binding_set_item::buffer_srv(18, lights),
        rhi::binding_set_item::sampler(8, sampler("sampler_linear_wrap")),
        rhi::binding_set_item::sampler(11, sampler("shadow_sampler_comp")),
        rhi::binding_set_item::sampler(13, sampler("sampler_linear_clamp_v_repeat_h")),
        rhi::binding_set_item::texture_uav(0, m_lit_scene),
    };
    // Every set gets the same contents, so it makes no difference to the picture which one Render
    // chooses.
    for (auto& binding : m_binding_sets)
    {
        binding = device->create_binding_set(set, m_binding_layout);
        if (!binding)
        {
            return false;
        }
    }
    // 6
    m_compute_shader = m_backend->CreateUtilityShader("gbuffer_lighting", rhi::shader_type::compute);
    if (!m_compute_shader)
    {
        write_error_log("Cannot create the deferred lighting shader \"gbuffer_lighting\"");
        return false;
    }
    rhi::compute_pipeline_desc pipeline;
    pipeline.cs = m_compute_shader;
    // The pipeline takes the very layout the sets were created with; a set made for another layout
    // could not be bound to it.
    pipeline.binding_layouts = {m_binding_layout};
    m_compute_pipeline = device->create_compute_pipeline(pipeline);
    return m_compute_pipeline != nullptr;
}

void GbufferBlitPass::CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc)
{
    // no graphics pipeline is built from it
    FullScreenPass::CreatePipelineDesc(PipelineDesc);
    PipelineDesc.binding_layouts = {m_binding_layout};
}

// Uses its arguments alone, so the constants can be computed without a device. Both matrices are
// stored inverted, because the shader goes from pixels back to view space and from there to world
// directions.
GbufferBlitPass::Constants GbufferBlitPass::MakeConstants(glm::dmat4 const& View, glm::dmat4 const& JitteredProjection,
                                                          glm::vec3 const& LightDirection, glm::vec3 const& LightColour,
                                                          double Altitude, double Time)
{
    // the view without its translation
    glm::dmat4 rotation(1.0);
    for (int column = 0; column < 3; ++column)
    {
        // Only the three axes are copied, with w set to 0, and the last column stays (0, 0, 0, 1).
        // A position taken through the inverse therefore comes out relative to the camera, where
        // floats stay precise even far from the world's origin.
        rotation[column] = glm::dvec4(glm::dvec3(View[column]), 0.0);
    }
    // Value-initialised, so a member not assigned below reaches the shader as zero and not as
    // stray memory.
    Constants constants{};
    store(constants.inverse_view, glm::inverse(rotation));
    // The jittered projection is inverted, the one the G-buffer has to be drawn with for the
    // rebuilt positions to fall on the drawn surfaces.
    store(constants.inverse_projection, glm::inverse(JitteredProjection));
    std::memcpy(constants.light_direction, glm::value_ptr(LightDirection), sizeof(constants.light_direction));
    std::memcpy(constants.light_colour, glm::value_ptr(LightColour), sizeof(constants.light_colour));
    constants.camera_altitude = static_cast<float>(Altitude);
    constants.simulation_time = static_cast<float>(Time);
    return constants;
}

// Rounds up to groups of 8 by 8 pixels, which has to equal the group size in the shader. 1366 by
// 768 gives 171 by 96: the last column of groups reaches 2 pixels past the edge, where D3D12
// discards the writes. Rounding down would leave the final 6 columns unlit.
std::array<std::uint32_t, 2> GbufferBlitPass::GroupCount(std::uint32_t Width, std::uint32_t Height)
{
    return {(Width + 7) / 8, (Height + 7) / 8};
}

// Replaces the base's quad draw with a dispatch. It does not write the constants, so they have to
// be in the command list already, as RenderLighting sees to.
void GbufferBlitPass::Render(rhi::command_list& CommandList)
{
    if (!m_compute_pipeline)
    {
        return;
    }
    rhi::compute_state state;
    state.pipeline = m_compute_pipeline;
    // The mask keeps the index at 0 or 1 whatever number environment_slot returns.
    state.bindings = {m_binding_sets[environment_slot() & 1]};
    CommandList.set_compute_state(state);
    auto const& desc = m_lit_scene->desc();
    // The size comes from the lit texture itself, so the dispatch covers exactly what Init
    // created. The counts are also kept in m_last_groups.
    m_last_groups = GroupCount(desc.width, desc.height);
    CommandList.dispatch(m_last_groups[0], m_last_groups[1], 1);
}

void GbufferBlitPass::RenderLighting(rhi::command_list& CommandList, glm::dmat4 const& View,
                                     glm::dmat4 const& JitteredProjection)
{
    // Returning here skips the depth copy as well, so without a pipeline the published depth is
    // not refreshed.
    if (!m_compute_pipeline)
    {
        return;
    }
    // Without a sky the light is a default-constructed Sky::Light, and the pass still runs.
    auto const light = m_sky != nullptr ? m_sky->DominantLight() : Sky::Light{};
    // The y coordinate of the camera position serves as the altitude, so y is the world's up axis
    // here.
    auto const constants = MakeConstants(View, JitteredProjection, light.direction, light.colour,
                                         m_renderer->frame_values().position.y, timer_sim_total());
    // The write has to be recorded before the dispatch, which reads the buffer through slot 2.
    CommandList.write_buffer(m_constant_buffer, &constants, sizeof(constants));
    Render(CommandList);
    // Recorded each time the lighting runs, so that passes reading "gbuffer_depth" afterwards get
    // this frame's depth. Geometry drawn into the G-buffer's depth later is not in the copy.
    CommandList.copy_texture(m_scene_depth, 0, 0, m_gbuffer->GetDepth(), 0, 0);
}
