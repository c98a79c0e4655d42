// Rail profile files: the input becomes a profile file of the data folder and is
// looked up by name, as a track naming it would look it up, with a fresh table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/globals.h"
#include "core/log.h"
#include "track/rail_profiles.h"

namespace
{

// A data folder of its own, made once, as the working folder.
void enter_data_folder()
{
    static bool const entered = []
    {
        // lines the reader logs go to the log history only, which keeps the latest ones
        Global.debuglog = 0;
        log_service_start();
        std::string pattern = (std::filesystem::temp_directory_path() / "kq29-fuzz-rail-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            std::abort();
        }
        std::filesystem::current_path(pattern);
        std::filesystem::create_directories("models/tory");
        // an empty default file: the built-in default, and no missing-file line on every run
        std::ofstream("models/tory/railprofile_default.txt");
        return true;
    }();
    (void)entered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    enter_data_folder();
    std::ofstream("models/tory/railprofile_fuzz.txt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    rail_profiles.clear();
    rail_profile_index.clear();
    auto const [name, index] = find_rail_profile("fuzz");
    if (index < 0 || static_cast<std::size_t>(index) >= rail_profiles.size() || rail_profiles[0].empty())
    {
        std::abort();
    }
    return 0;
}
