/*
 * Wraps GLFW's joystick calls so that a null result becomes an empty optional and callers need one
 * test for an absent device. The name is copied into a string, while the axis and button spans
 * point into GLFW's own arrays and copy nothing.
 */
#include "application/joystick.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{

class glfw_joystick_devices : public joystick_devices
{
public:
    std::optional<std::string> name(int joystick) override
    {
        char const* name = glfwGetJoystickName(joystick);
        if (name == nullptr)
        {
            return std::nullopt;
        }
        return std::string(name);
    }

    std::optional<std::span<float const>> axes(int joystick) override
    {
        int count = 0;
        float const* values = glfwGetJoystickAxes(joystick, &count);
        // A non-null array with a count of zero passes and gives an empty span, which callers can
        // tell from nothing.
        if (values == nullptr || count < 0)
        {
            return std::nullopt;
        }
        return std::span<float const>(values, static_cast<std::size_t>(count));
    }

    std::optional<std::span<unsigned char const>> buttons(int joystick) override
    {
        int count = 0;
        unsigned char const* states = glfwGetJoystickButtons(joystick, &count);
        if (states == nullptr || count < 0)
        {
            return std::nullopt;
        }
        return std::span<unsigned char const>(states, static_cast<std::size_t>(count));
    }
};

} // namespace

joystick_devices& glfw_joysticks()
{
    static glfw_joystick_devices devices;
    return devices;
}
