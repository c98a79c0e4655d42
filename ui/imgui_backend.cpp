/*
 * Runs one Dear ImGui context from start to stop and draws a layer's background, windows, menu and
 * dialogs into it. Widgets may be submitted only between begin_ui_frame, which opens a frame, and
 * the Render call in render_layer, which closes it; frame_open tells the two states apart. A null
 * m_context means not started, and the two ready flags record which back-ends shutdown has to
 * close. Input callbacks feed the library and answer whether the interface wants the event.
 */
#include "ui/imgui_backend.h"

#include "application/application.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "gfx/imgui_renderer.h"
#include "gfx/renderer.h"
#include "ui/imgui_layout_file.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glfw.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace ui
{

namespace
{

char const* translated(char const* text)
{
    return translation_table_instance().lookup_cstr(text, true);
}

// Inclusive pairs: Latin-1 and Latin Extended-A, the superscript digits of the timetables, the box-drawing lines.
ImWchar const glyph_ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2070, 0x2079, 0x2500, 0x256C, 0};

// Gives null for a missing file and leaves the substitute to init.
ImFont* add_font_file(ImGuiIO& io, char const* name)
{
    // the library stops the program on a file it cannot read, so only files that are there are handed to it
    if (!file_exists(name))
        return nullptr;
    // The library keeps only the pointer to the ranges and reads them when the font atlas is
    // built, after this call, so glyph_ranges must stay a static array that ends in 0.
    return io.Fonts->AddFontFromFileTTF(resolve_path(name).c_str(), ui_fontsize_range.clamp(Global.ui_fontsize), nullptr,
                                        glyph_ranges);
}

// The order of the entries matters: the separator copies the border, and the tabs are mixed from
// header, title bar and other tab colours, so each source must be set before it is read.
void set_style_colours(ImGuiStyle& style)
{
    ImVec4 const accent(0.42f, 0.64f, 0.23f, 1.f);
    auto const with_alpha = [](ImVec4 colour, float alpha) { return ImVec4(colour.x, colour.y, colour.z, alpha); };
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = ImVec4(1.f, 1.f, 1.f, 1.f);
    colours[ImGuiCol_TextDisabled] = ImVec4(0.35f, 0.35f, 0.35f, 1.f);
    colours[ImGuiCol_WindowBg] = ImVec4(0.04f, 0.04f, 0.04f, 0.94f);
    colours[ImGuiCol_ChildBg] = ImVec4(0.f, 0.f, 0.f, 0.f);
    colours[ImGuiCol_PopupBg] = ImVec4(0.06f, 0.06f, 0.06f, 0.94f);
    colours[ImGuiCol_Border] = ImVec4(0.31f, 0.34f, 0.31f, 0.5f);
    colours[ImGuiCol_BorderShadow] = ImVec4(0.f, 0.f, 0.f, 0.f);
    colours[ImGuiCol_FrameBg] = ImVec4(0.21f, 0.28f, 0.17f, 0.54f);
    colours[ImGuiCol_FrameBgHovered] = with_alpha(accent, 0.4f);
    colours[ImGuiCol_FrameBgActive] = with_alpha(accent, 0.67f);
    colours[ImGuiCol_TitleBg] = ImVec4(0.03f, 0.03f, 0.03f, 1.f);
    colours[ImGuiCol_TitleBgActive] = ImVec4(0.21f, 0.28f, 0.17f, 1.f);
    colours[ImGuiCol_TitleBgCollapsed] = ImVec4(0.f, 0.f, 0.f, 0.51f);
    colours[ImGuiCol_MenuBarBg] = ImVec4(0.1f, 0.1f, 0.1f, 1.f);
    colours[ImGuiCol_ScrollbarBg] = ImVec4(0.01f, 0.01f, 0.01f, 0.53f);
    colours[ImGuiCol_ScrollbarGrab] = ImVec4(0.22f, 0.22f, 0.22f, 1.f);
    colours[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.29f, 0.29f, 0.29f, 1.f);
    colours[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.36f, 0.36f, 0.36f, 1.f);
    colours[ImGuiCol_CheckMark] = accent;
    colours[ImGuiCol_SliderGrab] = ImVec4(0.37f, 0.53f, 0.25f, 1.f);
    colours[ImGuiCol_SliderGrabActive] = accent;
    colours[ImGuiCol_Button] = with_alpha(accent, 0.4f);
    colours[ImGuiCol_ButtonHovered] = accent;
    colours[ImGuiCol_ButtonActive] = ImVec4(0.37f, 0.54f, 0.19f, 1.f);
    colours[ImGuiCol_Header] = with_alpha(accent, 0.31f);
    colours[ImGuiCol_HeaderHovered] = with_alpha(accent, 0.8f);
    colours[ImGuiCol_HeaderActive] = accent;
    colours[ImGuiCol_Separator] = colours[ImGuiCol_Border];
    colours[ImGuiCol_SeparatorHovered] = ImVec4(0.29f, 0.41f, 0.18f, 0.78f);
    colours[ImGuiCol_SeparatorActive] = ImVec4(0.29f, 0.41f, 0.18f, 1.f);
    colours[ImGuiCol_ResizeGrip] = with_alpha(accent, 0.25f);
    colours[ImGuiCol_ResizeGripHovered] = with_alpha(accent, 0.67f);
    colours[ImGuiCol_ResizeGripActive] = with_alpha(accent, 0.95f);
    // the tabs blend the headers towards the title bars, every channel alpha included
    colours[ImGuiCol_Tab] = ImLerp(colours[ImGuiCol_Header], colours[ImGuiCol_TitleBgActive], 0.8f);
    colours[ImGuiCol_TabHovered] = colours[ImGuiCol_HeaderHovered];
    // ImLerp moves from the first colour to the second by the given share: red goes from 0.42
    // towards 0.21 by 0.6 and becomes 0.294, green from 0.64 towards 0.28 becomes 0.424.
    colours[ImGuiCol_TabActive] = ImLerp(colours[ImGuiCol_HeaderActive], colours[ImGuiCol_TitleBgActive], 0.6f);
    colours[ImGuiCol_TabUnfocused] = ImLerp(colours[ImGuiCol_Tab], colours[ImGuiCol_TitleBg], 0.8f);
    colours[ImGuiCol_TabUnfocusedActive] = ImLerp(colours[ImGuiCol_TabActive], colours[ImGuiCol_TitleBg], 0.4f);
    colours[ImGuiCol_PlotLines] = ImVec4(0.61f, 0.61f, 0.61f, 1.f);
    colours[ImGuiCol_PlotLinesHovered] = ImVec4(1.f, 0.43f, 0.35f, 1.f);
    colours[ImGuiCol_PlotHistogram] = ImVec4(0.9f, 0.7f, 0.f, 1.f);
    colours[ImGuiCol_PlotHistogramHovered] = ImVec4(1.f, 0.6f, 0.f, 1.f);
    colours[ImGuiCol_TextSelectedBg] = with_alpha(accent, 0.35f);
    colours[ImGuiCol_DragDropTarget] = ImVec4(1.f, 1.f, 0.f, 0.9f);
    colours[ImGuiCol_NavHighlight] = ImVec4(0.26f, 0.59f, 0.98f, 1.f);
    colours[ImGuiCol_NavWindowingHighlight] = ImVec4(1.f, 1.f, 1.f, 0.7f);
    colours[ImGuiCol_NavWindowingDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.2f);
    colours[ImGuiCol_ModalWindowDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.35f);
}

// Text wraps at the window's edge while it lives, when asked to.
class text_wrap
{
public:
    // Keeps the choice in m_on so that the destructor pops exactly when the constructor pushed;
    // the library's wrap stack must be balanced within a window.
    explicit text_wrap(bool on) : m_on(on)
    {
        if (m_on)
            ImGui::PushTextWrapPos(0.f);
    }
    ~text_wrap()
    {
        if (m_on)
            ImGui::PopTextWrapPos();
    }
    // A copy would pop the same wrap position a second time.
    text_wrap(text_wrap const&) = delete;
    text_wrap& operator=(text_wrap const&) = delete;

private:
    bool m_on;
};

// The text goes out unformatted with an explicit end, so percent signs in it are drawn as they
// stand.
void text_in_colour(std::string const& text, glm::vec4 const& colour)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(colour.r, colour.g, colour.b, colour.a));
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
}

} // namespace

// Asked anew at each use instead of being stored, so the answer follows a change of
// current_renderer.
imgui_renderer* current_ui_renderer()
{
    return current_renderer ? current_renderer->ui_renderer() : nullptr;
}

void* image_id(ITexture const& Texture)
{
    imgui_renderer const* const renderer = current_ui_renderer();
    return renderer != nullptr ? renderer->texture_id(Texture) : nullptr;
}

imgui_backend::~imgui_backend()
{
    // the application shuts the library down before the renderer and the windows go; a context left over (a
    // back-end replaced while running) is freed without touching them
    if (m_context != nullptr)
        ImGui::DestroyContext(m_context);
}

// Gives false without a drawing back-end or when that one fails to start. The context and the
// platform back-end stay up even then, until shutdown; begin_ui_frame opens no frame meanwhile
// because m_renderer_ready is false.
bool imgui_backend::init(GLFWwindow* window)
{
    shutdown(); // a second start begins from a fresh context
    m_window = window;
    IMGUI_CHECKVERSION();
    m_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_context);
    // the windows the places and fits were kept for went with the old context
    m_placement = window_placement{};
    panel_fitting() = window_fitting{};
    ImGuiIO& io = ImGui::GetIO();
    // Without this flag the platform back-end would set the cursor's shape and visibility in each
    // frame and undo what set_cursor_mode chose.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // Has to come before the first NewFrame, which would otherwise load the library's own layout
    // file, as IniFilename is cleared in this call.
    read_layout_file();

    ImFont* sans = add_font_file(io, "fonts/dejavusans.ttf");
    ImFont* mono = add_font_file(io, "fonts/dejavusansmono.ttf");
    if (sans == nullptr && mono == nullptr)
        sans = mono = io.Fonts->AddFontDefault();
    // Each font stands in for the other: with only the mono file present, sans is null and both
    // pointers end up at the mono font. After these two lines neither is null.
    ui_layer::font_default = sans != nullptr ? sans : mono;
    ui_layer::font_mono = mono != nullptr ? mono : sans;

    ImGuiStyle& style = ImGui::GetStyle();
    set_style_colours(style);
    // ScaleAllSizes multiplies the sizes already in the style, so it may run only once per
    // context; the fresh context made above starts from the unscaled defaults. Fonts are not
    // affected by it.
    style.ScaleAllSizes(ui_scale_range.clamp(Global.ui_scale));

    m_log_to_file = (Global.debuglog.load(std::memory_order_relaxed) & 1) != 0;

    m_platform_ready = ImGui_ImplGlfw_InitForOpenGL(window, false);
    imgui_renderer* renderer = current_ui_renderer();
    if (renderer == nullptr)
        return false;
    m_renderer_ready = renderer->init();
    return m_renderer_ready;
}

// WithinFrameScope comes from the library's internal header; NewFrame sets it and EndFrame, which
// Render calls too, clears it.
bool imgui_backend::frame_open() const
{
    return m_context != nullptr && m_context->WithinFrameScope;
}

// The order is fixed: the open frame ends first, the back-ends close while their context still
// lives, the layout is saved out of that context, and only then is it destroyed. A second call
// finds m_context null and does nothing.
void imgui_backend::shutdown()
{
    if (m_context == nullptr)
        return;
    ImGui::SetCurrentContext(m_context);
    // a quit before the first frame has no frame to end, and ending one then stops the program
    if (frame_open())
        ImGui::EndFrame();
    if (imgui_renderer* renderer = current_ui_renderer(); renderer != nullptr && m_renderer_ready)
        renderer->shutdown();
    m_renderer_ready = false;
    if (m_platform_ready)
        ImGui_ImplGlfw_Shutdown();
    m_platform_ready = false;
    // The layout is read from the current context, so this cannot move below DestroyContext.
    write_layout_file();
    ImGui::DestroyContext(m_context);
    m_context = nullptr;
    m_window = nullptr;
    // The fonts belong to the context's atlas and went with it, so the shared pointers must not
    // outlive them.
    ui_layer::font_default = nullptr;
    ui_layer::font_mono = nullptr;
}

void imgui_backend::begin_ui_frame()
{
    imgui_renderer* renderer = current_ui_renderer();
    // without a drawing back-end that started there is nothing to draw a frame with
    if (m_context == nullptr || frame_open() || renderer == nullptr || !m_renderer_ready)
        return;
    // Both back-ends go before NewFrame, which reads the display size, the time step and the input
    // state that the platform back-end fills in.
    renderer->begin_frame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

// The event is always handed on once a context exists. WantCaptureKeyboard is worked out in
// NewFrame, so the answer describes the frame begun last and not yet the effect of this key.
bool imgui_backend::key_callback(int key, int scancode, int action, int mods)
{
    if (m_context == nullptr)
        return false;
    ImGui_ImplGlfw_KeyCallback(m_window, key, scancode, action, mods);
    return ImGui::GetIO().WantCaptureKeyboard;
}

bool imgui_backend::char_callback(unsigned int codepoint)
{
    if (m_context == nullptr)
        return false;
    ImGui_ImplGlfw_CharCallback(m_window, codepoint);
    return ImGui::GetIO().WantCaptureKeyboard;
}

bool imgui_backend::mouse_button_callback(int button, int action, int mods)
{
    if (m_context == nullptr)
        return false;
    ImGui_ImplGlfw_MouseButtonCallback(m_window, button, action, mods);
    return ImGui::GetIO().WantCaptureMouse;
}

bool imgui_backend::scroll_callback(double xoffset, double yoffset)
{
    if (m_context == nullptr)
        return false;
    ImGui_ImplGlfw_ScrollCallback(m_window, xoffset, yoffset);
    return ImGui::GetIO().WantCaptureMouse;
}

// Works on the layer's shared window and not on m_window, so it needs no context.
void imgui_backend::set_cursor_mode(int mode)
{
    if (ui_layer::window != nullptr)
        glfwSetInputMode(ui_layer::window, GLFW_CURSOR, mode);
}

// --- the layer's frame ---

void imgui_backend::render_layer(ui_layer& layer)
{
    if (!frame_open())
        return;
    // Goes to the background draw list, which lies behind every window whatever the order of the
    // calls.
    render_background(layer);
    render_progress(layer);
    for (ui_panel* panel : layer.panels)
        panel->render();
    for (auto const& panel : layer.owned_panels)
        panel->render();
    if (layer.demo_window)
        ImGui::ShowDemoWindow(&layer.demo_window);

    // The layer's tooltip gives way when the library wants the mouse, as over one of its windows.
    ImGuiIO const& io = ImGui::GetIO();
    if (ui_layer::cursor_visible && !io.WantCaptureMouse && !layer.tooltip.empty())
    {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(layer.tooltip.c_str());
        ImGui::EndTooltip();
    }
    bool const loading = layer.progress != 0.f || layer.subtask_progress != 0.f;
    // While the mouse works the cab controls, the menu bar also appears for a cursor in the top 50
    // rows: at 49 it shows, at 50 it does not.
    bool const cursor_near_top = Global.cab_control_mouse_mode && Global.cursor_position[1] < 50;
    if (!loading && (io.WantCaptureMouse || cursor_near_top))
    {
        // Unlike End for a window, EndMainMenuBar may be called only when its Begin gave true.
        if (ImGui::BeginMainMenuBar())
        {
            layer.render_menu();
            ImGui::EndMainMenuBar();
        }
    }
    // Drawn after the menu, so a change of quit_active made there shows in the same frame.
    render_quit_dialog(layer);
    layer.render_content();
    // By now the frame's windows have been submitted, and Render has not closed the frame yet.
    m_placement.place_new_windows();

    // Ends the frame as well, so frame_open is false from here on and the next begin_ui_frame can
    // start another.
    ImGui::Render();
    if (imgui_renderer* renderer = current_ui_renderer())
        renderer->render();
    write_layout_file_when_asked();
}

void imgui_backend::render_background(ui_layer const& layer)
{
    if (layer.background == null_texture_handle || !current_renderer)
        return;
    ImVec2 const display = ImGui::GetIO().DisplaySize;
    ITexture& texture = current_renderer->texture(layer.background);
    texture.create();
    auto const width = static_cast<float>(texture.width());
    auto const height = static_cast<float>(texture.height());
    // a picture or a display without area has nothing to fit
    if (width <= 0.f || height <= 0.f || display.x <= 0.f || display.y <= 0.f)
        return;
    // fill the display and crop the axis that overhangs
    float const scale = width / height > display.x / display.y ? display.y / height : display.x / width;
    // A 1600 by 1200 picture on a 1920 by 1080 display is narrower in shape, so the scale is 1920
    // / 1600 = 1.2 and it is drawn 1920 by 1440. The top then lies at (1080 - 1440) / 2 = -180,
    // which cuts 180 pixels off at the top and the bottom.
    float const drawn_width = std::trunc(width * scale);
    float const drawn_height = std::trunc(height * scale);
    ImVec2 const top_left((display.x - drawn_width) * 0.5f, (display.y - drawn_height) * 0.5f);
    ImVec2 const bottom_right(top_left.x + drawn_width, top_left.y + drawn_height);
    // The texture coordinates run from v = 1 at the top to v = 0 at the bottom, which turns the
    // picture over vertically.
    ImGui::GetBackgroundDrawList()->AddImage(image_id(texture), top_left, bottom_right, ImVec2(0.f, 1.f),
                                             ImVec2(1.f, 0.f));
}

void imgui_backend::render_progress(ui_layer const& layer)
{
    if (layer.progress == 0.f && layer.subtask_progress == 0.f)
        return;
    ImGui::SetNextWindowPos(ImVec2(50.f, 50.f));
    // A size of 0 on an axis lets the window fit its contents.
    ImGui::SetNextWindowSize(ImVec2(0.f, 0.f));
    ImGui::Begin(translated("Loading"), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    ImGui::ProgressBar(layer.progress, ImVec2(300.f, 0.f), layer.progress_text.c_str());
    ImGui::ProgressBar(layer.subtask_progress, ImVec2(300.f, 0.f));
    ImGui::End();
}

void imgui_backend::render_quit_dialog(ui_layer& layer)
{
    if (!layer.quit_active)
        return;
    ImGui::SetNextWindowSize(ImVec2(0.f, 0.f));
    // The title bar's close button clears quit_active through the pointer, just as "No" does.
    if (ImGui::Begin(translated("Quit"), &layer.quit_active, ImGuiWindowFlags_NoResize))
    {
        ImGui::TextUnformatted(translated("Quit simulation?"));
        if (ImGui::Button(translated("Yes")))
            Application.request_quit(false);
        ImGui::SameLine();
        if (ImGui::Button(translated("No")))
            layer.quit_active = false;
    }
    ImGui::End();
}

void imgui_backend::render_menu(ui_layer& layer)
{
    if (ImGui::BeginMenu(translated("General")))
    {
        // The tick only displays debugmode; a click posts the command and does not change the flag
        // here.
        if (ImGui::MenuItem(translated("Debug mode"), nullptr, debugmode))
            post_command(command_named("debugtoggle"), 0.0, 0.0, 0, 0, glm::vec3(0.f));
        if (ImGui::MenuItem(translated("Quit"), "F10"))
            layer.quit_active = !layer.quit_active;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(translated("Tools")))
    {
        // The item flips m_log_to_file, and bit 0 of debuglog is then rewritten in every frame the
        // menu is open, changed or not. The other bits stay: a value of 3 with the item off
        // becomes 2.
        ImGui::MenuItem(translated("Logging to log.txt"), nullptr, &m_log_to_file);
        if (m_log_to_file)
            Global.debuglog.fetch_or(1, std::memory_order_relaxed);
        else
            Global.debuglog.fetch_and(~1, std::memory_order_relaxed);
        if (ImGui::MenuItem(translated("Screenshot"), "PrtScr"))
            Application.request_screenshot();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(translated("Windows")))
    {
        ImGui::MenuItem(translated("Log"), "F9", &layer.log_panel.is_open);
        if (debugmode)
        {
            ImGui::MenuItem(translated("ImGui Demo"), nullptr, &layer.demo_window);
            if (current_renderer)
            {
                bool const shown = current_renderer->debug_window_visible();
                if (ImGui::MenuItem(translated("Headlight config"), nullptr, shown))
                    current_renderer->debug_window_visible(!shown);
            }
        }
        ImGui::EndMenu();
    }
}

// --- panels ---

void imgui_backend::render_panel(ui_panel& panel)
{
    if (!panel.is_open)
        return;
    int flags = panel.window_flags;
    // -1 asks for the default flags; any other value is used as given, even for a panel of fixed
    // size.
    if (flags == -1)
    {
        flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;
        if (panel.size.x > 0)
            flags |= ImGuiWindowFlags_NoResize;
    }
    float const scale = Global.ui_scale;
    auto const scaled = [scale](glm::ivec2 size) { return ImVec2(size.x * scale, size.y * scale); };
    // The library takes the window's identity from the part after "###", so the title may change
    // without the window losing its place. Name "log" with title "Messages" gives
    // "Messages###log".
    std::string const label = (panel.title.empty() ? panel.name : panel.title) + "###" + panel.name;
    // Size and limits apply to the next Begin, so they must be set before it; at a scale of 1.5 a
    // size of 400 by 300 becomes 600 by 450.
    if (panel.size.x > 0)
        ImGui::SetNextWindowSize(scaled(panel.size), ImGuiCond_Always);
    // without a size or limits the window keeps to its contents (ui/window_layout.h)
    keep_to_contents(panel, label);
    if (panel.size_min.x > 0)
        ImGui::SetNextWindowSizeConstraints(scaled(panel.size_min), scaled(panel.size_max));

    // Begin gives false for a collapsed or fully clipped window; contents and popups are skipped
    // then, but End is still due.
    if (ImGui::Begin(label.c_str(), &panel.is_open, flags))
    {
        panel.render_contents();
        // Finished popups are gathered first and erased after the loop, since erasing the current
        // one would invalidate the iterator about to advance. Erasing from a list leaves the other
        // gathered iterators valid.
        std::vector<std::list<std::unique_ptr<ui::popup>>::iterator> closed;
        for (auto popup = panel.popups.begin(); popup != panel.popups.end(); ++popup)
        {
            if ((*popup)->render())
                closed.push_back(popup);
        }
        for (auto const& popup : closed)
            panel.popups.erase(popup);
    }
    ImGui::End();
}

void imgui_backend::render_lines(ui_panel& panel)
{
    // a window of fixed size wraps its lines at its edge
    text_wrap const wrap(panel.size.x > 0);
    for (text_line const& line : panel.text_lines)
        text_in_colour(line.data, line.color);
}

void imgui_backend::render_expandable(ui_expandable_panel& panel)
{
    // The lines below were built before this click, so the new state counts from the next time the
    // panel rebuilds them.
    ImGui::Checkbox(translated("expand"), &panel.is_expanded);
    render_lines(panel);
}

void imgui_backend::render_log(ui_log_panel& panel)
{
    ImGui::PushFont(ui_layer::font_mono);
    {
        text_wrap const wrap(panel.size.x > 0);
        // a copy taken under the log's lock: the log thread goes on writing meanwhile
        for (std::string const& line : log_history_copy())
            ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    }
    // Follows new lines only when the view is already at the end; a reader who has scrolled up
    // keeps the position.
    if (ImGui::GetScrollY() == ImGui::GetScrollMaxY())
        ImGui::SetScrollHereY(1.f);
    ImGui::PopFont();
}

} // namespace ui
