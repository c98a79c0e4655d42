#pragma once

// The renderer's screenshots: the HDR image before tone mapping, written as an OpenEXR file (scan lines, no
// compression, the half-float channels "B", "G", "R") named "<vehicle>@<scenery>_<YYYYmmdd_HHMMSS>.exr" in the
// working folder.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace screenshot
{

// The file name for the vehicle and scenery names at the local time given; none when that time has no local
// calendar date. The names keep to plain file-name characters: '/' and '\' become '_', so the file stays in the
// working folder.
std::optional<std::string> FileName(std::string const& Vehicle, std::string const& Scenery, std::time_t Time);

// Half-float planes of one image, row by row from the top.
struct HalfImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> red;
    std::vector<std::uint16_t> green;
    std::vector<std::uint16_t> blue;
};

// The planes of an image of four half floats a pixel (red, green, blue, alpha), its rows `RowPitch` bytes apart;
// alpha is dropped.
HalfImage FromRgba16(void const* Pixels, std::size_t RowPitch, std::uint32_t Width, std::uint32_t Height);

// Writes the image through a temporary file renamed into place; false with the reason in `Error` when it cannot.
bool WriteExr(std::string const& Path, HalfImage const& Image, std::string& Error);

} // namespace screenshot
