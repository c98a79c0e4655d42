// The mouse binding file: any bytes read as "kq29_input-mouse.ini", then one step of the wheel each way.
#include "binding_file_input.h"

#include "application/mouse_input.h"

namespace
{

class still_cursor : public cursor_control
{
public:
    void set_cursor_pos(double, double) override {}
    void set_cursor_mode(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    with_binding_file(mouse_bindings_file, data, size,
                      []
                      {
                          still_cursor cursor;
                          mouse_handler mouse(cursor);
                          mouse.init();
                          mouse.scroll(1.0);
                          mouse.scroll(-1.0);
                      });
    return 0;
}
