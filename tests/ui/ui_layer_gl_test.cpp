// Whole frames of a layer in a real window: panels' windows, the menus, the dialogs, the background, the fonts and
// the pixels that reach the screen.

#include "tests/ui/ui_frame.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "core/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace
{

// In the library's numbering these are 0x20 for no collapse, 0x1000 for no focus on appearing and
// 0x2 for no resize, together 0x1022. A panel that may be resized lacks the 0x2 and gives 0x1020.
constexpr int fixed_flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoResize;
// Applied to a window's flags before a comparison, so that flags outside these three do not
// disturb the expected number.
constexpr int base_flag_mask = fixed_flags;

class deletion_marking_panel : public ui_panel
{
public:
    deletion_marking_panel(std::string name, bool& deleted) : ui_panel(std::move(name), true), m_deleted(deleted) {}
    // Runs when the owning pointer lets go, so the flag tells real deletion apart from a panel
    // that is merely closed.
    ~deletion_marking_panel() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// The first line is the longer one, so it alone decides the width a window takes when it fits
// itself to this text.
std::deque<text_line> const two_lines{{"a line of text to fit", glm::vec4(1.f)}, {"and a second one", glm::vec4(1.f)}};

// where a click presses a window's close button
ImVec2 close_button(ImGuiWindow const* window)
{
    // The button is a square with the font's size as its side, set in from the right and top edges
    // by the frame padding; the result is its centre. With a window at x 100, 300 wide, padding 4
    // and font size 20, x is 100 + 300 - 4 - 10 = 386. The window must not be null and must have
    // been drawn, as its last position and size are read.
    ImGuiStyle const& style = ImGui::GetStyle();
    float const button = ImGui::GetFontSize();
    return ImVec2(window->Pos.x + window->Size.x - style.FramePadding.x - button * 0.5f,
                  window->Pos.y + style.FramePadding.y + button * 0.5f);
}

TEST_F(ui_frames, FixedSizePanelFollowsTheScaleEveryFrameAndCannotBeResized)
{
    // 200 x 100 times 1.5 gives the 300 x 150 expected below.
    Global.ui_scale = 1.5f;
    start();
    ui_layer layer;
    ui_panel panel("fixed", true);
    panel.size = {200, 100};
    layer.panels.push_back(&panel);

    frames(layer, 2);
    ImGuiWindow* window = shown_window("fixed###fixed");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Flags & base_flag_mask, 0x1022);
    EXPECT_EQ(window->Size, ImVec2(300.f, 150.f));

    // a size set from outside does not stay: the panel's size wins on the next frame
    ImGui::SetWindowSize("fixed###fixed", ImVec2(500.f, 400.f));
    // The scale changes while the library runs: 200 x 100 times 2 gives 400 x 200, which matches
    // neither the size forced from outside nor the earlier 300 x 150.
    Global.ui_scale = 2.f;
    frame(layer);
    EXPECT_EQ(window->Size, ImVec2(400.f, 200.f));
}

TEST_F(ui_frames, PanelWithoutSizeFitsItsContentsFirstAndThenKeepsTheUsersSize)
{
    start();
    ui_layer layer;
    ui_panel panel("fitted", true);
    panel.text_lines = two_lines;
    layer.panels.push_back(&panel);

    // The library fits a window to the contents it measured in an earlier frame, so the size is
    // right only after more than one frame.
    frames(layer, 3);
    ImGuiWindow* window = shown_window("fitted###fitted");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Flags & base_flag_mask, 0x1020);
    ImGuiStyle const& style = ImGui::GetStyle();
    float const text_width = ImGui::CalcTextSize("a line of text to fit").x;
    // One text width plus the padding on both sides; the tolerance of a pixel covers the library's
    // rounding of sizes.
    EXPECT_NEAR(window->Size.x, text_width + style.WindowPadding.x * 2.f, 1.f);

    // Stands in for a user dragging the border. If the panel imposed a size of its own in each
    // frame, 500 x 300 would be gone after the two frames that follow.
    ImGui::SetWindowSize("fitted###fitted", ImVec2(500.f, 300.f));
    frames(layer, 2);
    EXPECT_EQ(window->Size, ImVec2(500.f, 300.f));
}

TEST_F(ui_frames, SizeLimitsAreScaled)
{
    Global.ui_scale = 2.f;
    start();
    ui_layer layer;
    ui_panel panel("limited", true);
    panel.text_lines = two_lines;
    panel.size_min = {150, 100};
    panel.size_max = {200, 120};
    layer.panels.push_back(&panel);
    // The window has to exist before it can be resized by name; the library ignores the call for a
    // name it does not know.
    frame(layer);
    // Breaks both limits at once: 1000 is above the greatest width 200 x 2 = 400, and 50 is below
    // the least height 100 x 2 = 200, so the window ends at 400 x 200.
    ImGui::SetWindowSize("limited###limited", ImVec2(1000.f, 50.f));
    frames(layer, 2);
    ImGuiWindow* window = shown_window("limited###limited");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size, ImVec2(400.f, 200.f));
}

TEST_F(ui_frames, NewTitleKeepsPositionAndSize)
{
    start();
    ui_layer layer;
    ui_panel panel("timetable", true);
    panel.text_lines = two_lines;
    panel.title = "Timetable";
    layer.panels.push_back(&panel);
    frame(layer);
    ImGui::SetWindowPos("Timetable###timetable", ImVec2(300.f, 200.f));
    ImGui::SetWindowSize("Timetable###timetable", ImVec2(420.f, 260.f));
    frame(layer);
    // Kept as a pointer, so that the loop can show that later titles reuse this very record and do
    // not make a second window that looks the same.
    ImGuiWindow* const first = shown_window("Timetable###timetable");
    ASSERT_NE(first, nullptr);

    // the part after "###" is the identity: the same window record under every title, the name shown when empty
    for (char const* title : {"Timetable: 12:05", ""})
    {
        panel.title = title;
        frames(layer, 2);
        // Builds the label the layer is expected to use. An empty title gives
        // "timetable###timetable", and as the library restarts its hash at "###", this has the
        // same identity as "Timetable: 12:05###timetable".
        std::string const label = (panel.title.empty() ? panel.name : panel.title) + "###timetable";
        ImGuiWindow* window = shown_window(label);
        EXPECT_EQ(window, first) << label;
        EXPECT_EQ(first->Pos, ImVec2(300.f, 200.f));
        EXPECT_EQ(first->Size, ImVec2(420.f, 260.f));
        EXPECT_EQ(ImGui::FindWindowByName("timetable"), nullptr) << "the label is the title and the name";
    }
}

TEST_F(ui_frames, CloseButtonDeletesAnOwnedPanelAtTheNextUpdateAndHidesAListedOne)
{
    start();
    ui_layer layer;
    ui_panel listed("listed", true);
    listed.text_lines = two_lines;
    layer.panels.push_back(&listed);
    bool deleted = false;
    auto owned = std::make_unique<deletion_marking_panel>("owned", deleted);
    owned->text_lines = two_lines;
    // Ownership passes to the layer here, so from now on the test reaches the panel through
    // owned_panels and the deletion flag.
    layer.add_external_panel(std::move(owned));
    frame(layer);
    // The two windows are set apart so that neither covers the other's close button; a click on an
    // overlap would reach the window in front.
    ImGui::SetWindowPos("listed###listed", ImVec2(100.f, 100.f));
    ImGui::SetWindowPos("owned###owned", ImVec2(600.f, 300.f));
    frames(layer, 2);

    // click() runs three frames, for the move, the press and the release. The button reacts to the
    // release while the layer draws, which comes after that frame's update, so the closed panel is
    // still in the list when click() returns.
    ImVec2 const owned_close = close_button(shown_window("owned###owned"));
    click(layer, owned_close.x, owned_close.y);
    // the click lands in the last frame's drawing; the panel goes with the update after it
    ASSERT_EQ(layer.owned_panels.size(), 1u);
    EXPECT_FALSE(layer.owned_panels.front()->is_open);
    EXPECT_FALSE(deleted);
    layer.update();
    EXPECT_TRUE(layer.owned_panels.empty());
    EXPECT_TRUE(deleted);

    ImVec2 const listed_close = close_button(shown_window("listed###listed"));
    click(layer, listed_close.x, listed_close.y);
    EXPECT_FALSE(listed.is_open);
    frame(layer);
    // The layer does not own a listed panel, so closing it leaves the pointer in the list and the
    // object alive; setting is_open again would be enough to bring it back.
    EXPECT_EQ(layer.panels, (std::vector<ui_panel*>{&listed}));
    EXPECT_EQ(shown_window("listed###listed"), nullptr);
}

TEST_F(ui_frames, F10OpensAndClosesTheQuitDialog)
{
    start();
    ui_layer layer;
    frame(layer);
    EXPECT_EQ(shown_window("Quit"), nullptr);

    EXPECT_TRUE(layer.on_key(GLFW_KEY_F10, GLFW_PRESS));
    frame(layer);
    ImGuiWindow* dialog = shown_window("Quit");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(dialog->HasCloseButton);

    EXPECT_TRUE(layer.on_key(GLFW_KEY_F10, GLFW_PRESS));
    frame(layer);
    EXPECT_EQ(shown_window("Quit"), nullptr);

    // the dialog's close button clears the flag
    layer.on_key(GLFW_KEY_F10, GLFW_PRESS);
    // The dialog must have been drawn before its position and size can be used to find the close
    // button.
    frames(layer, 2);
    ImVec2 const close = close_button(shown_window("Quit"));
    click(layer, close.x, close.y);
    EXPECT_FALSE(layer.quit_active);
}

TEST_F(ui_frames, LoadingWindowShowsTwoBarsAndHidesTheMenuBar)
{
    start();
    ui_layer layer;
    Global.cursor_position = {640, 10}; // where the menu bar shows while the cursor picks cab controls
    Global.cab_control_mouse_mode = true;
    frame(layer);
    EXPECT_NE(shown_window("##MainMenuBar"), nullptr);
    EXPECT_EQ(shown_window("Loading"), nullptr);

    struct progress_case
    {
        float progress;
        float subtask;
    };
    // Each pair has one value at zero, which shows that either progress alone is enough to bring
    // up the window and hide the menu bar.
    for (auto const [progress, subtask] : {progress_case{40.f, 0.f}, progress_case{0.f, 25.f}})
    {
        layer.set_progress(progress, subtask);
        layer.progress_text = "Loading scenery";
        frames(layer, 2);
        EXPECT_EQ(shown_window("##MainMenuBar"), nullptr) << progress << " " << subtask;
        ImGuiWindow* loading = shown_window("Loading");
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->Pos, ImVec2(50.f, 50.f));
        EXPECT_EQ(loading->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse),
                  ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
        EXPECT_FALSE(loading->HasCloseButton);
        ImGuiStyle const& style = ImGui::GetStyle();
        float const bar_height = ImGui::GetFrameHeight();
        // Two bars of a frame's height with one item gap between them; a third bar or a line of
        // text in the layout would make the contents taller.
        EXPECT_EQ(loading->ContentSize, ImVec2(300.f, bar_height * 2.f + style.ItemSpacing.y));
    }

    // Both values at zero mean that nothing is loading, so the window goes and the menu bar
    // returns in the same frame.
    layer.set_progress(0.f, 0.f);
    frame(layer);
    EXPECT_EQ(shown_window("Loading"), nullptr);
    EXPECT_NE(shown_window("##MainMenuBar"), nullptr);

    // away from the top, with the mouse free for the cab, the bar goes
    Global.cursor_position = {640, 60};
    frame(layer);
    EXPECT_EQ(shown_window("##MainMenuBar"), nullptr);
}

class menu_frames : public ui_frames
{
protected:
    void SetUp() override
    {
        // This is the program's own record of the cursor. click() moves the window system's
        // pointer and leaves this value as it is, so the bar stays up while a test clicks further
        // down.
        Global.cursor_position = {640, 10};
        Global.cab_control_mouse_mode = true;
        start();
        frames(layer, 2);
        }

    // opens the menu at that place of the bar (0 is the first) with a click
    ImGuiWindow* open_menu(int place)
    {
        // These labels must match the bar's in text and order, because the widths of those before
        // the wanted one are added up to find it.
        char const* const menus[] = {"General", "Tools", "Windows"};
        ImGuiStyle const& style = ImGui::GetStyle();
        // Left edge of the first label: the bar's inner margin plus half an item gap.
        float x = std::max(style.WindowPadding.x, style.ItemSpacing.x) + style.ItemSpacing.x * 0.5f;
        for (int i = 0; i < place; ++i)
            x += ImGui::CalcTextSize(menus[i]).x + style.ItemSpacing.x;
        // Aims at the middle of the label. For place 1 the sum is the left edge, the width of
        // "General", one gap, and half the width of "Tools".
        x += ImGui::CalcTextSize(menus[place]).x * 0.5f;
        click(layer, x, ImGui::GetFrameHeight() * 0.5f);
        // The library names a first-level menu's window by its depth and not by its label, so this
        // finds whichever menu is open, and gives null when the click opened none.
        ImGuiWindow* menu = shown_window(std::string("##Menu_00"));
        return menu;
    }
    // clicks the menu's item at that place (0 is the first)
    void click_item(ImGuiWindow const* menu, int place)
    {
        ImGuiStyle const& style = ImGui::GetStyle();
        // Rows are taken to be one font size high with an item gap between them. With padding 8,
        // font size 20 and gap 4, place 2 is 8 + 48 + 10 = 66 below the menu's top. A separator or
        // a taller row above the item would shift it away from this point.
        float const y = menu->Pos.y + style.WindowPadding.y +
                        (ImGui::GetFontSize() + style.ItemSpacing.y) * static_cast<float>(place) +
                        ImGui::GetFontSize() * 0.5f;
        click(layer, menu->Pos.x + 30.f, y);
    }

    // Made with the fixture, so it is constructed before SetUp starts the library, unlike the
    // layers that other tests create after start().
    ui_layer layer;
};

TEST_F(menu_frames, DebugModePostsTheToggleCommand)
{
    // Empties the mailbox first, so that the count below covers just what the click posts.
    command_mailbox_instance().take_pending();
    ImGuiWindow* general = open_menu(0);
    ASSERT_NE(general, nullptr);
    click_item(general, 0);

    auto batch = command_mailbox_instance().take_pending();
    auto const& commands = batch[make_recipient(command_recipient_kind::simulation)];
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front().command, command_named("debugtoggle"));
    EXPECT_EQ(commands.front().action, 0);
    EXPECT_EQ(commands.front().param1, 0.0);
    EXPECT_EQ(commands.front().param2, 0.0);
    EXPECT_TRUE(commands.front().text.empty());
    // the command does the switching, not the menu
    EXPECT_FALSE(debugmode);
}

TEST_F(menu_frames, QuitItemOpensTheDialog)
{
    ImGuiWindow* general = open_menu(0);
    ASSERT_NE(general, nullptr);
    click_item(general, 1);
    EXPECT_TRUE(layer.quit_active);
}

TEST_F(menu_frames, LoggingItemFlipsTheFirstBitOfDebugLog)
{
    int const before = Global.debuglog.load();
    // The test needs the bit set at the start, as the first click is expected to clear it. With a
    // value of 3, the clicks give 2 and then 3 again, the other bits untouched.
    ASSERT_EQ(before & 1, 1);
    ImGuiWindow* tools = open_menu(1);
    ASSERT_NE(tools, nullptr);
    click_item(tools, 0);
    EXPECT_EQ(Global.debuglog.load(), before & ~1);

    // Choosing an item closes the menu, so it has to be opened again for the second click.
    tools = open_menu(1);
    ASSERT_NE(tools, nullptr);
    click_item(tools, 0);
    EXPECT_EQ(Global.debuglog.load(), before);
}

TEST_F(menu_frames, HeadlightConfigShowsTheRenderersDebugWindowOnlyInDebugMode)
{
    ImGuiWindow* windows = open_menu(2);
    ASSERT_NE(windows, nullptr);
    // the log item only
    EXPECT_NEAR(windows->ContentSize.y, ImGui::GetFontSize(), 0.5f);
    layer.on_key(GLFW_KEY_ESCAPE, GLFW_PRESS);
    click(layer, 640.f, 600.f); // away from the menu, which closes it

    // Set before the menu is opened again, as the extra rows appear only in debug mode; without
    // them there would be no row at place 2.
    debugmode = true;
    windows = open_menu(2);
    ASSERT_NE(windows, nullptr);
    click_item(windows, 2);
    EXPECT_TRUE(renderer->debug_window_visible());

    // opening the menu again changes nothing, a second click hides the window
    windows = open_menu(2);
    ASSERT_NE(windows, nullptr);
    // Draws the open menu without a click, which would reveal an item that writes the switch in
    // each frame instead of on a click.
    frames(layer, 2);
    EXPECT_TRUE(renderer->debug_window_visible());
    click_item(windows, 2);
    EXPECT_FALSE(renderer->debug_window_visible());
}

// --- background ---

struct background_case
{
    // The corners are window positions and may lie outside the display, since the overhanging part
    // of the picture is cut off there.
    char const* picture;
    ImVec2 top_left;
    ImVec2 bottom_right;
};

class background_frames : public ui_frames, public ::testing::WithParamInterface<background_case>
{
};

TEST_P(background_frames, PictureFillsTheDisplayAndIsCroppedOnOneAxis)
{
    // The logo folder gets a single picture, which makes the random choice certain.
    std::filesystem::create_directories("textures/logo");
    std::filesystem::copy_file(std::filesystem::path(KQ29_TEST_DATA_DIR) / GetParam().picture,
                               std::filesystem::path("textures/logo") / GetParam().picture);
    start();
    ui_layer layer;
    layer.pick_random_logo();
    ASSERT_NE(layer.background, null_texture_handle);
    EXPECT_EQ(std::filesystem::path(renderer->texture(layer.background).name()),
              std::filesystem::path("textures/logo") / std::filesystem::path(GetParam().picture).stem());
    frame(layer);

    ImDrawList const* background = ImGui::GetBackgroundDrawList();
    // Four corners and one draw command mean that the picture is one rectangle and nothing else
    // was put in the background.
    ASSERT_EQ(background->VtxBuffer.Size, 4);
    ASSERT_EQ(background->CmdBuffer.Size, 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(background->CmdBuffer[0].TextureId),
              renderer->texture(layer.background).native_handle());
    EXPECT_EQ(background->VtxBuffer[0].pos, GetParam().top_left);
    // The vertical texture coordinate runs from 1 at the top to 0 at the bottom, as the origin of
    // an OpenGL texture is at the lower edge.
    EXPECT_EQ(background->VtxBuffer[0].uv, ImVec2(0.f, 1.f));
    EXPECT_EQ(background->VtxBuffer[2].pos, GetParam().bottom_right);
    EXPECT_EQ(background->VtxBuffer[2].uv, ImVec2(1.f, 0.f));
    EXPECT_EQ(background->VtxBuffer[0].col, IM_COL32_WHITE);

    // the pictures are green above and blue below their middle, and reach the screen the right way up
    auto const above = pixel(width / 2, height / 2 - 20);
    // The overhang is equal on both sides, so the picture's middle falls on the display's middle
    // at row 360. Rows 340 and 380 keep clear of the border between the colours, where filtering
    // mixes them.
    auto const below = pixel(width / 2, height / 2 + 20);
    EXPECT_GT(above[1], 200) << above[0] << " " << above[1] << " " << above[2];
    EXPECT_LT(above[2], 50);
    EXPECT_GT(below[2], 200) << below[0] << " " << below[1] << " " << below[2];
    EXPECT_LT(below[1], 50);

    layer.set_background("");
    frame(layer);
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
    // The clear colour on its own: 0.5 x 255 = 127.5 is stored as 128.
    EXPECT_EQ(pixel(width / 2, height / 2), (std::array<int, 3>{128, 0, 128}));
}

// 1280 x 720 is 16:9. A 2:1 picture (200 x 100) is scaled by 7.2 to the display's height and overhangs left and
// right; a 4:3 one (160 x 120) by 8 to its width and overhangs at the top and the bottom.
INSTANTIATE_TEST_SUITE_P(shapes, background_frames,
                         ::testing::Values(background_case{"wide.png", {-80.f, 0.f}, {1360.f, 720.f}},
                                           background_case{"four_three.png", {0.f, -120.f}, {1280.f, 840.f}}));

TEST_F(ui_frames, MissingLogoFolderLeavesTheBackground)
{
    start();
    ui_layer layer;
    // An arbitrary mark to see whether the choice writes to the handle; no frame is drawn here, so
    // it is not looked up as a texture.
    layer.background = 7;
    layer.pick_random_logo();
    EXPECT_EQ(layer.background, 7);
    // Now the folder exists but holds just a subfolder, which must not count as a picture.
    std::filesystem::create_directories("textures/logo/only_a_folder");
    layer.pick_random_logo();
    EXPECT_EQ(layer.background, 7);
}

TEST_F(ui_frames, PictureThatDidNotLoadDrawsNothing)
{
    std::filesystem::create_directories("textures/logo");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream("textures/logo/broken.png") << "not a picture";
    start();
    ui_layer layer;
    layer.pick_random_logo();
    // A handle is given out even for a file that cannot be decoded, so a check of the handle alone
    // does not tell that there is nothing to draw.
    ASSERT_NE(layer.background, null_texture_handle);
    frame(layer);
    ASSERT_EQ(renderer->texture(layer.background).width(), 0) << "a picture without a side";
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
    EXPECT_EQ(pixel(width / 2, height / 2), (std::array<int, 3>{128, 0, 128}));
}

// --- fonts ---

std::string font_file(ImFont const* font)
{
    // The library stores the file name together with the size in this field, which is why the
    // tests search in it and do not compare it whole. A missing font gives an empty text.
    return font != nullptr && font->ConfigData != nullptr ? font->ConfigData->Name : "";
}

TEST_F(ui_frames, WithoutFontFilesBothFontsAreTheLibrarysOwn)
{
    // With an empty list the "fonts" folder is still created, but stays empty.
    start({});
    ui_layer layer;
    frame(layer);
    ASSERT_NE(ui_layer::font_default, nullptr);
    EXPECT_EQ(ui_layer::font_default, ui_layer::font_mono);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    EXPECT_EQ(font_file(ui_layer::font_default).find("ProggyClean"), 0u) << font_file(ui_layer::font_default);
}

TEST_F(ui_frames, WithTheMonospacedFileOnlyBothFontsAreIt)
{
    // Set before start(), because the fonts are loaded while the library is being started.
    Global.ui_fontsize = 17.f;
    start({"dejavusansmono.ttf"});
    ui_layer layer;
    frame(layer);
    EXPECT_EQ(ui_layer::font_default, ui_layer::font_mono);
    EXPECT_NE(font_file(ui_layer::font_mono).find("dejavusansmono.ttf"), std::string::npos)
        << font_file(ui_layer::font_mono);
    EXPECT_EQ(ui_layer::font_mono->FontSize, 17.f);
}

TEST_F(ui_frames, BothFontsCarryTheBoxLinesAndSuperscriptDigits)
{
    start();
    ui_layer layer;
    frame(layer);
    ASSERT_NE(ui_layer::font_default, ui_layer::font_mono);
    // "dejavusans.ttf" is not contained in "dejavusansmono.ttf", so the two searches do tell the
    // files apart.
    EXPECT_NE(font_file(ui_layer::font_default).find("dejavusans.ttf"), std::string::npos);
    EXPECT_NE(font_file(ui_layer::font_mono).find("dejavusansmono.ttf"), std::string::npos);
    for (ImFont* font : {ui_layer::font_default, ui_layer::font_mono})
    {
        // A plain glyph lookup would return the substitute for a missing character and the check
        // would pass for anything; this one returns null. The values include the edges of the
        // wanted ranges: 0x256C must be there, while 0x256D, right after it, must not.
        for (ImWchar glyph : {0x20, 0xFF, 0x17F, 0x2070, 0x2079, 0x2500, 0x256C})
            EXPECT_NE(font->FindGlyphNoFallback(glyph), nullptr) << font_file(font) << " U+" << std::hex << glyph;
        // both files have these, the ranges leave them out
        for (ImWchar glyph : {0x256D, 0x2190})
            EXPECT_EQ(font->FindGlyphNoFallback(glyph), nullptr) << font_file(font) << " U+" << std::hex << glyph;
    }
}

// --- the log window ---

TEST_F(ui_frames, LogWindowShowsTheLast200LinesWhileTheLogIsWritten)
{
    start();
    ui_layer layer;
    layer.panels.push_back(&layer.log_panel);
    Global.debuglog.store(1); // into the files only, not onto the terminal
    log_service_start();
    // Writes from a second thread while the main one draws, so the log panel reads the history as
    // it grows.
    std::thread writer([] {
        for (int line = 0; line < 400; ++line)
            write_log("log window line " + std::to_string(line));
    });
    // Ends the wait if the last line does not arrive, so that a failure is reported and the test
    // does not hang.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto last_line_written = [] {
        auto const history = log_history_copy();
        return !history.empty() && history.back() == "log window line 399";
    };
    while (!last_line_written() && std::chrono::steady_clock::now() < deadline)
        frame(layer);
    // Comes before the assertion, since a failed one returns from the test, and destroying a
    // thread that is not joined ends the whole program.
    writer.join();
    ASSERT_TRUE(last_line_written());
    // Content height and scroll range lag behind the lines by a frame, so a few quiet frames let
    // them settle.
    frames(layer, 3);

    auto const history = log_history_copy();
    ASSERT_EQ(history.size(), 200u);
    EXPECT_EQ(history.front(), "log window line 200");
    ImGuiWindow* window = shown_window("Log###Log");
    ASSERT_NE(window, nullptr);
    float const line = ui_layer::font_mono->FontSize;
    // 200 rows have 199 gaps between them.
    EXPECT_EQ(window->ContentSize.y, line * 200.f + ImGui::GetStyle().ItemSpacing.y * 199.f);
    // the view followed the lines down
    EXPECT_GT(window->ScrollMax.y, 0.f);
    EXPECT_EQ(window->Scroll.y, window->ScrollMax.y);
}

// --- pixels ---

TEST_F(ui_frames, PanelPixelsShowTheWindowBackgroundAndTheLinesColour)
{
    // Large letters have strokes several pixels wide, so some pixels are covered entirely and show
    // the pure text colour without smoothing.
    Global.ui_fontsize = 40.f;
    start();
    ui_layer layer;
    ui_panel panel("pixels", true);
    panel.size = {400, 200};
    panel.text_lines = {{"MMMM", glm::vec4(1.f, 0.f, 0.f, 1.f)}};
    layer.panels.push_back(&panel);
    frame(layer);
    ImGui::SetWindowPos("pixels###pixels", ImVec2(100.f, 100.f));
    frames(layer, 2);

    // the window's background, 94 % over the clear colour; nothing drawn outside it
    auto const expected = [this](int channel) {
        // For red, 0.04 x 0.94 + 0.5 x 0.06 = 0.0676, times 255 is about 17; for green, where the
        // clear colour is 0, it is about 10.
        return static_cast<int>(std::lround((0.04f * 0.94f + clear_colour[channel] * 0.06f) * 255.f));
    };
    // Near the lower right corner of a window that spans 100 to 500 across and 100 to 300 down,
    // well away from the text at its upper left.
    auto const inside = pixel(480, 280);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(inside[channel], expected(channel), 2) << "channel " << channel;
    EXPECT_EQ(pixel(900, 500), (std::array<int, 3>{128, 0, 128}));

    // the line's glyphs, fully covered in their middle, are red
    ImGuiWindow const* window = shown_window("pixels###pixels");
    ASSERT_NE(window, nullptr);
    int reddest = 0;
    int most_green_or_blue_there = 255;
    auto const top = static_cast<int>(window->DC.CursorStartPos.y);
    auto const left = static_cast<int>(window->DC.CursorStartPos.x);
    // Scans a block one font size high and four wide, enough for the four letters from where the
    // window's contents begin.
    for (int y = top; y < top + 40; ++y)
    {
        for (int x = left; x < left + 160; ++x)
        {
            auto const p = pixel(x, y);
            // The other two channels are taken from the same pixel as the greatest red, so the
            // check is about one colour and not about extremes from different places.
            if (p[0] > reddest)
            {
                reddest = p[0];
                most_green_or_blue_there = std::max(p[1], p[2]);
            }
        }
    }
    EXPECT_GE(reddest, 250);
    EXPECT_LE(most_green_or_blue_there, 5);
}

// --- start and end ---

TEST_F(ui_frames, ShutdownRightAfterInitReturns)
{
    start();
    ui_layer::shutdown();
    // Tells TearDown that the library is already down.
    started = false;
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    ui_layer::shutdown(); // and a second one does nothing
}

// A drawing back-end that does not start, and counts what is asked of it after that.
class refusing_backend : public imgui_renderer
{
public:
    bool init() override { return false; }
    // Counted too: a back-end whose init failed has nothing to shut down, so the layer must not
    // ask for it.
    void shutdown() override { ++calls_after_init; }
    void begin_frame() override { ++calls_after_init; }
    void render() override { ++calls_after_init; }

    int calls_after_init = 0;
};

TEST_F(ui_frames, InitFailsWithoutADrawingBackEndThatStarts)
{
    copy_fonts({});
    // Lives outside the loop because the renderers hold a plain pointer to it, and so that its
    // count covers both passes.
    refusing_backend refusing;
    for (bool const has_backend : {false, true})
    {
        auto made = std::make_unique<ui_test_renderer>();
        made->with_ui_backend = has_backend;
        // Without effect in the first pass, where ui_renderer() returns null before it looks at
        // this pointer. The passes thus cover no back-end at all and one that refuses.
        made->other_backend = &refusing;
        current_renderer = std::move(made);
        EXPECT_FALSE(ui_layer::init(window.get())) << has_backend;
        // no frame can begin, nothing is drawn, and what was set up still goes
        ui_layer layer;
        ui_layer::begin_ui_frame();
        layer.render();
        // Called by the test itself, since `started` stays false here and TearDown therefore skips
        // it.
        ui_layer::shutdown();
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }
    EXPECT_EQ(refusing.calls_after_init, 0);
}

} // namespace
