#pragma once

// The one application object: program start-up, the main loop, shutdown, the stack of modes and the small services
// the rest of the program asks of the application (windows, title, cursor, loading progress, screenshots, quitting).
//
// Every operation runs on the main thread.

#include "application/application_mode.h"
#include "application/headtrack.h"
#include "application/network_link.h"
#include "application/script_screens.h"

#include <array>
#include <memory>
#include <stack>
#include <string>
#include <unordered_map>
#include <vector>

struct GLFWwindow;
struct GLFWmonitor;

class application
{
public:
    application();
    ~application();
    application(application const&) = delete;
    application& operator=(application const&) = delete;

    // Installs the shell's own operations into the hooks of the core: the settings hand the cab feedback mode and
    // port to the feedback outputs. A second call does nothing. Declared for the other folders in
    // application/install.h.
    static void install();

    // --- the three stages; run and exit only after init gave 0 ---

    // Start-up: 0 on success, any other value when a step failed (after one line in the error log, or the usage
    // line on standard output).
    int init(int argc, char const* const* argv);
    // The main loop; returns when the window is asked to close, the mode stack empties, a mode's update asks to
    // leave or the renderer fails to draw.
    int run();
    // Shutdown: releases the modes, the renderer, the network, the windows and GLFW, then runs "execonexit".
    void exit();

    // --- start-up steps, in the order init calls them ---
    int parse_command_line(int argc, char const* const* argv);
    int init_glfw();
    int init_gfx();
    int init_data();
    bool init_network();

    // --- mode stack ---

    // Creates and initialises the mode on first use, enters it and pushes it. False for an id outside 0 to 3 or
    // when the mode's first init fails; the stack is then unchanged.
    bool push_mode(int mode);
    // Exits the current mode and removes it from the stack; false when the stack is empty.
    bool pop_mode();
    // Without force, in the driving mode: posts "quitsimulation" and lets the simulation finish its step. Otherwise
    // asks the main window to close.
    void request_quit(bool force = false);
    // The mode on top of the stack, or null when the stack is empty.
    application_mode* current_mode() const;
    int current_mode_id() const; // -1 when the stack is empty
    std::size_t mode_stack_depth() const { return m_modestack.size(); }

    // --- services ---

    // index >= 0: the window at that index (0 is the main window), null past the end. index < 0: creates a window
    // titled "kq29window" on the monitor (null: a desktop window), optionally sharing the main window's context and
    // kept in the list; the input focus goes back to the main window. Null when it cannot be created.
    GLFWwindow* window(int index = 0, bool visible = false, int width = 1, int height = 1,
                       GLFWmonitor* monitor = nullptr, bool keep = true, bool share = true);
    void set_title(std::string const& title);
    void set_cursor_mode(int mode); // GLFW cursor mode
    void set_cursor_pos(double x, double y);
    // loading progress, in percent, on the current mode's user-interface layer
    void set_progress(float progress = 0.f, float subprogress = 0.f);
    // draws the current mode's user-interface layer; the renderers call it at the end of every frame
    void render_ui();
    bool queue_python_render(python_render_request const& request);
    // the main loop takes a screenshot after the next presented frame
    void request_screenshot();
    // a screenshot was asked for and the main loop has not taken it yet
    bool screenshot_requested() const { return m_screenshotrequested; }
    // true when this process is a network client
    bool has_network_session() const;
    // the monitor's name with blanks as "_", ":", its x position, "," and its y position
    static std::string monitor_descriptor(GLFWmonitor* monitor);
    // the first connected monitor with that descriptor, or null
    static GLFWmonitor* find_monitor(std::string const& descriptor);

    // --- the main window's callbacks (installed by start-up) ---
    void on_window_size(int width, int height);
    void on_framebuffer_size(int width, int height);
    void on_cursor_pos(double x, double y);
    void on_mouse_button(int button, int action, int mods);
    void on_key(int key, int scancode, int action, int mods);
    void on_scroll(double xoffset, double yoffset);
    void on_char(unsigned int codepoint);
    void on_focus(bool focused);

    // --- tables read from "data/" at start-up (and the load weights of the physics: core/startup_hooks.h) ---

    // key -> the rest of its line
    std::unordered_map<std::string, std::string> const& sound_overrides() const { return m_soundoverrides; }

    // the run-time GLFW library's version, major * 10000 + minor * 101
    int glfw_version() const { return m_glfwversion; }
    network::link_manager* network_manager() const { return m_network.get(); }
    script_screen_tasks& script_screens();

    // routes the window's input and size callbacks to this object
    void install_callbacks(GLFWwindow* window);

private:
    // the main loop runs at most this many simulation steps, less one, in one frame
    int const m_stepbound = 1000;
    bool m_screenshotrequested = false;
    std::array<std::shared_ptr<application_mode>, mode_id::count> m_modes;
    std::stack<int> m_modestack;
    std::unique_ptr<script_screen_tasks> m_pyscreens; // made on first use
    std::vector<GLFWwindow*> m_windows;               // element 0 is the main window
    int m_glfwversion = 0;
    bool m_glfwready = false;
    std::unique_ptr<network::link_manager> m_network; // present only when a network role is configured
    headtrack_joystick m_headtrack;
    bool m_headtrackactive = false;
    std::unordered_map<std::string, std::string> m_soundoverrides;
};

// The renderer drawn with for the settings' renderer flags: "advanced" for "advanced", "advanced_d3d12" or a
// "gfxrenderer" beginning with "vesko", "legacy" (OpenGL 2.1) for the legacy flag, otherwise "modern" (OpenGL 3.3
// core or OpenGL ES 3.0), which is what the window's context is made for.
std::string chosen_renderer_name(bool direct3d12, bool legacy);

// Settles "gfxrenderer default" once, before the main window is made for the answer: the advanced renderer where a
// Vulkan device of real hardware exists, else the OpenGL 3.3 renderer, with one log line saying which and why (the
// OpenGL 3.3 renderer while no probe is installed). Other settings are left as they are.
void settle_default_renderer();

// The application object of the program.
extern application Application;
