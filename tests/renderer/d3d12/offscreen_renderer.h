#pragma once

// The advanced renderer made offscreen (its own back buffers) at a chosen size on the software rasteriser with
// validation on, from the shipped content folder; and read-back of buffers. A test of a pass records into a list
// of its own, runs it and reads what the pass wrote.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/rhi/rhi.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace vulkan_test
{

class offscreen_renderer
{
public:
    offscreen_renderer(int Width, int Height) : m_width(Global.width, Width), m_height(Global.height, Height) {}
    ~offscreen_renderer()
    {
        m_list.reset();
        m_planes.reset();
        m_planes_layout.reset();
        m_renderer.reset();
        for (auto const& line : m_lines.take())
        {
            EXPECT_NE(line.rfind("Validation Error", 0), 0u) << line;
        }
    }
    offscreen_renderer(offscreen_renderer const&) = delete;
    offscreen_renderer& operator=(offscreen_renderer const&) = delete;

    bool init() { return m_renderer->init(nullptr); }
    NvRenderer& renderer() { return *m_renderer; }
    rhi::device& device() { return *m_renderer->GetBackend()->GetDevice(); }

    // A list opened for recording; `finish` runs it and waits.
    rhi::command_list& begin()
    {
        m_list = device().create_command_list();
        m_list->open();
        return *m_list;
    }
    void finish()
    {
        m_list->close();
        run(device(), *m_list);
    }

    // The buffer's first `Size` bytes, copied out and waited for.
    std::vector<std::uint8_t> read(rhi::buffer_handle const& Buffer, std::size_t Size)
    {
        rhi::buffer_desc desc;
        desc.byte_size = Size;
        desc.debug_name = "read-back";
        desc.cpu = rhi::cpu_access::read;
        desc.initial_state = rhi::resource_states::copy_dest;
        desc.keep_initial_state = true;
        auto staging = device().create_buffer(desc);
        auto list = device().create_command_list();
        list->open();
        list->copy_buffer(staging, 0, Buffer, 0, Size);
        list->close();
        run(device(), *list);
        std::vector<std::uint8_t> bytes(Size);
        std::memcpy(bytes.data(), device().map_buffer(staging), Size);
        device().unmap_buffer(staging);
        return bytes;
    }

    template <typename Value>
    std::vector<Value> read_as(rhi::buffer_handle const& Buffer, std::size_t Count)
    {
        auto const bytes = read(Buffer, Count * sizeof(Value));
        std::vector<Value> values(Count);
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }

    // Draws up to two planes (view space: dot(normal, p) + w = 0; a zero normal leaves one out) over the whole
    // main G-buffer: the reversed depth of the nearest, and its normal in the normal target. The camera looks along
    // -z from the origin, so view space is world space.
    void draw_planes(rhi::command_list& List, glm::dmat4 const& Projection, std::array<glm::vec4, 2> const& Planes)
    {
        auto const* gbuffer = m_renderer->GetGbuffer();
        auto const& framebuffer = gbuffer->GetFramebuffer();
        if (!m_planes)
        {
            rhi::binding_layout_desc layout;
            layout.visibility = rhi::shader_stages::all_graphics;
            layout.items = {{rhi::binding_kind::push_constants, 0, sizeof(plane_scene)}};
            m_planes_layout = device().create_binding_layout(layout);
            rhi::graphics_pipeline_desc desc;
            desc.vs = load_shader(device(), "planes_vs", rhi::shader_type::vertex);
            desc.ps = load_shader(device(), "planes_ps", rhi::shader_type::pixel);
            desc.state.depth_test = true;
            desc.state.depth_write = true;
            desc.state.depth_func = rhi::compare_op::always;
            for (std::size_t target = 0; target < desc.state.blend.size(); ++target)
            {
                desc.state.blend[target].write_mask = target == 3 ? 0xf : 0;
            }
            desc.binding_layouts = {m_planes_layout};
            m_planes = device().create_graphics_pipeline(desc, framebuffer->info());
        }
        ASSERT_NE(m_planes, nullptr);
        auto const& info = framebuffer->info();
        plane_scene scene;
        scene.inverse_projection = glm::mat4(glm::inverse(Projection));
        scene.planes = Planes;
        scene.size_depth = glm::vec4(static_cast<float>(info.width), static_cast<float>(info.height),
                                     static_cast<float>(Projection[2][2]), static_cast<float>(Projection[3][2]));
        rhi::graphics_state state;
        state.pipeline = m_planes;
        state.framebuffer = framebuffer;
        state.viewports = {{0.f, static_cast<float>(info.width), 0.f, static_cast<float>(info.height), 0.f, 1.f}};
        List.set_graphics_state(state);
        List.set_push_constants(&scene, sizeof(scene));
        List.draw({3});
    }

private:
    struct plane_scene
    {
        glm::mat4 inverse_projection;
        std::array<glm::vec4, 2> planes;
        glm::vec4 size_depth;
    };

    rhi::binding_layout_handle m_planes_layout;
    rhi::graphics_pipeline_handle m_planes;
    software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width;
    saved_value<int> m_height;
    saved_value<int> m_framebuffer_width{Global.gfx_framebuffer_width, -1};
    saved_value<int> m_framebuffer_height{Global.gfx_framebuffer_height, -1};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    std::unique_ptr<NvRenderer> m_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
    rhi::command_list_handle m_list;
};

} // namespace vulkan_test
