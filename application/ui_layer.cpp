#include "application/ui_layer.h"

#include "application/application.h"
#include "core/globals.h"
#include "core/installs.h"
#include "core/random.h"
#include "core/utilities.h"
#include "gfx/renderer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace
{

// Created on first use and returned by reference so that `install_backend` can swap it. It is
// never null, which is why callers use it unchecked.
std::unique_ptr<ui_backend>& backend()
{
    static std::unique_ptr<ui_backend> installed = std::make_unique<ui_backend_standin>();
    static installs::fillers const filled_by{"ui"};
    filled_by.check();
    return installed;
}

// The regular files directly inside "textures/logo", as names relative to "textures/"; empty when the folder is
// missing or cannot be listed.
std::vector<std::string> logo_names()
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    auto const textures = resolve_existing_path("textures");
    auto const logos = resolve_existing_path("textures/logo");
    if (!textures || !logos)
        return names;
    // Both the base and each file are made canonical, so links in the path do not spoil the
    // relative names, such as "logo/a.png".
    fs::path const base = fs::canonical(*textures, error);
    if (error)
        return names;
    for (fs::directory_iterator entry(*logos, error), end; !error && entry != end; entry.increment(error))
    {
        // Kept apart from `error`, which ends the loop: one unreadable entry is skipped and the
        // listing goes on.
        std::error_code status;
        if (!entry->is_regular_file(status))
            continue;
        fs::path const file = fs::canonical(entry->path(), status);
        if (status)
            continue;
        names.push_back(file.lexically_relative(base).string());
    }
    // A listing that broke off counts as empty, so no choice is made from a partial list.
    if (error)
        return {};
    // the listing's order is the file system's; sorted, a seeded draw picks the same picture everywhere
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// --- panels ---

ui_panel::ui_panel(std::string name, bool is_open) : is_open(is_open), name(std::move(name)) {}

ui_panel::~ui_panel() = default;

void ui_panel::render()
{
    backend()->render_panel(*this);
}

void ui_panel::render_contents()
{
    backend()->render_lines(*this);
}

void ui_expandable_panel::render_contents()
{
    backend()->render_expandable(*this);
}

void ui_log_panel::render_contents()
{
    backend()->render_log(*this);
}

// --- the stand-in library ---

bool ui_backend_standin::init(GLFWwindow* window)
{
    m_window = window;
    return true;
}

void ui_backend_standin::shutdown()
{
    m_window = nullptr;
}

void ui_backend_standin::set_cursor_mode(int mode)
{
    // Before `init` and after `shutdown` there is no window, and the call does nothing.
    if (m_window != nullptr)
        glfwSetInputMode(m_window, GLFW_CURSOR, mode);
}

// --- a layer ---

ui_layer::ui_layer()
{
    log_panel.size = {700, 400};
    // The panel is a member, so the list only points to it. F9 flips its open flag whether or not
    // it is listed.
    if (Global.loadinglog)
        panels.push_back(&log_panel);
}

ui_layer::~ui_layer() = default;

bool ui_layer::on_key(int key, int action)
{
    // Repeats and releases are left to others; a held F9 flips the log only once.
    if (action != GLFW_PRESS)
        return false;
    switch (key)
    {
    case GLFW_KEY_PRINT_SCREEN:
        Application.request_screenshot();
        return true;
    case GLFW_KEY_F9:
        log_panel.is_open = !log_panel.is_open;
        return true;
    case GLFW_KEY_F10:
        quit_active = !quit_active;
        return true;
    case GLFW_KEY_Y:
        // Y and N are consumed only while the quit prompt is up; otherwise they stay free for
        // other uses.
        if (!quit_active)
            return false;
        Application.request_quit(false);
        return true;
    case GLFW_KEY_N:
        if (!quit_active)
            return false;
        quit_active = false;
        return true;
    default:
        return false;
    }
}

bool ui_layer::on_cursor_pos(double, double)
{
    return false;
}

bool ui_layer::on_mouse_button(int, int, int)
{
    return false;
}

void ui_layer::update()
{
    for (ui_panel* panel : panels)
        panel->update();
    // Runs backwards so that erasing does not shift panels still to be visited: with three panels,
    // removing index 1 leaves index 0 in place. A panel that closes itself in `update` is
    // destroyed in the same pass.
    for (auto index = owned_panels.size(); index-- > 0;)
    {
        owned_panels[index]->update();
        if (!owned_panels[index]->is_open)
            owned_panels.erase(owned_panels.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void ui_layer::render_menu()
{
    backend()->render_menu(*this);
}

void ui_layer::render()
{
    backend()->render_layer(*this);
}

void ui_layer::set_progress(float progress_percent, float subtask_percent)
{
    // Percent to fraction: 50 becomes 0.5. Values outside 0 to 100 are not limited.
    progress = progress_percent * 0.01f;
    subtask_progress = subtask_percent * 0.01f;
}

void ui_layer::set_background(std::string const& name)
{
    // Without a renderer no texture can be fetched, so the background is cleared, just as for an
    // empty name.
    if (name.empty() || !current_renderer)
    {
        background = null_texture_handle;
        return;
    }
    background = current_renderer->fetch_texture(name, true, texture_format_srgb_alpha);
}

void ui_layer::pick_random_logo()
{
    auto const names = logo_names();
    // The background stays as it was. The check must come before `size() - 1`, which would wrap
    // for an empty list.
    if (names.empty())
        return;
    // Rounds to the nearest index: with five names, a draw of 2.6 picks index 3. The `min` below
    // keeps the index inside the list.
    auto const index =
        static_cast<std::size_t>(std::lround(random_between_local(0.0, static_cast<double>(names.size() - 1))));
    set_background(names[std::min(index, names.size() - 1)]);
}

void ui_layer::add_external_panel(std::unique_ptr<ui_panel> panel)
{
    if (!panel)
        return;
    auto const same_name = [&](std::unique_ptr<ui_panel> const& owned) { return owned->name == panel->name; };
    if (std::any_of(owned_panels.begin(), owned_panels.end(), same_name))
        return; // the new panel goes with the argument
    // A closed panel would be destroyed by the next `update`.
    panel->is_open = true;
    owned_panels.push_back(std::move(panel));
}

void ui_layer::clear_panels()
{
    // The plain pointers go first, so none is left pointing at a panel destroyed by the next line.
    panels.clear();
    owned_panels.clear();
}

// --- the library ---

bool ui_layer::init(GLFWwindow* main_window)
{
    window = main_window;
    return backend()->init(main_window);
}
void ui_layer::shutdown()
{
    backend()->shutdown();
}
void ui_layer::begin_ui_frame()
{
    backend()->begin_ui_frame();
}
bool ui_layer::key_callback(int key, int scancode, int action, int mods)
{
    return backend()->key_callback(key, scancode, action, mods);
}
bool ui_layer::mouse_button_callback(int button, int action, int mods)
{
    return backend()->mouse_button_callback(button, action, mods);
}
bool ui_layer::scroll_callback(double xoffset, double yoffset)
{
    return backend()->scroll_callback(xoffset, yoffset);
}
bool ui_layer::char_callback(unsigned int codepoint)
{
    return backend()->char_callback(codepoint);
}
void ui_layer::set_cursor_mode(int mode)
{
    // Every mode but the disabled one counts as visible here, GLFW's hidden mode included.
    cursor_visible = mode != GLFW_CURSOR_DISABLED;
    backend()->set_cursor_mode(mode);
}

std::unique_ptr<ui_backend> ui_layer::install_backend(std::unique_ptr<ui_backend> replacement)
{
    if (!replacement)
        replacement = std::make_unique<ui_backend_standin>();
    backend().swap(replacement);
    return replacement;
}
