// The binary model format ".e3d": one chunk "E3D0" holding chunks of sub-model records, transforms, indices,
// vertices, texture names and sub-model names. A chunk is a four-byte tag (three letters and a version digit) and a
// 32-bit length that counts the whole chunk, its eight header bytes included. All numbers are little-endian.
//
// The reader takes the bytes from memory and checks every length, count, link and index against what is really
// there before it allocates or hands anything on, so that a damaged file fails with one "e3d: " line.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/binary_stream.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/replace_file.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_formats.h"
#include "model/submodel_walk.h"

namespace
{

constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t record_field_bytes = 164; // the rest of a record is zero
// Equals the reader's record size for version digit 0, (0 + 4) * 64 = 256, so this size and the
// "SUB0" tag must change together.
constexpr std::size_t written_record_size = 256;

// "convertmodels" bits of the writer
constexpr int convert_plain_vertices = 0x8;
// When set, WriteRecord leaves the opaque and translucent bits out of the records. BindBinary then
// finds neither bit on loading and chooses the pass from the opacity of the material.
constexpr int convert_material_passes = 0x10;

// vertex layouts of "VNT<d>", d & 3
constexpr int layout_plain = 0;
// The layouts double as indices into the size tables of vertex_size, so their values must stay 0
// to 2. Adding 4 to the digit means that user data follows each vertex: "VNT5" is this layout with
// user data.
constexpr int layout_packed = 1;
constexpr int layout_plain_tangent = 2;

// --- little-endian loads from bytes ---

std::uint16_t load_u16(char const* p)
{
    // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended. The
    // bytes 34 12 give 0x1234. None of these loads checks a bound; the caller must have made sure
    // that the bytes are there.
    auto const* b = reinterpret_cast<unsigned char const*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Puts the value together byte by byte, so the address needs no alignment and the result does not
// depend on the byte order of the machine. The other 32-bit and 64-bit loads are built on this
// one.
std::uint32_t load_u32(char const* p)
{
    auto const* b = reinterpret_cast<unsigned char const*>(p);
    // The widening to 32 bits unsigned comes before the shifts. A plain byte is promoted to int,
    // and one of 0x80 or more shifted left by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint64_t load_u64(char const* p)
{
    return static_cast<std::uint64_t>(load_u32(p)) | (static_cast<std::uint64_t>(load_u32(p + 4)) << 32);
}

std::int32_t load_i32(char const* p)
{
    return static_cast<std::int32_t>(load_u32(p));
}

float load_f32(char const* p)
{
    return std::bit_cast<float>(load_u32(p));
}

glm::vec2 load_vec2(char const* p)
{
    return {load_f32(p), load_f32(p + 4)};
}

glm::vec3 load_vec3(char const* p)
{
    return {load_f32(p), load_f32(p + 4), load_f32(p + 8)};
}

glm::vec4 load_vec4(char const* p)
{
    return {load_f32(p), load_f32(p + 4), load_f32(p + 8), load_f32(p + 12)};
}

// --- chunks ---

struct chunk
{
    std::string_view tag;
    // Both members are views into the bytes given to chunk_at and own nothing, so a chunk must not
    // outlive the file data.
    std::span<char const> content;

    // Compares the three letters and leaves out the version digit, so that "VNT0" and "VNT5" both
    // match "VNT". The caller then decides which versions it takes.
    bool is(std::string_view kind) const { return tag.substr(0, 3) == kind; }
    // the version digit that ends the tag, or -1
    int version() const { return (tag[3] >= '0' && tag[3] <= '9') ? tag[3] - '0' : -1; }
};

// The chunk at the start of the bytes; its length must cover its header and stay within the bytes.
chunk chunk_at(std::span<char const> bytes)
{
    // This test has to come first: the length is read from bytes 4 to 7, which exist only when a
    // whole header is there.
    if (bytes.size() < chunk_header_size)
    {
        throw model_file_error("e3d: truncated chunk header");
    }
    // A length below 8 would make the subtraction for the content wrap around, and would let the
    // loop in ReadBinaryData stand still. A length of exactly 8 is valid and gives empty content.
    std::uint32_t const length = load_u32(bytes.data() + 4);
    if (length < chunk_header_size || length > bytes.size())
    {
        throw model_file_error("e3d: bad chunk length");
    }
    return {std::string_view(bytes.data(), 4), bytes.subspan(chunk_header_size, length - chunk_header_size)};
}

// The names of a "TEX0" or "NAM0" chunk: NUL-terminated, one after another to the end of the chunk.
std::vector<std::string> read_names(std::span<char const> content)
{
    std::vector<std::string> names;
    char const* cursor = content.data();
    char const* const end = content.data() + content.size();
    while (cursor < end)
    {
        // Without a NUL before the end, std::find gives the end itself, so an unterminated last
        // name is still taken.
        char const* const stop = std::find(cursor, end, '\0');
        names.emplace_back(cursor, stop);
        // Steps over the NUL but never past the end. Empty names are kept, because records refer
        // to names by position: the bytes "a", NUL, NUL, "b" give three entries, and "b" is number
        // 2.
        cursor = stop == end ? end : stop + 1;
    }
    return names;
}

// The record's fields; the transform number goes to the reader's list, which binds it later.
void read_record(TSubModel& node, char const* r, std::int32_t& transform_number)
{
    // The offsets must stay in step with the order of the writes in WriteRecord. The caller passes
    // at least 256 bytes per record, so the last load, at 160 to 163, stays inside. Links,
    // transform numbers and name numbers are taken as they are, because they can be checked only
    // when all chunks have been read; ReadBinaryData does that.
    node.nextIndex = load_i32(r + 0);
    node.childIndex = load_i32(r + 4);
    node.type = load_i32(r + 8);
    node.nameIndex = load_i32(r + 12);
    node.animation = load_i32(r + 16);
    node.flags = load_u32(r + 20);
    transform_number = load_i32(r + 24);
    node.vertexCount = load_i32(r + 28);
    node.firstVertex = load_i32(r + 32);
    node.textureIndex = load_i32(r + 36);
    // 40: a 1.0 of no meaning
    node.selfIllumination = load_f32(r + 44);
    node.ambient = load_vec4(r + 48);
    node.diffuse = load_vec4(r + 64);
    node.specular = load_vec4(r + 80);
    node.emission = load_vec4(r + 96);
    node.wireSize = load_f32(r + 112);
    node.maxDistanceSq = load_f32(r + 116);
    node.minDistanceSq = load_f32(r + 120);
    node.nearAttenuationStart = load_f32(r + 124);
    node.nearAttenuationEnd = load_f32(r + 128);
    node.useNearAttenuation = load_u32(r + 132) != 0;
    node.farAttenuationDecay = load_i32(r + 136);
    node.farDecayRadius = load_f32(r + 140);
    node.cosFalloff = load_f32(r + 144);
    node.cosHotspot = load_f32(r + 148);
    node.cosView = load_f32(r + 152);
    node.indexCount = load_i32(r + 156);
    node.firstIndex = load_i32(r + 160);
    node.initialised = true;
    // The counts are later cast to std::size_t, where a negative one would become huge. The first
    // vertex and first index need no such test, since they serve only to sort the groups.
    if (node.vertexCount < 0)
    {
        throw model_file_error("e3d: negative vertex count");
    }
    if (node.indexCount < 0)
    {
        throw model_file_error("e3d: negative index count");
    }
}

// The nodes with a positive count, in the order of their first element: the order of their groups in the data.
template <class Count, class First>
std::vector<TSubModel*> groups_in_order(TSubModel* records, std::size_t count, Count count_of, First first_of)
{
    // Holds pointers into the record array, which must neither move nor be freed while the groups
    // are in use.
    std::vector<TSubModel*> groups;
    for (std::size_t n = 0; n < count; ++n)
    {
        if (count_of(records[n]) > 0)
        {
            groups.push_back(&records[n]);
        }
    }
    // The first-element number decides the order and nothing else: the groups are then read back
    // to back. A group with first 0 and count 4 and another with first 10 and count 2 take
    // elements 0 to 3 and 4 to 5 of the chunk. Groups with the same first number keep their record
    // order, because the sort is stable.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](TSubModel const* a, TSubModel const* b) { return first_of(*a) < first_of(*b); });
    return groups;
}

// The sum of the groups' counts, checked against the bytes there are for them and against the model's counters.
template <class Count>
std::size_t total_count(std::vector<TSubModel*> const& groups, Count count_of, std::size_t element_size,
                        std::size_t available, std::int32_t already, char const* too_short)
{
    // Summed in 64 bits, since the 32-bit counts of many records can together exceed 32 bits.
    std::uint64_t total = 0;
    for (TSubModel const* node : groups)
    {
        total += static_cast<std::uint64_t>(count_of(*node));
    }
    // Dividing the bytes avoids the overflow that multiplying the total could cause. With 100
    // bytes and 32 per vertex there is room for 3, so a total of 4 fails. This runs before any
    // group allocates its list, which keeps a false count from asking for memory that the file
    // cannot fill.
    if (total > available / element_size)
    {
        throw model_file_error(too_short);
    }
    // The model's counters are 32-bit signed and add up over several chunks of one kind. Testing
    // against what is left below the maximum keeps the later addition from overflowing.
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() - already))
    {
        throw model_file_error("e3d: too much geometry");
    }
    return static_cast<std::size_t>(total);
}

// Decoding tables of the packed forms, made once from glm's own unpacking, so that each value comes out exactly as
// glm gives it: a look-up instead of the bit-by-bit conversion of each of the millions of values of a large model.
struct packed_tables
{
    // One entry for each 16-bit pattern, so a half float is its own index: entry 0x3C00 holds 1.0.
    // At 256 KiB the table lives on the heap rather than inside the object.
    std::vector<float> half = std::vector<float>(65536);
    std::array<float, 1024> snorm10{}; // a 10-bit field of the 10-10-10-2 packing
    std::array<float, 4> snorm2{};     // its 2-bit field

    packed_tables()
    {
        for (std::uint32_t value = 0; value < half.size(); ++value)
        {
            half[value] = glm::unpackHalf1x16(static_cast<std::uint16_t>(value));
        }
        for (std::uint32_t value = 0; value < snorm10.size(); ++value)
        {
            // The lowest ten bits of the packing are x, so the plain value fills that field and
            // the other three stay zero.
            snorm10[value] = glm::unpackSnorm3x10_1x2(value).x;
        }
        for (std::uint32_t value = 0; value < snorm2.size(); ++value)
        {
            // The w field is the top two bits, hence the shift by 30. Bits 01 give 1 and bits 11
            // give -1, which is how a tangent keeps its sign.
            snorm2[value] = glm::unpackSnorm3x10_1x2(value << 30).w;
        }
    }

    // Takes x, y and z from the low 30 bits, x lowest. The masks keep every index below 1024, so
    // no input can reach outside the table. The top two bits are ignored here; the tangent looks
    // them up in snorm2 itself.
    glm::vec3 snorm3(std::uint32_t packed) const
    {
        return {snorm10[packed & 0x3FF], snorm10[(packed >> 10) & 0x3FF], snorm10[(packed >> 20) & 0x3FF]};
    }
};

// The tables are built at the first call, so a program that loads no packed vertices never pays
// for them. Initialising a local static is thread-safe in C++, and the tables are const
// afterwards.
packed_tables const& packed()
{
    static packed_tables const tables;
    return tables;
}

// The bytes that one vertex takes in the file, which total_count needs for its bounds check. They
// must equal what read_vertex_group steps over per vertex, or that check would no longer cover the
// reads. The layout must be 0 to 2, which ReadBinaryData makes sure of beforehand.
std::size_t vertex_size(int layout, bool userdata)
{
    // Plain is position 12, normal 12 and texture 8; packed is 8, 4 and 4 with 4 more for the
    // tangent; the third is plain with a 16-byte tangent. "VNT6" is layout 6 & 3 = 2 with user
    // data, so 48 + 16 = 64 bytes.
    std::size_t const sizes[] = {32, 20, 48};
    std::size_t const userdata_sizes[] = {16, 8, 16};
    return sizes[layout] + (userdata ? userdata_sizes[layout] : 0);
}

// One group of vertices in the layout, straight into the node's lists; gives the position after them.
char const* read_vertex_group(TSubModel& node, char const* p, int layout, bool userdata)
{
    // The cast relies on read_record having refused negative counts. The bytes behind p are not
    // checked again here: total_count has compared the sum of all groups with the chunk.
    auto const count = static_cast<std::size_t>(node.vertexCount);
    node.vertices.assign(count, gfx::basic_vertex{});
    node.userData.clear();
    if (userdata)
    {
        node.userData.resize(count);
    }
    gfx::basic_vertex* vertex = node.vertices.data();
    gfx::vertex_userdata* extra = node.userData.data();
    if (layout == layout_plain_tangent && !userdata && std::endian::native == std::endian::little)
    {
        // the stored form is the vertex record itself
        static_assert(offsetof(gfx::basic_vertex, normal) == 12 && offsetof(gfx::basic_vertex, texture) == 24 &&
                      offsetof(gfx::basic_vertex, tangent) == 32);
        // One copy replaces the loop below. It is possible only without user data, which would lie
        // between the vertices, and only where floats in memory have the byte order of the file.
        // The record must also be 48 bytes long, the size that vertex_size counts for this layout.
        std::memcpy(static_cast<void*>(vertex), p, count * sizeof(gfx::basic_vertex));
        return p + count * sizeof(gfx::basic_vertex);
    }
    if (layout == layout_packed)
    {
        // as gfx::basic_vertex::deserialize_packed reads them
        packed_tables const& tables = packed();
        float const* const half = tables.half.data();
        for (std::size_t n = 0; n < count; ++n, ++vertex)
        {
            // Eight bytes hold four half floats; the first three are x, y and z, and the top 16
            // bits are not used.
            std::uint64_t const position = load_u64(p);
            vertex->position = {half[position & 0xFFFF], half[(position >> 16) & 0xFFFF], half[(position >> 32) & 0xFFFF]};
            vertex->normal = tables.snorm3(load_u32(p + 8));
            vertex->texture = {half[load_u16(p + 12)], half[load_u16(p + 14)]};
            std::uint32_t const tangent = load_u32(p + 16);
            vertex->tangent = glm::vec4(tables.snorm3(tangent), tables.snorm2[tangent >> 30]);
            p += 20;
            if (userdata)
            {
                // User data is interleaved: it follows its own vertex, packed as four half floats
                // in this layout and stored as four plain floats in the others.
                extra[n].data = gfx::packing::unpack_half4(load_u64(p));
                p += 8;
            }
        }
        return p;
    }
    for (std::size_t n = 0; n < count; ++n, ++vertex)
    {
        vertex->position = load_vec3(p);
        vertex->normal = load_vec3(p + 12);
        vertex->texture = load_vec2(p + 24);
        p += 32;
        if (layout == layout_plain_tangent)
        {
            vertex->tangent = load_vec4(p);
            p += 16;
        }
        if (userdata)
        {
            extra[n].data = load_vec4(p);
            p += 16;
        }
    }
    // A plain chunk is the one form in which normals are tested for unit length. Types from
    // transform upwards are left out, and a mode other than 0 is not overwritten.
    if (layout == layout_plain && node.type < submodel_type::transform && node.normalsMode == 0)
    {
        // Compares the squared length, which saves a square root. The tolerance of 0.01 lets
        // lengths from about 0.995 to 1.005 pass. One normal outside it is enough to switch the
        // whole sub-model to mode 2.
        bool const off_unit = std::any_of(node.vertices.begin(), node.vertices.end(),
                                          [](gfx::basic_vertex const& v)
                                          { return std::abs(glm::dot(v.normal, v.normal) - 1.f) > 0.01f; });
        if (off_unit)
        {
            node.normalsMode = 2;
            write_log("Bad model: non-unit normal vector(s) encountered during sub-model geometry deserialization",
                      log_type::model);
        }
    }
    return p;
}

// One group of indices of the width, straight into the node's list; each must address one of its vertices.
char const* read_index_group(TSubModel& node, char const* p, int width)
{
    auto const count = static_cast<std::size_t>(node.indexCount);
    node.indices.resize(count);
    std::uint32_t* const index = node.indices.data();
    std::uint32_t largest = 0;
    // Loads and widens the indices and finds the largest in the same pass, so the range check
    // below needs no second run over the data. The load is a generic parameter, which gives each
    // width its own loop without a test per index.
    auto const widen = [&](auto load, std::size_t step)
    {
        for (std::size_t n = 0; n < count; ++n)
        {
            index[n] = load(p + n * step);
            largest = std::max(largest, index[n]);
        }
    };
    if (width == 1)
    {
        // The cast to an unsigned byte matters where char is signed: the byte 0xFF must become
        // 255, not 4294967295.
        widen([](char const* at) -> std::uint32_t { return static_cast<std::uint8_t>(*at); }, 1);
    }
    else if (width == 2)
    {
        widen([](char const* at) -> std::uint32_t { return load_u16(at); }, 2);
    }
    else
    {
        widen([](char const* at) { return load_u32(at); }, 4);
    }
    // Indices count from the first vertex of their own sub-model, not of the chunk. With 4
    // vertices, 0 to 3 pass and 4 fails. The test uses the count in the record rather than the
    // loaded list, so the IDX chunk may come before the VNT chunk.
    if (count > 0 && (node.vertexCount <= 0 || largest >= static_cast<std::uint32_t>(node.vertexCount)))
    {
        throw model_file_error("e3d: index beyond the vertices of its sub-model");
    }
    return p + count * static_cast<std::size_t>(width);
}

} // namespace

// --- reading ---

void TModel3d::ReadBinaryModel(std::string const& file, bool dynamic)
{
    write_log("Loading binary format 3d model data from \"" + file + "\"...", log_type::model);
    // Opened at its end, so that tellg gives the size for the buffer before the first read.
    std::ifstream input(resolve_path(file), std::ios::binary | std::ios::ate);
    std::vector<char> data;
    if (input)
    {
        data.resize(static_cast<std::size_t>(input.tellg()));
        input.seekg(0);
        input.read(data.data(), static_cast<std::streamsize>(data.size()));
    }
    // Catches both a file that did not open and a read that came up short, as either leaves the
    // stream in a failed state. An empty file passes this test and fails in ReadBinaryData as a
    // truncated header.
    if (!input)
    {
        throw std::runtime_error("cannot read \"" + file + "\"");
    }
    ReadBinaryData(data, dynamic);
    write_log("Finished loading 3d model data from \"" + file + "\"", log_type::model);
}

// Works in stages that must keep their order: read all chunks into the records and lists, check
// the numbers that cross between them, bind the nodes, then hand the geometry to the renderer.
// Transforms, textures and names may therefore come in any order in the file, while VNT and IDX
// need the SUB chunk first.
void TModel3d::ReadBinaryData(std::span<char const> data, bool dynamic)
{
    try
    {
        // The tag is tested before the length, so that a file of another kind is reported as such
        // and not as one with a bad length. Fewer than four bytes fall through to chunk_at, which
        // reports a truncated header.
        if (data.size() >= 4 && std::string_view(data.data(), 4) != "E3D0")
        {
            throw model_file_error("e3d: unknown main chunk");
        }
        chunk const main = chunk_at(data);
        root = nullptr;

        TSubModel* records = nullptr;
        std::size_t count = 0;
        std::vector<std::int32_t> transform_numbers;
        bool have_records = false;
        bool have_transforms = false;
        bool have_textures = false;
        bool have_names = false;
        bool tangents_stored = false;

        // Only the content of the main chunk is walked; bytes after it are ignored.
        std::span<char const> rest = main.content;
        while (!rest.empty())
        {
            chunk const part = chunk_at(rest);
            // Moves on before the chunk is looked at, so each "continue" below skips the whole
            // chunk. A step is at least the 8 header bytes, which means that the loop ends for any
            // input.
            rest = rest.subspan(chunk_header_size + part.content.size());
            int const version = part.version();
            if (version < 0)
            {
                continue;
            }
            if (part.is("SUB"))
            {
                if (have_records)
                {
                    throw model_file_error("e3d: duplicated SUB chunk");
                }
                have_records = true;
                // The version digit sets the record size in steps of 64 bytes: 256 for "SUB0", 320
                // for "SUB1". Fields beyond those known to read_record are passed over, and the
                // division drops an incomplete record at the end.
                std::size_t const record_size = static_cast<std::size_t>(version + 4) * 64;
                count = part.content.size() / record_size;
                // BindBinary finds linked nodes as root plus a number, so root must point at the
                // first record of this array.
                records = NewSubModelArray(count);
                subModelCount = static_cast<std::int32_t>(count);
                transform_numbers.resize(count);
                for (std::size_t n = 0; n < count; ++n)
                {
                    read_record(records[n], part.content.data() + n * record_size, transform_numbers[n]);
                }
            }
            else if (part.is("VNT"))
            {
                if (!have_records)
                {
                    throw model_file_error("e3d: VNT chunk encountered before SUB chunk");
                }
                int const layout = version & 3;
                bool const userdata = (version & 4) != 0;
                if (layout > layout_plain_tangent)
                {
                    // no such layout: skipped as an unknown version
                    continue;
                }
                auto const vertices_of = [](TSubModel const& node) { return node.vertexCount; };
                auto const groups = groups_in_order(records, count, vertices_of,
                                                    [](TSubModel const& node) { return node.firstVertex; });
                std::size_t const total =
                    total_count(groups, vertices_of, vertex_size(layout, userdata), part.content.size(), vertexCount,
                                "e3d: VNT chunk shorter than the vertices of its sub-models");
                char const* p = part.content.data();
                for (TSubModel* node : groups)
                {
                    p = read_vertex_group(*node, p, layout, userdata);
                }
                vertexCount += static_cast<std::int32_t>(total);
                // Decides further down whether tangents are calculated. Both the packed layout and
                // the plain one with tangents bring their own.
                tangents_stored = layout != layout_plain;
            }
            else if (part.is("IDX"))
            {
                if (!have_records)
                {
                    throw model_file_error("e3d: IDX chunk encountered before SUB chunk");
                }
                // The digit is the width of an index in bytes, and it is passed on as the element
                // size for the bounds check and the reading.
                if (version != 1 && version != 2 && version != 4)
                {
                    // no such width: skipped as an unknown version
                    continue;
                }
                auto const indices_of = [](TSubModel const& node) { return node.indexCount; };
                auto const groups = groups_in_order(records, count, indices_of,
                                                    [](TSubModel const& node) { return node.firstIndex; });
                std::size_t const total =
                    total_count(groups, indices_of, static_cast<std::size_t>(version), part.content.size(),
                                indexCount, "e3d: IDX chunk shorter than the indices of its sub-models");
                char const* p = part.content.data();
                for (TSubModel* node : groups)
                {
                    p = read_index_group(*node, p, version);
                }
                indexCount += static_cast<std::int32_t>(total);
            }
            else if (part.is("TRA") && (version == 0 || version == 1))
            {
                if (have_transforms)
                {
                    throw model_file_error("e3d: duplicated TRA chunk");
                }
                have_transforms = true;
                std::size_t const size = version == 0 ? 64 : 128;
                // Sized once, before binding. The nodes later keep pointers into this vector, so
                // it must not grow or shrink while they are in use.
                transforms.resize(part.content.size() / size);
                char const* p = part.content.data();
                for (auto& matrix : transforms)
                {
                    // The step of size / 16 is 4 bytes for version 0, which stores floats, and 8
                    // for version 1, which stores doubles that are narrowed to float. The elements
                    // come in the memory order of glm, column by column.
                    for (int element = 0; element < 16; ++element, p += size / 16)
                    {
                        glm::value_ptr(matrix)[element] =
                            version == 0 ? load_f32(p) : static_cast<float>(std::bit_cast<double>(load_u64(p)));
                    }
                }
            }
            else if (part.is("TEX") && version == 0)
            {
                if (have_textures)
                {
                    throw model_file_error("e3d: duplicated TEX chunk");
                }
                have_textures = true;
                textures = read_names(part.content);
                // Texture names alone are passed through replace_slashes; sub-model names stay
                // exactly as stored.
                for (auto& name : textures)
                {
                    replace_slashes(name);
                }
            }
            else if (part.is("NAM") && version == 0)
            {
                if (have_names)
                {
                    throw model_file_error("e3d: duplicated NAM chunk");
                }
                have_names = true;
                names = read_names(part.content);
            }
        }
        // Covers a missing SUB chunk as well as one too short for a single record.
        if (count == 0)
        {
            throw model_file_error("e3d: no submodels");
        }

        // the tree: every record comes after its parent and after its preceding sibling, so each link points
        // forward and each record is linked at most once; then the tree holds no cycle and no shared node
        std::vector<bool> linked(count, false);
        for (std::size_t n = 0; n < count; ++n)
        {
            for (std::int32_t const link : {records[n].nextIndex, records[n].childIndex})
            {
                // Record 0 is the root and nothing may link to it, so 0 means "no link" just as a
                // negative number does. BindBinary applies the same rule.
                if (link < 1)
                {
                    continue;
                }
                if (static_cast<std::size_t>(link) >= count)
                {
                    throw model_file_error("e3d: sub-model link beyond the records");
                }
                // A link to the record itself is refused here too. With n = 2, a link of 2 fails
                // and a link of 3 may pass.
                if (static_cast<std::size_t>(link) <= n)
                {
                    throw model_file_error("e3d: sub-model link pointing backwards");
                }
                // If record 1 names 3 as its next and record 2 names 3 as its child, the second
                // link fails here. Otherwise node 3 would hang in two places of the tree.
                if (linked[static_cast<std::size_t>(link)])
                {
                    throw model_file_error("e3d: sub-model linked twice");
                }
                linked[static_cast<std::size_t>(link)] = true;
            }
            // A model without any transforms may still carry transform numbers; BindBinary then
            // leaves the transform null. The same leniency holds for names below. Texture numbers
            // are not checked at this point, because BindBinary answers a bad one with a logged
            // error and the null material, and the model still loads.
            if (transform_numbers[n] >= 0 && !transforms.empty() &&
                static_cast<std::size_t>(transform_numbers[n]) >= transforms.size())
            {
                throw model_file_error("e3d: transform number beyond the transforms");
            }
            if (records[n].nameIndex >= 0 && !names.empty() &&
                static_cast<std::size_t>(records[n].nameIndex) >= names.size())
            {
                throw model_file_error("e3d: name entry beyond the names");
            }
        }

        // Runs in record order, which the forward links make a parent-first order. A node's own
        // parent is thus final before it is passed on.
        for (std::size_t n = 0; n < count; ++n)
        {
            TSubModel& node = records[n];
            node.BindBinary(*this, transform_numbers[n], dynamic);
            if (node.child != nullptr)
            {
                node.child->parent = &node;
            }
            if (node.next != nullptr)
            {
                // Siblings inherit the parent along their chain. If record 0 has child 1 and
                // record 1 has next 2, the pass over 0 sets the parent of 1 to 0, and the pass
                // over 1 copies that to 2.
                node.next->parent = node.parent;
            }
        }

        // All nodes of the model share one bank, made only if the model has none yet.
        if (geometryBank == gfx::null_handle)
        {
            geometryBank = current_renderer->create_geometry_bank();
        }
        for (std::size_t n = 0; n < count; ++n)
        {
            TSubModel& node = records[n];
            // The type number doubles as the primitive for types below transform; the remaining
            // types are handed over as points.
            int const primitive = node.type < submodel_type::transform ? node.type : submodel_type::points;
            if (!tangents_stored)
            {
                // Must come before the insertion, which takes the vertices together with their
                // tangents.
                gfx::calculate_tangents(node.vertices, node.indices, primitive);
            }
            node.geometry = current_renderer->insert_indexed_geometry(node.indices, node.vertices, node.userData,
                                                                      geometryBank, primitive);
        }
    }
    catch (...)
    {
        // Any exception, from a chunk check as from the renderer, ends in Clear() and then goes on
        // to the caller unchanged.
        Clear();
        throw;
    }
}

// Turns the numbers of a record into pointers, a name and a material. It indexes the model's
// transforms and names without a check, so all chunks must have been read and all numbers checked
// before the call. Later steps override earlier ones: a material changes the light and pass taken
// from the record, and the type has the last word on both material and pass.
void TSubModel::BindBinary(TModel3d& model, std::int32_t transformNumber, bool dynamic)
{
    visible = 1;
    child = childIndex >= 1 ? model.root + childIndex : nullptr;
    next = nextIndex >= 1 ? model.root + nextIndex : nullptr;
    transform = (transformNumber >= 0 && !model.transforms.empty())
                    ? &model.transforms[static_cast<std::size_t>(transformNumber)]
                    : nullptr;
    if (nameIndex >= 0 && !model.names.empty())
    {
        name = model.names[static_cast<std::size_t>(nameIndex)];
    }
    // Nodes that show a lit lamp start hidden. The prefix counts in any model, the suffix "_on"
    // only in a dynamic one: "lamp_on" is hidden there and visible elsewhere.
    if (name.starts_with("Light_On") || (dynamic && name.ends_with("_on")))
    {
        visible = 0;
    }
    if (name == "cien")
    {
        // Overrides the specular colour stored in the record for nodes of this exact name.
        specular = glm::vec4(0.f, 0.f, 0.f, 1.f);
    }

    // The numbers -1 to -4 are kept as the material itself, as markers for replaceable skins. They
    // name no entry of the texture list, and WriteRecord puts them out again unchanged.
    if (textureIndex < 0 && textureIndex >= -4)
    {
        material = textureIndex;
    }
    else if (textureIndex == 0)
    {
        material = current_renderer->fetch_material("colored", true);
    }
    else if (textureIndex > 0 && static_cast<std::size_t>(textureIndex) < model.textures.size())
    {
        textureName = model.textures[static_cast<std::size_t>(textureIndex)];
        material = current_renderer->fetch_material(textureName, true);
        if (material > 0)
        {
            IMaterial const& found = current_renderer->material(material);
            // Pass bits stored in the file win. Only when neither is set does the material decide:
            // an opacity of 0 means translucent, any other value opaque.
            if ((flags & (submodel_flag::opaque | submodel_flag::translucent)) == 0)
            {
                flags |= found.opacity() != 0.f ? submodel_flag::opaque : submodel_flag::translucent;
            }
            // A self-illumination given by the material replaces the one from the record.
            if (auto const selfillum = found.selfillum())
            {
                selfIllumination = *selfillum;
            }
        }
    }
    else
    {
        // past the texture list, or below the four replaceable skins
        write_error_log("Bad model: reference to nonexistent texture index in sub-model" +
                            (name.empty() ? std::string() : " \"" + name + "\""),
                        log_type::model);
        material = null_material_handle;
    }

    activeAnimation = animation;
    if (type == submodel_type::stars)
    {
        // Replaces whatever material the texture number led to above.
        material = current_renderer->fetch_material("stars", true);
        flags |= submodel_flag::opaque;
    }
    else if (type == submodel_type::free_spotlight && (flags & submodel_flag::opaque) != 0)
    {
        // The opaque bit stays set, so such a light carries both pass bits.
        flags |= submodel_flag::translucent;
    }
    auto const cosine_of_half = [](float degrees) { return std::cos(degrees * 0.5f * glm::pi<float>() / 180.f); };
    // A cosine cannot exceed 1, so a larger value must be a full cone angle in degrees. For 90 the
    // result is the cosine of 45 degrees, about 0.707. Values up to 1 are taken as cosines
    // already.
    if (cosFalloff > 1.f)
    {
        cosFalloff = cosine_of_half(cosFalloff);
    }
    if (cosHotspot > 1.f)
    {
        cosHotspot = cosine_of_half(cosHotspot);
    }
    specular = glm::clamp(specular, 0.f, 1.f);
    // The record came out of the array made by NewSubModelArray, so a bit saved in the file must
    // not mark it as allocated on its own.
    flags &= ~submodel_flag::allocated_alone;
    if (transform != nullptr)
    {
        check_transform_scale(*this, *transform);
    }
}

// --- writing ---

// The lists that the records refer to by entry number while a model is written.
struct binary_model_lists
{
    // where a node's geometry lies in the data, numbered in storage order
    struct geometry_place
    {
        std::int32_t firstVertex{0};
        std::int32_t vertexCount{0};
        std::int32_t firstIndex{0};
        std::int32_t indexCount{0};
    };

    // A node's position here is its record number. WriteBinaryModel walks this list while
    // WriteRecord appends to it.
    std::vector<TSubModel const*> nodes;
    std::unordered_map<TSubModel const*, std::int32_t> nodeNumbers;
    std::vector<std::string> textures;
    std::unordered_map<std::string, std::int32_t> textureNumbers;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::int32_t> nameNumbers;
    std::vector<glm::mat4> transforms;
    // by the bits of the 16 values, with -0 read as 0 so that equal values share an entry
    std::unordered_map<std::string, std::int32_t> transformNumbers;
    // Must be filled before the first record is written. A node that is missing here has no
    // geometry and gets zero counts.
    std::unordered_map<TSubModel const*, geometry_place> places;

    std::int32_t node_number(TSubModel const* node)
    {
        if (node == nullptr)
        {
            return -1;
        }
        // The current size is the number that a new node will get, so numbers and positions stay
        // equal. A node seen before keeps its number and is not added again.
        auto const [found, added] = nodeNumbers.try_emplace(node, static_cast<std::int32_t>(nodes.size()));
        if (added)
        {
            nodes.push_back(node);
        }
        return found->second;
    }

    // Numbers texts by first use and stores each once: "a", "b", "a" give 0, 1, 0 with two
    // entries. The list and the map must be used as a fixed pair, or the numbers would no longer
    // match the positions.
    static std::int32_t entry_number(std::string const& text, std::vector<std::string>& list,
                                     std::unordered_map<std::string, std::int32_t>& numbers)
    {
        auto const [found, added] = numbers.try_emplace(text, static_cast<std::int32_t>(list.size()));
        if (added)
        {
            list.push_back(text);
        }
        return found->second;
    }

    // Shares one entry among equal matrices, since many nodes can have the same one. The key is
    // compared byte by byte, which is exact and needs no hash for a matrix.
    std::int32_t transform_number(glm::mat4 const& matrix)
    {
        std::string key(sizeof(float) * 16, '\0');
        for (int element = 0; element < 16; ++element)
        {
            float const value = glm::value_ptr(matrix)[element];
            // -0 and 0 compare equal but differ in their sign bit, so without this step they would
            // make two keys. Only the key is changed; the stored matrix keeps the values of the
            // first one seen.
            float const plain = value == 0.f ? 0.f : value;
            std::memcpy(key.data() + element * sizeof(float), &plain, sizeof(float));
        }
        auto const [found, added] = transformNumbers.try_emplace(key, static_cast<std::int32_t>(transforms.size()));
        if (added)
        {
            transforms.push_back(matrix);
        }
        return found->second;
    }
};

namespace
{

// Writes the tag and room for the length; gives where the chunk begins.
std::size_t begin_chunk(std::ostringstream& output, char const (&tag)[5])
{
    // The start must be kept by the caller, as the length is still unknown and is written as 0
    // until patch_length fills it in.
    auto const start = static_cast<std::size_t>(output.tellp());
    output.write(tag, 4);
    stream_write_u32(output, 0);
    return start;
}

// Sets the length of the chunk that begins at `start` to reach the end of the bytes.
void patch_length(std::string& bytes, std::size_t start, std::size_t end)
{
    // The length counts from the tag and so includes the header. A chunk with one record that
    // starts at 8 ends at 272 and has length 264, or 0x108, stored as the bytes 08 01 00 00 at
    // positions 12 to 15.
    auto const length = static_cast<std::uint32_t>(end - start);
    for (int n = 0; n < 4; ++n)
    {
        bytes[start + 4 + static_cast<std::size_t>(n)] = static_cast<char>((length >> (8 * n)) & 0xFF);
    }
}

int width_for(gfx::index_array const& indices)
{
    // by the count of indices; a chunk whose vertices outnumber its indices may need more for the largest one
    auto const largest = indices.empty() ? 0u : *std::max_element(indices.begin(), indices.end());
    // The largest index plus one is worked out as std::size_t, so it cannot wrap at the 32-bit
    // maximum. 10 indices with a largest of 255 need 2 bytes, and so do 300 indices with a largest
    // of 20.
    auto const needed = std::max<std::size_t>(indices.size(), static_cast<std::size_t>(largest) + 1);
    return needed < 256 ? 1 : needed < 65536 ? 2 : 4;
}

} // namespace

// One chunk holds the indices of the whole tree, so the widest need of any node sets the width for
// all. The walk stops as soon as it reaches 4, as nothing wider exists.
int TSubModel::IndexWidth() const
{
    int width = 1;
    submodel_walk::find(this,
                        [&](TSubModel const* node)
                        {
                            if (node->geometry != gfx::null_handle || !node->indices.empty())
                            {
                                width = std::max(width, width_for(node->Indices()));
                            }
                            return width == 4;
                        });
    return width;
}

// Writes one record in the order of the offsets in read_record. As a side effect it adds the
// nodes, names, textures and transforms it refers to, so those lists are complete only after the
// last record.
void TSubModel::WriteRecord(std::ostream& output, binary_model_lists& lists) const
{
    auto const place = lists.places.find(this);
    auto const geometry_at = place != lists.places.end() ? place->second : binary_model_lists::geometry_place{};
    // A linked node is numbered by the length of the list, which is above the number of the record
    // being written, and so the links point forward as the reader demands. For a root whose child
    // has one sibling, the numbers are 0, 1 and 2.
    std::int32_t const next_number = lists.node_number(next);
    std::int32_t const child_number = lists.node_number(child);
    stream_write_i32(output, next_number);
    stream_write_i32(output, child_number);
    stream_write_i32(output, type);
    stream_write_i32(output, name.empty() ? -1 : binary_model_lists::entry_number(name, lists.names, lists.nameNumbers));
    stream_write_i32(output, animation);
    std::uint32_t written_flags = flags;
    if (material > 0 && (Global.convertmodels & convert_material_passes) != 0)
    {
        // the reader takes the pass from the material
        written_flags &= ~(submodel_flag::opaque | submodel_flag::translucent);
    }
    stream_write_u32(output, written_flags);
    // A node without a transform refers to an identity matrix, so the number is never negative.
    // After loading, its transform points to that matrix instead of being null.
    stream_write_i32(output, lists.transform_number(transform != nullptr ? *transform : glm::mat4(1.f)));
    stream_write_i32(output, geometry_at.vertexCount);
    stream_write_i32(output, geometry_at.firstVertex);
    stream_write_i32(output,
                     material > 0 ? binary_model_lists::entry_number(textureName, lists.textures, lists.textureNumbers)
                                  : material);
    // Fills offset 40, which read_record passes over; leaving it out would shift every field after
    // it.
    stream_write_f32(output, 1.f);
    stream_write_f32(output, selfIllumination);
    for (glm::vec4 const* colour : {&ambient, &diffuse, &specular, &emission})
    {
        for (int component = 0; component < 4; ++component)
        {
            stream_write_f32(output, (*colour)[component]);
        }
    }
    stream_write_f32(output, wireSize);
    stream_write_f32(output, maxDistanceSq);
    stream_write_f32(output, minDistanceSq);
    stream_write_f32(output, nearAttenuationStart);
    stream_write_f32(output, nearAttenuationEnd);
    stream_write_u32(output, useNearAttenuation ? 1 : 0);
    stream_write_i32(output, farAttenuationDecay);
    stream_write_f32(output, farDecayRadius);
    stream_write_f32(output, cosFalloff);
    stream_write_f32(output, cosHotspot);
    stream_write_f32(output, cosView);
    stream_write_i32(output, geometry_at.indexCount);
    stream_write_i32(output, geometry_at.firstIndex);
    // Pads the 164 bytes of fields with 92 zeros to the full record, since the reader steps in
    // whole records.
    static char const zeros[written_record_size - record_field_bytes]{};
    output.write(zeros, sizeof(zeros));
}

// Must visit the nodes in the same order as the walk in WriteBinaryModel that numbers their
// places. The reader sorts by those numbers and reads the groups one after another, so another
// order would give nodes the wrong indices. The width must come from IndexWidth; a smaller one
// would cut off the high bytes.
void TSubModel::WriteIndices(std::ostream& output, int width) const
{
    submodel_walk::for_each_children_first(this,
                                           [&](TSubModel const* node)
                                           {
                                               if (node->geometry == gfx::null_handle)
                                               {
                                                   return;
                                               }
                                               for (std::uint32_t const index : node->Indices())
                                               {
                                                   if (width == 1)
                                                   {
                                                       stream_write_u8(output, static_cast<std::uint8_t>(index));
                                                   }
                                                   else if (width == 2)
                                                   {
                                                       stream_write_u16(output, static_cast<int>(index));
                                                   }
                                                   else
                                                   {
                                                       stream_write_u32(output, index);
                                                   }
                                               }
                                           });
}

// Bound to the same walk order as WriteIndices. The layout and the user data flag must agree with
// the digit in the chunk's tag, because the reader works out the size of a vertex from that digit
// alone.
void TSubModel::WriteVertices(std::ostream& output, int layout, bool userdata) const
{
    submodel_walk::for_each_children_first(
        this,
        [&](TSubModel const* node)
        {
            if (node->geometry == gfx::null_handle)
            {
                return;
            }
            auto const& vertices = current_renderer->geometry_vertices(node->geometry);
            auto const& extra = current_renderer->geometry_userdata(node->geometry);
            for (std::size_t n = 0; n < vertices.size(); ++n)
            {
                if (layout == layout_packed)
                {
                    // the signed-normalised packing has no value for a NaN (a vector worked out from broken
                    // geometry); such a component is stored as 0
                    gfx::basic_vertex vertex = vertices[n];
                    auto const clean = [](float& value) { value = std::isnan(value) ? 0.f : value; };
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        clean(vertex.normal[axis]);
                        clean(vertex.tangent[axis]);
                    }
                    clean(vertex.tangent.w);
                    vertex.serialize_packed(output, true);
                }
                else
                {
                    vertices[n].serialize(output, layout == layout_plain_tangent);
                }
                if (userdata)
                {
                    // Vertices without user data of their own get a default record. Every vertex
                    // must take the same number of bytes, as the flag holds for the whole chunk.
                    gfx::vertex_userdata const record = n < extra.size() ? extra[n] : gfx::vertex_userdata{};
                    if (layout == layout_packed)
                    {
                        record.serialize_packed(output);
                    }
                    else
                    {
                        record.serialize(output);
                    }
                }
            }
        });
}

void TModel3d::WriteBinaryModel(std::string const& file)
{
    write_log("saving e3d model..", log_type::generic);
    if (root == nullptr)
    {
        throw std::runtime_error("no sub-models to write to \"" + file + "\"");
    }
    binary_model_lists lists;
    // Gives the root number 0, the record that the reader takes as the top of the tree.
    lists.node_number(root);
    // Takes entry 0 before any record does, so further names start at 1. BindBinary reads 0 as the
    // "colored" material and does not look it up in the list.
    binary_model_lists::entry_number("", lists.textures, lists.textureNumbers);

    // where each node's geometry goes: the order in which the data is written
    std::int32_t vertices = 0;
    std::int32_t indices = 0;
    submodel_walk::for_each_children_first(static_cast<TSubModel const*>(root),
                                           [&](TSubModel const* node)
                                           {
                                               if (node->geometry == gfx::null_handle)
                                               {
                                                   return;
                                               }
                                               auto const vertex_count = static_cast<std::int32_t>(
                                                   current_renderer->geometry_vertices(node->geometry).size());
                                               auto const index_count =
                                                   static_cast<std::int32_t>(node->Indices().size());
                                               // The first numbers are running sums. With nodes of
                                               // 4 and 3 vertices they are 0 and 4, and a third
                                               // node would begin at 7.
                                               lists.places[node] = {vertices, vertex_count, indices, index_count};
                                               vertices += vertex_count;
                                               indices += index_count;
                                           });
    bool const userdata = root->HasUserData();

    std::ostringstream output(std::ios::binary);
    std::vector<std::pair<std::size_t, std::size_t>> chunks; // start and end of each chunk to patch
    auto const end_chunk = [&](std::size_t start) { chunks.emplace_back(start, output.tellp()); };

    std::size_t const main = begin_chunk(output, "E3D0");
    std::size_t const records = begin_chunk(output, "SUB0");
    // the list grows while it is written: each record appends the nodes it links to
    for (std::size_t n = 0; n < lists.nodes.size(); ++n)
    {
        // The list is reached by index because writing a record can make it grow, which would
        // invalidate an iterator.
        lists.nodes[n]->WriteRecord(output, lists);
    }
    end_chunk(records);

    // Follows the records, as they are what fills the list of transforms. The texture and name
    // chunks come after them for the same reason.
    std::size_t const matrices = begin_chunk(output, "TRA0");
    for (auto const& matrix : lists.transforms)
    {
        stream_write_mat4f(output, matrix);
    }
    end_chunk(matrices);

    if (indices < 1)
    {
        std::size_t const data = begin_chunk(output, userdata ? "VNT4" : "VNT0");
        // Without indices the plain layout is used, which stores no tangents; they are calculated
        // when the file is loaded.
        root->WriteVertices(output, layout_plain, userdata);
        end_chunk(data);
    }
    else
    {
        // The width picks both the tag and the bytes per index, so the same value has to reach the
        // two calls below.
        int const width = root->IndexWidth();
        std::size_t const index_data = begin_chunk(output, width == 1 ? "IDX1" : width == 2 ? "IDX2" : "IDX4");
        root->WriteIndices(output, width);
        end_chunk(index_data);
        bool const plain = (Global.convertmodels & convert_plain_vertices) != 0;
        std::size_t const data = begin_chunk(output, plain ? (userdata ? "VNT6" : "VNT2") : (userdata ? "VNT5" : "VNT1"));
        root->WriteVertices(output, plain ? layout_plain_tangent : layout_packed, userdata);
        end_chunk(data);
    }

    std::size_t const texture_names = begin_chunk(output, "TEX0");
    for (auto const& name : lists.textures)
    {
        stream_write_cstring(output, name);
    }
    end_chunk(texture_names);
    // Left out when no node has a name; the records then hold -1, which the reader accepts without
    // a name list.
    if (!lists.names.empty())
    {
        std::size_t const node_names = begin_chunk(output, "NAM0");
        for (auto const& name : lists.names)
        {
            stream_write_cstring(output, name);
        }
        end_chunk(node_names);
    }
    // Closed last, so that its length covers all the chunks within it.
    end_chunk(main);

    // The lengths are filled in on the finished bytes rather than by seeking back in the stream.
    // The recorded positions are offsets from the start of the stream and so fit the string
    // directly.
    std::string bytes = std::move(output).str();
    for (auto const& [start, end] : chunks)
    {
        patch_length(bytes, start, end);
    }
    // into a file beside it, which replaces the old one only once it is whole
    if (!replace_file(resolve_path(file), bytes))
    {
        throw std::runtime_error("cannot write \"" + file + "\"");
    }
    write_log("..done.", log_type::generic);
}
