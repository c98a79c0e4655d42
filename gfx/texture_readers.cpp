/*
 * Decodes the bytes of whole texture files into images ready for upload. Each reader checks the
 * header, weighs the declared sizes against the bytes present, builds a local result and moves it
 * to the caller as its last step, which is why a failed read changes nothing there. DDS and KTX
 * data stays compressed and loses its leading levels above the size limit; TGA is unpacked to four
 * bytes a pixel and halved until it fits. The .tex and stb_image readers do not apply the limit.
 * Size arithmetic runs in 64 bits and saturates where header values could overflow even that.
 */
#include "gfx/texture_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <epoxy/gl.h>
#include <stb_image.h>

#include "core/log.h"
#include "gfx/texture_file_info.h"

namespace texture_readers
{

namespace
{

std::string quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// Every reader that finds fewer bytes than the sizes in its header need says so in one line.
void report_truncated(std::string_view name)
{
    write_error_log("Bad texture: file " + quoted(name) + " holds less texture data than its header declares.",
                    log_type::texture);
}

void report_no_fitting_level(std::string_view name)
{
    write_log("Texture " + quoted(name) + " has no mipmaps which can fit currently set texture pixelcount limits.",
              log_type::generic);
}

std::uint64_t size_limit(texture_read_settings const& settings)
{
    // A negative limit becomes 0 here; converted directly it would turn into a huge unsigned
    // number and limit nothing.
    return static_cast<std::uint64_t>(std::max(0, settings.size_limit));
}

// --- DDS -------------------------------------------------------------------

constexpr std::size_t dds_header_end = 128;

std::uint64_t blocks(std::uint64_t pixels)
{
    // Rounds up, as a partly covered block is stored whole: 4 pixels give 1 block, 5 give 2, and 0
    // gives 0.
    return (pixels + 3) / 4;
}

void reverse_index_rows(std::uint8_t* indices)
{
    // Each byte holds the 2-bit colour indices of one pixel row, so reversing the four bytes
    // reverses the rows and leaves the order within a row alone.
    std::swap(indices[0], indices[3]);
    std::swap(indices[1], indices[2]);
}

// Turns the four pixel rows of one block upside down.
void flip_block(std::uint8_t* block, int format)
{
    switch (format)
    {
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        // Bytes 0 to 3 are the two end colours, which belong to no row and must stay; the index
        // rows start at byte 4.
        reverse_index_rows(block + 4);
        break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        // four 16-bit rows of alpha values
        std::swap(block[0], block[6]);
        std::swap(block[1], block[7]);
        std::swap(block[2], block[4]);
        std::swap(block[3], block[5]);
        // The colour half of a 16-byte block starts at byte 8, with its end colours first, so its
        // index rows start at byte 12.
        reverse_index_rows(block + 12);
        break;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    {
        // four 12-bit rows of 3-bit alpha indices in bytes 2 to 7
        std::uint64_t bits = 0;
        // The rows do not end on byte boundaries, so the six bytes are joined into one 48-bit
        // number, lowest byte first; row 0 is then bits 0 to 11.
        for (int index = 0; index < 6; ++index)
        {
            bits |= static_cast<std::uint64_t>(block[2 + index]) << (8 * index);
        }
        std::uint64_t flipped = 0;
        for (int row = 0; row < 4; ++row)
        {
            // Row 0 moves from bits 0 to 11 up to bits 36 to 47, row 1 from 12 to 23 up to 24 to
            // 35, and rows 2 and 3 come down in the same way.
            flipped |= ((bits >> (12 * row)) & 0xFFF) << (12 * (3 - row));
        }
        for (int index = 0; index < 6; ++index)
        {
            block[2 + index] = static_cast<std::uint8_t>(flipped >> (8 * index));
        }
        reverse_index_rows(block + 12);
        break;
    }
    default:
        break;
    }
}

} // namespace

void flip_dxt_levels(std::vector<std::uint8_t>& pixels, int format, int width, int height, int mipmap_count)
{
    // Turning a level over takes two steps: the rows of blocks change places, then the pixel rows
    // inside each block are reversed. Either step alone would leave the picture scrambled in bands
    // of four rows.
    std::uint64_t const block_bytes = format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
    std::uint64_t level_width = static_cast<std::uint64_t>(std::max(0, width));
    std::uint64_t level_height = static_cast<std::uint64_t>(std::max(0, height));
    std::uint64_t offset = 0;
    for (int level = 0; level < mipmap_count; ++level)
    {
        if (level > 0)
        {
            // A side never goes below one block: 10 pixels go to 5 and then 4, giving 3, 2 and 1
            // blocks. These are the block counts read_dds() uses for its size check, and the
            // offsets would drift from the data if the two differed.
            level_width = std::max<std::uint64_t>(4, level_width / 2);
            level_height = std::max<std::uint64_t>(4, level_height / 2);
        }
        std::uint64_t const row_bytes = blocks(level_width) * block_bytes;
        std::uint64_t const rows = blocks(level_height);
        std::uint64_t const level_bytes = row_bytes * rows;
        // The offset grows only by levels that fitted, so it never passes the end and the
        // subtraction cannot wrap.
        if (level_bytes > pixels.size() - offset)
        {
            break;
        }
        std::uint8_t* const start = pixels.data() + offset;
        // With an odd number of block rows the middle one keeps its place: of 3 rows, 0 and 2 are
        // swapped. The loop below still flips the blocks of the middle row.
        for (std::uint64_t row = 0; row < rows / 2; ++row)
        {
            std::swap_ranges(start + row * row_bytes, start + (row + 1) * row_bytes,
                             start + (rows - 1 - row) * row_bytes);
        }
        for (std::uint64_t block = 0; block < level_bytes; block += block_bytes)
        {
            flip_block(start + block, format);
        }
        offset += level_bytes;
    }
}

bool read_dds(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings)
{
    if (bytes == nullptr || size < 4 || load_u32(bytes) != fourcc("DDS "))
    {
        return false;
    }
    if (size < dds_header_end)
    {
        return false;
    }
    // The four-character code at offset 84 names the compression. Files without one of the three
    // codes below, uncompressed ones included, are refused.
    std::uint32_t const code = load_u32(bytes + 84);
    int format = 0;
    int components = GL_RGBA;
    std::uint64_t block_bytes = 16;
    if (code == fourcc("DXT1"))
    {
        format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        components = GL_RGB;
        // A DXT1 block takes 8 bytes; the other two formats keep the 16 set above.
        block_bytes = 8;
    }
    else if (code == fourcc("DXT3"))
    {
        format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    }
    else if (code == fourcc("DXT5"))
    {
        format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
    else
    {
        return false;
    }
    std::uint64_t width = load_u32(bytes + 16);
    std::uint64_t height = load_u32(bytes + 12);
    // Signed, so that skipping more levels than the file declares takes the count below zero
    // instead of wrapping to a huge one. A declared count of 0 ends at the same test as a file
    // whose levels were all skipped.
    std::int64_t mipmaps = load_u32(bytes + 28);

    // levels larger than the limit are left in the file
    std::uint64_t const limit = size_limit(settings);
    std::uint64_t skipped = 0;
    while (width > limit || height > limit)
    {
        // With a limit of 4096, an 8192 × 8192 DXT1 file skips 2048 × 2048 blocks of 8 bytes, or
        // 33554432 bytes. The product saturates because two sides near 2^32 make 2^60 blocks, and
        // 16 bytes for each would be 2^64, one more than 64 bits can hold.
        skipped = saturating_add(skipped, saturating_mul(blocks(width) * blocks(height), block_bytes));
        width /= 2;
        height /= 2;
        --mipmaps;
        write_log("Texture pixelcount exceeds specified limits, skipping mipmap level", log_type::generic);
    }
    if (mipmaps <= 0)
    {
        report_no_fitting_level(settings.name);
        return false;
    }
    std::uint64_t const after_header = size - dds_header_end;
    // Must come before the subtraction below, which would otherwise wrap; equality is refused too,
    // since no byte would be left for the kept levels.
    if (skipped >= after_header)
    {
        write_log("Bad texture: file " + quoted(settings.name) + " is malformed and holds no texture data.",
                  log_type::texture);
        return false;
    }
    std::uint64_t const data_bytes = after_header - skipped;
    // the upload takes every kept level from the data, each at least one block
    std::uint64_t needed = 0;
    std::uint64_t level_width = width;
    std::uint64_t level_height = height;
    // An 8 × 8 DXT1 image with 4 levels needs 32 + 8 + 8 + 8 = 56 bytes. Each round adds at least
    // one block, so the test on data_bytes ends the loop early even when the header declares
    // billions of levels.
    for (std::int64_t level = 0; level < mipmaps && needed <= data_bytes; ++level)
    {
        needed = saturating_add(needed, blocks(std::max<std::uint64_t>(level_width, 4)) *
                                            blocks(std::max<std::uint64_t>(level_height, 4)) * block_bytes);
        level_width = std::max<std::uint64_t>(1, level_width / 2);
        level_height = std::max<std::uint64_t>(1, level_height / 2);
    }
    if (needed > data_bytes)
    {
        report_truncated(settings.name);
        return false;
    }

    texture_image result;
    auto const* data = bytes + dds_header_end + skipped;
    // Copies everything to the end of the file, so bytes behind the last level come along; the
    // level count tells how much of it is used.
    result.pixels.assign(data, data + data_bytes);
    // Both sides are within the limit by now, and the limit came from an int, so the casts lose
    // nothing.
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    // the count that fits in an int: a larger one needs more data than any file holds, as checked above
    result.mipmap_count = static_cast<int>(std::min<std::int64_t>(mipmaps, std::numeric_limits<int>::max()));
    result.format = format;
    result.components = components;
    if (settings.dds_upper_origin)
    {
        // Works on the copy, after the large levels are gone, so the offsets start at the first
        // kept level and the caller's bytes stay untouched.
        flip_dxt_levels(result.pixels, format, result.width, result.height, result.mipmap_count);
    }
    image = std::move(result);
    return true;
}

// --- KTX -------------------------------------------------------------------

bool read_ktx(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings)
{
    texture_file_info info;
    if (!parse_texture_header(info, bytes, size))
    {
        write_error_log("Bad texture: KTX parsing failed", log_type::texture);
        return false;
    }
    if (info.format != texture_format::etc2a)
    {
        write_error_log("Bad texture: currently unsupported KTX type", log_type::texture);
        return false;
    }
    std::uint64_t const limit = size_limit(settings);
    texture_image result;
    result.format = GL_COMPRESSED_RGBA8_ETC2_EAC;
    result.components = GL_RGBA;
    std::uint64_t mipmaps = info.mipmap_count;
    bool taken = false;
    // The walk visits the skipped levels as well, because each step starts from the level before
    // it.
    for (auto walk = info.first_level(); walk.level < info.mipmap_count; info.next_level(walk))
    {
        texture_subimage level;
        // Asked for skipped levels too, so a file cut short within one of them is refused even if
        // that level would not be kept.
        if (!info.level_image(walk, level, bytes, size))
        {
            report_truncated(settings.name);
            return false;
        }
        if (!taken)
        {
            // Overwritten by each level until one fits, so the image ends up with the size of the
            // first kept level. The clamp matters only for levels that are then skipped.
            result.width = static_cast<int>(std::min<std::uint64_t>(level.width, std::numeric_limits<int>::max()));
            result.height = static_cast<int>(std::min<std::uint64_t>(level.height, std::numeric_limits<int>::max()));
            if (level.width > limit || level.height > limit)
            {
                // For sides of 8192 and a limit of 4096, 14 levels become 13. The continue still
                // advances the walk.
                --mipmaps;
                continue;
            }
            // From here on levels are appended without a test against the limit, as the first one
            // that fits settles the size of the image.
            taken = true;
        }
        result.pixels.insert(result.pixels.end(), level.data, level.data + level.size);
    }
    if (!taken)
    {
        report_no_fitting_level(settings.name);
        return false;
    }
    // every kept level is in the file, so the count is small
    result.mipmap_count = static_cast<int>(mipmaps);
    image = std::move(result);
    return true;
}

// --- TGA -------------------------------------------------------------------

namespace
{

constexpr std::size_t tga_header_size = 18;

// Halves the image: each pixel of the result is the mean of a 2 × 2 block, a last odd row or column dropped.
void halve_bgra(std::vector<std::uint8_t>& pixels, std::uint64_t& width, std::uint64_t& height)
{
    std::uint64_t const half_width = width / 2;
    std::uint64_t const half_height = height / 2;
    std::vector<std::uint8_t> half(half_width * half_height * 4);
    for (std::uint64_t y = 0; y < half_height; ++y)
    {
        std::uint8_t const* const row0 = pixels.data() + (2 * y) * width * 4;
        // The stride is the old full width, odd last column included; using twice the half width
        // would slant the picture when the width is odd.
        std::uint8_t const* const row1 = row0 + width * 4;
        std::uint8_t* const out = half.data() + y * half_width * 4;
        for (std::uint64_t x = 0; x < half_width; ++x)
        {
            for (std::uint64_t c = 0; c < 4; ++c)
            {
                // Each result pixel covers two source pixels of 4 bytes: for x = 1 and c = 2 the
                // bytes read are 10 and 14 of both rows, and the mean goes to byte 6.
                std::uint64_t const left = 8 * x + c;
                // Each byte is divided before the sum, so four bytes of 255 give 4 × 63 = 252.
                out[4 * x + c] = static_cast<std::uint8_t>(row0[left] / 4 + row0[left + 4] / 4 + row1[left] / 4 +
                                                           row1[left + 4] / 4);
            }
        }
    }
    pixels = std::move(half);
    width = half_width;
    height = half_height;
}

} // namespace

bool read_tga(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings)
{
    if (bytes == nullptr || size < tga_header_size)
    {
        return false;
    }
    std::uint64_t const id_length = bytes[0];
    int const type = bytes[2];
    std::uint64_t width = load_u16(bytes + 12);
    std::uint64_t height = load_u16(bytes + 14);
    // Depths of 8, 24 and 32 bits give 1, 3 and 4 bytes; 16 bits gives 2 and is refused below.
    std::uint64_t const pixel_bytes = bytes[16] / 8;
    // This bit is set when the file stores its top row first.
    bool const top_origin = (bytes[17] & 0x20) != 0;
    // Type 2 holds raw pixels and type 10 run-length packets; colour-mapped files and the other
    // types are refused.
    if (width == 0 || height == 0 || (pixel_bytes != 1 && pixel_bytes != 3 && pixel_bytes != 4) ||
        (type != 2 && type != 10))
    {
        return false;
    }
    // An id field of up to 255 bytes may stand between the header and the pixels.
    std::uint64_t position = tga_header_size + id_length;
    if (position > size)
    {
        report_truncated(settings.name);
        return false;
    }
    std::uint64_t const count = width * height;
    // For 24-bit run-length data, 100 bytes hold at most 25 packets of 4 bytes, so the check below
    // lets through at most 3200 pixels.
    std::uint64_t const available = size - position;
    // nothing is allocated for pixels the file cannot hold: raw pixels take their bytes, and a run-length packet of
    // 1 + pixel bytes gives at most 128 pixels
    if ((type == 2 && count * pixel_bytes > available) || (type == 10 && count > available / (1 + pixel_bytes) * 128))
    {
        report_truncated(settings.name);
        return false;
    }

    std::vector<std::uint8_t> pixels(count * 4);
    // bytes a pixel of the file does not cover keep their value: 255, so grey and colour pixels get full alpha
    std::array<std::uint8_t, 4> word{0xFF, 0xFF, 0xFF, 0xFF};
    auto read_pixel = [&]
    {
        // Does no bounds check of its own: raw data was checked as a whole above, and the packet
        // loop checks each packet before it reads.
        std::memcpy(word.data(), bytes + position, pixel_bytes);
        position += pixel_bytes;
        if (pixel_bytes == 1)
        {
            // Grey goes into all three colour bytes, while the fourth stays at 255.
            word[1] = word[2] = word[0];
        }
    };
    std::uint8_t* out = pixels.data();
    if (type == 2)
    {
        for (std::uint64_t index = 0; index < count; ++index, out += 4)
        {
            read_pixel();
            std::memcpy(out, word.data(), 4);
        }
    }
    else
    {
        std::uint64_t written = 0;
        while (written < count)
        {
            if (position >= size)
            {
                report_truncated(settings.name);
                return false;
            }
            // The low seven bits hold the run length less one, the top bit says whether one pixel
            // is repeated: 0x82 is one pixel written three times, 0x02 three pixels read one by
            // one. A run is thus at least 1 and the loop always moves on.
            std::uint8_t const packet = bytes[position++];
            // a packet that would run past the image is cut
            std::uint64_t const run = std::min<std::uint64_t>((packet & 0x7F) + 1, count - written);
            bool const repeated = (packet & 0x80) != 0;
            // A repeated packet needs the bytes of one pixel, a raw one those of its whole run,
            // counted after the cut.
            if ((repeated ? pixel_bytes : run * pixel_bytes) > size - position)
            {
                report_truncated(settings.name);
                return false;
            }
            if (repeated)
            {
                // Read once before the loop; word then keeps the pixel for every write of the run.
                read_pixel();
            }
            for (std::uint64_t index = 0; index < run; ++index, out += 4)
            {
                if (!repeated)
                {
                    read_pixel();
                }
                std::memcpy(out, word.data(), 4);
            }
            written += run;
        }
    }
    if (top_origin)
    {
        // Row 0 of the result is the bottom row, so files stored from the top are turned over; the
        // middle row of an odd height stays in place.
        std::uint64_t const row_bytes = width * 4;
        for (std::uint64_t row = 0; row < height / 2; ++row)
        {
            std::swap_ranges(pixels.begin() + row * row_bytes, pixels.begin() + (row + 1) * row_bytes,
                             pixels.begin() + (height - 1 - row) * row_bytes);
        }
    }
    std::uint64_t const limit = size_limit(settings);
    // Both sides are halved together, and a side of 1 cannot be halved again. With a limit of
    // 4096, 8192 × 2 becomes 4096 × 1 and fits, while 16384 × 2 stops at 8192 × 1 and is refused
    // below.
    while ((width > limit || height > limit) && width >= 2 && height >= 2)
    {
        write_log("Texture pixelcount exceeds specified limits, downsampling data", log_type::generic);
        halve_bgra(pixels, width, height);
    }
    if (width > limit || height > limit)
    {
        return false;
    }
    texture_image result;
    result.pixels = std::move(pixels);
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    result.mipmap_count = 1;
    result.format = GL_BGRA;
    // The pixels take four bytes whatever the file had; components records whether the alpha came
    // from the file or was filled in.
    result.components = pixel_bytes == 4 ? GL_RGBA : GL_RGB;
    image = std::move(result);
    return true;
}

// --- .tex ------------------------------------------------------------------

bool read_tex(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings)
{
    if (bytes == nullptr || size < 4)
    {
        return false;
    }
    // The tag is exactly four characters, so the space in "RGB " is part of it.
    std::string const kind(reinterpret_cast<char const*>(bytes), 4);
    std::uint64_t pixel_bytes = 0;
    if (kind == "RGB ")
    {
        pixel_bytes = 3;
    }
    else if (kind == "RGBA")
    {
        pixel_bytes = 4;
    }
    else
    {
        write_error_log("Bad texture: unrecognized TEX texture sub-format: " + kind, log_type::texture);
        return false;
    }
    // The header is the tag, then width and height in four bytes each; the pixels follow at byte
    // 12.
    if (size < 12)
    {
        return false;
    }
    std::uint64_t const width = load_u32(bytes + 4);
    std::uint64_t const height = load_u32(bytes + 8);
    // Two sides near 2^32 almost fill 64 bits already, and the factor of 3 or 4 would overflow;
    // the saturated value fails the test below instead of wrapping to a small one.
    std::uint64_t const needed = saturating_mul(saturating_mul(width, height), pixel_bytes);
    // The tests against int are needed besides the byte count: with one side 0 nothing is needed,
    // however large the other side is.
    if (needed > size - 12 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
    {
        report_truncated(settings.name);
        return false;
    }
    texture_image result;
    result.pixels.assign(bytes + 12, bytes + 12 + needed);
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    result.mipmap_count = 1;
    // Three-byte pixels are not widened here, so the data format has to follow the tag as well.
    result.format = result.components = pixel_bytes == 4 ? GL_RGBA : GL_RGB;
    image = std::move(result);
    return true;
}

// --- PNG, BMP, JPEG ----------------------------------------------------------

namespace
{

// The most pixels a file of `size` bytes can hold: a BMP at least one bit a pixel; a JPEG at least one bit for each
// 8 × 8 block of each component (512 pixels a byte, taken twice over); a PNG, and any other picture stb_image reads,
// one bit a pixel deflated at most 1032 to 1.
std::uint64_t stb_pixel_bound(std::uint8_t const* bytes, std::size_t size)
{
    // For 100 bytes the bound is 800 pixels for a BMP, 102400 for a JPEG and 825600 for the rest.
    // The caller has limited the size to an int, so these products stay far below 64 bits.
    std::uint64_t const length = size;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    {
        return length * 8;
    }
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
    {
        return length * 1024;
    }
    return length * 8 * 1032;
}

} // namespace

bool read_stb(texture_image& image, std::uint8_t const* bytes, std::size_t size, texture_read_settings const& settings)
{
    // stb_image takes the length as an int, so a larger file could not be passed on.
    if (bytes == nullptr || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        write_error_log("Bad texture: image file too large", log_type::generic);
        return false;
    }
    // The header is probed before decoding. If the probe itself fails, the decoder still runs, and
    // its failure reason is what reaches the log.
    int width = 0;
    int height = 0;
    int channels = 0;
    // a header may declare far more pixels than its file can hold; stb_image would make room for all of them
    if (stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) != 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > stb_pixel_bound(bytes, size))
    {
        report_truncated(settings.name);
        return false;
    }
    // row 0 of a texture is the bottom row of the picture
    stbi_set_flip_vertically_on_load_thread(1);
    // The last argument asks for four bytes a pixel whatever the file holds, while channels still
    // receives the file's own count.
    stbi_uc* const pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    // The setting stays with the thread, so it is put back before the failure test can return;
    // otherwise later stb_image loads on this thread would come out flipped.
    stbi_set_flip_vertically_on_load_thread(0);
    if (pixels == nullptr)
    {
        char const* const reason = stbi_failure_reason();
        write_error_log(reason != nullptr ? reason : "unknown image decoding failure", log_type::generic);
        return false;
    }
    texture_image result;
    // The sides are widened before the multiplication, which could overflow an int. The buffer
    // belongs to stb_image, so its pixels are copied first and then freed with its own function.
    result.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    result.width = width;
    result.height = height;
    result.mipmap_count = 1;
    result.format = GL_RGBA;
    result.components = channels == 4 ? GL_RGBA : GL_RGB;
    image = std::move(result);
    return true;
}

} // namespace texture_readers
