/*
 * Turns the draw data ImGui leaves for a frame into indexed draws on one command list. `init`
 * comes first: it makes the shaders, font texture, sampler, binding layout and pipeline
 * description the drawing relies on, and sends the font upload to the GPU. `RenderDrawData` then
 * joins the vertices and indices of the frame's lists into two shared buffers through
 * `update_buffers`, and walks the commands in their order. For a command it turns the texture id
 * into a texture (`resolve_texture`), fetches or makes that texture's binding set
 * (`binding_set_for`) and records one draw. The pipeline, buffers and binding sets are kept from
 * frame to frame.
 */
#include "renderer/d3d12/imgui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "core/log.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/texture_manager.h"

namespace
{

// Pushed as raw bytes before each draw, so the order and size of the fields are part of the
// agreement with the shaders. The binding layout and the binding sets both take their size from
// this struct.
struct ui_constants
{
    float inverse_width;
    float inverse_height;
    float ui_nits;
    std::uint32_t output_kind;
};
static_assert(sizeof(ui_constants) == 16);
// The vertices are copied byte for byte, so ImGui's vertex must have exactly the stride the input
// layout declares: 8 bytes of position, 8 of texture coordinates and 4 of colour make 20. An ImGui
// configured with another vertex layout stops the build here.
static_assert(sizeof(ImDrawVert) == NvImguiRenderer::vertex_stride);
// The index staging holds 16-bit elements and the index buffer is bound with a 16-bit format, so
// an ImGui built with 32-bit indices must not compile.
static_assert(sizeof(ImDrawIdx) == 2);

} // namespace

bool NvImguiRenderer::init()
{
    auto* backend = renderer->GetBackend();
    m_device = backend != nullptr ? backend->GetDevice() : nullptr;
    if (m_device == nullptr)
    {
        return false;
    }
    m_command_list = m_device->create_command_list({rhi::queue_kind::graphics});
    // The list is open from here on, so each failure return below closes it first; only a complete
    // run reaches the execute at the end.
    m_command_list->open();

    m_vertex_shader = backend->CreateUtilityShader("imgui_vertex", rhi::shader_type::vertex);
    if (!m_vertex_shader)
    {
        write_error_log("error creating NVRHI vertex shader object\n");
        m_command_list->close();
        return false;
    }
    m_pixel_shader = backend->CreateUtilityShader("imgui_pixel", rhi::shader_type::pixel);
    if (!m_pixel_shader)
    {
        write_error_log("error creating NVRHI pixel shader object\n");
        m_command_list->close();
        return false;
    }

    m_input_layout = m_device->create_input_layout(
        {
            {"POSITION", rhi::pixel_format::rg32_float, 1, 0, 0, vertex_stride, false},
            {"TEXCOORD", rhi::pixel_format::rg32_float, 1, 0, 8, vertex_stride, false},
            {"COLOR", rhi::pixel_format::rgba8_unorm, 1, 0, 16, vertex_stride, false},
        },
        m_vertex_shader);

    ImGuiIO& io = ImGui::GetIO();
    // An atlas without a font would have no glyphs to draw, so the default font is added, but only
    // when the application has not loaded its own.
    if (io.Fonts->Fonts.empty())
    {
        io.Fonts->AddFontDefault();
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    rhi::texture_desc font;
    // Keeps the texture at least one texel in each direction, whatever size the atlas reports.
    font.width = static_cast<std::uint32_t>(std::max(width, 1));
    font.height = static_cast<std::uint32_t>(std::max(height, 1));
    font.format = rhi::pixel_format::rgba8_unorm;
    font.debug_name = "ImGui font texture";
    font.is_shader_resource = true;
    m_font_texture = pixels != nullptr ? m_device->create_texture(font) : nullptr;
    if (!m_font_texture)
    {
        m_command_list->close();
        return false;
    }
    // The upload runs in a fixed order: a state to start from, the write, then the lasting
    // shader-resource state. The font is not written again after this, and the barriers are
    // committed while the list is still open.
    m_command_list->set_texture_state(m_font_texture, rhi::all_subresources, rhi::resource_states::common);
    // The row pitch is the atlas width times 4 bytes of RGBA: an atlas 512 texels wide has rows of
    // 2048 bytes.
    m_command_list->write_texture(m_font_texture, 0, 0, pixels, static_cast<std::size_t>(width) * 4);
    m_command_list->set_permanent_texture_state(m_font_texture, rhi::resource_states::shader_resource);
    m_command_list->commit_barriers();
    // Commands that draw text carry this address as their texture id, and `resolve_texture`
    // recognises it by comparing it with the font texture's address.
    io.Fonts->SetTexID(static_cast<ImTextureID>(m_font_texture.get()));

    rhi::sampler_desc sampler;
    sampler.min_filter = sampler.mag_filter = sampler.mip_filter = true;
    sampler.address_u = sampler.address_v = sampler.address_w = rhi::sampler_address::wrap;
    sampler.border_colour = {1.f, 1.f, 1.f, 1.f};
    sampler.max_anisotropy = 1.f;
    m_font_sampler = m_device->create_sampler(sampler);

    rhi::binding_layout_desc layout;
    layout.visibility = rhi::shader_stages::all;
    layout.items = {{rhi::binding_kind::push_constants, 0, sizeof(ui_constants)},
                    {rhi::binding_kind::texture_srv, 0, 0},
                    {rhi::binding_kind::sampler, 0, 0}};
    m_binding_layout = m_device->create_binding_layout(layout);

    // Only the description is filled in here; the pipeline itself also needs the framebuffer's
    // layout, which is first known in `RenderDrawData`.
    m_base_pipeline.primitive = rhi::primitive_type::triangle_list;
    m_base_pipeline.input_layout = m_input_layout;
    m_base_pipeline.vs = m_vertex_shader;
    m_base_pipeline.ps = m_pixel_shader;
    m_base_pipeline.binding_layouts = {m_binding_layout};
    auto& state = m_base_pipeline.state;
    // Interface triangles may wind either way and are layered by their order alone, so neither
    // culling nor a depth test may drop one.
    state.cull = rhi::cull_mode::none;
    state.wireframe = false;
    state.depth_test = false;
    state.depth_write = true;
    state.depth_func = rhi::compare_op::always;
    auto& blend = state.blend[0];
    blend.enabled = true;
    blend.src = rhi::blend_factor::src_alpha;
    blend.dst = rhi::blend_factor::inv_src_alpha;
    blend.op = rhi::blend_op::add;
    blend.src_alpha = rhi::blend_factor::inv_src_alpha;
    blend.dst_alpha = rhi::blend_factor::zero;
    blend.op_alpha = rhi::blend_op::add;
    blend.write_mask = 0xf;

    m_command_list->close();
    m_device->execute_command_list(*m_command_list);
    return m_input_layout != nullptr && m_font_sampler != nullptr && m_binding_layout != nullptr;
}

void NvImguiRenderer::render()
{
    RenderDrawData(ImGui::GetDrawData());
}

void* NvImguiRenderer::texture_id(ITexture const& Texture) const
{
    // The cast gives null for a texture of another class, so the caller gets a null id, which
    // `resolve_texture` turns into no draw.
    auto const* texture = dynamic_cast<NvTexture const*>(&Texture);
    return texture != nullptr ? texture->GpuTexture().get() : nullptr;
}

// Makes room for the whole frame, joins the lists end to end in processor memory, then records one
// write for each buffer. The command list must be open. False means that nothing was written and
// the frame must not be drawn.
bool NvImguiRenderer::update_buffers(ImDrawData const& DrawData)
{
    auto const vertices = static_cast<std::uint64_t>(std::max(DrawData.TotalVtxCount, 0));
    auto const indices = static_cast<std::uint64_t>(std::max(DrawData.TotalIdxCount, 0));
    // a buffer too small for the frame is replaced by one with room for 5000 more elements
    auto grow = [this](rhi::buffer_handle& Buffer, std::uint64_t Count, std::uint64_t ElementSize,
                       char const* Name, bool Vertices) {
        // The first call finds no buffer and makes one even for a frame without vertices, so its
        // size is never zero. For 1000 vertices it gets (1000 + 5000) * 20 = 120000 bytes; frames
        // of up to 6000 vertices reuse it, and 6001 vertices bring a new one for 11001.
        if (Buffer && Buffer->desc().byte_size >= Count * ElementSize)
        {
            return true;
        }
        rhi::buffer_desc desc;
        desc.byte_size = (Count + spare_elements) * ElementSize;
        desc.debug_name = Name;
        desc.is_vertex_buffer = Vertices;
        desc.is_index_buffer = !Vertices;
        desc.initial_state = Vertices ? rhi::resource_states::vertex_buffer : rhi::resource_states::index_buffer;
        desc.keep_initial_state = true;
        Buffer = m_device->create_buffer(desc);
        return Buffer != nullptr;
    };
    if (!grow(m_vertex_buffer, vertices, vertex_stride, "ImGui vertex buffer", true) ||
        !grow(m_index_buffer, indices, sizeof(ImDrawIdx), "ImGui index buffer", false))
    {
        return false;
    }
    // Staging takes the full size of the GPU buffer, not the size of the frame's data, because the
    // writes below send all of it. Bytes after the frame's last element can be left from an
    // earlier frame; no command's range points at them.
    m_vertex_staging.resize(m_vertex_buffer->desc().byte_size);
    m_index_staging.resize(m_index_buffer->desc().byte_size / sizeof(ImDrawIdx));
    std::size_t vertex_bytes = 0;
    std::size_t index_count = 0;
    for (int n = 0; n < DrawData.CmdListsCount; ++n)
    {
        ImDrawList const* list = DrawData.CmdLists[n];
        auto const list_vertex_bytes = static_cast<std::size_t>(list->VtxBuffer.Size) * vertex_stride;
        auto const list_indices = static_cast<std::size_t>(list->IdxBuffer.Size);
        // the totals are the library's own sums; a list beyond them is not copied past the buffers
        if (vertex_bytes + list_vertex_bytes > m_vertex_staging.size() ||
            index_count + list_indices > m_index_staging.size())
        {
            return false;
        }
        // An empty list may have a null data pointer, which `memcpy` must not be given even for
        // zero bytes.
        if (list_vertex_bytes != 0)
        {
            std::memcpy(m_vertex_staging.data() + vertex_bytes, list->VtxBuffer.Data, list_vertex_bytes);
        }
        if (list_indices != 0)
        {
            std::memcpy(m_index_staging.data() + index_count, list->IdxBuffer.Data, list_indices * sizeof(ImDrawIdx));
        }
        vertex_bytes += list_vertex_bytes;
        index_count += list_indices;
    }
    m_command_list->write_buffer(m_vertex_buffer, m_vertex_staging.data(), m_vertex_staging.size());
    m_command_list->write_buffer(m_index_buffer, m_index_staging.data(), m_index_staging.size() * sizeof(ImDrawIdx));
    return true;
}

rhi::texture_handle NvImguiRenderer::resolve_texture(void const* Id) const
{
    // Has to come before the comparisons: a stored texture whose GPU texture is not made yet also
    // has a null address and would match a null id.
    if (Id == nullptr)
    {
        return nullptr;
    }
    if (Id == m_font_texture.get())
    {
        return m_font_texture;
    }
    if (NvTextureManager const* store = renderer->GetTextureManager())
    {
        // Store handles count from 1, so the last one equals the count. The id is only compared
        // and never dereferenced, so one that matches nothing gives null. The search is linear and
        // runs again for each command that does not use the font.
        for (std::uint64_t handle = 1; handle <= store->Count(); ++handle)
        {
            // the GPU textures as they stand: looking one up uploads nothing
            NvTexture const* entry = store->GetTexture(handle);
            if (entry != nullptr && entry->GpuTexture().get() == Id)
            {
                return entry->GpuTexture();
            }
        }
    }
    return nullptr;
}

rhi::binding_set_handle NvImguiRenderer::binding_set_for(rhi::texture_handle const& Texture)
{
    auto const found = m_binding_sets.find(Texture.get());
    if (found != m_binding_sets.end())
    {
        return found->second;
    }
    // the interface's colours are in the display's encoding (sRGB): an sRGB picture is read as its bytes, not
    // decoded into linear light, where its texture allows that view
    auto const& texture = Texture->desc();
    auto const format = texture.is_typeless ? rhi::without_srgb(texture.format) : texture.format;
    rhi::binding_set_desc desc;
    desc.items = {rhi::binding_set_item::push_constants(0, sizeof(ui_constants)),
                  rhi::binding_set_item::texture_srv(0, Texture, format),
                  rhi::binding_set_item::sampler(0, m_font_sampler)};
    auto set = m_device->create_binding_set(desc, m_binding_layout);
    // Only a set that was made is remembered; after a failure the next command with this texture
    // tries again.
    if (set)
    {
        m_binding_sets.emplace(Texture.get(), set);
    }
    return set;
}

void NvImguiRenderer::RenderDrawData(ImDrawData const* DrawData)
{
    if (m_device == nullptr || DrawData == nullptr || !DrawData->Valid)
    {
        return;
    }
    auto framebuffer = renderer->GetBackend()->GetCurrentFramebuffer();
    if (!framebuffer)
    {
        return;
    }
    m_command_list->open();
    m_command_list->begin_marker("ImGUI");
    // Every way out after `open` must go through this, early returns included; otherwise the
    // marker stays unbalanced and the list is still open when the next frame opens it.
    auto finish = [this] {
        m_command_list->end_marker();
        m_command_list->close();
        m_device->execute_command_list(*m_command_list);
    };
    if (!update_buffers(*DrawData))
    {
        finish();
        return;
    }

    ImVec2 const scale = DrawData->FramebufferScale;
    ImVec2 const size = DrawData->DisplaySize;
    ImVec2 const origin = DrawData->DisplayPos;
    auto const profile = renderer->GetConfig()->ActiveOutputProfile();
    // The reciprocals let the shader scale positions without dividing; a display of zero width or
    // height gives 0 instead of an infinite factor.
    ui_constants const constants{size.x > 0.f ? 1.f / size.x : 0.f, size.y > 0.f ? 1.f / size.y : 0.f,
                                 profile.ui_nits, static_cast<std::uint32_t>(profile.kind)};

    // Made at the first draw from that framebuffer's layout and reused afterwards. A failure
    // leaves it null, so the next frame tries again.
    if (!m_pipeline)
    {
        m_pipeline = m_device->create_graphics_pipeline(m_base_pipeline, framebuffer->info());
        if (!m_pipeline)
        {
            finish();
            return;
        }
    }

    rhi::graphics_state state;
    state.pipeline = m_pipeline;
    state.framebuffer = framebuffer;
    state.viewports = {{0.f, size.x * scale.x, 0.f, size.y * scale.y, 0.f, 1.f}};
    state.vertex_buffers = {{m_vertex_buffer, 0, 0}};
    state.index_buffer = {m_index_buffer, rhi::pixel_format::r16_unorm, 0};

    auto const& info = framebuffer->info();
    auto const fb_width = static_cast<float>(info.width);
    auto const fb_height = static_cast<float>(info.height);
    std::uint32_t index_offset = 0;
    std::int32_t vertex_offset = 0;
    for (int n = 0; n < DrawData->CmdListsCount; ++n)
    {
        ImDrawList const* list = DrawData->CmdLists[n];
        for (ImDrawCmd const& command : list->CmdBuffer)
        {
            if (command.UserCallback != nullptr)
            {
                // ImGui's reset request is a marker value, not a function, and calling it would
                // crash. It needs no work here, because every draw below sets its complete state.
                if (command.UserCallback != ImDrawCallback_ResetRenderState)
                {
                    command.UserCallback(list, &command);
                }
            }
            else
            {
                // the clip rectangle in framebuffer pixels, kept inside the framebuffer; an empty one draws nothing
                float const min_x = std::clamp((command.ClipRect.x - origin.x) * scale.x, 0.f, fb_width);
                float const min_y = std::clamp((command.ClipRect.y - origin.y) * scale.y, 0.f, fb_height);
                float const max_x = std::clamp((command.ClipRect.z - origin.x) * scale.x, 0.f, fb_width);
                float const max_y = std::clamp((command.ClipRect.w - origin.y) * scale.y, 0.f, fb_height);
                rhi::texture_handle const texture = resolve_texture(command.GetTexID());
                rhi::binding_set_handle const set =
                    texture && max_x > min_x && max_y > min_y ? binding_set_for(texture) : nullptr;
                if (set && command.ElemCount > 0)
                {
                    state.bindings = {set};
                    state.scissor_rects = {{static_cast<std::int32_t>(min_x), static_cast<std::int32_t>(min_y),
                                            static_cast<std::int32_t>(max_x), static_cast<std::int32_t>(max_y)}};
                    m_command_list->set_graphics_state(state);
                    m_command_list->set_push_constants(&constants, sizeof(constants));
                    rhi::draw_arguments draw;
                    draw.vertex_count = command.ElemCount;
                    // Indices count from the start of their own list. If the first list has 300
                    // indices and 100 vertices, a command of the second with IdxOffset 30 and
                    // VtxOffset 0 starts at index 330 and adds 100 to each index it reads.
                    draw.start_index = index_offset + command.IdxOffset;
                    draw.start_vertex = static_cast<std::uint32_t>(vertex_offset) + command.VtxOffset;
                    m_command_list->draw_indexed(draw);
                }
            }
            // ImGui's own offsets within a list are added per command; the running offset moves past each
        }
        index_offset += static_cast<std::uint32_t>(list->IdxBuffer.Size);
        vertex_offset += list->VtxBuffer.Size;
    }
    finish();
}
