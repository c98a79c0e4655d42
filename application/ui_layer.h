#pragma once

// The user-interface layer of a mode, and the user-interface library's share of the main window's input.
//
// Each mode may hold one layer; the application asks it to show loading progress and to draw itself at the end of
// every frame. The window's key, mouse-button and scroll events go to the user-interface library first: the static
// callbacks answer true when it wants the event, and the mode then never sees it.
//
// The library itself (its window back-end, its panels and its drawing) belongs to the user interface built above the
// application shell. It plugs in through `ui_backend`; until it does, the built-in `ui_backend_standin` answers: it
// initialises, wants no input and draws nothing.

#include <memory>

struct GLFWwindow;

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
    virtual void char_callback(unsigned int codepoint) = 0;
    // GLFW cursor mode
    virtual void set_cursor_mode(int mode) = 0;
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
    void char_callback(unsigned int) override {}
    void set_cursor_mode(int mode) override;

private:
    GLFWwindow* m_window = nullptr;
};

class ui_layer
{
public:
    virtual ~ui_layer() = default;

    // loading progress and the progress of its current part, in percent
    virtual void set_progress(float progress, float subprogress) = 0;
    // draws the layer; called at the end of every frame
    virtual void render() = 0;

    // the library's operations, forwarded to the installed back-end
    static bool init(GLFWwindow* window);
    static void shutdown();
    static void begin_ui_frame();
    static bool key_callback(int key, int scancode, int action, int mods);
    static bool mouse_button_callback(int button, int action, int mods);
    static bool scroll_callback(double xoffset, double yoffset);
    static void char_callback(unsigned int codepoint);
    static void set_cursor_mode(int mode);

    // replaces the back-end; null restores the stand-in. Returns the one it replaced.
    static std::unique_ptr<ui_backend> install_backend(std::unique_ptr<ui_backend> backend);
};
