#pragma once

// For the binding-file harnesses: the input becomes the binding file in a scratch folder of this process, which is
// the working folder only while the reader runs (libFuzzer's own paths may be relative to the folder it was started
// in). Every log message is dropped, so that nothing piles up in the log queues.

#include "core/globals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

inline std::filesystem::path const& binding_scratch_folder()
{
    static std::filesystem::path const folder = []
    {
        Global.logs_filter = 0xffffffffu;
        auto path = std::filesystem::temp_directory_path() / ("kq29-fuzz-bindings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(binding_scratch_folder(), ignored);
            });
        return path;
    }();
    return folder;
}

// Writes the bytes as `file` and runs `read` in the scratch folder.
template <typename Reader>
void with_binding_file(char const* file, std::uint8_t const* data, std::size_t size, Reader read)
{
    auto const started_in = std::filesystem::current_path();
    std::filesystem::current_path(binding_scratch_folder());
    {
        std::ofstream output(file, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    read();
    std::filesystem::current_path(started_in);
}
