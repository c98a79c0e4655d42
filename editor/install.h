#pragma once

// The scenery editor's part in the program: the maker of mode 3. Installed once, by the program's start-up and by
// the tests that link the editor; a second call does nothing.

namespace editor
{
void install();
}
