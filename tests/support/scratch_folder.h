// Folders for tests and benchmarks that touch files: a fresh empty folder that
// is removed with everything in it, and a change of the working folder that is
// undone, for code that reads or writes paths relative to it. Nothing is
// written into the source tree: what they make goes below the system's
// temporary folder. A folder that cannot be made throws std::system_error.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh empty folder "<temp>/<prefix>XXXXXX", removed with its contents when
// the object goes.
class temp_folder
{
public:
    explicit temp_folder(std::string const& prefix = "kq29-test-")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::system_error(errno, std::generic_category(), "cannot make a folder from " + pattern);
        }
        m_path = pattern;
    }
    ~temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    temp_folder(temp_folder const&) = delete;
    temp_folder& operator=(temp_folder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Makes the folder the working folder while the object lives.
class working_folder
{
public:
    explicit working_folder(std::filesystem::path const& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~working_folder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    working_folder(working_folder const&) = delete;
    working_folder& operator=(working_folder const&) = delete;

private:
    std::filesystem::path m_previous;
};

// A fresh empty folder that is the working folder while the object lives; the
// previous working folder comes back before the folder is removed.
class scratch_folder
{
public:
    explicit scratch_folder(std::string const& prefix = "kq29-test-") : m_folder(prefix), m_inside(m_folder.path()) {}

    std::filesystem::path const& path() const { return m_folder.path(); }

private:
    temp_folder m_folder;
    working_folder m_inside;
};
