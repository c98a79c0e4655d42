// The scenery reader over arbitrary files: the input, cut at its NUL bytes, is the main scenario file of a scratch
// data tree, an include it may pull in with parameters, a terrain include and a Lua script; it is read to the end of
// its load with the region cache in use and the null renderer, then everything it made is released as a second load
// releases it. The tree also holds a small wagon ("test" folder, type "wagon") and a model "house" for the vehicle
// and model records.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "fuzz/support/fuzz_support.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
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
        current_renderer = std::make_unique<null_renderer>();
        std::string const triangle = "parent: none type: mesh name: body anim: false\n"
                                     "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
                                     "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
                                     "maxdistance: 0 mindistance: 0 transform:\n"
                                     "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
                                     "numverts: 3\n"
                                     "1  0 0 0 0 0  1 0 0 1 0  0 1 0 0 1\n";
        std::string const wagon = "Param. Category=train M=20000 Vmax=100\nDimensions: L=20 H=4 W=3\n"
                                  "Wheels: D=1 Axle=2 Ad=12 Bd=2\n";
        std::string const lamp =
            "parent: body type: mesh name: headlamp11_on anim: false\n" + triangle.substr(triangle.find('\n') + 1);
        std::vector<std::pair<char const*, std::string>> const files{
            {"models/house.t3d", triangle},
            {"dynamic/test/wagon.fiz", wagon},
            {"dynamic/test/wagon.mmd", "models: wagon endmodels\n"},
            {"dynamic/test/wagon.t3d", triangle + lamp},
        };
        for (auto const& [name, text] : files)
        {
            auto const path = fuzz::scratch_folder() / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }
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
