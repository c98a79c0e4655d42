#pragma once

// Writing a file so that a failed or interrupted write never leaves half of it.

#include <string>
#include <string_view>

// Writes the bytes into a temporary file beside the path, which then takes the path's place: the file there is
// either left as it was or replaced whole. False, the temporary file removed, when writing or renaming fails.
bool replace_file(std::string const& path, std::string_view bytes);
