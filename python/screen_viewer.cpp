/*
 * Shows one script-drawn picture in windows of its own, one for each viewport entry that names the
 * surface, and turns left clicks in them into touch points. The constructor opens the windows,
 * fills their records and only then starts the render thread, so the list of windows needs no
 * lock. That thread makes each window's graphics objects, then in rounds takes the picture from
 * the target under the target's lock, either as bytes or as a shared texture name, and draws it.
 * Callbacks on the main thread pass sizes and cursor through atomics. The destructor joins the
 * thread before it frees anything.
 */
#include "python/screen_viewer.h"

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/shader.h"
#include "gfx/gl/uniform_blocks.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

// One window of a viewer: its sizes and cursor written by the callbacks on the main thread and read by the render
// thread, each value whole; its graphics objects, made and used by the render thread.
struct python_screen_viewer::viewer_window
{
    GLFWwindow* window = nullptr;
    // Window sizes and the cursor are in GLFW's screen coordinates, framebuffer sizes in pixels.
    // The two can differ on a scaled display, so clicks use the first and the viewport the second.
    std::atomic<int> window_width{0};
    std::atomic<int> window_height{0};
    std::atomic<int> framebuffer_width{0};
    std::atomic<int> framebuffer_height{0};
    std::atomic<int> cursor_x{0};
    std::atomic<int> cursor_y{0};
    // Offset and scale are written before the thread starts and only read afterwards, so they need
    // no atomics.
    glm::vec2 offset{0.f};
    glm::vec2 scale{1.f};
    std::unique_ptr<gl::ubo> uniforms;
    std::unique_ptr<gl::program> shader;
    GLuint vertex_array = 0;
    GLuint texture = 0; // of its own, without a shared context
    // Set last in `set_up`, once both the buffer and the program exist; the render loop
    // dereferences them on the strength of this alone.
    bool usable = false;
    // The fill time of the picture this window last copied. Each window keeps its own, so one
    // window taking a picture does not hide it from the others.
    std::chrono::steady_clock::time_point shown{};
};

namespace
{

bool has_gl_context(GLFWwindow* Window)
{
    return Window != nullptr && glfwGetWindowAttrib(Window, GLFW_CLIENT_API) != GLFW_NO_API;
}

// the windows' own context when the main window has none to give (the hints of the main window then ask for none)
void hint_context()
{
    if (Global.gfx_usegles)
    {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    }
    else
    {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    }
}

// Both the drawing matrix and `touch_point` divide by the scale, so neither part may be 0,
// infinite or NaN. Negative values pass and mirror the picture.
bool usable_scale(glm::vec2 Scale)
{
    return std::isfinite(Scale.x) && std::isfinite(Scale.y) && Scale.x != 0.f && Scale.y != 0.f;
}

} // namespace

// Sharing needs both the setting and a main window with an OpenGL context. The choice holds for
// the viewer's whole life, since creation, drawing and clean-up each branch on it.
python_screen_viewer::python_screen_viewer(std::shared_ptr<python_rt> Target, std::shared_ptr<touch_list> Touches,
                                           std::string const& Name)
    : m_target(std::move(Target)), m_touches(std::move(Touches)),
      m_share(Global.python_sharectx && has_gl_context(Application.window(0)))
{
    for (python_viewport_config const& entry : Global.python_viewport)
    {
        if (entry.surface != Name)
        {
            continue;
        }
        if (!usable_scale(entry.scale))
        {
            write_log("Python: viewport of \"" + Name + "\" skipped: its scale is 0 or not a number",
                      log_type::generic);
            continue;
        }
        GLFWmonitor* monitor = application::find_monitor(entry.monitor);
        // A null monitor is accepted only for the name "window"; an entry with another name that
        // finds no monitor is skipped without a log line.
        if (monitor == nullptr && entry.monitor != "window")
        {
            continue;
        }
        if (!has_gl_context(Application.window(0)))
        {
            hint_context();
        }
        GLFWwindow* window = Application.window(-1, true, entry.width, entry.height, monitor, false, m_share);
        if (window == nullptr)
        {
            write_log("Python: no window for the viewport of \"" + Name + "\"", log_type::generic);
            continue;
        }
        // The record is held by pointer, so its address stays the same while the vector grows.
        auto record = std::make_unique<viewer_window>();
        record->window = window;
        int width = 0;
        int height = 0;
        // The callbacks report only later changes, so the first sizes are read here.
        glfwGetWindowSize(window, &width, &height);
        record->window_width = width;
        record->window_height = height;
        glfwGetFramebufferSize(window, &width, &height);
        record->framebuffer_width = width;
        record->framebuffer_height = height;
        record->offset = entry.offset;
        record->scale = entry.scale;
        // The callbacks get back to the viewer through this pointer, so it is set before they are
        // installed, and the viewer must stay at its address while the windows live.
        glfwSetWindowUserPointer(window, this);
        glfwSetCursorPosCallback(window, on_cursor_pos);
        glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
        glfwSetWindowSizeCallback(window, on_window_size);
        glfwSetMouseButtonCallback(window, on_mouse_button);
        m_windows.push_back(std::move(record));
    }
    if (!m_windows.empty())
    {
        // the shaders' shared declarations, which the OpenGL renderer makes as it starts and another renderer never
        if (gl::glsl_common_text().empty())
        {
            gl::glsl_common_setup();
        }
        m_thread = std::thread([this] { render_loop(); });
    }
}

// The join comes first because the render thread uses the windows and the target without owning
// them, and because it lets go of its context as it ends. A context can be current in one thread
// only.
python_screen_viewer::~python_screen_viewer()
{
    m_stop = true;
    if (m_thread.joinable())
    {
        m_thread.join();
    }
    m_touches.reset();
    m_target.reset();
    // Remembered so that the caller gets its own context back after each window's clean-up.
    GLFWwindow* const previous = glfwGetCurrentContext();
    for (auto& record : m_windows)
    {
        // Without sharing, the objects exist only in the window's own context, which must be
        // current when they are deleted.
        if (!m_share)
        {
            glfwMakeContextCurrent(record->window);
            gl_binding_cache::reset();
        }
        // with a shared context the buffer and the program live in the calling thread's context as well
        record->uniforms.reset();
        record->shader.reset();
        if (!m_share)
        {
            gl::buffer::unbind_all();
            gl::program::bind_id(0);
            if (record->texture != 0)
            {
                glDeleteTextures(1, &record->texture);
            }
            if (record->vertex_array != 0)
            {
                glDeleteVertexArrays(1, &record->vertex_array);
            }
            glfwMakeContextCurrent(previous);
            gl_binding_cache::reset();
        }
        glfwDestroyWindow(record->window);
    }
}

GLFWwindow* python_screen_viewer::window(std::size_t Index) const
{
    return m_windows.at(Index)->window;
}

// --- geometry and timing ---

std::optional<glm::vec2> python_screen_viewer::touch_point(glm::vec2 Cursor, glm::ivec2 WindowSize, glm::vec2 Offset,
                                                           glm::vec2 Scale)
{
    // A window without an area, as a minimised one may report, would divide by zero, so it gives
    // no point.
    if (WindowSize.x <= 0 || WindowSize.y <= 0 || !usable_scale(Scale))
    {
        return std::nullopt;
    }
    // The cursor counts down from the top and the picture up from the bottom, hence the flip.
    // Cursor (200, 150) in an 800 by 600 window gives (0.25, 0.75); with offset 0.5 and scale 2 on
    // both axes it becomes (0.375, 0.625). The result is not clamped to 0..1.
    return glm::vec2((Cursor.x / static_cast<float>(WindowSize.x) + Offset.x) / Scale.x,
                     (1.f - Cursor.y / static_cast<float>(WindowSize.y) + Offset.y) / Scale.y);
}

std::chrono::milliseconds python_screen_viewer::round_sleep(std::chrono::steady_clock::time_point Start,
                                                            std::chrono::steady_clock::time_point Now,
                                                            std::chrono::steady_clock::duration Period)
{
    auto const taken = Now - Start;
    if (taken >= Period)
    {
        return std::chrono::milliseconds(0);
    }
    // Rounded up so that a round never comes early: a period of 50 ms with 20.3 ms taken leaves
    // 29.7 ms and sleeps 30. Rounding down would turn a rest below 1 ms into no sleep at all.
    return std::chrono::ceil<std::chrono::milliseconds>(Period - taken);
}

std::size_t python_screen_viewer::picture_bytes(int Format, int Width, int Height)
{
    if (Width < 0 || Height < 0)
    {
        return 0;
    }
    // Widened before multiplying, so large sizes do not overflow an int. 512 by 256 takes 393216
    // bytes as GL_RGB and 524288 in any other format, which counts as four bytes a pixel.
    return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * (Format == GL_RGB ? 3u : 4u);
}

// --- render thread ---

void python_screen_viewer::set_up(viewer_window& Window)
{
    // Runs on the render thread, as the context becomes current for the calling thread; the swap
    // interval and everything made below belong to that context.
    glfwMakeContextCurrent(Window.window);
    gl_binding_cache::reset();
    glfwSwapInterval(Global.python_vsync ? 1 : 0);
    glGenVertexArrays(1, &Window.vertex_array);
    // A core profile draws nothing without a bound vertex array, even though no vertex attributes
    // are set up here.
    glBindVertexArray(Window.vertex_array);
    glActiveTexture(GL_TEXTURE0);
    if (!m_share)
    {
        glGenTextures(1, &Window.texture);
        // Stays bound to unit 0 of this context: the render loop uploads and draws without binding
        // it again.
        glBindTexture(GL_TEXTURE_2D, Window.texture);
        // The default minifying filter expects mipmaps, and a texture without them would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (!Global.gfx_usegles && !Global.gfx_shadergamma)
    {
        glEnable(GL_FRAMEBUFFER_SRGB);
    }
    try
    {
        Window.uniforms = std::make_unique<gl::ubo>(sizeof(gl::scene_ubo_data), 0, GL_STREAM_DRAW);
        gl::shader const vertex("texturewindow.vert");
        gl::shader const fragment("texturewindow.frag");
        Window.shader = std::make_unique<gl::program>(
            std::vector<std::reference_wrapper<gl::shader const>>{std::cref(vertex), std::cref(fragment)});
        Window.usable = true;
    }
    catch (gl::shader_exception const& failure)
    {
        // Only this window stays dark: `usable` remains false and the loop passes over it.
        write_log(std::string("Python: the screen window cannot draw: ") + failure.what(), log_type::generic);
    }
}

void python_screen_viewer::render_loop()
{
    for (auto& record : m_windows)
    {
        set_up(*record);
    }
    struct picture
    {
        int internal_format = 0;
        int format = 0;
        int width = 0;
        int height = 0;
        // Declared outside the loop so that the storage is reused from round to round.
        std::vector<std::uint8_t> pixels;
    } copy;
    // Looked at once a round, so the destructor may wait for the current round and its sleep.
    while (!m_stop)
    {
        auto const start = std::chrono::steady_clock::now();
        for (auto& record : m_windows)
        {
            viewer_window& window = *record;
            if (!window.usable)
            {
                continue;
            }
            bool copied = false;
            GLuint shared_texture = 0;
            {
                // Held for the copy alone and released before any drawing, so whoever fills the
                // target does not wait for the graphics.
                std::lock_guard const lock(m_target->lock);
                if (m_share)
                {
                    // Read anew every round, because the main thread stores another name when the
                    // texture is replaced.
                    shared_texture = m_target->texture_name;
                }
                else
                {
                    // An unchanged picture is not drawn again; the window keeps what it last
                    // showed.
                    if (m_target->filled == window.shown || m_target->pixels.empty())
                    {
                        continue;
                    }
                    std::size_t const bytes = picture_bytes(m_target->format, m_target->width, m_target->height);
                    // a picture whose size does not match its bytes is not shown
                    if (bytes == 0 || bytes > m_target->pixels.size())
                    {
                        continue;
                    }
                    // Marked as shown only after the size check, so a refused picture is looked at
                    // again in the next round.
                    window.shown = m_target->filled;
                    copy.internal_format = m_target->internal_format;
                    copy.format = m_target->format;
                    copy.width = m_target->width;
                    copy.height = m_target->height;
                    copy.pixels.assign(m_target->pixels.begin(),
                                       m_target->pixels.begin() + static_cast<std::ptrdiff_t>(bytes));
                    copied = true;
                }
            }
            glfwMakeContextCurrent(window.window);
            // the bindings recorded for the thread were another context's
            gl_binding_cache::reset();
            window.shader->bind();
            window.uniforms->bind_uniform();
            gl::scene_ubo_data scene;
            // The columns send (u, v, 1) to ((u + offset.x) / scale.x, (v + offset.y) / scale.y),
            // the same mapping as in `touch_point`. Change both together, or clicks land beside
            // what is drawn.
            scene.projection = glm::mat4(glm::vec4(1.f / window.scale.x, 0.f, 0.f, 0.f),
                                         glm::vec4(0.f, 1.f / window.scale.y, 0.f, 0.f),
                                         glm::vec4(window.offset.x / window.scale.x,
                                                   window.offset.y / window.scale.y, 1.f, 0.f),
                                         glm::vec4(0.f, 0.f, 0.f, 1.f));
            window.uniforms->update(&scene, 0, sizeof(scene));
            if (m_share)
            {
                glBindTexture(GL_TEXTURE_2D, shared_texture);
            }
            else if (copied)
            {
                // Rows are packed without padding. An RGB row 3 pixels wide has 9 bytes, but the
                // default alignment of 4 would step 12 and run past the copy.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, copy.internal_format, copy.width, copy.height, 0,
                             static_cast<GLenum>(copy.format), GL_UNSIGNED_BYTE, copy.pixels.data());
                if (Global.python_mipmaps)
                {
                    // The filter follows the setting at each upload, since a mipmap filter needs
                    // the levels generated here.
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                    glGenerateMipmap(GL_TEXTURE_2D);
                }
                else
                {
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                }
            }
            glViewport(0, 0, window.framebuffer_width.load(), window.framebuffer_height.load());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glfwSwapBuffers(window.window);
        }
        // no limit for a rate of 0, whose period is infinite
        if (Global.python_fpslimit > 0.f && std::isfinite(Global.python_fpslimit))
        {
            // The value is used as seconds per round: 0.05 gives 50 ms, or at most twenty rounds a
            // second.
            auto const period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<float>(Global.python_fpslimit));
            std::this_thread::sleep_for(round_sleep(start, std::chrono::steady_clock::now(), period));
        }
    }
    // Lets the destructor make these contexts current on its own thread.
    glfwMakeContextCurrent(nullptr);
}

// --- callbacks, main thread ---

python_screen_viewer::viewer_window* python_screen_viewer::find(GLFWwindow* Window) const
{
    auto const found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [Window](auto const& record) { return record->window == Window; });
    return found != m_windows.end() ? found->get() : nullptr;
}

namespace
{

python_screen_viewer* viewer_of(GLFWwindow* Window)
{
    // The cast is valid because the constructor stores a pointer of exactly this type.
    return static_cast<python_screen_viewer*>(glfwGetWindowUserPointer(Window));
}

} // namespace

void python_screen_viewer::on_cursor_pos(GLFWwindow* Window, double X, double Y)
{
    if (viewer_window* record = viewer_of(Window)->find(Window))
    {
        // Kept because GLFW's button callback carries no position; the click handler reads the
        // last one stored here. Fractions are cut off.
        record->cursor_x = static_cast<int>(X);
        record->cursor_y = static_cast<int>(Y);
    }
}

void python_screen_viewer::on_framebuffer_size(GLFWwindow* Window, int Width, int Height)
{
    if (viewer_window* record = viewer_of(Window)->find(Window))
    {
        record->framebuffer_width = Width;
        record->framebuffer_height = Height;
    }
}

void python_screen_viewer::on_window_size(GLFWwindow* Window, int Width, int Height)
{
    if (viewer_window* record = viewer_of(Window)->find(Window))
    {
        record->window_width = Width;
        record->window_height = Height;
    }
}

void python_screen_viewer::on_mouse_button(GLFWwindow* Window, int Button, int Action, int)
{
    python_screen_viewer* viewer = viewer_of(Window);
    viewer_window* record = viewer->find(Window);
    // Only the press counts, so holding or releasing the button adds no second touch. A viewer
    // without a touch list ignores clicks.
    if (record == nullptr || Button != GLFW_MOUSE_BUTTON_LEFT || Action != GLFW_PRESS || !viewer->m_touches)
    {
        return;
    }
    auto const point = touch_point(glm::vec2(record->cursor_x.load(), record->cursor_y.load()),
                                   glm::ivec2(record->window_width.load(), record->window_height.load()), record->offset,
                                   record->scale);
    if (point)
    {
        viewer->m_touches->push_back(*point);
    }
}
