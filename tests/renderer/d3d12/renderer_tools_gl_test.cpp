// The renderer's screenshot and its "Renderer Debug" window: the renderer offscreen on the software rasteriser, a
// headless Dear ImGui context driven by mouse positions and clicks, and the written file read back with the EXR
// library and shown by exrheader.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include <glm/gtc/packing.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <tinyexr.h>

#include "tests/renderer/d3d12/pass_fixture.h"

// Exercises the screenshot and the debug window through their visible effects: files on disk,
// lines on the error stream and flags changed by clicks. The fixture adds a Dear ImGui context to
// the offscreen renderer, and its helpers build on one another: ui_frame runs one interface frame,
// items_of_window sweeps the mouse over the window to learn where its items are, and click plays a
// press and release at such a place. For the screenshot a known picture is uploaded and the
// current folder is switched to a temporary one, since the file is written there. The file is then
// checked through an external program and through a library.
extern char** environ;

namespace
{

using pass_test::image;

// What the program writes on its standard output, run from its argument vector.
std::string output_of(std::vector<std::string> Arguments)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
    {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; it has no use for the read end,
    // which the next action closes.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<char*> argv;
    for (auto& argument : Arguments)
    {
        // The argument vector takes writable pointers. They point into the by-value parameter,
        // which is not changed before the spawn, so they stay valid.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is looked up on PATH. A result other than 0 means that no child exists, and both
    // the reading and the waiting below are skipped.
    int const spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    // read reports the end only once no write end is open, so the parent closed its own copy
    // first; otherwise this loop would not finish. Reading before waiting also keeps a child with
    // much output from blocking on a full pipe.
    for (ssize_t got; spawned == 0 && (got = ::read(pipe_ends[0], buffer, sizeof(buffer))) > 0;)
    {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    if (spawned == 0)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return text;
}

// Subfolders are not entered and the order is unspecified, so callers rely on the count and take
// the front entry only when there is exactly one.
std::vector<std::filesystem::path> files_in(std::filesystem::path const& Folder)
{
    std::vector<std::filesystem::path> files;
    for (auto const& entry : std::filesystem::directory_iterator(Folder))
    {
        files.push_back(entry.path());
    }
    return files;
}

class renderer_tools : public pass_test::offscreen_renderer
{
protected:
    void SetUp() override
    {
        offscreen_renderer::SetUp();
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // NewFrame needs a display size, a positive time step and a built font atlas. No backend
        // supplies them here, so they are set by hand, and asking for the atlas pixels below
        // builds it.
        io.DisplaySize = ImVec2(640, 480);
        io.DeltaTime = 1.f / 60.f;
        // By default Dear ImGui saves the window layout to a file in the current folder, which
        // could disturb the tests that count the files there.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override
    {
        ImGui::DestroyContext(m_context);
        offscreen_renderer::TearDown();
    }

    // The picture the screenshot takes: the bloom pass's result, mip 0.
    image known_picture()
    {
        auto const& desc = m_renderer.GetBloom()->Output()->desc();
        image picture(desc.width, desc.height);
        for (std::uint32_t y = 0; y < desc.height; ++y)
        {
            for (std::uint32_t x = 0; x < desc.width; ++x)
            {
                // The channels follow different formulas, so swapped channels or flipped rows show
                // up: texel (10, 3) holds 5, 6, 987 and 0.25. The alpha is there to be left out of
                // the file.
                picture.at(x, y) = glm::vec4(x * .5f, y * 2.f, 1000.f - x - y, .25f);
            }
        }
        upload(m_renderer.GetBloom()->Output(), picture);
        return picture;
    }

    // One user-interface frame with the windows the renderer draws.
    void ui_frame()
    {
        ImGui::NewFrame();
        m_renderer.DrawDebugWindow();
        m_renderer.GetSky()->DrawSettingsWindow();
        m_renderer.GetBloom()->DrawSettingsWindow();
        ImGui::EndFrame();
    }

    // Where each item of the debug window is: the mouse moved over the window, the item under it noted.
    std::map<ImGuiID, ImVec2> items_of_window()
    {
        // An auto-resizing window takes its size from contents measured in an earlier frame, so a
        // few frames pass before its rectangle is used.
        for (int frame = 0; frame < 3; ++frame)
        {
            ui_frame();
        }
        auto* window = ImGui::FindWindowByName("Renderer Debug");
        std::map<ImGuiID, ImVec2> found;
        if (window == nullptr)
        {
            return found;
        }
        auto const rect = window->Rect();
        // Samples lie 4 pixels apart across and 3 down, starting one pixel inside: a window at
        // (60, 60) is probed at x 61, 65, 69 and y 61, 64, 67. An item smaller than a step can be
        // missed.
        for (float y = rect.Min.y + 1; y < rect.Max.y; y += 3)
        {
            for (float x = rect.Min.x + 1; x < rect.Max.x; x += 4)
            {
                ImGui::GetIO().MousePos = ImVec2(x, y);
                // Hovering is worked out while the items are submitted, so every mouse position
                // needs a frame of its own.
                ui_frame();
                if (auto const hovered = ImGui::GetCurrentContext()->HoveredId; hovered != 0)
                {
                    // emplace keeps the first place found, which is on the topmost sampled row
                    // that hits the item, at its leftmost sample there.
                    found.emplace(hovered, ImVec2(x, y));
                }
            }
        }
        return found;
    }

    // The ID is hashed from the label and the window's own ID, so the window must have been drawn
    // at least once and the item must sit directly in it.
    ImGuiID id_of(char const* Label) const { return ImGui::FindWindowByName("Renderer Debug")->GetID(Label); }

    // The three frames let the item become hovered, then pressed, then released. Dear ImGui's
    // buttons and checkboxes react on the release, so a shorter sequence would change nothing.
    void click(ImVec2 Position)
    {
        auto& io = ImGui::GetIO();
        io.MousePos = Position;
        ui_frame();
        io.MouseDown[0] = true;
        ui_frame();
        io.MouseDown[0] = false;
        ui_frame();
    }

    ImGuiContext* m_context = nullptr;
    saved_value<std::string> m_scenery{Global.sceneryfile, "demo.scn"};
};

TEST_F(renderer_tools, the_screenshot_holds_the_source_texels_as_uncompressed_bgr_halves)
{
    auto const picture = known_picture();
    temp_folder const folder;
    working_folder const here(folder.path().string());
    Global.sceneryfile = "sub/x.scn";
    m_renderer.save_screenshot();
    auto const files = files_in(folder.path());
    ASSERT_EQ(files.size(), 1u);
    // without a player train the name starts with '@'; the scenery's folder part does not make a folder
    auto const name = files.front().filename().string();
    EXPECT_EQ(name.rfind("@sub_x.scn_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".exr");
    // The time in the name varies, so just the length is compared: 11 characters of prefix, 15 of
    // date and time and 4 of extension make 30.
    EXPECT_EQ(name.size(), std::string("@sub_x.scn_YYYYmmdd_HHMMSS.exr").size());

    auto const header = output_of({"exrheader", files.front().string()});
    EXPECT_NE(header.find("compression (type compression): none"), std::string::npos) << header;
    EXPECT_NE(header.find("B, 16-bit floating-point"), std::string::npos) << header;
    EXPECT_NE(header.find("G, 16-bit floating-point"), std::string::npos) << header;
    EXPECT_NE(header.find("R, 16-bit floating-point"), std::string::npos) << header;
    EXPECT_EQ(header.find("A, "), std::string::npos) << header;
    // The data window names its last pixel inclusively, hence the minus one: a 640 by 480 picture
    // gives (0 0) - (639 479).
    auto const window = "dataWindow (type box2i): (0 0) - (" + std::to_string(picture.width - 1) + " " +
                        std::to_string(picture.height - 1) + ")";
    EXPECT_NE(header.find(window), std::string::npos) << header;

    float* rgba = nullptr;
    int width = 0;
    int height = 0;
    char const* message = nullptr;
    ASSERT_EQ(LoadEXR(&rgba, &width, &height, files.front().c_str(), &message), TINYEXR_SUCCESS);
    ASSERT_EQ(width, static_cast<int>(picture.width));
    ASSERT_EQ(height, static_cast<int>(picture.height));
    for (std::uint32_t y = 0; y < picture.height; y += 7)
    {
        for (std::uint32_t x = 0; x < picture.width; x += 5)
        {
            auto const* texel = &rgba[(y * picture.width + x) * 4];
            auto const& source = picture.at(x, y);
            // the file's halves are the texture's halves
            for (int channel = 0; channel < 3; ++channel)
            {
                // The source goes through the same rounding to half precision, so exact equality
                // is the right test. Between 512 and 1024, for example, halves lie 0.5 apart.
                EXPECT_EQ(texel[channel], glm::unpackHalf1x16(glm::packHalf1x16(source[channel])))
                    << x << ", " << y << " channel " << channel;
            }
        }
    }
    std::free(rgba);
}

TEST_F(renderer_tools, a_folder_that_cannot_be_written_gives_the_error_line_and_no_file)
{
    known_picture();
    // The process ID keeps test runs going on at the same time out of each other's folder.
    auto const gone = std::filesystem::temp_directory_path() / ("kq29-gone-" + std::to_string(::getpid()));
    std::filesystem::create_directory(gone);
    working_folder const here(gone.string());
    // The folder must exist to be entered and is removed afterwards. On Linux the process then
    // stands in a deleted folder, where no file can be created.
    std::filesystem::remove(gone);
    testing::internal::CaptureStderr();
    m_renderer.save_screenshot();
    auto const errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Save EXR err: ", 0), 0u) << errors;
    EXPECT_EQ(errors.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(renderer_tools, the_debug_window_shows_while_visible_and_its_close_button_clears_the_flag)
{
    // A frame is run first, since the window would be unknown before any frame; after it, the null
    // shows that a hidden window is not drawn.
    ui_frame();
    EXPECT_EQ(ImGui::FindWindowByName("Renderer Debug"), nullptr);
    EXPECT_TRUE(m_renderer.debug_window_visible(true));
    auto const items = items_of_window();
    auto* window = ImGui::FindWindowByName("Renderer Debug");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_AlwaysAutoResize);
    for (char const* label : {"Draw Dynamics", "Draw TAnimObjs", "Draw Shapes", "Draw Lines", "Draw Tracks",
                              "Draw Instances", "Sort Batches", "Sort Transparents", "Pause Animation updates",
                              "Sky Config", "Bloom Config", "Take Screenshot", "#CLOSE"})
    {
        // "#CLOSE" is the ID Dear ImGui gives the close button in the title bar. A count of 0
        // means that the mouse sweep never hovered the item.
        EXPECT_EQ(items.count(id_of(label)), 1u) << label;
    }
    // the three buttons stand on one line
    auto const sky = items.find(id_of("Sky Config"));
    auto const bloom = items.find(id_of("Bloom Config"));
    auto const shot = items.find(id_of("Take Screenshot"));
    ASSERT_TRUE(sky != items.end() && bloom != items.end() && shot != items.end());
    EXPECT_LT(sky->second.x, bloom->second.x);
    EXPECT_LT(bloom->second.x, shot->second.x);
    // The positions come from the sampling grid, so buttons on one line may differ by one row step
    // of 3 pixels.
    EXPECT_NEAR(sky->second.y, shot->second.y, 3.f);

    auto const close = items.find(id_of("#CLOSE"));
    ASSERT_NE(close, items.end());
    click(close->second);
    EXPECT_FALSE(m_renderer.debug_window_visible());
}

TEST_F(renderer_tools, the_switches_follow_their_checkboxes_and_the_buttons_open_the_settings_windows)
{
    m_renderer.debug_window_visible(true);
    auto const items = items_of_window();
    // This is a reference to the renderer's own switches, so the pointers in the rows below see
    // what the clicks change.
    auto& switches = m_renderer.GetDebugSwitches();
    EXPECT_TRUE(switches.shapes);
    EXPECT_FALSE(switches.pause_animation_updates);
    struct row
    {
        char const* label;
        bool* value;
    };
    for (auto const& r : {row{"Draw Shapes", &switches.shapes}, row{"Draw Dynamics", &switches.dynamics},
                          row{"Sort Batches", &switches.sort_batches},
                          row{"Pause Animation updates", &switches.pause_animation_updates}})
    {
        auto const item = items.find(id_of(r.label));
        ASSERT_NE(item, items.end()) << r.label;
        bool const before = *r.value;
        click(item->second);
        // Compared with the value before the click, because the starting values differ: shapes
        // begins on, the animation pause off.
        EXPECT_EQ(*r.value, !before) << r.label;
    }
    // the other switches stand as they were
    EXPECT_TRUE(switches.lines);
    EXPECT_TRUE(switches.tracks);

    EXPECT_FALSE(m_renderer.GetBloom()->SettingsWindowOpen());
    click(items.at(id_of("Bloom Config")));
    EXPECT_TRUE(m_renderer.GetBloom()->SettingsWindowOpen());
    EXPECT_NE(ImGui::FindWindowByName("Bloom settings"), nullptr);
    EXPECT_FALSE(m_renderer.GetSky()->settings_open);
    click(items.at(id_of("Sky Config")));
    EXPECT_TRUE(m_renderer.GetSky()->settings_open);

    // and the screenshot button writes one
    known_picture();
    temp_folder const folder;
    working_folder const here(folder.path().string());
    click(items.at(id_of("Take Screenshot")));
    // The click spans three frames, yet one file is expected: the button acts once per click, not
    // once per frame.
    EXPECT_EQ(files_in(folder.path()).size(), 1u);
}

} // namespace
