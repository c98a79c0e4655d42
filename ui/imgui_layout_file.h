#pragma once

// Dear ImGui's window layout file "imgui.ini" in the working folder, written as the program's other files are: the
// library keeps the layout in memory only, and the file is read when the library starts and written whole through
// a temporary file that takes its place, when the library asks for it (a few seconds after a window moved) and when
// the library stops. A write that fails leaves the file there as it was.

namespace ui
{

inline constexpr char const* layout_file = "imgui.ini";

// After the library's context is made: the layout from the file, when there is one.
void read_layout_file();
// After each of the library's frames: writes the layout when the library asks for it.
void write_layout_file_when_asked();
// Before the library's context goes: writes the layout once the library has begun a frame.
void write_layout_file();

} // namespace ui
