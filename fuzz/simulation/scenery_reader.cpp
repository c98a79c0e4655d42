// The scenery reader over arbitrary files: the input, cut at its NUL bytes, is the main scenario file of a scratch
// data tree, an include it may pull in with parameters, a terrain include and a Lua script; it is read to the end of
// its load with the region cache in use, then everything it made is released as a second load releases it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"
#include "simulation/install.h"
#include "simulation/state_serializer.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const prepared = []()
    {
        fuzz::quiet_log();
        simulation::install();
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = true;
        return true;
    }();
    (void)prepared;
    fuzz::write_files(fuzz::text(Data, Size),
                      {"scenery/main.scn", "scenery/part.inc", "scenery/land_ter.scm", "scenery/script.lua"});
    // each input makes its own cache
    std::error_code ignored;
    std::filesystem::remove(fuzz::scratch_folder() / "scenery/main.sbt", ignored);
    try
    {
        auto state = simulation::Serializer.deserialize_begin("main.scn");
        while (simulation::Serializer.deserialize_continue(state))
        {
        }
    }
    catch (simulation::invalid_scenery_exception const&)
    {
    }
    simulation::release_scenario();
    return 0;
}
