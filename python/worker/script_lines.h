#pragma once

// Where the lines that the scripts' runs write go: in the screen worker, into the answer the simulator reads; in a
// test that runs scripts in its own process, wherever it says. Until then nowhere.

#include <functional>
#include <string>

namespace script_lines
{

using sink = std::function<void(std::string const& Text, bool Error)>;
// The sink before; an empty one drops the lines.
sink set(sink Lines);
void log(std::string const& Text);
void error(std::string const& Text);

} // namespace script_lines
