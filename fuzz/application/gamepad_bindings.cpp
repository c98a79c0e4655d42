// The gamepad binding file: any bytes read as "kq29_input-gamepad.ini" for a pad with 8 axes and 16 buttons, then
// one poll with every axis deflected and every button held.
#include "binding_file_input.h"

#include "application/gamepad_input.h"

#include <vector>

namespace
{

class fuzz_pad : public joystick_devices
{
public:
    std::optional<std::string> name(int joystick) override
    {
        return joystick == 0 ? std::optional<std::string>("fuzz pad") : std::nullopt;
    }
    std::optional<std::span<float const>> axes(int joystick) override
    {
        return joystick == 0 ? std::optional(std::span<float const>(axis_values)) : std::nullopt;
    }
    std::optional<std::span<unsigned char const>> buttons(int joystick) override
    {
        return joystick == 0 ? std::optional(std::span<unsigned char const>(button_states)) : std::nullopt;
    }

    std::vector<float> axis_values{1.f, -1.f, 0.5f, -0.5f, 0.f, 0.2f, -0.9f, 0.99f};
    std::vector<unsigned char> button_states = std::vector<unsigned char>(16, 1);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    with_binding_file(gamepad_bindings_file, data, size,
                      []
                      {
                          fuzz_pad devices;
                          gamepad_handler pad(devices);
                          pad.init();
                          pad.poll();
                      });
    return 0;
}
