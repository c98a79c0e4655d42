// The tone mapping of the advanced renderer: a known HDR input drawn into the offscreen back buffer of a renderer on
// the software rasteriser (validation on), read back and compared with the curve of shaders/tonemap.hlsl computed
// here; the renderer reads a configuration of the test's own.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/tonemap_pass.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Compares bytes read from the back buffer with values computed on the CPU for five grey levels
// from black to well above white. A test calls start with a configuration text, which builds the
// folder, renderer, input texture and a tone mapping pass of its own, and then draw, which renders
// a frame, runs the pass over it and returns the pixels. The constants the pass last pushed show
// which display profile was chosen. Validation messages collected along the way fail the test at
// its end.
constexpr std::array<float, 5> inputs{0.f, .18f, 1.f, 4.f, 16.f};

// A rational curve that rises steeply and flattens near white. 1 gives 2.54 / 3.16, about 0.804,
// and 4 gives about 0.973; 16 would give about 1.018, so the upper clamp matters for the brightest
// input.
double tone_curve(double X)
{
    return std::clamp(X * (2.51 * X + 0.03) / (X * (2.43 * X + 0.59) + 0.14), 0.0, 1.0);
}

// The PQ encoding of an absolute luminance, relative to 10000 nits: at that value y is 1 and the
// fraction 19.6875 / 19.6875, so the result is 1. Brighter input is clamped.
double st2084(double Nits)
{
    double const y = std::pow(std::clamp(Nits / 10000.0, 0.0, 1.0), 0.1593017578125);
    return std::pow((0.8359375 + 18.8515625 * y) / (1.0 + 18.6875 * y), 78.84375);
}

// The two profiles differ in each of their values, so the pushed constants tell which one was
// used. Exposures are in stops: -2 scales by 0.25.
std::string config_text(float SdrExposure, bool DisableHdr)
{
    return "display:\n  adapter: 0\n  output: 0\n  disable_hdr: " + std::string(DisableHdr ? "true" : "false") +
           "\n  hdr_config:\n    sdr: {pre_tonemap_exposure: " + std::to_string(SdrExposure) +
           ", ui_nits: 80, scene_nits: 90, scene_gamma: 2.2}\n"
           "    hdr: {pre_tonemap_exposure: -2, ui_nits: 200, scene_nits: 600, scene_gamma: 1}\n"
           "lighting: {}\nshadows: {resolution: 64, cascades: [10]}\n";
}

// A working folder with the content's shaders and noise texture and a configuration of its own.
class config_folder
{
public:
    explicit config_folder(std::string const& Config)
    {
        auto const content = std::filesystem::path(KQ29_SOURCE_DIR) / "content";
        std::filesystem::create_directory_symlink(content / "shaders", m_folder.path() / "shaders");
        std::filesystem::create_directory_symlink(content / "vesko", m_folder.path() / "vesko");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the renderer reads it.
        std::ofstream(m_folder.path() / "config.vesko") << Config;
        m_working = std::make_unique<working_folder>(m_folder.path());
    }

private:
    temp_folder m_folder;
    // Declared after the folder and so destroyed before it: the working folder is left before the
    // directory behind it goes.
    std::unique_ptr<working_folder> m_working;
};

class advanced_tonemap : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto const& line : m_lines.take())
        {
            // rfind with position 0 matches only at the start of the line, so a line that merely
            // mentions the words further on passes.
            EXPECT_NE(line.rfind("Validation Error", 0), 0u) << line;
        }
    }

    // The renderer on the configuration, with a 16 by 1 input of the values 0, 0.18, 1, 4, 16 over and over.
    void start(std::string const& Config)
    {
        // what lives on the last renderer's device goes before it, and its folder before the next is entered
        m_pass.reset();
        m_input.reset();
        m_renderer.reset();
        m_folder.reset();
        m_folder = std::make_unique<config_folder>(Config);
        m_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        ASSERT_TRUE(m_renderer->init(nullptr));
        m_device = m_renderer->GetBackend()->GetDevice();
        rhi::texture_desc desc;
        desc.width = 16;
        desc.height = 1;
        desc.format = rhi::pixel_format::rgba16_float;
        desc.debug_name = "bloom output";
        m_input = m_device->create_texture(desc);
        std::vector<std::uint16_t> texels;
        for (std::size_t n = 0; n < 16; ++n)
        {
            // The five values repeat over 16 texels, so texel 5 is 0 again and texel 15 too. Red,
            // green and blue are equal, which makes the expected result the same for each colour
            // channel.
            auto const half = glm::packHalf1x16(inputs[n % inputs.size()]);
            texels.insert(texels.end(), {half, half, half, glm::packHalf1x16(1.f)});
        }
        auto list = m_device->create_command_list();
        list->open();
        // The row pitch in bytes: 16 texels of four 16-bit halves.
        list->write_texture(m_input, 0, 0, texels.data(), 16 * 8);
        // The pass reads the texture as a shader resource, so the state must change after the
        // write.
        list->set_texture_state(m_input, rhi::all_subresources, rhi::resource_states::shader_resource);
        list->close();
        vulkan_test::run(*m_device, *list);
        m_pass = std::make_unique<TonemapPass>(m_renderer->GetBackend(), m_input, desc.format, m_renderer.get());
        ASSERT_TRUE(m_pass->Init());
    }

    // One frame with the pass drawn into its back buffer; the back buffer's bytes.
    std::vector<std::uint8_t> draw()
    {
        // The renderer's frame comes first, and the test's pass then draws over its back buffer.
        EXPECT_TRUE(m_renderer->render());
        auto* backend = m_renderer->GetBackend();
        auto list = m_device->create_command_list();
        list->open();
        m_pass->Render(*list);
        list->close();
        vulkan_test::run(*m_device, *list);
        // Read before the swap, while the current index still names the buffer just drawn into.
        auto pixels = vulkan_test::read_back(*m_device, backend->GetBackBuffer(backend->GetCurrentBackBufferIndex()));
        m_renderer->swap_buffers();
        return pixels;
    }

    // Declared first and so destroyed last, after the renderer that runs on it.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, 16};
    // Two rows over an input of one: each input texel covers one column, and both rows must come
    // out alike.
    saved_value<int> m_height{Global.height, 2};
    log_lines const m_lines;
    std::unique_ptr<config_folder> m_folder;
    std::unique_ptr<NvRenderer> m_renderer;
    // Not owned: it belongs to the renderer's backend and is fetched anew at each start.
    rhi::device* m_device = nullptr;
    rhi::texture_handle m_input;
    std::unique_ptr<TonemapPass> m_pass;
};

TEST_F(advanced_tonemap, sdr_bytes_follow_the_documented_curve_for_each_exposure)
{
    // The factor is 2 to the power of the exposure: 0 gives 1 and -1 gives a half.
    for (auto const& [exposure, factor] : {std::pair{0.f, 1.f}, std::pair{-1.f, .5f}})
    {
        start(config_text(exposure, false));
        auto const pixels = draw();
        auto const& pushed = m_pass->LastPushConstants();
        EXPECT_EQ(pushed.mode, 0u);
        EXPECT_EQ(pushed.exposure, factor);
        EXPECT_EQ(pushed.scene_nits, 90.f);
        EXPECT_EQ(pushed.scene_gamma, 2.2f);
        ASSERT_EQ(pixels.size(), 16u * 2u * 4u);
        for (std::size_t x = 0; x < 16; ++x)
        {
            // Curve first, then display gamma: input 1 at factor 1 gives 0.804, and to the power 1
            // / 2.2 about 0.905, a byte near 231. The scene nits are pushed but have no part in
            // this SDR value.
            double const expected = 255.0 * std::pow(tone_curve(inputs[x % inputs.size()] * factor), 1.0 / 2.2);
            for (std::size_t row = 0; row < 2; ++row)
            {
                for (std::size_t channel = 0; channel < 3; ++channel)
                {
                    EXPECT_NEAR(pixels[(row * 16 + x) * 4 + channel], expected, 1.0)
                        << "exposure " << exposure << " x " << x << " channel " << channel;
                }
            }
        }
    }
}

TEST_F(advanced_tonemap, hdr_output_is_pq_of_the_scene_in_nits_and_disable_hdr_keeps_the_sdr_profile)
{
    start(config_text(0.f, false));
    {
        // an output the renderer takes for HDR
        struct hdr_guard
        {
            // The initialiser keeps the old query before the constructor body installs the new
            // one; the destructor puts it back, so the second start below runs without it.
            ve_config_hooks::hdr_query before = ve_config_hooks::installed_hdr_query();
            hdr_guard()
            {
                ve_config_hooks::set_hdr_query([] { return true; });
            }
            ~hdr_guard() { ve_config_hooks::set_hdr_query(before); }
        } const hdr;
        auto const pixels = draw();
        auto const& pushed = m_pass->LastPushConstants();
        // The query was installed after start, so the profile is chosen when the pass draws and
        // not when it is created.
        EXPECT_EQ(pushed.mode, 1u);
        EXPECT_EQ(pushed.exposure, .25f);
        EXPECT_EQ(pushed.scene_nits, 600.f);
        EXPECT_EQ(pushed.scene_gamma, 1.f);
        // The first five pixels cover each input once.
        for (std::size_t x = 0; x < 5; ++x)
        {
            // grey stays grey in BT.2020: the rows of the conversion add up to one
            double const expected = 255.0 * st2084(inputs[x] * .25 * 600.0);
            EXPECT_NEAR(pixels[x * 4], expected, 1.5) << x;
        }
    }
    // the renderer's own answer with "disable_hdr": the SDR profile, mode 0
    start(config_text(0.f, true));
    EXPECT_TRUE(m_renderer->GetConfig()->disable_hdr);
    EXPECT_FALSE(m_renderer->GetBackend()->IsHDR());
    // Drawn only to have the constants pushed; the pixels are not needed.
    draw();
    EXPECT_EQ(m_pass->LastPushConstants().mode, 0u);
    EXPECT_EQ(m_pass->LastPushConstants().scene_nits, 90.f);
}

TEST_F(advanced_tonemap, the_pass_binds_its_input_and_the_noise_and_draws_into_the_back_buffer)
{
    start(config_text(0.f, false));
    EXPECT_EQ(m_pass->GetInput(), m_input);
    rhi::graphics_pipeline_desc desc;
    m_pass->CreatePipelineDesc(desc);
    ASSERT_EQ(desc.binding_layouts.size(), 1u);
    auto const& items = desc.binding_layouts.front()->desc().items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].kind, rhi::binding_kind::push_constants);
    // Mode, exposure, scene nits and scene gamma, four bytes each.
    EXPECT_EQ(items[3].size, 16u);
    EXPECT_NE(desc.ps, nullptr);
    EXPECT_EQ(m_pass->GetFramebuffer(), m_renderer->GetBackend()->GetCurrentFramebuffer());
    // the renderer's own pass reads the bloom's result
    ASSERT_NE(m_renderer->GetTonemap(), nullptr);
    EXPECT_EQ(m_renderer->GetTonemap()->GetInput(), m_renderer->GetBloom()->Output());
}

} // namespace
