// Helpers shared by the fuzz harnesses: the input cut into files of a scratch folder that is the working folder of
// the run, a log that keeps nothing, and a check that ends the run when a harness's own expectation fails.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/globals.h"
#include "core/log.h"

namespace fuzz
{

inline std::string_view text(std::uint8_t const* Data, std::size_t Size)
{
    return {reinterpret_cast<char const*>(Data), Size};
}

// Ends the run like a sanitizer report does: the fuzzer keeps the input as a crash.
#define KQ29_FUZZ_CHECK(condition)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Every log line is dropped as it is posted: a line left queued or kept in the history outlives the input it came
// from, and the fuzzer takes every such allocation for a possible leak and searches the whole heap after the run.
inline void quiet_log()
{
    Global.debuglog = 0;
    Global.logs_filter = ~0u;
}

// A fresh folder below the system's temporary folder that is the working folder from the first call on, so that
// the readers' relative paths (and the includes of the inputs) stay inside it. Removed at a normal exit.
inline std::filesystem::path const& scratch_folder()
{
    static std::filesystem::path const folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kq29-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::system_error(errno, std::generic_category(), "cannot make a folder from " + pattern);
        }
        std::filesystem::current_path(pattern);
        static std::filesystem::path removed;
        removed = pattern;
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
                std::filesystem::remove_all(removed, ignored);
            });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Cuts the input at its NUL bytes into the files of the scratch folder, one piece to each name in order; pieces
// beyond the names are dropped. A name without a piece gets an empty file, so that the folder keeps the same
// entries from input to input and its listing is taken only once.
inline void write_files(std::string_view Input, std::vector<char const*> const& Names)
{
    auto const& folder = scratch_folder();
    for (auto const* name : Names)
    {
        auto const cut = Input.find('\0');
        auto const piece = Input.substr(0, cut);
        Input = (cut == std::string_view::npos) ? std::string_view() : Input.substr(cut + 1);
        auto const path = folder / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(piece.data(), static_cast<long>(piece.size()));
    }
}

} // namespace fuzz
