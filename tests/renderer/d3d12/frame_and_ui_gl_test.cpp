// The advanced renderer's frame and its user interface: a real Dear ImGui context, the renderer's offscreen back
// buffers on the software rasteriser with validation on, the pixels read back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/globals.h"
#include "core/timer.h"
#include "renderer/d3d12/contact_shadows.h"
#include "renderer/d3d12/imgui_renderer.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/texture_manager.h"
#include "simulation/world_environment.h"
#include "tests/renderer/d3d12/sky_placement.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/imgui_items.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"
#include "ui/driving_cameras.h"
#include "ui/imgui_backend.h"

namespace
{

constexpr int side = 128;

class advanced_ui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(side, side);
        io.DeltaTime = 1.f / 60.f;
        io.IniFilename = nullptr;
        ASSERT_TRUE(m_renderer.init(nullptr));
        m_ui = static_cast<NvImguiRenderer*>(m_renderer.ui_renderer());
        ASSERT_NE(m_ui, nullptr);
        ASSERT_TRUE(m_ui->init());
        // a first frame gives the shared draw data its white texel and font
        ImGui::NewFrame();
        ImGui::EndFrame();
        m_device = m_renderer.GetBackend()->GetDevice();
    }
    void TearDown() override
    {
        // neither errors nor warnings
        EXPECT_EQ(m_lines.count_starting_with("Validation"), 0u);
        ImGui::DestroyContext(m_context);
        current_renderer = std::move(m_previous);
    }

    // One renderer frame (the back buffer cleared) with the given draw data drawn over it; the back buffer's bytes.
    std::vector<std::uint8_t> draw(ImDrawData const* Data)
    {
        EXPECT_TRUE(m_renderer.render());
        m_ui->RenderDrawData(Data);
        auto* backend = m_renderer.GetBackend();
        auto pixels = vulkan_test::read_back(*m_device, backend->GetBackBuffer(backend->GetCurrentBackBufferIndex()));
        m_renderer.swap_buffers();
        return pixels;
    }

    // A draw list of the context's shared data, clipped to the display, drawing with the font texture.
    ImDrawList& new_list()
    {
        auto& list = m_lists.emplace_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
        list->_ResetForNewFrame();
        list->PushClipRect(ImVec2(0, 0), ImVec2(side, side));
        list->PushTextureID(ImGui::GetIO().Fonts->TexID);
        return *list;
    }

    ImDrawData& data_of_lists()
    {
        m_pointers.clear();
        m_data = ImDrawData();
        m_data.Valid = true;
        m_data.DisplaySize = ImVec2(side, side);
        m_data.FramebufferScale = ImVec2(1, 1);
        for (auto& list : m_lists)
        {
            m_pointers.push_back(list.get());
            m_data.TotalVtxCount += list->VtxBuffer.Size;
            m_data.TotalIdxCount += list->IdxBuffer.Size;
        }
        m_data.CmdLists = m_pointers.data();
        m_data.CmdListsCount = static_cast<int>(m_pointers.size());
        return m_data;
    }

    static NvRenderer& made_current()
    {
        current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        return static_cast<NvRenderer&>(*current_renderer);
    }

    // the colour of a texel; the alpha the UI's blending leaves is not looked at
    static std::array<std::uint8_t, 3> pixel(std::vector<std::uint8_t> const& Pixels, int X, int Y)
    {
        auto const at = static_cast<std::size_t>((Y * side + X) * 4);
        return {Pixels[at], Pixels[at + 1], Pixels[at + 2]};
    }

    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, side};
    saved_value<int> m_height{Global.height, side};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    ImGuiContext* m_context = nullptr;
    // the current renderer, as the interface's code finds it
    std::unique_ptr<gfx_renderer> m_previous{std::move(current_renderer)};
    NvRenderer& m_renderer = made_current();
    NvImguiRenderer* m_ui = nullptr;
    rhi::device* m_device = nullptr;
    std::vector<std::unique_ptr<ImDrawList>> m_lists;
    std::vector<ImDrawList*> m_pointers;
    ImDrawData m_data;
};

constexpr std::array<std::uint8_t, 3> black{0, 0, 0};

TEST_F(advanced_ui, the_font_texture_is_the_atlas_and_a_frame_without_lists_makes_the_smallest_buffers)
{
    auto const& font = m_ui->FontTexture()->desc();
    unsigned char* atlas = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &width, &height);
    EXPECT_EQ(font.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(font.height, static_cast<std::uint32_t>(height));
    EXPECT_EQ(font.debug_name, "ImGui font texture");
    EXPECT_EQ(ImGui::GetIO().Fonts->TexID, static_cast<ImTextureID>(m_ui->FontTexture().get()));

    auto const pixels = draw(&data_of_lists());
    ASSERT_NE(m_ui->VertexBuffer(), nullptr);
    ASSERT_NE(m_ui->IndexBuffer(), nullptr);
    EXPECT_EQ(m_ui->VertexBuffer()->desc().byte_size, 5000u * 20u);
    EXPECT_EQ(m_ui->IndexBuffer()->desc().byte_size, 5000u * 2u);
    EXPECT_EQ(m_ui->VertexBuffer()->desc().debug_name, "ImGui vertex buffer");
    EXPECT_EQ(m_ui->IndexBuffer()->desc().debug_name, "ImGui index buffer");
    EXPECT_EQ(m_ui->BindingSetCount(), 0u);
    for (int y = 0; y < side; y += 9)
    {
        for (int x = 0; x < side; x += 9)
        {
            ASSERT_EQ(pixel(pixels, x, y), black) << x << ", " << y;
        }
    }
}

TEST_F(advanced_ui, buffers_grow_to_the_need_and_five_thousand_more_only_when_too_small)
{
    draw(&data_of_lists());
    ImDrawList& list = new_list();
    // 1251 rectangles of 4 vertices: 5004 vertices, one buffer's worth and four more
    for (int n = 0; n < 1251; ++n)
    {
        list.AddRectFilled(ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 255));
    }
    auto& data = data_of_lists();
    ASSERT_EQ(data.TotalVtxCount, 5004);
    draw(&data);
    EXPECT_EQ(m_ui->VertexBuffer()->desc().byte_size, (5004u + 5000u) * 20u);
    EXPECT_EQ(m_ui->IndexBuffer()->desc().byte_size, (7506u + 5000u) * 2u); // 6 indices a rectangle
    auto const* kept = m_ui->VertexBuffer().get();
    draw(&data_of_lists());
    EXPECT_EQ(m_ui->VertexBuffer().get(), kept);
}

TEST_F(advanced_ui, a_small_window_shows_its_background_at_its_place_and_the_clear_colour_around_it)
{
    ImGui::NewFrame();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.f, 0.f, 0.f, 1.f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::SetNextWindowPos(ImVec2(32, 40));
    ImGui::SetNextWindowSize(ImVec2(64, 48));
    ImGui::Begin("box", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    ImGui::Render();
    auto const pixels = draw(ImGui::GetDrawData());
    constexpr std::array<std::uint8_t, 3> red{255, 0, 0};
    struct probe
    {
        int x, y;
        bool inside;
    };
    for (auto const& [x, y, inside] : {probe{33, 41, true}, probe{64, 64, true}, probe{94, 86, true},
                                       probe{31, 64, false}, probe{97, 64, false}, probe{64, 39, false},
                                       probe{64, 89, false}, probe{5, 5, false}, probe{120, 120, false}})
    {
        EXPECT_EQ(pixel(pixels, x, y), inside ? red : black) << x << ", " << y;
    }
}

TEST_F(advanced_ui, clip_rectangles_outside_the_framebuffer_are_kept_to_it_and_empty_ones_draw_nothing)
{
    ImDrawList& list = new_list();
    list.PushClipRect(ImVec2(-50, -60), ImVec2(40, 300), false);
    list.AddRectFilled(ImVec2(-100, -100), ImVec2(400, 400), IM_COL32(0, 255, 0, 255));
    list.PopClipRect();
    list.PushClipRect(ImVec2(100, 100), ImVec2(100, 120), false); // no width
    list.AddRectFilled(ImVec2(0, 0), ImVec2(side, side), IM_COL32(0, 0, 255, 255));
    list.PopClipRect();
    list.PushClipRect(ImVec2(200, 10), ImVec2(300, 20), false); // wholly to the right
    list.AddRectFilled(ImVec2(0, 0), ImVec2(side, side), IM_COL32(0, 0, 255, 255));
    list.PopClipRect();
    auto const pixels = draw(&data_of_lists());
    constexpr std::array<std::uint8_t, 3> green{0, 255, 0};
    EXPECT_EQ(pixel(pixels, 0, 0), green);
    EXPECT_EQ(pixel(pixels, 39, side - 1), green);
    EXPECT_EQ(pixel(pixels, 40, 10), black);
    EXPECT_EQ(pixel(pixels, 100, 110), black);
    EXPECT_EQ(pixel(pixels, side - 1, 15), black);
}

TEST_F(advanced_ui, images_of_one_texture_share_a_binding_set_and_an_unknown_texture_is_not_drawn)
{
    rhi::texture_desc desc;
    desc.width = desc.height = 4;
    desc.format = rhi::pixel_format::rgba8_unorm;
    desc.debug_name = "picture";
    desc.clear_value = {0.f, 0.f, 1.f, 1.f};
    auto const picture = m_device->create_texture(desc);
    m_renderer.GetTextureManager()->AddTexture(picture);

    ImDrawList& list = new_list();
    list.AddImage(picture.get(), ImVec2(0, 0), ImVec2(16, 16));
    list.AddImage(picture.get(), ImVec2(16, 0), ImVec2(32, 16));
    int stranger = 0;
    list.AddImage(&stranger, ImVec2(64, 64), ImVec2(100, 100));
    list.AddRectFilled(ImVec2(0, 100), ImVec2(8, 108), IM_COL32(255, 255, 255, 255));
    auto const pixels = draw(&data_of_lists());
    EXPECT_EQ(m_ui->BindingSetCount(), 2u); // the picture's and the font texture's
    constexpr std::array<std::uint8_t, 3> blue{0, 0, 255};
    EXPECT_EQ(pixel(pixels, 4, 4), blue);
    EXPECT_EQ(pixel(pixels, 20, 4), blue);
    EXPECT_EQ(pixel(pixels, 80, 80), black);
    EXPECT_EQ(pixel(pixels, 4, 104)[0], 255);
}

// A picture of the texture store, the launcher's start-up logo, shown as the interface shows its pictures: by the id
// the renderer's back-end gives for it and the right way up (the texture's rows run from the bottom, its texture
// coordinates from (0, 1) to (1, 0)) and as stored (the interface's colours are sRGB, as the picture's are). A part
// of 32 x 32 texels drawn texel for texel shows the picture's own texels.
TEST_F(advanced_ui, a_picture_of_the_store_shows_its_texels_by_the_interfaces_id)
{
    auto const handle = m_renderer.fetch_texture("textures/logo/kq29", true, texture_format_srgb_alpha);
    ASSERT_NE(handle, null_texture_handle);
    ITexture& logo = m_renderer.texture(handle);
    ASSERT_TRUE(logo.create());
    auto const& data = static_cast<NvTexture&>(logo).Data();
    ASSERT_FALSE(data.levels.empty());
    ASSERT_EQ(rhi::info_of(data.format).bytes_per_block, 4u);
    std::uint32_t const width = data.width;
    std::uint32_t const height = data.height;
    auto const texel = [&](std::uint32_t X, std::uint32_t Row)
    {
        auto const& level = data.levels.front();
        auto const at = static_cast<std::size_t>(Row) * static_cast<std::size_t>(level.row_pitch) + X * 4;
        auto const& bytes = level.bytes;
        return std::array<int, 3>{static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1]),
                                  static_cast<std::uint8_t>(bytes[at + 2])};
    };
    // the 32 x 32 part of most contrast in the green channel, on a grid of 16 texels
    auto const contrast = [&](std::uint32_t Left, std::uint32_t Bottom)
    {
        int low = 255;
        int high = 0;
        for (std::uint32_t row = Bottom; row < Bottom + 32; ++row)
        {
            for (std::uint32_t x = Left; x < Left + 32; ++x)
            {
                low = std::min(low, texel(x, row)[1]);
                high = std::max(high, texel(x, row)[1]);
            }
        }
        return high - low;
    };
    std::uint32_t left = 0;
    std::uint32_t bottom = 0;
    for (std::uint32_t row = 0; row + 32 <= height; row += 16)
    {
        for (std::uint32_t x = 0; x + 32 <= width; x += 16)
        {
            if (contrast(x, row) > contrast(left, bottom))
            {
                left = x;
                bottom = row;
            }
        }
    }
    ImGui::NewFrame();
    ImVec2 const uv0(static_cast<float>(left) / width, static_cast<float>(bottom + 32) / height);
    ImVec2 const uv1(static_cast<float>(left + 32) / width, static_cast<float>(bottom) / height);
    ImGui::GetBackgroundDrawList()->AddImage(ui::image_id(logo), ImVec2(0, 0), ImVec2(32, 32), uv0, uv1);
    ImGui::Render();
    auto const pixels = draw(ImGui::GetDrawData());
    int darkest = 255;
    int brightest = 0;
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            auto const expected = texel(left + static_cast<std::uint32_t>(x), bottom + 31 - static_cast<std::uint32_t>(y));
            auto const shown = pixel(pixels, x, y);
            for (int channel = 0; channel < 3; ++channel)
            {
                wrong += std::abs(shown[static_cast<std::size_t>(channel)] - expected[static_cast<std::size_t>(channel)]) > 3;
                darkest = std::min(darkest, expected[static_cast<std::size_t>(channel)]);
                brightest = std::max(brightest, expected[static_cast<std::size_t>(channel)]);
            }
        }
    }
    EXPECT_GT(brightest - darkest, 100); // the part holds more than one colour
    EXPECT_EQ(wrong, 0) << "of 3072 channels shown differ from the picture's by more than 3";
    EXPECT_EQ(pixel(pixels, 64, 64), black);
}

TEST_F(advanced_ui, the_sky_settings_window_shows_while_open_and_its_close_box_closes_it)
{
    auto* sky = m_renderer.GetSky();
    ASSERT_NE(sky, nullptr);
    // outside the interface's frame nothing is made, open or not
    sky->OpenSettingsWindow();
    sky->DrawSettingsWindow();
    EXPECT_EQ(ImGui::FindWindowByName("Sky settings"), nullptr);
    for (bool open : {false, true})
    {
        sky->settings_open = open;
        ImGui::NewFrame();
        sky->DrawSettingsWindow();
        auto const* window = ImGui::FindWindowByName("Sky settings");
        EXPECT_EQ(window != nullptr && window->Active, open);
        ImGui::EndFrame();
    }
    EXPECT_TRUE(sky->settings_open);
}

// The renderer's own windows as its frames draw them inside the user interface's frame, once each a frame: the
// debug window and the sky's and the bloom's settings windows open, every item they add checked for an identifier
// that comes twice in a frame (tests/support/imgui_items.h).
TEST_F(advanced_ui, the_renderer_s_windows_are_drawn_once_a_frame_without_an_id_conflict)
{
    imgui_items::take_conflicts();
    saved_value<bool> const ready(simulation::is_ready, false);
    m_renderer.debug_window_visible(true);
    m_renderer.GetSky()->OpenSettingsWindow();
    m_renderer.GetBloom()->OpenSettingsWindow();
    for (int frame = 0; frame < 4; ++frame)
    {
        ImGui::NewFrame();
        EXPECT_TRUE(m_renderer.render());
        ImGui::Render();
        m_ui->RenderDrawData(ImGui::GetDrawData());
        m_renderer.swap_buffers();
    }
    for (char const* shown : {"Renderer Debug", "Sky settings", "Bloom settings"})
    {
        auto const* window = ImGui::FindWindowByName(shown);
        EXPECT_TRUE(window != nullptr && window->Active) << shown;
    }
    EXPECT_TRUE(imgui_items::find("Sky settings", "Visibility")) << "the sky's settings are drawn";
    auto const conflicts = imgui_items::take_conflicts();
    for (auto const& conflict : conflicts)
    {
        ADD_FAILURE() << conflict;
    }
}

} // namespace

namespace
{

// The frame's course: what runs before the world is ready, with drawing skipped, in the first ready frame and after.
class advanced_frame : public advanced_ui
{
protected:
    // which of the renderer's six stopwatches one frame moves
    std::array<bool, 6> moved_by_a_frame()
    {
        test_clock::advance_ms(1.0);
        std::array<std::int64_t, 6> before{};
        for (std::size_t n = 0; n < 6; ++n)
        {
            before[n] = stopwatches::all[n].watch->start_time;
        }
        EXPECT_TRUE(m_renderer.render());
        m_renderer.swap_buffers();
        std::array<bool, 6> moved{};
        for (std::size_t n = 0; n < 6; ++n)
        {
            moved[n] = stopwatches::all[n].watch->start_time != before[n];
        }
        return moved;
    }

    saved_value<bool> m_ready{simulation::is_ready, false};
    saved_value<bool> m_skip{Global.gfx_skiprendering, false};
    // the renderer's six stopwatches are the program's: each test leaves them as it found them, so a start time
    // another test left behind cannot equal one of this test's clock
    std::array<saved_value<stopwatch>, 6> m_watches{
        saved_value<stopwatch>{*stopwatches::all[0].watch}, saved_value<stopwatch>{*stopwatches::all[1].watch},
        saved_value<stopwatch>{*stopwatches::all[2].watch}, saved_value<stopwatch>{*stopwatches::all[3].watch},
        saved_value<stopwatch>{*stopwatches::all[4].watch}, saved_value<stopwatch>{*stopwatches::all[5].watch}};
    test_clock m_clock{1'000'000};
};

TEST_F(advanced_frame, only_the_frame_and_ui_stopwatches_run_until_the_world_is_ready_and_drawn)
{
    constexpr std::array<bool, 6> ui_only{true, false, false, false, false, true};
    EXPECT_EQ(moved_by_a_frame(), ui_only);
    simulation::is_ready = true;
    Global.gfx_skiprendering = true;
    EXPECT_EQ(moved_by_a_frame(), ui_only);
    EXPECT_FALSE(m_renderer.ScenePrepared());
    Global.gfx_skiprendering = false;
    // the first ready frame builds the geometry and draws no scene
    EXPECT_EQ(moved_by_a_frame(), ui_only);
    EXPECT_TRUE(m_renderer.ScenePrepared());
    EXPECT_EQ(m_renderer.FrameIndex(), 0u);
    EXPECT_EQ(m_renderer.MainCommands(), nullptr);
    // the first drawn frame has no environment cycle in flight: it sets up the cube faces
    EXPECT_EQ(moved_by_a_frame(), (std::array<bool, 6>{true, true, true, true, true, true}));
    ASSERT_NE(m_renderer.SkyCommands(), nullptr);
    ASSERT_NE(m_renderer.MainCommands(), nullptr);
    EXPECT_EQ(m_renderer.SkyCommands()->marker_names(),
              (std::vector<std::string>{"Sky LUT render", "Sky transmittance"}));
    EXPECT_EQ(m_renderer.MainCommands()->marker_names(),
              (std::vector<std::string>{"Application render", "Render scene", "Lines", "Render skybox", "Shadow render",
                                        "Envmap render", "XeGTAO", "Prefilter Depth", "Main Pass", "Denoise Pass",
                                        "GBuffer blit", "Forward pass", "Deferred lights", "Bloom", "Tonemap"}));
    // skipped again: the UI only, and the drawn frame's lists stay as they were
    Global.gfx_skiprendering = true;
    EXPECT_EQ(moved_by_a_frame(), ui_only);
}

TEST_F(advanced_frame, the_projection_constants_carry_the_previous_frames_projection)
{
    saved_value<float> range{Global.basedrawrange, 2000.f};
    simulation::is_ready = true;
    moved_by_a_frame();
    moved_by_a_frame();
    auto const first = m_renderer.FrameConstants();
    EXPECT_EQ(first.previous_projection, glm::mat4(1.f));
    auto const expected = m_renderer.frame_values().projection;
    EXPECT_EQ(first.projection, glm::mat4(expected));
    // Pj = J x Pr, J the upscaler's jitter of this frame
    EXPECT_EQ(first.jittered_projection,
              glm::mat4(m_renderer.GetFSR()->GetJitterMatrix() * m_renderer.frame_values().projection));
    EXPECT_NE(first.jittered_projection, first.projection);
    ASSERT_NE(m_renderer.DrawConstantsBuffer(), nullptr);
    EXPECT_EQ(m_renderer.DrawConstantsBuffer()->desc().byte_size, 192u);
    // the buffer holds the same 192 bytes: Pj, Pr, previous Pr
    auto const bytes = vulkan_test::read_back(*m_device, m_renderer.DrawConstantsBuffer(), 192);
    frame_math::DrawConstants read{};
    std::memcpy(&read, bytes.data(), sizeof(read));
    EXPECT_EQ(read.jittered_projection, first.jittered_projection);
    EXPECT_EQ(read.projection, first.projection);
    EXPECT_EQ(read.previous_projection, glm::mat4(1.f));
    Global.basedrawrange = 500.f;
    moved_by_a_frame();
    auto const second = m_renderer.FrameConstants();
    EXPECT_EQ(second.previous_projection, first.projection);
    EXPECT_NE(second.projection, first.projection);
}

TEST_F(advanced_frame, the_environment_faces_are_set_up_when_no_refresh_is_in_flight_and_the_refresh_steps_each_frame)
{
    saved_value<float> range{Global.gfx_reflections_range_instances, 600.f};
    saved_value<int> fidelity{Global.gfx_reflections_fidelity, 1};
    simulation::is_ready = true;
    moved_by_a_frame(); // builds the scene
    EXPECT_FALSE(m_renderer.EnvironmentDrawn());
    auto* environment = m_renderer.GetEnvironment();
    ASSERT_NE(environment, nullptr);
    // the first drawn frame: no cycle yet, so the faces are set up, and the cycle starts with its snapshot
    moved_by_a_frame();
    EXPECT_TRUE(m_renderer.EnvironmentDrawn());
    EXPECT_TRUE(environment->LastStep().snapshot);
    auto const expected_switches = frame_math::CubeFaceSwitches(m_renderer.GetDebugSwitches(), 1);
    for (int face = 0; face < 6; ++face)
    {
        auto const& pass = m_renderer.EnvironmentFaces()[static_cast<std::size_t>(face)];
        EXPECT_EQ(pass.kind, NvPassKind::cubemap) << face;
        EXPECT_EQ(pass.view_rotation, glm::dmat3(frame_math::CubeFaceView(face))) << face;
        EXPECT_EQ(pass.origin, m_renderer.frame_values().position) << face;
        ASSERT_NE(pass.frustum, nullptr);
        // what lies ahead of the face is seen, what lies behind it is not
        auto const ahead = glm::dvec3(glm::inverse(frame_math::CubeFaceView(face)) * glm::dvec4(0, 0, -50, 0));
        EXPECT_TRUE(pass.SphereVisible(ahead, 1.0)) << face;
        EXPECT_FALSE(pass.SphereVisible(-ahead, 1.0)) << face;
        EXPECT_DOUBLE_EQ(pass.projection[2][2], 0.1 / (600.0 - 0.1)) << face;
        EXPECT_DOUBLE_EQ(pass.projection[3][2], 600.0 * 0.1 / (600.0 - 0.1)) << face;
        EXPECT_DOUBLE_EQ(pass.projection[0][0], 1.0) << face;
        EXPECT_EQ(pass.switches, expected_switches) << face;
        EXPECT_EQ(pass.framebuffer, m_renderer.GetEnvironmentGbuffer()->GetSliceFramebuffer(face)) << face;
    }
    // while the cycle runs the faces stand: no "Envmap render", the environment's stopwatch idle
    std::vector<bool> published;
    for (int frame = 0; frame < 4; ++frame)
    {
        auto const moved = moved_by_a_frame();
        m_device->wait_for_idle();
        auto const& markers = m_renderer.MainCommands()->marker_names();
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "Envmap render"), 0) << frame;
        EXPECT_FALSE(moved[3]) << frame;
        published.push_back(environment->LastStep().publish);
    }
    EXPECT_EQ(published, (std::vector<bool>{false, false, false, true}));
    // published and finished: the next frame draws the faces again and starts the next cycle
    auto const moved = moved_by_a_frame();
    EXPECT_TRUE(moved[3]);
    EXPECT_TRUE(environment->LastStep().snapshot);
}

TEST_F(advanced_frame, shadow_cascades_are_set_up_only_while_the_dominant_light_gives_light)
{
    simulation::is_ready = true;
    moved_by_a_frame();
    auto const cascades = m_renderer.GetConfig()->shadow_cascades.size();
    ASSERT_GT(cascades, 0u);
    // the sun high, a night without sun or moon, a night with the moon, and noon again
    sky_placement bodies;
    enum class sky
    {
        noon,
        dark,
        moonlit,
    };
    for (auto const& [placed, drawn] : {std::pair{sky::noon, cascades}, std::pair{sky::dark, std::size_t{0}},
                                        std::pair{sky::moonlit, cascades}, std::pair{sky::noon, cascades},
                                        std::pair{sky::dark, std::size_t{0}}})
    {
        switch (placed)
        {
        case sky::noon:
            bodies.at(2026, 172, 12 * 60);
            break;
        case sky::dark:
            ASSERT_TRUE(bodies.dark_night(2026));
            break;
        case sky::moonlit:
            ASSERT_TRUE(bodies.moonlit_night(2026));
            break;
        }
        moved_by_a_frame();
        EXPECT_EQ(m_renderer.ShadowCascadesDrawn(), drawn) << static_cast<int>(placed);
        EXPECT_EQ(m_renderer.MainCommands()->marker_names().at(4), "Shadow render");
    }
}

// The contact shadows of a frame march from each pixel towards the light the frame is lit and its cascades are cast
// by (the sky's dominant light), turned into view space, whatever the world environment's own light direction says
// (it points at the sun).
TEST_F(advanced_frame, the_contact_shadows_march_towards_the_dominant_light)
{
    simulation::is_ready = true;
    saved_value<glm::vec3> daylight{Global.daylight.direction};
    struct turned_camera
    {
        TViewCamera camera;
        turned_camera()
        {
            camera.yaw = 0.7;
            camera.pitch = -0.2;
            ui::publish_cameras(camera, camera);
        }
        ~turned_camera() { ui::publish_cameras(TViewCamera{}, TViewCamera{}); }
    } const turned;
    auto const& camera = turned.camera;
    glm::dmat4 view(1.0);
    camera.ViewMatrix(view);
    glm::dmat3 const rotation(view);
    sky_placement bodies;
    for (bool const moonlit : {false, true})
    {
        if (moonlit)
        {
            ASSERT_TRUE(bodies.moonlit_night(2026));
        }
        else
        {
            bodies.at(2026, 172, 10 * 60);
        }
        auto const light = m_renderer.GetSky()->DominantLight();
        Global.daylight.direction = moonlit ? simulation::Environment.moon.direction()
                                            : simulation::Environment.sun.direction();
        moved_by_a_frame();
        moved_by_a_frame();
        auto const bytes = vulkan_test::read_back(*m_device, m_renderer.GetContactShadows()->constants,
                                                  sizeof(VeContactShadows::Constants));
        glm::vec3 marched;
        std::memcpy(&marched, bytes.data() + offsetof(VeContactShadows::Constants, light_vector), sizeof(marched));
        glm::dvec3 const towards = glm::normalize(rotation * glm::dvec3(light.direction));
        EXPECT_GT(glm::dot(glm::normalize(glm::dvec3(marched)), towards), 0.999) << (moonlit ? "moon" : "sun");
    }
}

TEST_F(advanced_frame, drawn_frames_count_on_the_upscaler_and_take_the_lit_scene_through_exposure_and_bloom_to_tone_mapping)
{
    // a night without sun or moon: the sky behind the empty scene is black too
    sky_placement bodies;
    ASSERT_TRUE(bodies.dark_night(2026));
    auto* upscaler = m_renderer.GetFSR();
    EXPECT_EQ(upscaler->FrameCounter(), 0u);
    EXPECT_EQ(m_renderer.GetBloom()->Passes().front().width, upscaler->DisplayWidth());
    simulation::is_ready = true;
    moved_by_a_frame(); // only prepares the scene
    EXPECT_EQ(upscaler->FrameCounter(), 0u);
    moved_by_a_frame();
    EXPECT_EQ(upscaler->FrameCounter(), 1u);
    moved_by_a_frame();
    EXPECT_EQ(upscaler->FrameCounter(), 2u);

    // the lighting leaves a black scene (nothing is drawn yet): auto exposure measured it and holds the luminance
    // at the -3 EV limit, exposure 0.18 / 0.125; what the upscaler and bloom make of it stays black
    moved_by_a_frame();
    EXPECT_EQ(upscaler->FrameCounter(), 3u);
    auto const exposure = vulkan_test::read_back(*m_device, m_renderer.GetAutoExposure()->ExposureTexture());
    std::uint16_t halves[2];
    std::memcpy(halves, exposure.data(), 4);
    EXPECT_NEAR(glm::unpackHalf1x16(halves[0]), .18f / .125f, 2e-3f);
    EXPECT_NEAR(glm::unpackHalf1x16(halves[1]), .125f, 1e-4f);
    auto const result = vulkan_test::read_back(*m_device, m_renderer.GetBloom()->Output());
    for (std::size_t texel : {std::size_t{0}, result.size() / 16, result.size() / 8 - 1})
    {
        std::uint16_t red = 0;
        std::memcpy(&red, &result[texel * 8], 2);
        EXPECT_EQ(glm::unpackHalf1x16(red), 0.f) << texel;
    }
    EXPECT_EQ(m_renderer.GetTonemap()->GetInput(), m_renderer.GetBloom()->Output());
}

} // namespace
