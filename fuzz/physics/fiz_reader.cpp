// libFuzzer harness of the vehicle definition reader: every input is read as
// one definition file, by a vehicle constructed afresh for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/globals.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

std::filesystem::path& scratch()
{
    static std::filesystem::path path;
    return path;
}

void remove_scratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
}

// A folder of its own for the file, so that an include in the input finds
// nothing but the input itself.
std::string const& folder()
{
    static std::string const path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kq29-fuzz-fiz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            std::abort();
        }
        scratch() = pattern;
        std::atexit(remove_scratch);
        // nothing drains the log queue here: every line is dropped
        Global.logs_filter = ~0u;
        return pattern + "/";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    auto const& input_folder = folder();
    {
        std::ofstream file(input_folder + "fuzz.fiz", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(Data), static_cast<std::streamsize>(Size));
    }
    TVehicleParameters vehicle(0.0, "fuzz", "fuzz", 0);
    vehicle.ReadFizDefinition(input_folder);
    return 0;
}
