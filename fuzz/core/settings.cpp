// The settings reader over a settings file or a scenery's "config" block. Bit 0 of the first byte chooses the block
// (read as a scenery gives it, with the keys that only the settings file may set refused); the rest, cut at its NUL
// bytes, gives "kq29.ini" and two files it may include. The settings read are then written out as the log's dump.
#include "core/globals.h"
#include "core/parser.h"
#include "core/timer.h"
#include "fuzz/support/fuzz_support.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    if (Size == 0)
    {
        return 0;
    }
    auto const files = fuzz::text(Data + 1, Size - 1);
    fuzz::write_files(files, {"kq29.ini", "a.inc", "b.inc"});
    global_config config;
    if (Data[0] & 1)
    {
        cParser block(std::string(files.substr(0, files.find('\0'))), cParser::buffer_TEXT);
        config.parse(block, config_source::scenery);
    }
    else
    {
        config.load_file("kq29.ini");
    }
    std::ostringstream dump;
    config.export_text(dump);
    KQ29_FUZZ_CHECK(!dump.str().empty());
    // switches the reader keeps outside the settings object
    debugmode = false;
    freefly = false;
    physicslog = false;
    timer_set_delta_override(-1.0);
    return 0;
}
