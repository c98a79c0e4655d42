#pragma once

// The user interface's drawing back-end on the graphics layer: Dear ImGui's draw lists become indexed draws into
// the back-end's current framebuffer, with the renderer's "imgui_vertex" and "imgui_pixel" shaders, a font
// texture, vertex and index buffers that grow when a frame needs more, and one binding set per texture.
//
// A texture id the UI hands to ImGui is the address of a GPU texture of this renderer (the font texture or one of
// the texture store's), which `texture_id` gives for a texture of the store; a command whose id names no such
// texture is not drawn.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/imgui_renderer.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;
struct ImDrawData;

class NvImguiRenderer final : public imgui_renderer
{
public:
    // 20 bytes per vertex: position, texture coordinates, colour
    static constexpr std::uint32_t vertex_stride = 20;
    // room made beyond what a frame needs when a buffer grows
    static constexpr std::uint32_t spare_elements = 5000;

    explicit NvImguiRenderer(NvRenderer* Renderer) : renderer(Renderer) {}
    // the renderer makes it with its other passes; the UI layer starts it through `init`
    bool Init() { return true; }

    bool init() override;
    void shutdown() override {}
    void begin_frame() override {}
    void render() override;
    // The address of the texture's GPU texture; null for a texture of another renderer or one not made yet.
    void* texture_id(ITexture const& Texture) const override;

    // Draws the given draw data (the current ImGui draw data in `render`).
    void RenderDrawData(ImDrawData const* DrawData);

    rhi::buffer_handle const& VertexBuffer() const { return m_vertex_buffer; }
    rhi::buffer_handle const& IndexBuffer() const { return m_index_buffer; }
    rhi::texture_handle const& FontTexture() const { return m_font_texture; }
    std::size_t BindingSetCount() const { return m_binding_sets.size(); }

    NvRenderer* renderer;

private:
    bool update_buffers(ImDrawData const& DrawData);
    rhi::texture_handle resolve_texture(void const* Id) const;
    rhi::binding_set_handle binding_set_for(rhi::texture_handle const& Texture);

    rhi::device* m_device = nullptr;
    rhi::command_list_handle m_command_list;
    rhi::shader_handle m_vertex_shader;
    rhi::shader_handle m_pixel_shader;
    rhi::input_layout_handle m_input_layout;
    rhi::texture_handle m_font_texture;
    rhi::sampler_handle m_font_sampler;
    rhi::buffer_handle m_vertex_buffer;
    rhi::buffer_handle m_index_buffer;
    rhi::binding_layout_handle m_binding_layout;
    rhi::graphics_pipeline_desc m_base_pipeline;
    rhi::graphics_pipeline_handle m_pipeline;
    std::unordered_map<rhi::texture const*, rhi::binding_set_handle> m_binding_sets;
    std::vector<std::uint8_t> m_vertex_staging;
    std::vector<std::uint16_t> m_index_staging;
};
