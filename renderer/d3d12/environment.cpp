/*
 * Builds the image-based lighting cubes from the faces drawn around the camera, and draws the sky
 * behind the scene. EnvironmentRefresh only plans: Advance returns a list of tiles plus snapshot
 * and publish flags, and UpdateDynamicEnvironment turns that plan into copies and dispatches on
 * one command list. Work goes into the cubes at index 1, while the registry hands out those at
 * index 0, which change when a finished cycle is copied over. An event query ties the two ends of
 * a cycle together, holding back both the next cycle and the redrawing of the faces.
 * VeEnvironment::Init has to succeed before anything else is used, and it makes the skybox pass
 * last because that pass takes its textures and samplers from the environment.
 */
#include "renderer/d3d12/environment.h"

#include <algorithm>
#include <cmath>

#include <glm/matrix.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "renderer/d3d12/backend.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/sky.h"

namespace
{

// Divides rounding up, so a partly covered group is still dispatched: 44 texels in groups of 32
// give (44 + 31) / 32 = 2. A size of 0 gives 0 groups, which matters for the diffuse stage, whose
// planned tile is empty.
std::uint32_t groups_of(std::uint32_t Size, std::uint32_t Group)
{
    return (Size + Group - 1) / Group;
}

// Length of the full chain down to one texel: 256 gives 8 + 1 = 9 levels, and 300 gives
// floor(8.23) + 1 = 9 as well. The clamp to 1 keeps the logarithm defined for a size of 0, which
// yields one level.
std::uint32_t mip_count(std::uint32_t Size)
{
    return static_cast<std::uint32_t>(std::floor(std::log2(static_cast<double>(std::max(Size, 1u))))) + 1;
}

// Makes the view address a cube's six faces as array slices, which is how a compute shader has to
// write them, since Direct3D has no cube-shaped unordered access view. The item is taken by value,
// so the caller's own copy stays as it was.
rhi::binding_set_item as_array(rhi::binding_set_item Item)
{
    Item.dimension = rhi::texture_dimension::texture_2d_array;
    Item.dimension_given = true;
    return Item;
}

rhi::binding_layout_handle make_layout(rhi::device& Device, rhi::shader_stages Stages,
                                       std::vector<rhi::binding_layout_item> Items)
{
    rhi::binding_layout_desc desc;
    desc.visibility = Stages;
    desc.items = std::move(Items);
    return Device.create_binding_layout(desc);
}

// A missing shader or layout gives a null pipeline instead of a creation call with a null in it,
// so Init can make all its pipelines in a row and test the handles together afterwards.
rhi::compute_pipeline_handle make_pipeline(rhi::device& Device, rhi::shader_handle const& Shader,
                                           rhi::binding_layout_handle const& Layout)
{
    if (!Shader || !Layout)
    {
        return nullptr;
    }
    rhi::compute_pipeline_desc desc;
    desc.cs = Shader;
    desc.binding_layouts = {Layout};
    return Device.create_compute_pipeline(desc);
}

// Only the U address varies; V and W stay clamped. Wrapping U alone suits a texture that closes on
// itself horizontally but has distinct top and bottom edges.
rhi::sampler_handle make_sampler(rhi::device& Device, bool Linear, rhi::sampler_address U)
{
    rhi::sampler_desc desc;
    desc.min_filter = desc.mag_filter = desc.mip_filter = Linear;
    desc.address_u = U;
    desc.address_v = desc.address_w = rhi::sampler_address::clamp;
    desc.border_colour = {1.f, 1.f, 1.f, 1.f};
    desc.max_anisotropy = 1.f;
    return Device.create_sampler(desc);
}

} // namespace

// ---- push constants

IblConstants IblConstants::GenerateMip(std::uint32_t TileX, std::uint32_t TileY)
{
    IblConstants constants;
    constants.tile_x = TileX;
    constants.tile_y = TileY;
    return constants;
}

// Roughness and the sample count of 32 keep their defaults. The tile stays at 0, 0 because the
// diffuse cube is covered by a single dispatch.
IblConstants IblConstants::Diffuse(std::uint32_t SourceWidth)
{
    IblConstants constants;
    constants.source_size = static_cast<float>(SourceWidth);
    constants.lod_bias = 1.f;
    return constants;
}

IblConstants IblConstants::Specular(std::uint32_t Level, std::uint32_t Levels, std::uint32_t SourceWidth,
                                    std::uint32_t TargetWidth, std::uint32_t TileX, std::uint32_t TileY)
{
    IblConstants constants;
    constants.roughness = SpecularRoughness(Level, Levels);
    constants.source_size = static_cast<float>(SourceWidth);
    // Level 0 is biased by the size ratio of target to source: equal widths give log2(1) = 0, and
    // a 128 target from a 256 source gives -1. The rougher levels take a fixed bias of one mip.
    // The clamp on the source width avoids a division by zero.
    constants.lod_bias = Level > 0 ? 1.f
                                   : static_cast<float>(std::log2(static_cast<double>(TargetWidth) /
                                                                  static_cast<double>(std::max(SourceWidth, 1u))));
    constants.tile_x = TileX;
    constants.tile_y = TileY;
    return constants;
}

IblConstants IblConstants::IntegrateBrdf()
{
    IblConstants constants;
    // Far above the default of 32, which is affordable because Init dispatches this table a single
    // time and no frame pays for it again.
    constants.sample_count = 4096.f;
    return constants;
}

// Squaring spends more of the levels on low roughness. With six levels, level 1 gives (1/5)^2 =
// 0.04, level 3 gives 0.36 and level 5 gives 1.
float SpecularRoughness(std::uint32_t Level, std::uint32_t Levels)
{
    // A single level would divide by Levels - 1 = 0, and 0 levels would wrap around, so both count
    // as a perfect mirror.
    if (Levels < 2)
    {
        return 0.f;
    }
    float const ratio = static_cast<float>(Level) / static_cast<float>(Levels - 1);
    return ratio * ratio;
}

// ---- the refresh's course

EnvironmentRefresh::EnvironmentRefresh(std::uint32_t Size, std::uint32_t Mips, std::uint32_t SpecularMips,
                                       std::uint32_t TileSize)
    : m_size(std::max(Size, 1u)), m_mips(std::max(Mips, 1u)), m_specular_mips(std::max(SpecularMips, 1u)),
      m_tile_size(std::max(TileSize, 1u))
{
}

// Resumes at the stored level, tile_x and tile_y, and leaves them on the first tile that did not
// fit, so the next call picks up exactly there. Budget is passed by reference because what one
// stage leaves over is spent by the next stage in the same call.
bool EnvironmentRefresh::tiles(int Stage, std::uint32_t Levels, std::uint32_t& Budget, Step& Result)
{
    while (level < Levels)
    {
        std::uint32_t const side = std::max(1u, m_size >> level);
        // Tiles at the right and bottom edges are cut to what remains: a side of 300 with tiles of
        // 256 gives widths of 256 and 44. The subtraction cannot wrap, since tile_x and tile_y are
        // reset as soon as they reach the side.
        std::uint32_t const width = std::min(side - tile_x, m_tile_size);
        std::uint32_t const height = std::min(side - tile_y, m_tile_size);
        // A tile is never split to fit. Progress is still certain, because a fresh call's budget
        // equals one full tile and no tile is larger than that.
        if (width * height > Budget)
        {
            return false;
        }
        Result.dispatches.push_back({Stage, level, tile_x, tile_y, width, height});
        tile_x += m_tile_size;
        if (tile_x >= side)
        {
            tile_x = 0;
            tile_y += m_tile_size;
            if (tile_y >= side)
            {
                tile_y = 0;
                ++level;
            }
        }
        Budget -= width * height;
    }
    // The tile offsets are already back at 0 here; with the level reset too, the next tiled stage
    // starts from its own first tile.
    level = 0;
    return true;
}

// The plain ifs, rather than a switch, let one call fall through several stages. For a 256 cube
// with 9 mips, 6 specular mips and 256 tiles, a cycle takes five calls: the snapshot; lighting
// level 0, which uses all 65536 texels; the other mips (21845 texels) and the diffuse dispatch;
// specular level 0, which no longer fitted in the 43691 left; then specular levels 1 to 5 and the
// publishing.
EnvironmentRefresh::Step EnvironmentRefresh::Advance()
{
    Step result;
    // Set anew on each call, so texels left unspent are not saved up for a later frame.
    std::uint32_t budget = m_tile_size * m_tile_size;
    if (stage == 0)
    {
        result.snapshot = true;
        stage = 1;
        level = 0;
        return result;
    }
    if (stage == 1)
    {
        if (!tiles(1, m_mips, budget, result))
        {
            return result;
        }
        stage = 2;
    }
    if (stage == 2)
    {
        // The diffuse dispatch is not charged to the budget, and its width and height of 0 are
        // placeholders: UpdateDynamicEnvironment works out the group count from diffuse_size
        // instead.
        result.dispatches.push_back({2, 0, 0, 0, 0, 0});
        stage = 3;
    }
    if (stage == 3)
    {
        if (!tiles(3, m_specular_mips, budget, result))
        {
            return result;
        }
        stage = 4;
    }
    if (stage == 4)
    {
        // Publishing costs no budget either, so it happens in the same call as the last specular
        // tile. Stage is back at 0 on return, which is what makes the next update look at the
        // query.
        result.publish = true;
        stage = 0;
    }
    return result;
}

// ---- the skybox

EnvironmentRenderPass::Constants EnvironmentRenderPass::MakeConstants(glm::dmat4 const& Jitter,
                                                                      glm::dmat4 const& Projection,
                                                                      glm::dmat4 const& View,
                                                                      glm::dmat4 const& Reprojection,
                                                                      glm::vec3 const& Sun, glm::vec3 const& Moon,
                                                                      float CameraHeight)
{
    // Going through a 3x3 matrix drops the camera's translation, so the inverse turns a screen
    // position into a direction that does not depend on where the camera stands. The products and
    // inverses are done in double precision and narrowed only at the end.
    glm::dmat4 const rotation{glm::dmat3(View)};
    Constants constants;
    constants.inverse_view_projection = glm::mat4(glm::inverse(Jitter * Projection * rotation));
    constants.reprojection = glm::mat4(glm::inverse(Projection * View) * Reprojection);
    constants.sun_direction = Sun;
    constants.moon_direction = Moon;
    constants.camera_height = CameraHeight;
    return constants;
}

// Reads the skybox cube and the two samplers from the environment and the sky texture from the
// aerial LUT, so those have to exist already.
bool EnvironmentRenderPass::Init()
{
    auto* device = m_backend->GetDevice();
    rhi::buffer_desc desc;
    desc.byte_size = sizeof(Constants);
    desc.debug_name = "Skybox Draw Constants";
    desc.is_constant_buffer = true;
    desc.is_volatile = true;
    desc.max_versions = 16;
    desc.initial_state = rhi::resource_states::constant_buffer;
    desc.keep_initial_state = true;
    m_constants = device->create_buffer(desc);
    m_skybox = m_environment->Skybox();
    auto const* aerial = m_sky->AerialLut();
    m_binding_layout = make_layout(*device, rhi::shader_stages::pixel,
                                   {{rhi::binding_kind::texture_srv, 0, 0},
                                    {rhi::binding_kind::texture_srv, 13, 0},
                                    {rhi::binding_kind::sampler, 0, 0},
                                    {rhi::binding_kind::sampler, 13, 0},
                                    {rhi::binding_kind::volatile_constant_buffer, 0, 0}});
    rhi::binding_set_desc set;
    set.items = {rhi::binding_set_item::texture_srv(0, m_skybox),
                 rhi::binding_set_item::texture_srv(13, aerial->SkyTexture()),
                 rhi::binding_set_item::sampler(0, m_environment->LinearClampSampler()),
                 rhi::binding_set_item::sampler(13, m_environment->LinearClampVRepeatHSampler()),
                 rhi::binding_set_item::constant_buffer(0, m_constants)};
    // Both sets are made from the same description, so whichever one Render picks binds the same
    // resources.
    for (auto& binding : m_binding_sets)
    {
        binding = device->create_binding_set(set, m_binding_layout);
    }
    m_pixel_shader = m_backend->CreateUtilityShader("skybox", rhi::shader_type::pixel);
    if (!m_constants || !m_pixel_shader || !m_binding_sets[0] || !m_binding_sets[1])
    {
        return false;
    }
    // The base class comes last, once the pixel shader and binding layout that CreatePipelineDesc
    // puts into the pipeline have been made.
    return FullScreenPass::Init();
}

void EnvironmentRenderPass::CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc)
{
    // The base fills the descriptor first; the lines below then override or extend it, so this
    // call cannot move to the end.
    FullScreenPass::CreatePipelineDesc(PipelineDesc);
    PipelineDesc.ps = m_pixel_shader;
    PipelineDesc.binding_layouts.push_back(m_binding_layout);
    auto& state = PipelineDesc.state;
    state.depth_test = true;
    state.depth_write = false;
    // Fits a reversed depth buffer, where far is the smallest value: a sky drawn at the far depth
    // passes where nothing nearer was written. The equality is needed, because there the stored
    // and drawn depths are the same. Depth writes stay off so that the scene's depth is left
    // alone.
    state.depth_func = rhi::compare_op::greater_or_equal;
    // the sky goes into the emission only; the other targets keep what the clear left
    for (std::size_t target = 0; target < state.blend.size(); ++target)
    {
        state.blend[target].enabled = false;
        state.blend[target].write_mask = target == 1 ? 0xf : 0;
    }
}

rhi::framebuffer_handle EnvironmentRenderPass::GetFramebuffer()
{
    return m_gbuffer != nullptr ? m_gbuffer->GetFramebuffer() : nullptr;
}

void EnvironmentRenderPass::UpdateConstants(rhi::command_list& CommandList, Constants const& Values)
{
    CommandList.write_buffer(m_constants, &Values, sizeof(Values));
}

void EnvironmentRenderPass::Render(rhi::command_list& CommandList)
{
    rhi::graphics_state state;
    InitState(state);
    // The mask keeps the index within the two binding sets, whatever value the environment
    // reports.
    state.bindings.push_back(m_binding_sets[static_cast<std::size_t>(m_environment->GetDynamicIndex() & 1)]);
    CommandList.set_graphics_state(state);
    Draw(CommandList);
}

// ---- the environment

VeEnvironment::VeEnvironment(NvRenderer* Renderer, NvGbuffer* Gbuffer, Sky* SkyModel)
    : VeResourceRegistry(Renderer), m_renderer(Renderer), m_backend(Renderer->GetBackend()), m_gbuffer(Gbuffer),
      m_sky(SkyModel)
{
}

VeEnvironment::~VeEnvironment() = default;

glm::mat4 VeEnvironment::InverseFaceProjection(double Far)
{
    // the faces' own projection, so that the depth they stored reads back as it is
    return glm::mat4(glm::inverse(frame_math::ReversedDepthProjection(M_PI / 2, 1.0, 1.0, Far)));
}

// Published decides the state the cube rests in between uses: shader_resource for cubes that
// others sample, unordered_access for those the refresh writes. With keep_initial_state the cube
// is returned to that state after each command list.
rhi::texture_handle VeEnvironment::make_cube(char const* Name, std::uint32_t Size, std::uint32_t Mips, bool Published)
{
    rhi::texture_desc desc;
    desc.width = desc.height = Size;
    desc.array_size = 6;
    desc.mip_levels = Mips;
    desc.dimension = rhi::texture_dimension::texture_cube;
    desc.format = rhi::pixel_format::r11g11b10_float;
    desc.is_uav = true;
    desc.initial_state = Published ? rhi::resource_states::shader_resource : rhi::resource_states::unordered_access;
    desc.keep_initial_state = true;
    desc.debug_name = Name;
    return m_backend->GetDevice()->create_texture(desc);
}

bool VeEnvironment::Init(std::string const&)
{
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    if (device == nullptr || m_sky == nullptr || m_sky->AerialLut() == nullptr)
    {
        return false;
    }
    auto const* config = m_renderer->GetConfig();
    // The maximum is taken while the value is still signed, so a zero or negative setting becomes
    // 1 instead of a huge unsigned size. Without a configuration the side is 256.
    m_size = static_cast<std::uint32_t>(std::max(config != nullptr ? config->envmap_resolution : 256, 1));
    m_mips = mip_count(m_size);
    // Replaces the default plan, so that the tiles cover the cubes made below: the same side and
    // mip count go into both.
    m_refresh = EnvironmentRefresh(m_size, m_mips, specular_mips, tile_size);

    // 1: the registry, the shaders, the faces' inverse projection
    CreateTextureManager();
    auto const shader = [&](char const* Name) { return m_backend->CreateUtilityShader(Name, rhi::shader_type::compute); };
    auto const lighting_shader = shader("gbuffer_cube_lighting");
    auto const mip_shader = shader("envmap_CSGenerateCubeMip");
    auto const diffuse_shader = shader("envmap_CSDiffuseIBL");
    auto const specular_shader = shader("envmap_CSSpecularIBL");
    auto const brdf_shader = shader("envmap_CSIntegrateBRDF");
    rhi::buffer_desc projection;
    projection.byte_size = sizeof(glm::mat4);
    projection.debug_name = "Inverse Face Projection Buffer";
    projection.is_constant_buffer = true;
    projection.initial_state = rhi::resource_states::constant_buffer;
    projection.keep_initial_state = true;
    m_inverse_face_projection = device->create_buffer(projection);
    if (!lighting_shader || !mip_shader || !diffuse_shader || !specular_shader || !brdf_shader ||
        !m_inverse_face_projection)
    {
        write_error_log("Bad init: the environment map's shaders could not be made");
        return false;
    }

    // 2
    auto const inverse = InverseFaceProjection(Global.gfx_reflections_range_instances);
    // The projection is uploaded in a list of its own, submitted here, so it is in place before
    // any lighting dispatch is recorded. It uses the reflection range as it stands at this moment.
    auto list = device->create_command_list({rhi::queue_kind::graphics});
    list->open();
    list->write_buffer(m_inverse_face_projection, &inverse, sizeof(inverse));
    list->close();
    device->execute_command_list(*list);

    // 3
    using kind = rhi::binding_kind;
    // Has to agree slot by slot with the set that binding_set makes for stage 1, level 0; a
    // resource added to one must be added to the other. Slot 13 of the constant buffers is
    // volatile and belongs to the sky, while slot 1 is the face projection written above.
    m_layout_lighting = make_layout(
        *device, rhi::shader_stages::compute,
        {{kind::texture_srv, 0, 0}, {kind::texture_srv, 1, 0}, {kind::texture_srv, 2, 0},
         {kind::texture_srv, 3, 0}, {kind::texture_srv, 4, 0}, {kind::texture_srv, 5, 0},
         {kind::texture_srv, 13, 0}, {kind::texture_srv, 14, 0}, {kind::texture_uav, 0, 0},
         {kind::sampler, 0, 0}, {kind::sampler, 1, 0}, {kind::sampler, 13, 0},
         {kind::volatile_constant_buffer, 13, 0}, {kind::constant_buffer, 1, 0},
         {kind::push_constants, 0, sizeof(CubeLightingConstants)}});
    m_cube_lighting = make_pipeline(*device, lighting_shader, m_layout_lighting);
    // One layout serves mip generation, diffuse and specular alike: one source, one target, one
    // sampler and the constants. That is why binding_set can build all three kinds of set along
    // one path.
    m_layout_convolution = make_layout(*device, rhi::shader_stages::compute,
                                       {{kind::texture_srv, 1, 0}, {kind::texture_uav, 0, 0}, {kind::sampler, 1, 0},
                                        {kind::push_constants, 0, sizeof(IblConstants)}});
    m_generate_mip = make_pipeline(*device, mip_shader, m_layout_convolution);
    m_diffuse_ibl = make_pipeline(*device, diffuse_shader, m_layout_convolution);
    m_specular_ibl = make_pipeline(*device, specular_shader, m_layout_convolution);
    m_layout_brdf = make_layout(*device, rhi::shader_stages::compute,
                                {{kind::texture_uav, 1, 0}, {kind::push_constants, 0, sizeof(IblConstants)}});
    m_integrate_brdf = make_pipeline(*device, brdf_shader, m_layout_brdf);

    // 4
    m_skybox = make_cube("Skybox", m_size, m_mips, true);
    for (auto& cube : m_dynamic_skybox)
    {
        cube = make_cube("Dynamic Skybox", m_size, m_mips, false);
    }
    m_linear_wrap_u = make_sampler(*device, true, rhi::sampler_address::wrap);
    m_linear_clamp = make_sampler(*device, true, rhi::sampler_address::clamp);
    m_point_clamp = make_sampler(*device, false, rhi::sampler_address::clamp);

    // 5: the BRDF table, once; the published and working cubes; the sky's snapshot
    list = device->create_command_list({rhi::queue_kind::graphics});
    list->open();
    RegisterResource(true, "sampler_linear_clamp_v_repeat_h", m_linear_wrap_u, 11);
    rhi::texture_desc brdf;
    brdf.width = brdf.height = brdf_size;
    brdf.format = rhi::pixel_format::rg16_float;
    brdf.is_uav = true;
    brdf.initial_state = rhi::resource_states::shader_resource;
    brdf.keep_initial_state = true;
    brdf.debug_name = "BRDF LUT";
    m_brdf = device->create_texture(brdf);
    RegisterResource(true, "env_brdf_lut", m_brdf, 1);
    rhi::binding_set_desc brdf_set;
    brdf_set.items = {rhi::binding_set_item::texture_uav(1, m_brdf),
                      rhi::binding_set_item::push_constants(0, sizeof(IblConstants))};
    auto const brdf_binding = device->create_binding_set(brdf_set, m_layout_brdf);
    if (m_integrate_brdf && brdf_binding)
    {
        rhi::compute_state state;
        state.pipeline = m_integrate_brdf;
        state.bindings = {brdf_binding};
        list->set_compute_state(state);
        auto const constants = IblConstants::IntegrateBrdf();
        list->set_push_constants(&constants, sizeof(constants));
        // 512 texels in groups of 32 make 16 x 16 groups, with a depth of 1 because the table is a
        // flat texture.
        list->dispatch(groups_of(brdf_size, 32), groups_of(brdf_size, 32), 1);
    }
    for (std::size_t index = 0; index < 2; ++index)
    {
        auto const diffuse_name = "Dynamic Diffuse IBL[" + std::to_string(index) + "]";
        auto const specular_name = "Dynamic Specular IBL[" + std::to_string(index) + "]";
        // Index 0 is the published cube and index 1 the working one. Each pair has the same size
        // and mip count, which the copies at publishing rely on. The diffuse cube needs just one
        // level.
        m_diffuse[index] = make_cube(diffuse_name.c_str(), diffuse_size, 1, index == 0);
        m_specular[index] = make_cube(specular_name.c_str(), m_size, specular_mips, index == 0);
    }
    // Only index 0 is registered, so whoever looks these names up does not meet a cube that is
    // half filtered.
    RegisterResource(true, "env_dynamic_diffuse", m_diffuse[0], 1);
    RegisterResource(true, "env_dynamic_specular", m_specular[0], 1);
    auto const* aerial = m_sky->AerialLut();
    // The snapshot textures are made from the live textures' own descriptions, so size, format and
    // slice count match as a texture copy requires.
    auto sky_texture = aerial->SkyTexture()->desc();
    sky_texture.debug_name = "Envmap Sky Texture";
    m_sky_texture = device->create_texture(sky_texture);
    auto aerial_lut = aerial->AerialLut()->desc();
    aerial_lut.debug_name = "Envmap Aerial LUT";
    m_aerial_lut = device->create_texture(aerial_lut);
    list->close();
    device->execute_command_list(*list);

    bool const made = m_cube_lighting && m_generate_mip && m_diffuse_ibl && m_specular_ibl && brdf_binding &&
                      m_skybox && m_dynamic_skybox[0] && m_dynamic_skybox[1] && m_diffuse[0] && m_diffuse[1] &&
                      m_specular[0] && m_specular[1] && m_brdf && m_sky_texture && m_aerial_lut;
    if (!made)
    {
        write_error_log("Bad init: the environment map's resources could not be made");
        return false;
    }

    // 6
    m_pass = std::make_shared<EnvironmentRenderPass>(m_backend, m_gbuffer, this, m_sky);
    return m_pass->Init();
}

// True before the first cycle, false from a cycle's start until the GPU has finished its
// publishing copies. This keeps the faces unchanged while lighting reads them tile by tile over
// several frames. The armed flag is tested first, so a query that has not been set yet is not
// polled.
bool VeEnvironment::ShouldRenderFaces()
{
    // a query made at the start of a cycle is armed only at its end: until then the faces stand
    return !m_query || (m_query_armed && m_backend->GetDevice()->poll_event_query(m_query));
}

// Returns the cached set for a stage and level, making it on first use. Tiles share a set because
// their offsets travel in the push constants. Faces is read only when the lighting set is made;
// later calls get that same set, so the same G-buffer has to be passed each time.
rhi::binding_set_handle const& VeEnvironment::binding_set(int Stage, std::uint32_t Level, NvGbuffer const& Faces)
{
    constexpr int set = 1;
    // Looking up a new key inserts an empty handle, filled in below through this reference. If
    // creation fails the handle stays empty and the next call tries again. References into a
    // std::map survive later insertions, so returning one is sound.
    auto& binding = m_binding_sets[{Stage, Level, set}];
    if (binding)
    {
        return binding;
    }
    auto* device = m_backend->GetDevice();
    auto const& working = m_dynamic_skybox[set];
    rhi::binding_set_desc desc;
    // Lighting reads the diffuse cube at 1 - set = 0, the result of the previous cycle, which
    // stays untouched until this cycle publishes. Sampler slot 1 is the point sampler here,
    // whereas the convolutions put the linear one in that slot.
    if (Stage == 1 && Level == 0)
    {
        desc.items = {rhi::binding_set_item::texture_srv(0, m_skybox),
                      as_array(rhi::binding_set_item::texture_srv(1, Faces.GetDiffuse())),
                      as_array(rhi::binding_set_item::texture_srv(2, Faces.GetNormal())),
                      as_array(rhi::binding_set_item::texture_srv(3, Faces.GetParams())),
                      as_array(rhi::binding_set_item::texture_srv(4, Faces.GetDepth())),
                      rhi::binding_set_item::texture_srv(5, m_diffuse[1 - set]),
                      rhi::binding_set_item::texture_srv(13, m_sky_texture),
                      rhi::binding_set_item::texture_srv(14, m_aerial_lut),
                      as_array(rhi::binding_set_item::texture_uav(0, working)),
                      rhi::binding_set_item::sampler(0, m_linear_clamp),
                      rhi::binding_set_item::sampler(1, m_point_clamp),
                      rhi::binding_set_item::sampler(13, m_linear_clamp),
                      rhi::binding_set_item::constant_buffer(13, m_sky->ConstantBuffer()),
                      rhi::binding_set_item::constant_buffer(1, m_inverse_face_projection),
                      rhi::binding_set_item::push_constants(0, sizeof(CubeLightingConstants))};
        binding = device->create_binding_set(desc, m_layout_lighting);
        return binding;
    }
    rhi::binding_set_item source;
    rhi::binding_set_item target;
    if (Stage == 1)
    {
        // Source and target are the same texture, so each view is narrowed to a single mip over
        // all six faces: level 3 is made by reading level 2. Level 0 was handled above, so Level -
        // 1 does not wrap.
        source = as_array(rhi::binding_set_item::texture_srv(1, working, rhi::pixel_format::unknown,
                                                             {Level - 1, 1, 0, 6}));
        target = as_array(rhi::binding_set_item::texture_uav(0, working, rhi::pixel_format::unknown, {Level, 1, 0, 6}));
    }
    else
    {
        // Bound without as_array and with no mip range, so the filters sample the working cube by
        // direction and can reach its whole mip chain. Hence the mips of stage 1 must be complete
        // before stages 2 and 3 run.
        source = rhi::binding_set_item::texture_srv(1, working);
        auto const& written = Stage == 2 ? m_diffuse[set] : m_specular[set];
        target =
            as_array(rhi::binding_set_item::texture_uav(0, written, rhi::pixel_format::unknown, {Level, 1, 0, 6}));
    }
    desc.items = {source, target, rhi::binding_set_item::sampler(1, m_linear_clamp),
                  rhi::binding_set_item::push_constants(0, sizeof(IblConstants))};
    binding = device->create_binding_set(desc, m_layout_convolution);
    return binding;
}

void VeEnvironment::UpdateDynamicEnvironment(NvGbuffer const& Faces)
{
    auto* device = m_backend->GetDevice();
    // Cleared before the early return, so LastStep reports an empty step for a call that did
    // nothing.
    m_last_step = {};
    // Asked only between cycles; once a cycle has begun, its steps go on without waiting. At stage
    // 0 an existing query has already been set, since the stage returns to 0 only in a step that
    // publishes.
    if (m_refresh.stage == 0 && m_query && !device->poll_event_query(m_query))
    {
        return;
    }
    auto list = device->create_command_list({rhi::queue_kind::graphics});
    list->open();
    if (m_refresh.stage == 0)
    {
        // Has to come before Advance, which moves the stage on from 0. From here ShouldRenderFaces
        // answers false until the flag is raised again.
        m_query = device->create_event_query();
        m_query_armed = false;
    }
    auto step = m_refresh.Advance();
    if (step.snapshot)
    {
        auto const* aerial = m_sky->AerialLut();
        // The cycle lights from these copies, so all its tiles see the same sky even if the live
        // textures change in the frames between them.
        list->copy_texture(m_sky_texture, 0, 0, aerial->SkyTexture(), 0, 0);
        for (std::uint32_t slice = 0; slice < m_aerial_lut->desc().array_size; ++slice)
        {
            list->copy_texture(m_aerial_lut, slice, 0, aerial->AerialLut(), slice, 0);
        }
    }
    auto const light = m_sky->DominantLight();
    auto const camera_height = static_cast<float>(Global.camera.position.y);
    auto const working_width = m_dynamic_skybox[1]->desc().width;
    for (auto const& dispatch : step.dispatches)
    {
        rhi::compute_state state;
        state.bindings = {binding_set(dispatch.stage, dispatch.level, Faces)};
        // Rounded up for cut tiles and small mips: a 1 x 1 mip still gets one group.
        std::uint32_t groups_x = groups_of(dispatch.width, 32);
        std::uint32_t groups_y = groups_of(dispatch.height, 32);
        if (dispatch.stage == 1 && dispatch.level == 0)
        {
            // The lighting layout declares the sky's buffer volatile, so its contents are written
            // into this list before set_compute_state binds it.
            m_sky->UpdateConstants(*list);
            state.pipeline = m_cube_lighting;
            list->set_compute_state(state);
            CubeLightingConstants constants;
            constants.tile_x = dispatch.tile_x;
            constants.tile_y = dispatch.tile_y;
            constants.light_direction = light.direction;
            constants.camera_height = camera_height;
            constants.light_colour = light.colour;
            list->set_push_constants(&constants, sizeof(constants));
        }
        else
        {
            IblConstants constants;
            if (dispatch.stage == 1)
            {
                state.pipeline = m_generate_mip;
                constants = IblConstants::GenerateMip(dispatch.tile_x, dispatch.tile_y);
            }
            else if (dispatch.stage == 2)
            {
                state.pipeline = m_diffuse_ibl;
                constants = IblConstants::Diffuse(working_width);
                // Replaces the 0 groups that the empty planned tile gave: 64 / 32 = 2 in each
                // direction, covering the whole face at once.
                groups_x = groups_y = groups_of(diffuse_size, 32);
            }
            else
            {
                state.pipeline = m_specular_ibl;
                // Both widths equal m_size, so the bias of level 0 comes to log2(1) = 0.
                constants = IblConstants::Specular(dispatch.level, specular_mips, working_width,
                                                   m_specular[1]->desc().width, dispatch.tile_x, dispatch.tile_y);
            }
            list->set_compute_state(state);
            list->set_push_constants(&constants, sizeof(constants));
        }
        // The depth of 6 gives each cube face its own layer of groups, which is why the tile
        // budget counts the texels of one face.
        list->dispatch(groups_x, groups_y, 6);
    }
    if (step.publish)
    {
        // Recorded in the same list after the filter dispatches, so the copies take the finished
        // results. Each face needs one diffuse and six specular copies, 42 in all.
        for (std::uint32_t face = 0; face < 6; ++face)
        {
            list->copy_texture(m_diffuse[0], face, 0, m_diffuse[1], face, 0);
            for (std::uint32_t mip = 0; mip < specular_mips; ++mip)
            {
                list->copy_texture(m_specular[0], face, mip, m_specular[1], face, mip);
            }
        }
    }
    list->close();
    device->execute_command_list(*list);
    if (step.publish)
    {
        // Set after the list is submitted, so that it signals only once the copies have run; set
        // earlier, it could release the next cycle and the faces too soon.
        device->set_event_query(m_query, rhi::queue_kind::graphics);
        m_query_armed = true;
    }
    // Moved last, because the dispatches and the publish flag are still read above.
    m_last_step = std::move(step);
}

void VeEnvironment::DrawSkybox(rhi::command_list& CommandList, glm::dmat4 const& Jitter, glm::dmat4 const& Projection,
                               glm::dmat4 const& View, glm::dmat4 const& Reprojection)
{
    // Until Init has made the pass there is nothing to draw with, and the call does nothing.
    if (!m_pass)
    {
        return;
    }
    auto const view = CurrentSkyView();
    // The constants go into the list before Render, which binds the volatile buffer holding them.
    m_pass->UpdateConstants(CommandList, EnvironmentRenderPass::MakeConstants(Jitter, Projection, View, Reprojection,
                                                                              view.sun, view.moon,
                                                                              view.camera_height));
    m_pass->Render(CommandList);
}
