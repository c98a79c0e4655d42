// The back-end on a window of its own under the X server, on the software rasteriser with validation on: the
// adapters it lists, the swap chain's back buffers and frames, and the indices that do not exist.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/backend.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

using vulkan_test::counting_messages;

// Runs the back-end against a real GLFW window. SetUp opens the window and loads the
// configuration, each test creates its own back-end from them, and frame() takes that back-end
// through begin, record, execute and present. Validation errors gathered in m_messages along the
// way become test failures in TearDown. The back-ends are locals of the test bodies, so they are
// gone before TearDown destroys the window and before the fixture's message sink dies.
class backend_window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, which is why it
        // checks the window for null.
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        // Without this hint GLFW would create an OpenGL context for the window, and a Vulkan
        // surface cannot be made on such a window.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
        m_window = glfwCreateWindow(160, 120, "back-end test", nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_config.LoadFromText(vulkan_test::backend_config);
    }
    void TearDown() override
    {
        if (m_window != nullptr)
        {
            glfwDestroyWindow(m_window);
        }
        glfwTerminate();
        // Read after the test body's back-end is destroyed, so errors raised during its
        // destruction are reported too.
        for (auto const& error : m_messages.errors)
        {
            ADD_FAILURE() << "validation: " << error;
        }
    }

    // A frame that clears the back buffer to the colour.
    void frame(NvRendererBackend_D3D12& Backend, rhi::command_list& List, float Red)
    {
        // A failed ASSERT leaves only this helper, not the calling test; the PresentedFrames()
        // checks in the tests then show that a frame was skipped.
        ASSERT_TRUE(Backend.BeginFrame());
        List.open();
        List.clear_texture_float(Backend.GetBackBuffer(Backend.GetCurrentBackBufferIndex()), rhi::all_subresources,
                                 {Red, 0.f, 0.f, 1.f});
        List.close();
        Backend.GetDevice()->execute_command_list(List);
        Backend.Present();
    }

    // These members are constructed in this order before SetUp runs, so the driver choice and the
    // global flags are in place before GLFW starts or a back-end is created.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<bool> m_fullscreen{Global.fullscreen, false};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    GLFWwindow* m_window = nullptr;
    VeConfig m_config;
    counting_messages m_messages;
};

TEST_F(backend_window, lists_the_adapters_and_presents_frames_on_every_back_buffer)
{
    // Must exist before the back-end is created, because the adapter list is logged during
    // creation.
    log_lines const lines;
    auto backend = CreateBackendD3D12(nullptr, m_config, m_messages, m_window);
    ASSERT_NE(backend, nullptr);
    auto const logged = lines.take();
    auto const heading = std::find(logged.begin(), logged.end(), "Available graphics adapters:");
    ASSERT_NE(heading, logged.end());
    ASSERT_NE(heading + 1, logged.end());
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // adapter line may vary.
    EXPECT_EQ((heading + 1)->rfind("- adapter0: llvmpipe", 0), 0u) << *(heading + 1);
    EXPECT_FALSE(backend->IsHDR());
    EXPECT_GE(backend->GetBackBufferCount(), 2u);
    backend->CreateFramebuffers();
    ASSERT_EQ(backend->framebuffers.size(), backend->GetBackBufferCount());
    for (std::uint32_t index = 0; index < backend->GetBackBufferCount(); ++index)
    {
        auto const& colour = backend->framebuffers[index]->desc().colour;
        ASSERT_EQ(colour.size(), 1u);
        EXPECT_EQ(colour.front().texture, backend->GetBackBuffer(index));
        EXPECT_EQ(colour.front().texture->desc().width, 160u);
        EXPECT_EQ(colour.front().texture->desc().debug_name, "SwapChainBuffer");
    }
    auto list = backend->GetDevice()->create_command_list();
    // Red goes 0, 0.25, 0.5, 0.75, 1. With two back buffers, five frames return to each of them at
    // least once.
    for (int count = 0; count < 5; ++count)
    {
        frame(*backend, *list, count / 4.f);
    }
    EXPECT_EQ(backend->PresentedFrames(), 5u);
    // the SDR profile's luminance in the record: the larger of 80 and 80 nits
    EXPECT_EQ(backend->Hdr10Metadata().max_mastering_luminance, 800000u);
}

TEST_F(backend_window, resized_window_gets_a_new_swap_chain_at_its_size)
{
    auto backend = CreateBackendD3D12(nullptr, m_config, m_messages, m_window);
    ASSERT_NE(backend, nullptr);
    backend->CreateFramebuffers();
    auto list = backend->GetDevice()->create_command_list();
    frame(*backend, *list, 1.f);
    glfwSetWindowSize(m_window, 200, 100);
    // The X server applies the new size asynchronously, so events are pumped for at most about a
    // second (50 waits of 0.02 s). If the size never arrives, the width checks below fail.
    for (int wait = 0; wait < 50; ++wait)
    {
        glfwWaitEventsTimeout(0.02);
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(m_window, &width, &height);
        if (width == 200)
        {
            break;
        }
    }
    // No resize call is made: drawing the next frame is enough for the back-end to replace both
    // back buffers and framebuffers. The presented count carries on across the change, hence 2.
    frame(*backend, *list, .5f);
    EXPECT_EQ(backend->GetBackBuffer(0)->desc().width, 200u);
    EXPECT_EQ(backend->GetCurrentFramebuffer()->info().width, 200u);
    EXPECT_EQ(backend->PresentedFrames(), 2u);
}

TEST_F(backend_window, indices_beyond_the_enumerated_ones_give_their_lines_and_no_back_end)
{
    struct row
    {
        int adapter;
        int output;
        char const* line;
    };
    // Each row has one bad index and keeps the other at 0, so the logged line shows which check
    // refused it.
    for (auto const& entry : {row{7, 0, "Invalid adapter index: 7"}, row{0, 5, "Invalid output index: 5"}})
    {
        VeConfig config = m_config;
        config.adapter = entry.adapter;
        config.output = entry.output;
        log_lines const lines;
        EXPECT_EQ(CreateBackendD3D12(nullptr, config, m_messages, m_window), nullptr) << entry.line;
        EXPECT_EQ(lines.count_starting_with(entry.line), 1u) << entry.line;
    }
}

} // namespace
