#pragma once

// The user-interface layer of a mode, its panels, and the user-interface library's share of the main window.
//
// Each mode may hold one layer (`ui_layer`); the launcher, the scenario loader, the driving mode and the editor
// derive their own from it. A layer owns a log window, the "Loading" progress window, the quit dialog, the main menu
// bar with its "General", "Tools" and "Windows" menus, an optional background picture, a tooltip text and two lists
// of panels: the ones its mode lists (not owned) and the ones opened at run time (owned, deleted once closed).
// `ui_panel` is one window with a title, an identifier, size limits, coloured text lines and popups.
//
// Frame order, driven by the application: `begin_ui_frame`; the input callbacks as events arrive (the mode hands
// keys and mouse events to its layer's `on_key`, `on_cursor_pos` and `on_mouse_button` first); the mode's update,
// which calls the layer's `update`; the renderer's frame, which ends with the layer's `render`.
//
// The library itself (Dear ImGui with its GLFW back-end) lives in the user-interface folder above the application
// shell. It plugs in through `ui_backend`, which does all drawing for the layer and its panels; until it does, the
// built-in `ui_backend_standin` answers: it initialises, wants no input and draws nothing.

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/texture.h"

struct GLFWwindow;
struct ImFont;
class ui_layer;
class ui_panel;
class ui_expandable_panel;
class ui_log_panel;

// One line of a panel, drawn as it stands in its RGBA colour (channels 0..1).
struct text_line
{
    std::string data;
    glm::vec4 color;
};

namespace ui
{
// A small window a panel opens on demand, drawn by that panel after its contents.
class popup
{
public:
    virtual ~popup() = default;
    // draws the popup; true once it has closed, and its panel then deletes it
    virtual bool render() = 0;
};
} // namespace ui

class ui_panel
{
public:
    ui_panel(std::string name, bool is_open);
    virtual ~ui_panel();

    // refreshes the panel's data and text lines; runs once a frame while the layer updates
    virtual void update() {}
    // draws the window: nothing while closed; flags and size from the fields below, the label is the title (or the
    // name) followed by "###" and the name, so the window keeps its place and size when the title changes; then the
    // contents and the popups (a popup that has closed is deleted)
    virtual void render();
    // the window's contents; the base draws `text_lines`
    virtual void render_contents();

    // the shown title; when empty, the name is shown
    std::string title;
    // the window is shown; bound to its close button
    bool is_open;
    // fixed size in unscaled pixels, used when x > 0 (the window then cannot be resized)
    glm::ivec2 size{-1, -1};
    // smallest and largest size, used when size_min.x > 0; with size_min.x == -1 the window fits its contents the
    // first time it appears
    glm::ivec2 size_min{-1, -1};
    glm::ivec2 size_max{-1, -1};
    std::deque<text_line> text_lines;
    // window flags of the library; -1 chooses them from the size
    int window_flags = -1;
    // the window's identifier; two panels of one layer never share it
    std::string name;
    std::list<std::unique_ptr<ui::popup>> popups;
};

// A panel whose text lines follow an "expand" check box; the derived panel's update decides what it adds.
class ui_expandable_panel : public ui_panel
{
public:
    using ui_panel::ui_panel;
    void render_contents() override;

    bool is_expanded = false;
};

// The log window: the last lines of the main log, following new lines while scrolled to the bottom.
class ui_log_panel : public ui_panel
{
public:
    using ui_panel::ui_panel;
    void render_contents() override;
};

// What the user-interface library does for the application and the layers. The library's flags say whether it
// wants the keyboard or the mouse.
class ui_backend
{
public:
    virtual ~ui_backend() = default;

    // false when the window back-end or the renderer's drawing back-end does not initialise
    virtual bool init(GLFWwindow* window) = 0;
    virtual void shutdown() = 0;
    virtual void begin_ui_frame() = 0;
    // each true when the library wants that input
    virtual bool key_callback(int key, int scancode, int action, int mods) = 0;
    virtual bool mouse_button_callback(int button, int action, int mods) = 0;
    virtual bool scroll_callback(double xoffset, double yoffset) = 0;
    virtual bool char_callback(unsigned int codepoint) = 0;
    // GLFW cursor mode
    virtual void set_cursor_mode(int mode) = 0;

    // drawing, on behalf of the layer and its panels
    virtual void render_layer(ui_layer& layer) = 0;
    virtual void render_menu(ui_layer& layer) = 0;
    virtual void render_panel(ui_panel& panel) = 0;
    virtual void render_lines(ui_panel& panel) = 0;
    virtual void render_expandable(ui_expandable_panel& panel) = 0;
    virtual void render_log(ui_log_panel& panel) = 0;
};

// Until the user interface exists: nothing is drawn and no input is wanted. The cursor mode goes to the main window.
class ui_backend_standin : public ui_backend
{
public:
    bool init(GLFWwindow* window) override;
    void shutdown() override;
    void begin_ui_frame() override {}
    bool key_callback(int, int, int, int) override { return false; }
    bool mouse_button_callback(int, int, int) override { return false; }
    bool scroll_callback(double, double) override { return false; }
    bool char_callback(unsigned int) override { return false; }
    void set_cursor_mode(int mode) override;

    void render_layer(ui_layer&) override {}
    void render_menu(ui_layer&) override {}
    void render_panel(ui_panel&) override {}
    void render_lines(ui_panel&) override {}
    void render_expandable(ui_expandable_panel&) override {}
    void render_log(ui_log_panel&) override {}

private:
    GLFWwindow* m_window = nullptr;
};

class ui_layer
{
public:
    // lists the log panel when the setting "loadinglog" is set
    ui_layer();
    virtual ~ui_layer();
    ui_layer(ui_layer const&) = delete;
    ui_layer& operator=(ui_layer const&) = delete;

    // A key event (GLFW key and action); true when the layer took it. The base takes presses only: Print Screen
    // (screenshot), F9 (log window), F10 (quit dialog), and Y and N while the quit dialog is open.
    virtual bool on_key(int key, int action);
    virtual bool on_cursor_pos(double x, double y);
    virtual bool on_mouse_button(int button, int action, int mods);
    // the listed panels' updates in order, then the owned ones' from the last to the first; an owned panel closed
    // after its update is deleted
    virtual void update();
    // the menus inside the main menu bar; derived layers call the base first and add theirs after it
    virtual void render_menu();
    // the derived layer's own windows
    virtual void render_content() {}

    // draws the whole layer for the frame and hands it to the renderer's drawing back-end
    void render();
    // both in percent
    void set_progress(float progress, float subtask);
    // the named texture behind every window; an empty name removes it
    void set_background(std::string const& name);
    // a random picture of "textures/logo" as the background; without one the background stays
    void pick_random_logo();
    // takes the panel, opened, unless an owned panel of the same name exists: then the new one is deleted
    void add_external_panel(std::unique_ptr<ui_panel> panel);
    // empties the list of panels (not deleting them) and deletes every owned panel
    void clear_panels();

    // --- the library, shared by every layer ---

    // stores the main window and sets the library up; false when the renderer has no drawing back-end for it or
    // that back-end does not initialise
    static bool init(GLFWwindow* window);
    static void shutdown();
    static void begin_ui_frame();
    // forward the main window's events; true when the library wants them (the mode then does not see them)
    static bool key_callback(int key, int scancode, int action, int mods);
    static bool mouse_button_callback(int button, int action, int mods);
    static bool scroll_callback(double xoffset, double yoffset);
    static bool char_callback(unsigned int codepoint);
    // GLFW cursor mode of the main window; the cursor counts as visible unless it is disabled
    static void set_cursor_mode(int mode);

    // replaces the library's back-end; null restores the stand-in. Returns the one it replaced.
    static std::unique_ptr<ui_backend> install_backend(std::unique_ptr<ui_backend> backend);

    static inline GLFWwindow* window = nullptr;
    static inline ImFont* font_default = nullptr;
    static inline ImFont* font_mono = nullptr;
    static inline bool cursor_visible = false;

    // --- the layer's state ---

    ui_log_panel log_panel{"Log", true};
    // the two progress bars, fractions 0..1; while either is not zero the "Loading" window shows
    float progress = 0.f;
    float subtask_progress = 0.f;
    // drawn on the first bar; the owning mode writes it
    std::string progress_text;
    texture_handle background = null_texture_handle;
    std::vector<ui_panel*> panels;
    std::vector<std::unique_ptr<ui_panel>> owned_panels;
    // shown at the cursor; the owning mode writes it every frame
    std::string tooltip;
    bool quit_active = false;
    bool demo_window = false;
};
