// The mouse binding file: any bytes read as "kq29_input-mouse.ini", then one step of the wheel each way.
#include "application/mouse_input.h"
#include "core/globals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{

class still_cursor : public cursor_control
{
public:
    void set_cursor_pos(double, double) override {}
    void set_cursor_mode(int) override {}
};

// The folder the binding file is written to; the reader looks for it in the working folder, which is this one only
// while an input runs (libFuzzer's own paths may be relative to the folder it was started in).
std::filesystem::path const& scratch()
{
    static std::filesystem::path const folder = []
    {
        Global.logs_filter = 0xffffffffu; // every message dropped: nothing piles up in the log queues
        auto path = std::filesystem::temp_directory_path() / ("kq29-fuzz-mouse-" + std::to_string(::getpid()));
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
        std::ofstream file(mouse_bindings_file, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    still_cursor cursor;
    mouse_handler mouse(cursor);
    mouse.init();
    mouse.scroll(1.0);
    mouse.scroll(-1.0);
    std::filesystem::current_path(started_in);
    return 0;
}
