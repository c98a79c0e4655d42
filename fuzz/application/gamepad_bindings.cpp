// The gamepad binding file: any bytes read as "kq29_input-gamepad.ini" for a pad with 8 axes and 16 buttons, then
// one poll with every axis deflected and every button held.
#include "application/gamepad_input.h"
#include "core/globals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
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

// The folder the binding file is written to; the reader looks for it in the working folder, which is this one only
// while an input runs (libFuzzer's own paths may be relative to the folder it was started in).
std::filesystem::path const& scratch()
{
    static std::filesystem::path const folder = []
    {
        Global.logs_filter = 0xffffffffu; // every message dropped: nothing piles up in the log queues
        auto path = std::filesystem::temp_directory_path() / ("kq29-fuzz-gamepad-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(scratch(), ignored);
            });
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto const started_in = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    {
        std::ofstream file(gamepad_bindings_file, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    fuzz_pad devices;
    gamepad_handler pad(devices);
    pad.init();
    pad.poll();
    std::filesystem::current_path(started_in);
    return 0;
}
