// The mouse-binding reader over "kq29_input-mouse.ini" and two files its lines may include (the input cut at its NUL
// bytes gives them in that order), then one step of the wheel each way. Whatever the file says, both wheel commands
// stay commands of the table.
#include "application/mouse_input.h"
#include "fuzz/support/fuzz_support.h"

namespace
{

class still_cursor : public cursor_control
{
public:
    void set_cursor_pos(double, double) override {}
    void set_cursor_mode(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {mouse_bindings_file, "a.ini", "b.ini"});
    still_cursor cursor;
    mouse_handler mouse(cursor);
    KQ29_FUZZ_CHECK(mouse.init());
    KQ29_FUZZ_CHECK(is_command(mouse.wheel_up_command()));
    KQ29_FUZZ_CHECK(is_command(mouse.wheel_down_command()));
    KQ29_FUZZ_CHECK(mouse.control_bindings().size() == 203);
    mouse.scroll(1.0);
    mouse.scroll(-1.0);
    return 0;
}
