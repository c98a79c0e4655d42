#pragma once

// Windows of their own for a cab screen drawn by a script, for example full-screen on a second monitor of a home
// cockpit. Each "python.viewport" setting that names the screen opens one window (on the monitor it names, or as an
// ordinary window for the monitor text "window"), which shows the part of the screen's picture its offset and scale
// choose: the window position (x, y), 0 to 1 across it, shows the picture at ((x + offset) / scale) on each axis.
// A left click in a window adds the picture position under the pointer, the vertical axis pointing up, to the
// screen's touch list.
//
// Threads: the windows are made, given their callbacks and closed on the main thread, which also runs the callbacks
// and owns the touch list. One render thread per viewer draws every window: with "python.sharectx" it draws from
// the texture the main renderer uploads (the name the upload records in the target), every round; without it, it
// copies each new picture out of the target under the target's lock into a texture of each window's own. Rounds
// are limited to "python.fpslimit" a second.

#include "application/script_screens.h"

#include <glm/vec2.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct GLFWwindow;

class python_screen_viewer
{
public:
    using touch_list = std::vector<glm::vec2>;

    // Opens the windows that the settings give the screen's name and, with at least one, starts the render thread.
    python_screen_viewer(std::shared_ptr<python_rt> Target, std::shared_ptr<touch_list> Touches,
                         std::string const& Name);
    // Stops and joins the render thread, frees each window's graphics objects in its context, closes the windows.
    ~python_screen_viewer();
    python_screen_viewer(python_screen_viewer const&) = delete;
    python_screen_viewer& operator=(python_screen_viewer const&) = delete;

    std::size_t window_count() const { return m_windows.size(); }
    bool drawing() const { return m_thread.joinable(); }
    // the windows, for the callbacks of a test
    GLFWwindow* window(std::size_t Index) const;

    // The picture position under the cursor of a window of that size, the vertical axis up; none for a window of
    // no area.
    static std::optional<glm::vec2> touch_point(glm::vec2 Cursor, glm::ivec2 WindowSize, glm::vec2 Offset,
                                                glm::vec2 Scale);
    // How long a round that began at Start and ends at Now sleeps to keep to one round a Period: until Start +
    // Period, in whole milliseconds rounded up; nothing when the round took the period or longer.
    static std::chrono::milliseconds round_sleep(std::chrono::steady_clock::time_point Start,
                                                 std::chrono::steady_clock::time_point Now,
                                                 std::chrono::steady_clock::duration Period);
    // Bytes of a picture of that format and size: 3 a pixel for GL_RGB, else 4; 0 for a negative size.
    static std::size_t picture_bytes(int Format, int Width, int Height);

private:
    struct viewer_window;

    void render_loop();
    void set_up(viewer_window& Window);
    void draw(viewer_window& Window, bool Copied);

    static void on_cursor_pos(GLFWwindow* Window, double X, double Y);
    static void on_framebuffer_size(GLFWwindow* Window, int Width, int Height);
    static void on_window_size(GLFWwindow* Window, int Width, int Height);
    static void on_mouse_button(GLFWwindow* Window, int Button, int Action, int Mods);
    viewer_window* find(GLFWwindow* Window) const;

    std::vector<std::unique_ptr<viewer_window>> m_windows;
    std::shared_ptr<python_rt> m_target;
    std::shared_ptr<touch_list> m_touches;
    bool const m_share;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
