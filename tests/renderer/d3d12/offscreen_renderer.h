#pragma once

// The advanced renderer made offscreen (its own back buffers) at a chosen size on the software rasteriser with
// validation on, from the shipped content folder; and read-back of buffers. A test of a pass records into a list
// of its own, runs it and reads what the pass wrote.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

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

private:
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
