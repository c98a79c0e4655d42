// A data tree for the catalogues in a scratch working folder: files made with their folders.
#pragma once

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <string>

// the file below the working folder, its folders made first
inline void put_file(std::filesystem::path const& path, std::string const& bytes)
{
    if (path.has_parent_path())
    {
        std::filesystem::create_directories(path.parent_path());
    }
    write_file(path, bytes);
}

// A scratch working folder to put the files in.
class data_tree
{
public:
    void put(std::filesystem::path const& path, std::string const& bytes) const { put_file(path, bytes); }

private:
    scratch_folder m_folder{"kq29-launcher-"};
};
