/*
 * Sets up the Direct3D 12 renderer, drives its frames and takes it down again. init makes the
 * back-end, the texture manager and the passes in order of dependency; render then either gathers
 * the scene or calls draw_scene, and swap_buffers presents the result. draw_scene computes one set
 * of camera values, turns it into a pass description and hands variants of that to the same draw
 * functions for the opaque, shadow, environment and forward passes. Matrices kept from the last
 * frame are read before they are overwritten. Geometry and texture requests are passed on to the
 * geometry store and the texture manager.
 */
#include "renderer/d3d12/renderer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "gfx/frame_passes.h"
#include "gfx/texture_readers.h"
#include "renderer/d3d12/lighting_inputs.h"
#include "renderer/d3d12/material_template.h"
#include "scene/region.h"
#include "ui/driving_cameras.h"

namespace
{

// What the renderer hands out for a texture it does not know: a texture without content.
NvTexture& default_texture()
{
    // One object shared by all unknown handles: what a caller writes to it through texture() is
    // seen by the next caller with an unknown handle.
    static NvTexture texture;
    return texture;
}

std::string const& empty_text()
{
    static std::string const text;
    return text;
}

} // namespace

// ---- shells


// ---- the renderer

std::unique_ptr<gfx_renderer> NvRenderer::create_d3d12()
{
    return std::make_unique<NvRenderer>(device_kind::direct3d12);
}

VeConfig const* NvRenderer::CurrentConfig()
{
    // The cast gives null both when there is no current renderer and when the current one is of
    // another kind, so callers must expect null.
    auto const* renderer = dynamic_cast<NvRenderer const*>(current_renderer.get());
    return renderer != nullptr ? renderer->GetConfig() : nullptr;
}

NvRenderer::~NvRenderer()
{
    if (m_backend && m_backend->GetDevice() != nullptr)
    {
        // The GPU may still be working through submitted lists that use the resources released
        // below. The back-end is missing when init stopped before making it, and then there is
        // nothing to wait for.
        m_backend->GetDevice()->wait_for_idle();
    }
    // the members go in the reverse order of their declaration; the back-end, declared first, after every pass
    m_environment_faces = {};
    m_main_commands.reset();
    m_sky_commands.reset();
    m_frame_commands.reset();
    // the batches' buffers live on the device
    ResetScene();
    m_materials.clear();
    m_material_templates.clear();
    m_line_pipeline.reset();
    m_default_shadow_pipelines = {};
    m_input_layouts = {};
    m_material_vertex_shaders.clear();
    m_shadow_masked_shader.reset();
    m_draw_binding_set_a.reset();
    m_draw_binding_set_b.reset();
    m_shadow_binding_set.reset();
    m_line_binding_set.reset();
    m_draw_layout_a.reset();
    m_draw_layout_b.reset();
    m_shadow_layout.reset();
    m_line_layout.reset();
    m_masked_shadow_layout.reset();
    m_draw_data.reset();
    m_draw_constants.reset();
    m_forward_framebuffer.reset();
    m_geometry = {};
    m_auto_exposure.reset();
    m_sky.reset();
    m_bloom.reset();
    m_contact_shadows.reset();
    m_shadow_map.reset();
    m_environment.reset();
    m_fsr.reset();
    m_tonemap.reset();
    m_instance_bank.reset();
    m_motion_cache.reset();
    m_ssao.reset();
    m_gbuffer_blit.reset();
    m_gbuffer_lighting.reset();
    m_gbuffer_shadow.reset();
    m_gbuffer_cube.reset();
    m_gbuffer.reset();
    m_imgui_renderer.reset();
    // what the registry holds lives on the device: it goes before the back-end, and the back-end before the
    // message callback its device reports to
    ReleaseAll();
    m_backend.reset();
    m_message_callback.reset();
}

// Tries the three extensions in order and takes the first file that opens. A false result makes
// init fail.
bool NvRenderer::load_noise_texture()
{
    std::string const name = "vesko/textures/noise/LDR_RGB1_0";
    for (char const* extension : {".png", ".tga", ".dds"})
    {
        std::ifstream file(name + extension, std::ios::binary);
        if (!file)
        {
            continue;
        }
        std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        texture_image image;
        texture_read_settings settings;
        settings.name = name;
        if (!texture_readers::read_stb(image, bytes.data(), bytes.size(), settings))
        {
            // A file that opens but cannot be decoded ends the search; the remaining extensions
            // are not tried.
            break;
        }
        // four bytes a texel
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4, 255);
        // The source has three bytes a texel for this component value and is read as four bytes a
        // texel for other values.
        int const channels = image.components == 0x1907 ? 3 : 4;
        for (std::size_t texel = 0; texel < rgba.size() / 4; ++texel)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                // Source and target have different strides. With three channels, texel 2 channel 1
                // is read from byte 7 and written to byte 9, and the alpha byte keeps the 255 it
                // was filled with.
                rgba[texel * 4 + channel] = image.pixels[texel * channels + channel];
            }
        }
        // Registered under one fixed name, whichever of the three files supplied the pixels.
        RegisterTexture("noise_2d_ldr", add_texture(name, static_cast<std::uint32_t>(image.width),
                                                    static_cast<std::uint32_t>(image.height), rgba.data()));
        return true;
    }
    write_error_log("Bad texture: " + name);
    return false;
}

// Creates the texture and fills it through a command list of its own, submitted at once, so it can
// be called outside a frame. Rgba must hold Width × Height × 4 bytes without padding between rows,
// as the row pitch passed below is the bare width times four. The result is the texture manager's
// handle, not the device's.
std::uint64_t NvRenderer::add_texture(std::string const& Name, std::uint32_t Width, std::uint32_t Height,
                                      std::uint8_t const* Rgba)
{
    auto* device = m_backend->GetDevice();
    rhi::texture_desc desc;
    desc.width = Width;
    desc.height = Height;
    desc.format = rhi::pixel_format::rgba8_unorm;
    desc.debug_name = Name;
    auto texture = device->create_texture(desc);
    auto list = device->create_command_list();
    list->open();
    list->write_texture(texture, 0, 0, Rgba, desc.width * 4);
    // The upload leaves the texture in a state for writing, so it is moved to the shader-readable
    // state before the list closes.
    list->set_texture_state(texture, rhi::all_subresources, rhi::resource_states::shader_resource);
    list->close();
    device->execute_command_list(*list);
    return GetTextureManager()->AddTexture(texture);
}

// Makes a 1 × 1 texture for a format hint on first request and returns the remembered handle
// afterwards.
std::uint64_t NvRenderer::neutral_texture(int FormatHint)
{
    if (auto const found = m_neutral_textures.find(FormatHint); found != m_neutral_textures.end())
    {
        return found->second;
    }
    // Opaque black unless the hint is one of the two below.
    std::array<std::uint8_t, 4> texel{0, 0, 0, 255};
    if (FormatHint == MaterialTemplate::FormatHint("color"))
    {
        texel = {255, 255, 255, 255};
    }
    else if (FormatHint == MaterialTemplate::FormatHint("normalmap"))
    {
        // Read as a normal map, 128, 128, 255 is very nearly (0, 0, 1), a normal that leaves the
        // surface unbent.
        texel = {128, 128, 255, 255};
    }
    // Without a back-end or a texture manager there is nothing to upload to, and the handle is 0.
    auto const handle = m_backend && GetTextureManager() != nullptr
                            ? add_texture("neutral " + std::to_string(FormatHint), 1, 1, texel.data())
                            : 0;
    m_neutral_textures.emplace(FormatHint, handle);
    return handle;
}

std::pair<std::uint32_t, std::uint32_t> NvRenderer::main_target_size() const
{
    // a setting of -1 stands for the window's size; one the device cannot make is taken as -1
    auto const largest = static_cast<int>(std::min<std::uint32_t>(m_backend->GetDevice()->max_texture_dimension_2d(),
                                                                  std::numeric_limits<int>::max()));
    auto size = [largest](int Setting, int Window, char const* Name) {
        if (Setting != -1 && (Setting < 1 || Setting > largest))
        {
            write_log(std::string("gfx.framebuffer.") + Name + " " + std::to_string(Setting) +
                      " cannot be made, the window's size is used");
            Setting = -1;
        }
        // The window's size is clamped as well, since a minimised window may report 0 and a
        // texture needs at least one texel. With a largest size of 16384, a setting of 0 in a
        // window 1920 wide gives 1920, and a setting of -1 in a window 0 wide gives 1.
        return static_cast<std::uint32_t>(Setting == -1 ? std::clamp(Window, 1, largest) : Setting);
    };
    return {size(Global.gfx_framebuffer_width, Global.width, "width"),
            size(Global.gfx_framebuffer_height, Global.height, "height")};
}

// Returns false at the first step that fails. What was made by then stays in the members for the
// destructor, whose resets do nothing on members that are still empty.
bool NvRenderer::init(GLFWwindow* window)
{
    // 1, 2
    m_message_callback = std::make_shared<NvRendererMessageCallback>();
    // Loaded before the back-end is made, which takes the configuration by reference.
    m_config = std::make_shared<VeConfig>();
    m_config->Load("config.vesko");
    // 3
    if (m_device_kind == device_kind::vulkan)
    {
        write_error_log("Vulkan rendering backend not available in current Kq29 build!");
        return false;
    }
    m_backend = CreateBackendD3D12(this, *m_config, *m_message_callback, window);
    if (!m_backend)
    {
        return false;
    }
    // The hook looks up the current renderer on each call instead of capturing this one, so it can
    // outlive this object and then answers from whatever renderer is current, or false.
    ve_config_hooks::set_hdr_query([] {
        auto const* renderer = dynamic_cast<NvRenderer const*>(current_renderer.get());
        return renderer != nullptr && renderer->m_backend && renderer->m_backend->IsHDR();
    });
    // 4, 5, 6
    m_backend->CreateFramebuffers();
    CreateTextureManager();
    GetTextureManager()->SetDevice(m_backend->GetDevice());
    if (!load_noise_texture() || !lighting_inputs::RegisterStandIns(*this))
    {
        return false;
    }
    // 7 .. 14
    m_imgui_renderer = std::make_shared<NvImguiRenderer>(this);
    // Three G-buffers: the main one, one for the environment cube and one for the shadow cascades.
    // They come before the passes below, whose constructors take bare pointers to them.
    m_gbuffer = std::make_shared<NvGbuffer>(this);
    m_gbuffer_cube = std::make_shared<NvGbuffer>(this);
    m_gbuffer_shadow = std::make_shared<NvGbuffer>(this);
    m_contact_shadows = std::make_shared<VeContactShadows>(m_backend.get(), m_gbuffer.get(), this);
    m_shadow_map = std::make_shared<VeShadowMap>(this);
    m_sky = std::make_shared<Sky>(this);
    m_environment = std::make_shared<VeEnvironment>(this, m_gbuffer.get(), m_sky.get());
    m_ssao = std::make_shared<NvSsao>(m_backend.get(), m_gbuffer.get(), this);
    m_gbuffer_lighting = std::make_shared<GbufferLighting>(this);
    // Made after the passes whose pointers it takes; an earlier place would hand it null pointers.
    m_gbuffer_blit = std::make_shared<GbufferBlitPass>(this, m_gbuffer.get(), m_gbuffer_shadow.get(), m_ssao.get(),
                                                       m_environment.get(), m_shadow_map.get(),
                                                       m_contact_shadows.get(), m_sky.get());
    m_auto_exposure = std::make_shared<VeAutoExposure>(this);
    m_fsr = std::make_shared<NvFSR>(this);
    m_bloom = std::make_shared<Bloom>(this);
    // 15 .. 22
    auto const [width, height] = main_target_size();
    auto const shadow_size = static_cast<std::uint32_t>(m_config->shadow_resolution);
    // The chain stops at the first failure, and its order matters: the bloom's Init takes the
    // upscaler's output, which is asked for after the upscaler's own Init has succeeded.
    if (!m_gbuffer->Init(width, height, false, false, 1) || !m_contact_shadows->Init() ||
        !m_shadow_map->Init() || !m_gbuffer_cube->Init(512, 512, true, false, 1) ||
        !m_gbuffer_shadow->Init(shadow_size, shadow_size, false, true,
                                static_cast<std::uint32_t>(m_config->shadow_cascades.size())) ||
        !m_ssao->Init() || !m_sky->Init() || !m_environment->Init() || !m_gbuffer_lighting->Init() ||
        !m_gbuffer_blit->Init() || !m_auto_exposure->Init() || !m_fsr->Init() || !m_bloom->Init(m_fsr->Output()))
    {
        return false;
    }
    // 23 .. 26
    // the bloom's output: mip 0 of its texture
    auto const tonemap_input = m_bloom->Output();
    // Can be made no earlier than this, because it needs the bloom's output texture and that
    // texture's format.
    m_tonemap = std::make_shared<TonemapPass>(m_backend.get(), tonemap_input, tonemap_input->desc().format, this);
    if (!m_tonemap->Init())
    {
        return false;
    }
    // Translucent geometry draws onto the lit scene but shares the main G-buffer's depth, so
    // opaque surfaces in front can hide it.
    rhi::framebuffer_desc forward;
    forward.colour.push_back({m_gbuffer_blit->GetLitScene()});
    forward.depth = {m_gbuffer->GetDepth()};
    m_forward_framebuffer = m_backend->GetDevice()->create_framebuffer(forward);
    m_motion_cache = std::make_shared<MotionCache>(this);
    m_instance_bank = std::make_shared<InstanceBank>(this);
    // Publishes the cascades' depth texture by name; the shadow G-buffer must have been
    // initialised by now.
    RegisterResource(true, "shadow_depths", m_gbuffer_shadow->GetDepth(), 1);
    // 27
    return m_forward_framebuffer != nullptr && InitMaterialTemplates();
}

bool NvRenderer::add_viewport(extraviewport_config const&)
{
    write_error_log("Extra viewports are not supported by the advanced renderer");
    return false;
}

namespace
{

// The renderer's stopwatches, the first six of the application's: frame, scene, shadows, environment map, lighting
// and post-processing, user interface.
stopwatch& watch(std::size_t Index)
{
    return *stopwatches::all[Index].watch;
}

} // namespace

// Runs one frame up to, but not including, the presentation, which swap_buffers does. When no
// frame is acquired, both the scene and the user interface are skipped, and the result is still
// true.
bool NvRenderer::render()
{
    // Held for the whole frame, so other code that takes this mutex waits until the frame has been
    // recorded and submitted.
    std::lock_guard const guard(m_frame_mutex);
    watch(0).start();
    if (m_backend)
    {
        m_backend->PrepareFrame();
        // pictures the script screens handed over from their thread go up before anything draws with them
        if (auto* textures = GetTextureManager(); textures != nullptr)
        {
            textures->UploadPending();
        }
    }
    bool const acquired = m_backend && m_backend->BeginFrame();
    if (acquired)
    {
        // the back buffer starts each frame cleared: nothing writes all of it yet before the user interface
        clear_back_buffer();
        // a new load's region: what was gathered from the old one goes, and this frame gathers anew
        if (SceneOutdated())
        {
            // Comes before the test of m_scene_prepared below, so that an outdated scene is not
            // drawn once more.
            ResetScene();
        }
        if (simulation::is_ready && !Global.gfx_skiprendering)
        {
            if (!m_scene_prepared)
            {
                prepare_scene();
            }
            else
            {
                draw_scene();
            }
        }
    }
    frame_passes::begin("user interface");
    watch(5).start();
    if (acquired)
    {
        // The debug and settings windows need an open interface frame; render_ui below is called
        // with or without one.
        if (UiFrameOpen())
        {
            DrawDebugWindow();
            if (m_sky)
            {
                m_sky->DrawSettingsWindow();
            }
            if (m_bloom)
            {
                m_bloom->DrawSettingsWindow();
            }
        }
        Application.render_ui();
    }
    watch(5).stop();
    watch(0).stop();
    return true;
}

void NvRenderer::clear_back_buffer()
{
    auto framebuffer = m_backend->GetCurrentFramebuffer();
    // Without a colour target there is nothing to clear.
    if (!framebuffer || framebuffer->desc().colour.empty())
    {
        return;
    }
    auto* device = m_backend->GetDevice();
    if (!m_frame_commands)
    {
        // Made once and opened again each frame, unlike the lists of draw_scene.
        m_frame_commands = device->create_command_list({rhi::queue_kind::graphics});
    }
    m_frame_commands->open();
    m_frame_commands->clear_texture_float(framebuffer->desc().colour.front().texture, rhi::all_subresources,
                                          {0.f, 0.f, 0.f, 1.f});
    m_frame_commands->close();
    // Submitted on its own and ahead of the lists of draw_scene, so the clear cannot wipe out what
    // they draw.
    device->execute_command_list(*m_frame_commands);
}

void NvRenderer::prepare_scene()
{
    // the first frame of a ready world only gathers the scene; it draws nothing
    GatherScene();
}

// Computes the camera's values once a frame, so that the passes agree on position, view and
// projection even if the published camera changes meanwhile.
NvRenderer::FrameValues NvRenderer::frame_values() const
{
    FrameValues values;
    auto const& camera = ui::published_cameras().main;
    values.position = camera.position;
    glm::dmat4 view(1.0);
    camera.ViewMatrix(view);
    // The view is kept as a rotation with the position beside it, because passes work with
    // positions relative to the camera.
    values.view = frame_math::ViewRotation(view, values.position);
    values.far_distance = static_cast<double>(Global.basedrawrange);
    // Zoom narrows the angle: a field of view of 60 degrees at zoom 2 gives 30 degrees, about 0.52
    // radians.
    values.fovy = static_cast<double>(Global.fieldofview / Global.zoom_factor) * M_PI / 180.0;
    values.projection = frame_math::ReversedDepthProjection(values.fovy, Global.width, Global.height,
                                                            values.far_distance);
    // The jitter multiplies from the left and so acts after the projection. Both matrices are
    // kept: culling and the history use the steady one.
    values.jittered_projection = (m_fsr ? m_fsr->GetJitterMatrix() : glm::dmat4(1.0)) * values.projection;
    return values;
}

// Records and submits a whole frame: sky tables in one list, then the opaque scene, skybox,
// shadows, environment faces, lighting, forward pass and post-processing in a second. The order of
// the steps is the order in which the GPU sees them, so a pass that reads a result must stay
// behind the one that writes it.
void NvRenderer::draw_scene()
{
    // Raised before anything uses it, so the passes, FrameUpdate and the dropping of binding sets
    // share one number for this frame.
    ++m_frame_index;
    m_fsr->BeginFrame();
    auto const values = frame_values();
    m_frame_constants.jittered_projection = glm::mat4(values.jittered_projection);
    m_frame_constants.projection = glm::mat4(values.projection);
    // Last frame's projection has to be read before the next line replaces it. The stored one is
    // without jitter.
    m_frame_constants.previous_projection = m_previous_projection;
    m_previous_projection = glm::mat4(values.projection);
    // Built from the unjittered projection and a view without translation, so the positions tested
    // against it must be relative to the camera.
    m_camera_frustum.Build(values.projection * values.view);
    m_draw_stats = {};

    auto* device = m_backend->GetDevice();

    // new lists each frame (the layer frees the last ones once their submissions finish): opening a list again
    // would wait for the GPU, and the back-end's frame start is the frame's only wait
    m_sky_commands = device->create_command_list({rhi::queue_kind::graphics});
    m_main_commands = device->create_command_list({rhi::queue_kind::graphics});
    auto& sky = m_sky_commands;
    frame_passes::begin("sky");
    sky->open();
    sky->begin_marker("Sky LUT render");
    m_sky->RenderLuts(*sky, values.projection, values.view);
    sky->end_marker();
    sky->close();
    // Submitted before the main list, so the tables are ready when that list runs on the same
    // queue. The submission's number is kept.
    m_sky_submission = device->execute_command_list(*sky);

    FrameUpdate(values.position, values.far_distance, m_frame_index);

    auto& list = m_main_commands;
    list->open();
    list->begin_marker("Application render");
    list->begin_marker("Render scene");
    frame_passes::begin("scene");
    RenderPass opaque = scene_pass(NvPassKind::gbuffer, values, *list);
    opaque.frustum = &m_camera_frustum;
    // scene_pass above has already copied last frame's rotation into the pass, so it can be
    // replaced here. Moved above that call, this line would make the previous and the current
    // rotation equal and drop the camera's turning from the motion.
    m_previous_view_rotation = values.view;
    m_gbuffer->Clear(*list);
    if (m_draw_constants)
    {
        // Recorded ahead of the draws, so that they see this frame's constants.
        list->write_buffer(m_draw_constants, &m_frame_constants, sizeof(m_frame_constants));
    }
    watch(1).start();
    DrawControlledCab(opaque);
    DrawShapes(opaque);
    DrawInstances(opaque);
    DrawTracks(opaque);
    DrawDynamicsAndAnimObjs(opaque);
    DrawLines(opaque);
    GatherLights(opaque);
    watch(1).stop();
    // Saved before the next line overwrites it, because the skybox below still needs last frame's
    // matrix.
    auto const previous_view_projection = m_previous_view_projection;
    m_previous_view_projection = values.projection * values.view;
    frame_passes::begin("sky");
    list->begin_marker("Render skybox");
    // the upscaler's jitter, J = Pj Pr^-1
    auto const jitter = values.jittered_projection * glm::inverse(values.projection);
    m_environment->DrawSkybox(*list, jitter, values.projection, values.view, previous_view_projection);
    list->end_marker();
    list->end_marker();

    watch(2).start();
    frame_passes::begin("shadows");
    list->begin_marker("Shadow render");
    auto const light = m_sky->DominantLight();
    // the cascades are fitted to the camera's projection with depth 0 at the near plane
    auto const aspect = Global.height > 0 ? static_cast<double>(Global.width) / Global.height : 1.0;
    // A separate projection from the reversed-depth one used for drawing. The lower limit on the
    // far distance keeps the depth range from collapsing when the draw range is 0.
    auto const shadow_projection = glm::perspectiveRH_ZO(values.fovy, aspect, frame_math::near_plane,
                                                         std::max(values.far_distance, 1.0));
    // The light's direction is negated here and again for the contact shadows; the two must keep
    // the same sign, or their shadows would fall in different directions.
    m_shadow_map->CalcProjections(shadow_projection, values.view, values.position, -glm::dvec3(light.direction));
    m_shadow_map->UploadProjections(*list);
    // Cleared even when no cascade is drawn, so that shadows of an earlier frame do not linger.
    m_gbuffer_shadow->Clear(*list);
    m_shadow_cascades_drawn = 0;
    // neither sun nor moon gives light: the cleared shadow maps stand
    if (glm::dot(light.colour, light.colour) > 0.f)
    {
        // one pass per cascade: camera-relative positions straight through the cascade's light view-projection
        m_shadow_cascades_drawn = m_shadow_map->CascadeCount();
        // Sized before the loop because the passes keep pointers to the elements; growth inside
        // the loop could move them.
        m_shadow_frusta.resize(m_shadow_cascades_drawn);
        for (std::size_t cascade = 0; cascade < m_shadow_cascades_drawn; ++cascade)
        {
            // Starts as a copy of the opaque pass, so origin, frame number, switches and command
            // list carry over and the lines below replace what differs.
            RenderPass shadow = opaque;
            shadow.kind = NvPassKind::shadow;
            // The cascade's matrix already contains the light's view, so the camera's rotation
            // must not be applied as well.
            shadow.view_rotation = glm::dmat3(1.0);
            shadow.previous_view_rotation = glm::dmat3(1.0);
            shadow.projection = m_shadow_map->Projection(cascade);
            // Culling has a matrix of its own, apart from the one the cascade draws with.
            m_shadow_frusta[cascade].Build(m_shadow_map->CullingProjection(cascade));
            shadow.frustum = &m_shadow_frusta[cascade];
            // Casters count up to 150 metres, whatever the camera's draw range.
            shadow.draw_range = 150.0;
            shadow.framebuffer = m_gbuffer_shadow->GetSliceFramebuffer(static_cast<std::uint32_t>(cascade));
            shadow.viewport = viewport_of(shadow.framebuffer);
            DrawControlledCab(shadow);
            DrawShapes(shadow);
            DrawInstances(shadow);
            DrawTracks(shadow);
            DrawDynamicsAndAnimObjs(shadow);
        }
    }
    list->end_marker();
    watch(2).stop();

    if (m_environment->ShouldRenderFaces())
    {
        draw_environment_faces(*list, values);
    }

    frame_passes::begin("lighting");
    // the contact shadows march towards the light the cascades are cast by: they take the way it travels
    m_contact_shadows->UpdateConstants(*list, values.projection, values.view, -glm::dvec3(light.direction),
                                       m_drawn_frames);
    m_contact_shadows->Dispatch(*list);
    m_ssao->Render(*list, glm::mat4(values.projection), m_drawn_frames);
    // Raised after both effects have used it, so the contact shadows and the ambient occlusion of
    // one frame get the same number.
    ++m_drawn_frames;

    watch(4).start();
    list->begin_marker("GBuffer blit");
    m_gbuffer_blit->RenderLighting(*list, values.view, values.jittered_projection);
    list->end_marker();
    list->begin_marker("Forward pass");
    {
        // Copied from the opaque pass rather than made anew: scene_pass would by now take this
        // frame's rotation as the previous one. The copy also keeps the camera's frustum.
        RenderPass forward = opaque;
        forward.kind = NvPassKind::forward;
        forward.framebuffer = m_forward_framebuffer;
        forward.viewport = viewport_of(m_forward_framebuffer);
        DrawShapes(forward);
        DrawDynamicsAndAnimObjs(forward);
        // The cab comes last here, while the opaque pass draws it first.
        DrawControlledCab(forward);
    }
    list->end_marker();
    list->begin_marker("Deferred lights");
    m_gbuffer_lighting->CullLights({list.get(), values.projection, values.position, values.view, m_lights});
    list->end_marker();
    frame_passes::begin("post-processing");
    // The post-processing is a chain: the bloom was set up on the upscaler's output and the tone
    // mapping on the bloom's, so upscaler, bloom and tone mapping must run in this order.
    m_auto_exposure->Render(*list);
    m_fsr->Dispatch(*list, static_cast<float>(values.far_distance), static_cast<float>(frame_math::near_plane),
                    static_cast<float>(values.fovy));
    m_bloom->Render(*list);
    m_tonemap->Render(*list);
    // the geometry last drawn far from the camera leaves the GPU
    ReleaseDistantGeometry(values.position);
    list->end_marker();
    list->close();
    device->execute_command_list(*list);
    // the streamed textures last used far from the camera leave the GPU
    if (auto* textures = GetTextureManager(); textures != nullptr)
    {
        textures->UnloadDistant(values.position);
    }
    DropUnusedBindingSets(m_frame_index);
    watch(4).stop();
    // one step of the environment's refresh, from the first frame that drew its faces on
    if (m_environment_drawn)
    {
        // Works from the cube G-buffer, so it waits until the list that draws the faces has been
        // submitted. The flag is set by draw_environment_faces and keeps this step off while the
        // cube has no picture.
        m_environment->UpdateDynamicEnvironment(*m_gbuffer_cube);
    }
}

// Draws the scene around the camera into the six slices of the cube G-buffer, recorded into the
// caller's open list. Cab, lines and lights are left out.
void NvRenderer::draw_environment_faces(rhi::command_list& List, FrameValues const& Values)
{
    frame_passes::begin("environment map");
    List.begin_marker("Envmap render");
    watch(3).start();
    // Called once, ahead of the loop; a clear between the faces could wipe those already drawn.
    m_gbuffer_cube->Clear(List);
    auto const range = static_cast<double>(Global.gfx_reflections_range_instances);
    // A square view of 90 degrees, so that six faces together cover every direction without gap or
    // overlap.
    auto const projection = frame_math::ReversedDepthProjection(M_PI / 2, 1.0, 1.0, range);
    for (int face = 0; face < 6; ++face)
    {
        // each face clears the instance lists of the banks first, once the instance batches keep lists
        auto const index = static_cast<std::size_t>(face);
        auto const view = frame_math::CubeFaceView(face);
        auto& pass = m_environment_faces[index];
        // Resets the kept pass fully. Its draw range stays that of the camera, while the shorter
        // reflection range enters through the projection and the frustum built from it.
        pass = scene_pass(NvPassKind::cubemap, Values, List);
        pass.switches = frame_math::CubeFaceSwitches(m_debug_switches, Global.gfx_reflections_fidelity);
        pass.framebuffer = m_gbuffer_cube->GetSliceFramebuffer(static_cast<std::uint32_t>(face));
        pass.viewport = viewport_of(pass.framebuffer);
        pass.view_rotation = glm::dmat3(view);
        // The same as the current rotation: a face does not turn between frames, and the camera's
        // turning must not show up as motion in it.
        pass.previous_view_rotation = glm::dmat3(view);
        pass.projection = projection;
        m_environment_frusta[index].Build(projection * view);
        // The frusta are kept in a member beside the passes, so this pointer stays valid after the
        // loop step ends.
        pass.frustum = &m_environment_frusta[index];
        DrawShapes(pass);
        DrawInstances(pass);
        DrawTracks(pass);
        DrawDynamicsAndAnimObjs(pass);
    }
    watch(3).stop();
    List.end_marker();
    m_environment_drawn = true;
}

// Covers the whole of the first colour target, or of the depth target where there is no colour. A
// missing framebuffer or texture gives the default viewport.
rhi::viewport NvRenderer::viewport_of(rhi::framebuffer_handle const& Framebuffer)
{
    rhi::viewport viewport;
    if (Framebuffer)
    {
        auto const& desc = Framebuffer->desc();
        auto const& target = !desc.colour.empty() ? desc.colour.front().texture : desc.depth.texture;
        if (target)
        {
            viewport.max_x = static_cast<float>(target->desc().width);
            viewport.max_y = static_cast<float>(target->desc().height);
        }
    }
    return viewport;
}

// Fills a pass with the main G-buffer, the camera's values and the debug switches. The frustum
// stays null, which lets everything through, so callers that want culling set it themselves.
NvRenderer::RenderPass NvRenderer::scene_pass(NvPassKind Kind, FrameValues const& Values, rhi::command_list& List) const
{
    RenderPass pass;
    pass.kind = Kind;
    pass.draw_range = Values.far_distance;
    pass.frame_number = m_frame_index;
    pass.switches = m_debug_switches;
    pass.command_list = &List;
    pass.framebuffer = m_gbuffer->GetFramebuffer();
    pass.viewport = viewport_of(pass.framebuffer);
    pass.origin = Values.position;
    pass.view_rotation = glm::dmat3(Values.view);
    // Holds last frame's rotation until draw_scene replaces the member; passes made later in the
    // frame get the current one here and must set their own.
    pass.previous_view_rotation = glm::dmat3(m_previous_view_rotation);
    pass.projection = Values.projection;
    return pass;
}

void NvRenderer::swap_buffers()
{
    if (m_backend && m_backend->GetDevice() != nullptr)
    {
        m_backend->Present();
        // After presenting, the device can free resources whose submissions have finished; done
        // once a frame, this keeps them from piling up.
        m_backend->GetDevice()->collect_garbage();
    }
}

gfx::geometry_handle NvRenderer::create_geometry_bank()
{
    return m_geometry.CreateBank();
}

// The user data is ignored, here and in the indexed and replacing variants; geometry_userdata
// accordingly answers with an empty array.
gfx::geometry_handle NvRenderer::insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array&,
                                                 gfx::geometry_handle bank, int type)
{
    return m_geometry.Insert(vertices, bank, type);
}

gfx::geometry_handle NvRenderer::insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                         gfx::userdata_array&, gfx::geometry_handle bank, int type)
{
    return m_geometry.InsertIndexed(indices, vertices, bank, type);
}

bool NvRenderer::replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array&, gfx::geometry_handle chunk,
                                  int type, std::size_t)
{
    return m_geometry.Replace(vertices, chunk, type);
}

gfx::index_array const& NvRenderer::geometry_indices(gfx::geometry_handle chunk) const
{
    return m_geometry.Indices(chunk);
}

gfx::vertex_array const& NvRenderer::geometry_vertices(gfx::geometry_handle chunk) const
{
    return m_geometry.Vertices(chunk);
}

// Brings a chunk to the GPU through the pass's own list, so the copy comes before draws recorded
// after this call. Without a device or a list it does nothing.
void NvRenderer::UploadChunk(gfx::geometry_handle Chunk, RenderPass const& Pass)
{
    auto* const device = m_backend ? m_backend->GetDevice() : nullptr;
    if (device != nullptr && Pass.command_list != nullptr)
    {
        // The pass's frame number goes along as the chunk's last use.
        m_geometry.Upload(Chunk, Pass.frame_number, *device, *Pass.command_list);
    }
}

void NvRenderer::ReleaseDistantGeometry(glm::dvec3 const& Camera)
{
    // Uses the same draw range that bounds the camera's view.
    m_geometry.ReleaseDistant(Camera, static_cast<double>(Global.basedrawrange));
}

gfx::userdata_array const& NvRenderer::geometry_userdata(gfx::geometry_handle) const
{
    // Static, so that the returned reference stays valid after the call.
    static gfx::userdata_array const none;
    return none;
}

texture_handle NvRenderer::fetch_texture(std::string const& name, bool, int format_hint)
{
    // the file is read now whatever the load-now flag says; the GPU texture comes with the first use
    auto* const textures = GetTextureManager();
    if (textures == nullptr)
    {
        return null_texture_handle;
    }
    return static_cast<texture_handle>(textures->FetchTexture(name, format_hint, 0, false));
}

// Turns a handle into a texture and does not fail: zero, negative and unknown handles, as well as
// a missing texture manager, give the shared empty texture.
ITexture& NvRenderer::texture(texture_handle texture)
{
    auto* const textures = GetTextureManager();
    // The sign is tested before the cast, which would turn a negative handle into a huge number.
    auto* const found =
        textures != nullptr && texture > 0 ? textures->GetTexture(static_cast<std::uint64_t>(texture)) : nullptr;
    return found != nullptr ? *found : default_texture();
}

ITexture const& NvRenderer::texture_const(texture_handle texture) const
{
    auto const* const textures = GetTextureManager();
    auto const* const found =
        textures != nullptr && texture > 0 ? textures->GetTexture(static_cast<std::uint64_t>(texture)) : nullptr;
    return found != nullptr ? *found : default_texture();
}

void NvRenderer::request_control_pick(control_pick_callback callback)
{
    callback = nullptr; // dropped uncalled: this renderer answers no picks
}

void NvRenderer::request_node_pick(node_pick_callback callback)
{
    // Dropped uncalled, as in request_control_pick, so a caller must not wait for an answer.
    callback = nullptr;
}

// Setter and getter in one: a given value is stored first, so the result is the state after the
// call. Without a value the state is just read.
bool NvRenderer::debug_window_visible(std::optional<bool> visible)
{
    if (visible)
    {
        m_debug_window_visible = *visible;
    }
    return m_debug_window_visible;
}

std::string const& NvRenderer::frame_timing_text() const
{
    // A reference to a static string, so the caller may keep it; no timings are reported here.
    return empty_text();
}

std::string const& NvRenderer::frame_stats_text() const
{
    return empty_text();
}
