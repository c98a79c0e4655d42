// The main window and the services that need one; run on a display (Xvfb in the test runs).
#include "app_fakes.h"

#include "core/globals.h"
#include "core/parser.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

// Runs xwininfo through the shell and returns what it prints. Its error output is discarded, so
// without the tool or a display the result is an empty string and the caller's search simply finds
// nothing.
std::string window_tree()
{
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("xwininfo -root -tree 2>/dev/null", "r"), pclose);
    if (!pipe)
        return text;
    std::array<char, 4096> buffer{};
    while (std::size_t const read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        text.append(buffer.data(), read);
    return text;
}

// Opens real windows but with recording modes. The settings live in the process-wide Global, which
// opening a window also writes to, so SetUp gives each test the same starting values.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls().clear();
        Global.width = 320;
        Global.height = 200;
        Global.fullscreen = false;
        Global.fullscreenwindowed = false;
        Global.fullscreenmonitor.clear();
        Global.gfx_usegles = false;
        Global.renderer_legacy = Global.renderer_direct3d12 = false;
        // The id is captured by value because the factory runs after this loop has ended. The last
        // argument makes the driver mode the one that answers true in processes_commands.
        for (int id = 0; id < mode_id::count; ++id)
            register_mode_factory(
                id, [id]
                { return std::make_shared<recording_mode>("mode" + std::to_string(id), true, id == mode_id::driver); });
    }
    void TearDown() override
    {
        // Also reached by tests that have called exit already or have opened no window with this
        // application, so exit has to bear both.
        app.exit();
        for (int id = 0; id < mode_id::count; ++id)
            register_mode_factory(id, {});
        Global.renderer_legacy = Global.renderer_direct3d12 = false;
        Global.gfx_usegles = false;
    }
    application app;
};

TEST_F(MainWindow, OpensTheMainWindowWithAnOpenGLContext)
{
    ASSERT_EQ(app.init_glfw(), 0);
    GLFWwindow* main_window = app.window(0);
    ASSERT_NE(main_window, nullptr);
    EXPECT_GE(app.glfw_version(), 30300);

    // another X client sees the window only once the server has handled its creation
    bool listed = false;
    // Up to 100 tries with a pause of 20 ms give the server about two seconds.
    for (int attempt = 0; attempt < 100 && !listed; ++attempt)
    {
        glfwPollEvents();
        listed = window_tree().find("\"kq29window\"") != std::string::npos;
        if (!listed)
            usleep(20000);
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(Global.width, 320);
    EXPECT_EQ(Global.height, 200);
    EXPECT_GT(Global.framebuffer_size[0], 0);
    EXPECT_EQ(glfwGetCurrentContext(), main_window);
    // 3.3 core asked for; a driver may give a later core version
    EXPECT_GE(glfwGetWindowAttrib(main_window, GLFW_CONTEXT_VERSION_MAJOR) * 10 +
                  glfwGetWindowAttrib(main_window, GLFW_CONTEXT_VERSION_MINOR),
              33);
    EXPECT_EQ(glfwGetWindowAttrib(main_window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    EXPECT_TRUE(Global.usevbo);

    app.set_title("KQ29 test");
    app.set_cursor_pos(10.0, 12.0);
}

TEST_F(MainWindow, LegacyRendererGetsAnOpenGL21WindowAndNeverAGLESOne)
{
    Global.renderer_legacy = true;
    // Turned on beforehand so that the check after init_glfw shows the legacy choice switching it
    // off.
    Global.gfx_shadergamma = true;
    ASSERT_EQ(app.init_glfw(), 0);
    EXPECT_FALSE(Global.gfx_shadergamma);
    GLFWwindow* main_window = app.window(0);
    ASSERT_NE(main_window, nullptr);
    // "any profile" at 2.1 may be met by a compatibility context of a later version
    int const version = glfwGetWindowAttrib(main_window, GLFW_CONTEXT_VERSION_MAJOR) * 10 +
                        glfwGetWindowAttrib(main_window, GLFW_CONTEXT_VERSION_MINOR);
    EXPECT_GE(version, 21);
    EXPECT_NE(glfwGetWindowAttrib(main_window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    app.exit();

    application gles;
    Global.gfx_usegles = true;
    EXPECT_EQ(gles.init_glfw(), -1);
    EXPECT_EQ(gles.window(0), nullptr);
    gles.exit();
}

TEST_F(MainWindow, ExtraWindowsJoinTheListOnlyWhenKept)
{
    ASSERT_EQ(app.init_glfw(), 0);
    GLFWwindow* main_window = app.window(0);
    // Index -1 asks for a new window, while an index from 0 up looks one up in the list and gives
    // null past its end.
    GLFWwindow* kept = app.window(-1, false, 64, 48, nullptr, true, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, main_window);
    EXPECT_EQ(app.window(0), main_window);
    EXPECT_EQ(app.window(1), kept);
    EXPECT_EQ(app.window(2), nullptr);
    EXPECT_EQ(app.window(5), nullptr);

    GLFWwindow* loose = app.window(-1, false, 32, 32, nullptr, false, false);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(app.window(2), nullptr);
    // The list does not hold this window, so the test destroys it itself.
    glfwDestroyWindow(loose);
    glfwMakeContextCurrent(main_window);
}

TEST_F(MainWindow, SizesTheWindowSystemCannotTakeAreSettledAndLogged)
{
    // One requested size and its outcome. A from_monitor flag replaces the expected value on that
    // side with the monitor's, which is known only at run time; the lines in logged must appear,
    // others may appear beside them.
    struct size_case
    {
        int width;
        int height;
        bool width_from_monitor; // else as given, or cut to the largest side
        bool height_from_monitor;
        int expected_width;
        int expected_height;
        std::vector<std::string> logged;
    };
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    GLFWvidmode const* const current = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(current, nullptr);
    GLFWvidmode const mode = *current; // the library's copy goes with each shutdown below
    std::string const monitor_width = std::to_string(mode.width);
    std::string const monitor_height = std::to_string(mode.height);
    std::vector<size_case> const cases{
        {0,
         0,
         true,
         true,
         0,
         0,
         {"window width 0 is no size: " + monitor_width + " taken from the monitor",
          "window height 0 is no size: " + monitor_height + " taken from the monitor"}},
        {-100,
         240,
         true,
         false,
         0,
         240,
         {"window width -100 is no size: " + monitor_width + " taken from the monitor"}},
        {40000,
         100,
         true,
         false,
         0,
         100,
         {"window width 40000 is larger than the monitor: " + monitor_width + " taken"}},
    };
    // Traced for -100 by 240: the width is no size, so the monitor's width is expected together
    // with its log line, while 240 stays. That holds as long as the monitor is at least 240 pixels
    // high.
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Global.width = c.width;
        Global.height = c.height;
        log_lines log;
        application sized;
        // The streamed operand is evaluated only when the assertion fails, so on success the log
        // is still full for the take below.
        ASSERT_EQ(sized.init_glfw(), 0) << ::testing::PrintToString(log.take());
        EXPECT_EQ(Global.width, c.width_from_monitor ? mode.width : c.expected_width);
        EXPECT_EQ(Global.height, c.height_from_monitor ? mode.height : c.expected_height);
        auto const lines = log.take();
        for (auto const& line : c.logged)
        {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
        sized.exit();
    }

    // the extra windows that settings ask for follow the same rules
    Global.width = 320;
    Global.height = 200;
    ASSERT_EQ(app.init_glfw(), 0);
    // 0 and -3 are both no size, so both sides come from the monitor. The size is read back from
    // GLFW because Global describes the main window.
    GLFWwindow* extra = app.window(-1, false, 0, -3, nullptr, false, false);
    ASSERT_NE(extra, nullptr);
    int width = 0, height = 0;
    glfwGetWindowSize(extra, &width, &height);
    EXPECT_EQ(width, mode.width);
    EXPECT_EQ(height, mode.height);
    glfwDestroyWindow(extra);
    glfwMakeContextCurrent(app.window(0));
}

TEST_F(MainWindow, WindowSizesFromTheSettingsOpenAWindowTheMonitorHoldsAndDrawIt)
{
    // In turn: zero, a negative number, a number far beyond any integer type, no number at all,
    // one above the largest 32-bit int, and an int far beyond a monitor's side. Each must end in a
    // window that can open.
    for (char const* value : {"0", "-5", "1e308", "nan", "2147483648", "2000000000"})
    {
        SCOPED_TRACE(value);
        // the settings reader first, as the program reads "kq29.ini"
        global_config read;
        std::string const text = std::string("width ") + value + " height " + value;
        cParser parser(text, cParser::buffer_TEXT);
        read.parse(parser, config_source::settings_file);
        Global.width = read.width;
        Global.height = read.height;
        log_lines log;
        application sized;
        ASSERT_EQ(sized.init_glfw(), 0) << ::testing::PrintToString(log.take());
        GLFWvidmode const mode = *glfwGetVideoMode(glfwGetPrimaryMonitor());
        int width = 0, height = 0;
        glfwGetWindowSize(sized.window(0), &width, &height);
        // Bounds instead of exact sizes: the test holds for a fallback to the monitor's size as
        // well as for a clamped value.
        EXPECT_TRUE(width >= 64 && width <= mode.width) << width;
        EXPECT_TRUE(height >= 64 && height <= mode.height) << height;
        // a frame of the whole window reaches the screen
        glClearColor(0.f, 0.5f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(sized.window(0));
        glFinish();
        sized.exit();
    }
}

TEST_F(MainWindow, QuitInTheLauncherClosesTheWindowAtOnce)
{
    ASSERT_EQ(app.init_glfw(), 0);
    ASSERT_TRUE(app.push_mode(mode_id::launcher));
    EXPECT_FALSE(glfwWindowShouldClose(app.window(0)));
    app.request_quit();
    EXPECT_TRUE(glfwWindowShouldClose(app.window(0)));

    // in the driving mode a forced quit closes it too
    glfwSetWindowShouldClose(app.window(0), GLFW_FALSE);
    ASSERT_TRUE(app.push_mode(mode_id::driver));
    // Without force the driving mode leaves the close flag as it is, unlike the launcher above.
    // The flag was reset first because GLFW keeps it until it is set again.
    app.request_quit();
    EXPECT_FALSE(glfwWindowShouldClose(app.window(0)));
    app.request_quit(true);
    EXPECT_TRUE(glfwWindowShouldClose(app.window(0)));
}

TEST_F(MainWindow, MonitorsAreFoundByTheirDescriptor)
{
    ASSERT_EQ(app.init_glfw(), 0);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    // The descriptor is a name without spaces followed by a colon and the position, so for a
    // monitor at the desktop's origin it ends in :0,0. find_monitor must lead back from this text
    // to the same monitor.
    std::string const descriptor = application::monitor_descriptor(primary);
    int x = 0, y = 0;
    glfwGetMonitorPos(primary, &x, &y);
    EXPECT_EQ(descriptor.find(' '), std::string::npos);
    EXPECT_TRUE(descriptor.ends_with(":" + std::to_string(x) + "," + std::to_string(y))) << descriptor;
    EXPECT_EQ(application::find_monitor(descriptor), primary);
    EXPECT_EQ(application::find_monitor("no_such_monitor:0,0"), nullptr);
}

TEST_F(MainWindow, NamedMonitorThatIsNotConnectedFallsBackToADesktopWindow)
{
    Global.fullscreenmonitor = "no_such_monitor:0,0";
    ASSERT_EQ(app.init_glfw(), 0);
    EXPECT_EQ(glfwGetWindowMonitor(app.window(0)), nullptr);
}

TEST_F(MainWindow, CallbacksReachTheApplicationThatOpenedTheWindow)
{
    ASSERT_EQ(app.init_glfw(), 0);
    app.install_callbacks(app.window(0));
    // The resize is only requested here. Callbacks run inside GLFW's event processing, so the loop
    // pumps events for up to 100 rounds of 20 ms; if the size does not come, the checks after it
    // fail.
    glfwSetWindowSize(app.window(0), 300, 180);
    // the window manager of a test display may take a moment
    for (int i = 0; i < 100 && Global.width != 300; ++i)
        glfwWaitEventsTimeout(0.02);
    EXPECT_EQ(Global.width, 300);
    EXPECT_EQ(Global.height, 180);
}

} // namespace

namespace
{

// Adds nothing but its own type, which the start-up test looks for with dynamic_cast to prove that
// the current renderer came from this factory.
struct startup_renderer : recording_renderer
{
};

// The test renderer, registered as "modern" by each test's set-up.
bool register_modern()
{
    // Each test registers the name again, so a repeated registration has to return true for SetUp
    // to go on.
    return gfx_renderer_factory::get_instance().register_renderer("modern",
                                                                  [] { return std::make_unique<startup_renderer>(); });
}

class FullStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(register_modern());
        // Sound is asked for so that the start-up test can see it turned off again.
        write_file("kq29.ini", "width 320\nheight 200\nsoundenabled yes\n");
        calls().clear();
        ui_layer::install_backend(std::make_unique<recording_ui_backend>());
    }
    void TearDown() override
    {
        ui_layer::install_backend(nullptr);
        for (int id = 0; id < mode_id::count; ++id)
            register_mode_factory(id, {});
        // exit shuts the renderer down but leaves the object in this global, so it is released
        // here.
        current_renderer.reset();
    }
    scratch_folder m_folder{"kq29-startup-"}; // the working folder from before SetUp until after TearDown
};

TEST_F(FullStartUp, ReachesTheFirstModeWithEveryServiceInPlace)
{
    char const* arguments[] = {"kq29"};
    application app;
    ASSERT_EQ(app.init(1, arguments), 0);
    EXPECT_EQ(app.current_mode_id(), mode_id::launcher);
    EXPECT_EQ(Global.threads.count("LogService"), 1u);
    EXPECT_EQ(Global.threads.count("DiscordRPC"), 1u);
    EXPECT_FALSE(Global.soundenabled); // there is no audio to start yet
    EXPECT_TRUE(Global.start_time_ready);
    EXPECT_NE(dynamic_cast<startup_renderer*>(current_renderer.get()), nullptr);
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"renderer.init", "ui_layer.init"}));
    // the key callback is installed and routes to this application
    GLFWkeyfun const installed = glfwSetKeyCallback(app.window(0), nullptr);
    // GLFW reveals a callback only by returning the old one when it is replaced, so it is taken
    // out, checked and put back.
    EXPECT_NE(installed, nullptr);
    glfwSetKeyCallback(app.window(0), installed);
    EXPECT_TRUE(std::filesystem::is_directory("logs"));

    calls().clear();
    app.exit();
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"renderer.shutdown", "ui_layer.shutdown"}));
}

TEST_F(FullStartUp, AFirstModeThatDoesNotInitialiseEndsStartUp)
{
    register_mode_factory(mode_id::launcher, [] { return std::make_shared<recording_mode>("launcher", false); });
    char const* arguments[] = {"kq29"};
    application app;
    EXPECT_EQ(app.init(1, arguments), -1);
    // The failed mode must not stay on the stack, and exit must still work after a failed init.
    EXPECT_EQ(app.mode_stack_depth(), 0u);
    app.exit();
}

} // namespace
