/*
 * Turns pixels in memory into a half-float OpenEXR file. FileName builds the name from the
 * vehicle, the scenery and the local time, FromRgba16 splits interleaved pixels into the planes of
 * a HalfImage, and WriteExr encodes those planes with tinyexr and hands the bytes to replace_file.
 * The functions share no state, and their failures come back as an empty optional or as false with
 * a text.
 */
#include "renderer/d3d12/screenshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <tinyexr.h>

#include "core/replace_file.h"

namespace screenshot
{

namespace
{

std::string plain(std::string Name)
{
    std::replace(Name.begin(), Name.end(), '/', '_');
    std::replace(Name.begin(), Name.end(), '\\', '_');
    return Name;
}

} // namespace

std::optional<std::string> FileName(std::string const& Vehicle, std::string const& Scenery, std::time_t Time)
{
    std::tm local{};
    if (::localtime_r(&Time, &local) == nullptr)
    {
        return std::nullopt;
    }
    std::array<char, 32> stamp{};
    // strftime returns 0 when the text does not fit; with a four-digit year this format takes 15
    // characters and the terminator, well within the 32.
    if (std::strftime(stamp.data(), stamp.size(), "%Y%m%d_%H%M%S", &local) == 0)
    {
        return std::nullopt;
    }
    return plain(Vehicle) + "@" + plain(Scenery) + "_" + stamp.data() + ".exr";
}

HalfImage FromRgba16(void const* Pixels, std::size_t RowPitch, std::uint32_t Width, std::uint32_t Height)
{
    HalfImage image;
    image.width = Width;
    image.height = Height;
    auto const count = static_cast<std::size_t>(Width) * Height;
    image.red.resize(count);
    image.green.resize(count);
    image.blue.resize(count);
    auto const* bytes = static_cast<std::uint8_t const*>(Pixels);
    for (std::uint32_t y = 0; y < Height; ++y)
    {
        for (std::uint32_t x = 0; x < Width; ++x)
        {
            std::uint16_t texel[4];
            // The source advances by RowPitch, which may exceed the 8 bytes a pixel of the row
            // itself, while the planes are packed. With Width 3 and a pitch of 256, the pixel x =
            // 2, y = 1 is read at byte 256 + 16 = 272 and stored at 1 * 3 + 2 = 5.
            std::memcpy(texel, bytes + y * RowPitch + 8 * static_cast<std::size_t>(x), sizeof(texel));
            auto const at = static_cast<std::size_t>(y) * Width + x;
            image.red[at] = texel[0];
            image.green[at] = texel[1];
            image.blue[at] = texel[2];
        }
    }
    return image;
}

bool WriteExr(std::string const& Path, HalfImage const& Image, std::string& Error)
{
    auto const count = static_cast<std::size_t>(Image.width) * Image.height;
    // The encoder gets bare pointers without lengths, so a plane shorter than width * height would
    // be read past its end.
    if (Image.width == 0 || Image.height == 0 || Image.red.size() != count || Image.green.size() != count ||
        Image.blue.size() != count)
    {
        Error = "the image has no pixels or planes of another size";
        return false;
    }
    EXRHeader header;
    InitEXRHeader(&header);
    EXRImage image;
    InitEXRImage(&image);

    // the planes in the order of the channels; tinyexr only reads them
    std::array<unsigned char*, 3> planes{
        reinterpret_cast<unsigned char*>(const_cast<std::uint16_t*>(Image.blue.data())),
        reinterpret_cast<unsigned char*>(const_cast<std::uint16_t*>(Image.green.data())),
        reinterpret_cast<unsigned char*>(const_cast<std::uint16_t*>(Image.red.data()))};
    image.images = planes.data();
    image.num_channels = 3;
    image.width = static_cast<int>(Image.width);
    image.height = static_cast<int>(Image.height);

    std::array<EXRChannelInfo, 3> channels{};
    std::array<int, 3> pixel_types{TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF};
    std::array<int, 3> requested{TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF, TINYEXR_PIXELTYPE_HALF};
    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        // Alphabetical, as EXR readers expect; the order has to match `planes`, or red and blue
        // would change places.
        channels[channel].name[0] = "BGR"[channel];
        channels[channel].name[1] = '\0';
    }
    header.num_channels = 3;
    // The header only borrows these arrays from the stack, so FreeEXRHeader must not be called on
    // it: it would pass them to free().
    header.channels = channels.data();
    header.pixel_types = pixel_types.data();
    header.requested_pixel_types = requested.data();
    header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;

    unsigned char* memory = nullptr;
    char const* message = nullptr;
    auto const size = SaveEXRImageToMemory(&image, &header, &memory, &message);
    if (size == 0 || memory == nullptr)
    {
        Error = message != nullptr ? message : "the image could not be encoded";
        if (message != nullptr)
        {
            FreeEXRErrorMessage(message);
        }
        std::free(memory);
        return false;
    }
    bool const written = replace_file(Path, std::string_view(reinterpret_cast<char const*>(memory), size));
    std::free(memory);
    if (!written)
    {
        Error = "cannot write " + Path;
    }
    return written;
}

} // namespace screenshot
