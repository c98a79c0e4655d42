// The binary forms of vertices and their extra data. Bits of the first byte: 0 with tangents, 1 the packed form,
// 2 extra data instead of vertices. The rest is read record by record until the stream ends. The plain form keeps
// every bit, so each record written again gives the bytes read; the packed form loses precision once, after which
// writing and reading again changes nothing.
#include "core/binary_stream.h"
#include "fuzz/support/fuzz_support.h"
#include "gfx/vertex.h"

#include <sstream>
#include <string>

namespace
{

template <typename Record>
std::string written(Record const& Value, bool Packed, bool Tangent)
{
    std::ostringstream out;
    if constexpr (std::is_same_v<Record, gfx::basic_vertex>)
    {
        Packed ? Value.serialize_packed(out, Tangent) : Value.serialize(out, Tangent);
    }
    else
    {
        Packed ? Value.serialize_packed(out) : Value.serialize(out);
    }
    return out.str();
}

template <typename Record>
bool read(Record& Value, std::istream& In, bool Packed, bool Tangent)
{
    if constexpr (std::is_same_v<Record, gfx::basic_vertex>)
    {
        Packed ? Value.deserialize_packed(In, Tangent) : Value.deserialize(In, Tangent);
    }
    else
    {
        Packed ? Value.deserialize_packed(In) : Value.deserialize(In);
    }
    return static_cast<bool>(In);
}

template <typename Record>
void read_all(std::string const& Bytes, bool Packed, bool Tangent)
{
    std::istringstream in(Bytes);
    for (;;)
    {
        auto const start = static_cast<std::size_t>(in.tellg());
        Record value;
        if (!read(value, in, Packed, Tangent))
        {
            return;
        }
        auto const stop = static_cast<std::size_t>(in.tellg());
        auto const once = written(value, Packed, Tangent);
        KQ29_FUZZ_CHECK(once.size() == stop - start);
        if (!Packed)
        {
            KQ29_FUZZ_CHECK(once == Bytes.substr(start, stop - start));
            continue;
        }
        std::istringstream again(once);
        Record reread;
        KQ29_FUZZ_CHECK(read(reread, again, Packed, Tangent));
        KQ29_FUZZ_CHECK(written(reread, Packed, Tangent) == once);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    if (Size == 0)
    {
        return 0;
    }
    unsigned const options = Data[0];
    bool const tangent = (options & 1) != 0;
    bool const packed = (options & 2) != 0;
    std::string const bytes(fuzz::text(Data + 1, Size - 1));
    if (options & 4)
    {
        read_all<gfx::vertex_userdata>(bytes, packed, tangent);
    }
    else
    {
        read_all<gfx::basic_vertex>(bytes, packed, tangent);
    }
    return 0;
}
