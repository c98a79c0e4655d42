// The gamepad-binding reader over "kq29_input-gamepad.ini" and two files its lines may include (the input cut at its
// NUL bytes gives them in that order), for a pad with 8 axes and 16 buttons, then one poll with every axis deflected
// and every button held. Every command the file binds is a command of the table or none.
#include "application/gamepad_input.h"
#include "fuzz/support/fuzz_support.h"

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

bool bound_or_none(command_id command)
{
    return command == -1 || is_command(command);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {gamepad_bindings_file, "a.ini", "b.ini"});
    fuzz_pad devices;
    gamepad_handler pad(devices);
    KQ29_FUZZ_CHECK(pad.init());
    KQ29_FUZZ_CHECK(pad.axes().size() == 8 && pad.buttons().size() == 16);
    for (auto const& axis : pad.axes())
    {
        for (auto const& [mode, binding] : axis.bindings)
        {
            KQ29_FUZZ_CHECK(bound_or_none(binding.command));
            KQ29_FUZZ_CHECK(binding.type != axis_type::three_state || bound_or_none(binding.second));
        }
    }
    for (auto const& button : pad.buttons())
    {
        KQ29_FUZZ_CHECK(bound_or_none(button.command));
    }
    pad.poll();
    return 0;
}
