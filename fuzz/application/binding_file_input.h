#pragma once

// For the binding-file harnesses: each input becomes the binding file in a fresh folder that is the working folder
// only while the reader runs (libFuzzer's own paths may be relative to the folder it was started in) and is removed
// afterwards. Every log message is dropped, so that nothing piles up in the log queues.

#include "core/globals.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

// Writes the bytes as `file` and runs `read` with the file in the working folder.
template <typename Reader>
void with_binding_file(char const* file, std::uint8_t const* data, std::size_t size, Reader read)
{
    Global.logs_filter = 0xffffffffu;
    std::string pattern = (std::filesystem::temp_directory_path() / "kq29-fuzz-bindings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        return;
    }
    std::filesystem::path const folder = pattern;
    auto const started_in = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        std::ofstream output(file, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    read();
    std::filesystem::current_path(started_in);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
