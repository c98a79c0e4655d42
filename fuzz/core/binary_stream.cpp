// The little-endian field readers. The first byte is a count n, the next n bytes name the fields to read in turn
// (each taken modulo 13: u8, u16, u32, u64, f32, f64, bool16, string, dvec3, uvec3, uvec4, mat4f, mat4d), and the
// rest is the stream. A field read in whole is written again, and for every field whose form keeps each bit the
// bytes written must be the bytes read.
#include "core/binary_stream.h"
#include "fuzz/support/fuzz_support.h"

#include <sstream>
#include <string>

namespace
{

template <typename Value, typename Read, typename Write>
bool copy_vector(std::istream& In, std::ostream& Out, Read ReadValue, Write WriteValue)
{
    Value value{};
    ReadValue(In, value);
    WriteValue(Out, value);
    return true;
}

// Writes the field read from In to Out; false for the forms that do not keep every bit.
bool copy_field(unsigned Code, std::istream& In, std::ostream& Out)
{
    switch (Code)
    {
    case 0:
        stream_write_u8(Out, stream_read_u8(In));
        return true;
    case 1:
        stream_write_u16(Out, stream_read_u16(In));
        return true;
    case 2:
        stream_write_u32(Out, stream_read_u32(In));
        return true;
    case 3:
        stream_write_u64(Out, stream_read_u64(In));
        return true;
    case 4:
        stream_write_f32(Out, stream_read_f32(In));
        return true;
    case 5:
        stream_write_f64(Out, stream_read_f64(In));
        return true;
    case 6:
        stream_write_bool16(Out, stream_read_bool16(In)); // every value but 1 reads as false
        return false;
    case 7:
        stream_write_cstring(Out, stream_read_cstring(In));
        return true;
    case 8:
        return copy_vector<glm::dvec3>(In, Out, stream_read_dvec3, stream_write_dvec3);
    case 9:
        return copy_vector<glm::uvec3>(In, Out, stream_read_uvec3, stream_write_uvec3);
    case 10:
        return copy_vector<glm::uvec4>(In, Out, stream_read_uvec4, stream_write_uvec4);
    case 11:
        return copy_vector<glm::mat4>(In, Out, stream_read_mat4f, stream_write_mat4f);
    default:
        copy_vector<glm::mat4>(In, Out, stream_read_mat4d, stream_write_mat4f); // rounded to float
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    if (Size == 0)
    {
        return 0;
    }
    std::size_t const count = std::min<std::size_t>(Data[0], Size - 1);
    auto const* codes = Data + 1;
    std::string const stream_bytes(fuzz::text(Data + 1 + count, Size - 1 - count));
    std::istringstream in(stream_bytes);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto const start = static_cast<std::size_t>(in.tellg());
        std::ostringstream out;
        bool const exact = copy_field(codes[i] % 13u, in, out);
        if (!in)
        {
            break; // the stream ended inside the field
        }
        auto const stop = static_cast<std::size_t>(in.tellg());
        KQ29_FUZZ_CHECK(stop > start && stop <= stream_bytes.size());
        if (exact)
        {
            KQ29_FUZZ_CHECK(out.str() == stream_bytes.substr(start, stop - start));
        }
    }
    return 0;
}
