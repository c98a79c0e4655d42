// One connection to the X display held by the window tests' program from its first test to its last. The tests open
// and close connections back to back (GLFW's start and shutdown in each test, the keyboard's own connections), and an
// X server started without "-noreset", as xvfb-run starts it, starts afresh whenever its last client leaves and
// refuses the clients that come meanwhile: run alone on a server of its own, the program had a test or two fail with
// "Failed to open display" now and then. With this connection the server always has a client while the tests run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

class display_kept : public ::testing::Environment
{
public:
    void SetUp() override
    {
        XInitThreads();
        if (std::getenv("DISPLAY") == nullptr)
        {
            return; // the tests that need a display say so themselves
        }
        // a program started as the one before it left may find the server in its fresh start: a few more tries
        for (int attempt = 0; attempt < 40 && display_ == nullptr; ++attempt)
        {
            if (attempt > 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            display_ = XOpenDisplay(nullptr);
        }
    }
    void TearDown() override
    {
        if (display_ != nullptr)
        {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

private:
    Display* display_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kept = ::testing::AddGlobalTestEnvironment(new display_kept);

} // namespace
