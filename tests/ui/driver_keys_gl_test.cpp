// The names the driving mode's log gives the keys: the window system's name of a printable key in the keyboard's
// layout, the mode's own names for the keys the window system does not name, none for the rest.

#include "tests/support/gl_context.h"
#include "tests/ui/driving_fixture.h"

#include "tests/support/log_lines.h"

#include <algorithm>

namespace
{

using namespace driving_test;

class driving_keys : public driving
{
protected:
    driving_keys() { start_glfw_retrying(); }
    ~driving_keys() override { glfwTerminate(); }
};

TEST_F(driving_keys, the_log_names_printable_keys_as_the_layout_does)
{
    mode->enter();
    log_lines const log;
    key(GLFW_KEY_A);
    key(GLFW_KEY_SPACE, GLFW_MOD_SHIFT);
    key(GLFW_KEY_F12, GLFW_MOD_CONTROL);
    key(GLFW_KEY_UP);
    auto const lines = log.take();
    std::vector<std::string> keys;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(keys),
                 [](std::string const& line) { return line.rfind("Key pressed: ", 0) == 0; });
    EXPECT_EQ(keys, (std::vector<std::string>{"Key pressed: [a]", "Key pressed: [Shift]+[Space]",
                                              "Key pressed: [Ctrl]+[F12]"}));
}

} // namespace
