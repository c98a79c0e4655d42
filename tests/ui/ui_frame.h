// Whole user-interface frames in a real window: a visible, focused 1280 x 720 window with an OpenGL 3.3 core
// context, a renderer that hands out the Dear ImGui library's own published OpenGL3 back-end as its drawing back-end
// and real textures, and the library started through `ui_layer::init` in a scratch folder that holds the system's
// two fonts. Frames run as the application runs them: begin, the layer's update, clear, the layer's render; clicks
// go through `glfwSetCursorPos` and the mouse-button forwarder.
#pragma once

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "tests/support/gl_context.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "application/ui_layer.h"
#include "core/globals.h"
#include "gfx/imgui_renderer.h"
#include "gfx/null_renderer.h"
#include "gfx/texture_manager.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/restored.h"
#include "ui/install.h"

inline bool operator==(ImVec2 const& left, ImVec2 const& right)
{
    return left.x == right.x && left.y == right.y;
}
inline std::ostream& operator<<(std::ostream& out, ImVec2 const& value)
{
    return out << "(" << value.x << ", " << value.y << ")";
}

// The library's published OpenGL3 back-end, as a renderer's drawing back-end.
class published_opengl3_backend : public imgui_renderer
{
public:
    bool init() override { return ImGui_ImplOpenGL3_Init("#version 330 core"); }
    void shutdown() override { ImGui_ImplOpenGL3_Shutdown(); }
    void begin_frame() override { ImGui_ImplOpenGL3_NewFrame(); }
    void render() override { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }
};

// Textures from files, a debug-window switch and the drawing back-end; the rest as the null renderer.
class ui_test_renderer : public null_renderer
{
public:
    bool with_ui_backend = true;
    // handed out in place of the published one when set
    imgui_renderer* other_backend = nullptr;

    texture_handle fetch_texture(std::string const& name, bool load_now, int format_hint) override
    {
        return m_textures.create(name, load_now, format_hint);
    }
    ITexture& texture(texture_handle handle) override { return m_textures.texture(handle); }
    ITexture const& texture_const(texture_handle handle) const override { return m_textures.texture(handle); }
    bool debug_window_visible(std::optional<bool> visible = std::nullopt) override
    {
        if (visible)
            m_debug_window = *visible;
        return m_debug_window;
    }
    imgui_renderer* ui_renderer() override
    {
        if (!with_ui_backend)
            return nullptr;
        return other_backend != nullptr ? other_backend : &m_backend;
    }

private:
    texture_manager m_textures;
    published_opengl3_backend m_backend;
    bool m_debug_window = false;
};

inline std::filesystem::path const content_fonts = std::filesystem::path(KQ29_SOURCE_DIR) / "content" / "fonts";

// Copies the named font files of the system into "fonts/" of the working folder.
inline void copy_fonts(std::initializer_list<char const*> names)
{
    std::filesystem::create_directories("fonts");
    for (char const* name : names)
        std::filesystem::copy_file(content_fonts / name, std::filesystem::path("fonts") / name);
}

// A visible window of its own, current and focused, on GLFW started for it.
class ui_window
{
public:
    ui_window(int width, int height)
    {
        start_glfw_retrying();
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        m_window = glfwCreateWindow(width, height, "kq29 ui test", nullptr, nullptr);
        if (m_window == nullptr)
        {
            glfwTerminate();
            throw std::runtime_error("no OpenGL 3.3 window");
        }
        glfwMakeContextCurrent(m_window);
        glfwFocusWindow(m_window);
        glfwPollEvents();
    }
    ~ui_window()
    {
        glfwDestroyWindow(m_window);
        glfwTerminate();
    }
    ui_window(ui_window const&) = delete;
    ui_window& operator=(ui_window const&) = delete;

    GLFWwindow* get() const { return m_window; }

private:
    GLFWwindow* m_window = nullptr;
};

// What a test needs of the process: the settings it changes, the current renderer and a scratch working folder.
class ui_process_state
{
public:
    ui_process_state()
        : m_scale(Global.ui_scale), m_fontsize(Global.ui_fontsize), m_loadinglog(Global.loadinglog),
          m_cursor(Global.cursor_position), m_picking(Global.cab_control_mouse_mode), m_debugmode(debugmode),
          m_texturepath(Global.texture_path)
    {
        ui::install();
        Global.loadinglog = false;
        Global.cursor_position = {640, 400}; // away from the menu bar's strip
        Global.texture_path = "textures/";
        debugmode = false;
        m_previous_renderer = std::move(current_renderer);
    }
    ~ui_process_state()
    {
        current_renderer = std::move(m_previous_renderer);
    }
    ui_process_state(ui_process_state const&) = delete;
    ui_process_state& operator=(ui_process_state const&) = delete;

private:
    scratch_folder m_folder{"kq29-ui-"};
    restored_debuglog m_debuglog;
    restored<float> m_scale;
    restored<float> m_fontsize;
    restored<bool> m_loadinglog;
    restored<std::array<int, 2>> m_cursor;
    restored<bool> m_picking;
    restored<bool> m_debugmode;
    restored<std::string> m_texturepath;
    std::unique_ptr<gfx_renderer> m_previous_renderer;
};

class ui_frames : public ::testing::Test
{
protected:
    static constexpr int width = 1280;
    static constexpr int height = 720;

    // starts the library; a test that wants other fonts or settings sets them first
    void start(std::initializer_list<char const*> fonts = {"dejavusans.ttf", "dejavusansmono.ttf"})
    {
        copy_fonts(fonts);
        auto made = std::make_unique<ui_test_renderer>();
        renderer = made.get();
        current_renderer = std::move(made);
        start_ui();
    }
    // The library started on the current renderer.
    void start_ui()
    {
        ASSERT_TRUE(ui_layer::init(window.get()));
        started = true;
        // the pointer is in the window, as GLFW would tell the platform back-end: it then reads the cursor also
        // while another test program's window has the focus
        ImGui_ImplGlfw_CursorEnterCallback(window.get(), GLFW_TRUE);
        // in a corner where no window is, until a test clicks
        glfwSetCursorPos(window.get(), width - 5, height - 5);
    }
    // A renderer of the program started on the window as the current one, then the library on it.
    void start_on(std::unique_ptr<gfx_renderer> Renderer)
    {
        gfx_renderer* const made = Renderer.get();
        current_renderer = std::move(Renderer);
        ASSERT_TRUE(made->init(window.get()));
        start_ui();
    }
    void TearDown() override
    {
        if (started)
            ui_layer::shutdown();
        current_renderer.reset();
    }

    // one frame as the application runs it; the picture stays in the back buffer for reading
    void frame(ui_layer& layer)
    {
        glfwPollEvents();
        ui_layer::begin_ui_frame();
        layer.update();
        glViewport(0, 0, width, height);
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        layer.render();
    }
    void frames(ui_layer& layer, int count)
    {
        for (int i = 0; i < count; ++i)
            frame(layer);
    }
    // A left click at the window position: the cursor moves there, the button goes down and comes up. The pointer
    // is the display's one; the tests of this program take turns (see extra.cmake).
    void click(ui_layer& layer, float x, float y)
    {
        glfwSetCursorPos(window.get(), x, y);
        frame(layer);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        frame(layer);
        ui_layer::mouse_button_callback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        frame(layer);
    }
    // the pixel at the window position (from the top left), RGB 0..255
    std::array<int, 3> pixel(int x, int y) const
    {
        std::array<unsigned char, 4> rgba{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2]};
    }

    // the library's record of a window drawn in the last frame, or null
    static ImGuiWindow* shown_window(std::string const& label)
    {
        ImGuiWindow* window = ImGui::FindWindowByName(label.c_str());
        return window != nullptr && window->Active ? window : nullptr;
    }

    ui_process_state process;
    ui_window window{width, height};
    ui_test_renderer* renderer = nullptr;
    bool started = false;
    std::array<float, 3> clear_colour{0.5f, 0.f, 0.5f};
};
