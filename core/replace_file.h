#pragma once

// Writing a file so that a failed or interrupted write never leaves half of it, and so that nothing planted beside
// it redirects the write.

#include <string>
#include <string_view>

// A file written in place of another, chunk by chunk: the bytes go to a temporary file beside the path, made
// afresh (whatever lies at its name, a link among them, is removed first and never written through), which takes
// the path's place when committed. A link at the path itself is replaced by the file, not written through. Left
// uncommitted, the temporary file is removed and the file at the path stays as it was.
class replacement_file
{
public:
    explicit replacement_file(std::string path);
    ~replacement_file();
    replacement_file(replacement_file const&) = delete;
    replacement_file& operator=(replacement_file const&) = delete;

    // Whether the temporary file was made and every write so far went through.
    bool good() const { return m_file >= 0; }
    // Appends the bytes; false, and every later write and the commit fail, when they cannot be written.
    bool write(std::string_view bytes);
    // Closes the temporary file and renames it into place; false, the temporary file removed, when anything failed.
    bool commit();

private:
    void drop();

    std::string m_path;
    std::string m_temporary;
    int m_file = -1;
};

// Writes the bytes into a temporary file beside the path, which then takes the path's place: the file there is
// either left as it was or replaced whole. False, the temporary file removed, when writing or renaming fails.
bool replace_file(std::string const& path, std::string_view bytes);
