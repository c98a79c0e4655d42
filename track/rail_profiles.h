#pragma once

// Cross-sections of rails and switch blades, read from small text files and
// shared by every track that names them.
//
// A profile holds 2N vertices: the first N trace the rail, the last N the
// switch blade (with an odd count the last vertex goes unused). Position x is
// the offset outward from the gauge side of the rail head, position y the
// height below the top of the rail, normal x and y lie in the cross-section
// plane and texture u runs across the rail; everything else is 0. The height
// of the first vertex is the rail height the ballast bed is laid under.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx/vertex.h"

// Every profile loaded so far; entry 0 is the default. Entries are only ever appended.
extern std::vector<gfx::vertex_array> rail_profiles;
// "rail_" + profile name -> index into rail_profiles. A name whose file was
// missing maps to 0, so it is not looked for again.
extern std::unordered_map<std::string, int> rail_profile_index;

// The profile of a name with its index, loaded from
// "models/tory/railprofile_<name>.txt" on first use; the default when the file
// is missing or empty, or when the name would lead out of the data folder.
std::pair<std::string, int> find_rail_profile(std::string const& name);
// Puts the default profile into an empty table: the file of the name "default",
// or the built-in profile when that file is missing or empty.
void init_rail_profiles();
// Reads the profile file at the path with ".txt" added: groups of five numbers
// (x, y, normal x, normal y, u); a trailing incomplete group is dropped. A
// missing or empty file gives an empty profile.
gfx::vertex_array load_rail_profile(std::string const& path);
