// Key events carry the window system's own times into the commands they make, however late the program polls the
// window: a key that went down and up two seconds apart between two polls reaches the mode with moments two seconds
// apart. Run on a display (Xvfb in the test runs).
#include "app_fakes.h"

#include "application/input_moments.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace
{

// The driving mode's stand-in: the moment of every key it is given.
class moment_mode : public recording_mode
{
public:
    moment_mode() : recording_mode("driver", true, true) {}
    void on_key(int key, int, int action, int) override { keys.push_back({key, action, input_moments::current()}); }

    struct key_call
    {
        int key;
        int action;
        std::int64_t moment;
    };
    static inline std::vector<key_call> keys;
};

class KeyMoments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        moment_mode::keys.clear();
        input_moments::reset();
        Global.width = 320;
        Global.height = 200;
        Global.fullscreen = false;
        Global.fullscreenwindowed = false;
        Global.gfx_usegles = false;
        Global.renderer_legacy = Global.renderer_direct3d12 = false;
        register_mode_factory(mode_id::driver, [] { return std::make_shared<moment_mode>(); });
    }
    void TearDown() override
    {
        app.exit();
        register_mode_factory(mode_id::driver, {});
        input_moments::reset();
    }

    // a key event as the X server would send it, stamped with the server time given
    void send_key(unsigned keycode, bool press, Time time)
    {
        Display* display = glfwGetX11Display();
        XKeyEvent event{};
        event.type = press ? KeyPress : KeyRelease;
        event.display = display;
        event.window = glfwGetX11Window(app.window(0));
        event.root = DefaultRootWindow(display);
        event.time = time;
        event.keycode = keycode;
        event.same_screen = True;
        XEvent sent{};
        sent.xkey = event;
        XSendEvent(display, event.window, True, press ? KeyPressMask : KeyReleaseMask, &sent);
    }

    application app;
};

TEST_F(KeyMoments, a_press_and_release_polled_together_keep_the_window_systems_time_between_them)
{
    ASSERT_EQ(app.init_glfw(), 0);
    app.install_callbacks(app.window(0));
    ASSERT_TRUE(app.push_mode(mode_id::driver));
    Display* display = glfwGetX11Display();
    ASSERT_NE(display, nullptr);
    unsigned const m = XKeysymToKeycode(display, XK_m);

    // both go down and up while the program draws a slow frame: one poll sees them all
    send_key(m, true, 500'000);
    send_key(m, false, 502'000);
    XSync(display, False);
    input_moments::note_waiting_key_events();
    glfwPollEvents();
    auto const polled = timer_clock_now();

    ASSERT_EQ(moment_mode::keys.size(), 2u);
    EXPECT_EQ(moment_mode::keys[0].key, GLFW_KEY_M);
    EXPECT_EQ(moment_mode::keys[0].action, GLFW_PRESS);
    EXPECT_EQ(moment_mode::keys[1].action, GLFW_RELEASE);
    EXPECT_EQ(moment_mode::keys[1].moment - moment_mode::keys[0].moment, 2'000'000'000)
        << "the window system's two seconds, not the poll's none";
    EXPECT_LE(moment_mode::keys[1].moment, polled) << "an event is seen after it happened, never before";
    EXPECT_EQ(input_moments::current(), 0) << "outside the callbacks no input is handled";

    // a key the window system's queue did not hold (a synthesised one) has no moment
    moment_mode::keys.clear();
    input_moments::note_waiting_key_events();
    app.on_key(GLFW_KEY_M, static_cast<int>(m), GLFW_PRESS, 0);
    ASSERT_EQ(moment_mode::keys.size(), 1u);
    EXPECT_EQ(moment_mode::keys[0].moment, 0);
}

} // namespace
