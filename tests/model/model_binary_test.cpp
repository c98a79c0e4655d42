/*
 * Tests the binary model format from both ends: models are written and read back, and files
 * assembled byte by byte are loaded to pin down layout, links, materials and error lines. A round
 * trip goes through ReadTextModel or hand-made nodes, then Init, WriteBinaryModel and Load.
 * Geometry is compared as it reached the renderer, through the handle each node holds. Packing
 * loses precision, so expected vertices go through GLM's packing first and are then compared
 * exactly. The later tests follow the conversion function, its log lines and the files it leaves
 * behind.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include "application/model_conversion.h"
#include "core/globals.h"
#include "model/model3d.h"
#include "tests/model/e3d_bytes.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

using namespace e3d_bytes;

std::string fixture(std::string const& name)
{
    return std::string(KQ29_TEST_DATA_DIR) + "/" + name;
}

// Members are destroyed in reverse order and after the locals of the test body, so the models a
// test creates are gone before the settings, the renderer and the folder are.
class model_binary_test : public ::testing::Test
{
protected:
    scratch_folder folder{"kq29-model-binary-"};
    null_renderer_scope renderer;
    model_settings_scope settings;

    // what the program's conversion does with a text model
    static void convert(std::string const& t3d, std::string const& e3d, TModel3d& model)
    {
        // Init comes before the write, so afterwards the source's geometry can be looked up in the
        // renderer with uploaded() and set against what the file gives back.
        model.ReadTextModel(fixture(t3d), false);
        model.Init();
        model.WriteBinaryModel(e3d);
    }

    // Reads the vertices held by the renderer under the node's handle, not node->vertices. The
    // node needs a valid geometry handle, so call it after Init or Load.
    static gfx::vertex_array const& uploaded(TSubModel const* node)
    {
        return current_renderer->geometry_vertices(node->geometry);
    }

    // the content of the first chunk with the tag inside the file's main chunk
    static std::string chunk_content(std::string const& bytes, std::string const& tag)
    {
        // The walk starts at 8, past the tag and length of the main chunk. A stored length counts
        // its own 8-byte header, so the content is length - 8 bytes and the next chunk begins at
        // at + length. It is meant for files the writer produced, where lengths are at least 8; a
        // missing tag gives an empty string. Copying the four bytes straight into an integer
        // relies on a little-endian machine.
        for (std::size_t at = 8; at + 8 <= bytes.size();)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at + 4, 4);
            if (bytes.compare(at, 4, tag) == 0)
            {
                return bytes.substr(at + 8, length - 8);
            }
            at += length;
        }
        return {};
    }
};

// A vertex as it comes back from the packed layout, by glm's own packing and unpacking.
gfx::basic_vertex through_glm_packing(gfx::basic_vertex const& v)
{
    // A half float keeps 11 significant bits, so 0.1 returns as about 0.099976. Small whole
    // numbers such as 1, 2 and 3 return unchanged.
    auto const half = [](float value) { return glm::unpackHalf1x16(glm::packHalf1x16(value)); };
    gfx::basic_vertex out;
    out.position = {half(v.position.x), half(v.position.y), half(v.position.z)};
    // Normals and tangents get 10 signed bits a component: 0.3 is stored as 153 and read as 153 /
    // 511, about 0.2994. The normal drops the fourth component, while the tangent below keeps it
    // in two bits, enough for -1, 0 and 1.
    out.normal = glm::vec3(glm::unpackSnorm3x10_1x2(glm::packSnorm3x10_1x2(glm::vec4(v.normal, 0.f))));
    out.texture = {half(v.texture.x), half(v.texture.y)};
    out.tangent = glm::unpackSnorm3x10_1x2(glm::packSnorm3x10_1x2(v.tangent));
    return out;
}

// No tolerance is needed, because both sides have been through the same rounding; a single
// differing bit in the packing would show here.
void expect_same_vertex(gfx::basic_vertex const& actual, gfx::basic_vertex const& expected)
{
    EXPECT_EQ(actual.position, expected.position);
    EXPECT_EQ(actual.normal, expected.normal);
    EXPECT_EQ(actual.texture, expected.texture);
    EXPECT_EQ(actual.tangent, expected.tangent);
}

TEST_F(model_binary_test, a_converted_text_model_reads_back_with_its_tree_fields_and_packed_geometry)
{
    TModel3d source;
    convert("fields.t3d", "fields.e3d", source);
    TModel3d loaded;
    // The name is given without an extension, and the loader finds the binary file. ASSERT ends
    // the test here, as everything below reads from the loaded tree.
    ASSERT_TRUE(loaded.Load("fields", false));
    EXPECT_EQ(loaded.subModelCount, 6);
    EXPECT_EQ(loaded.vertexCount, source.vertexCount);
    EXPECT_EQ(loaded.indexCount, source.indexCount);

    for (auto const* name : {"body", "first", "Light_On2", "lamp_on", "sky", "cien"})
    {
        SCOPED_TRACE(name);
        TSubModel const* const a = source.FindSubModel(name);
        TSubModel const* const b = loaded.FindSubModel(name);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type, a->type);
        // a node without a material (the light) reads back with the built-in "colored", and so the material
        // changes gathered around it differ
        std::uint32_t const compared = ~(submodel_flag::allocated_alone | 0x80800080u);
        EXPECT_EQ(b->flags & compared, a->flags & compared);
        EXPECT_EQ(b->animation, a->animation);
        EXPECT_EQ(b->visible, a->visible);
        // Positive material numbers are handles and may differ between the two models, so only
        // their sign is compared, and a 0 in the source has to come back positive. The next line
        // compares negative numbers exactly and reduces the others to 0: -3 is checked against -3,
        // but 0 against 5 passes as 0 and 0.
        EXPECT_EQ(b->material > 0, a->material > 0 || a->material == 0);
        EXPECT_EQ(b->material < 0 ? b->material : 0, a->material < 0 ? a->material : 0);
        EXPECT_EQ(b->textureName, a->textureName);
        EXPECT_EQ(b->diffuse, a->diffuse);
        EXPECT_EQ(b->selfIllumination, a->selfIllumination);
        EXPECT_EQ(b->maxDistanceSq, a->maxDistanceSq);
        EXPECT_EQ(b->cosFalloff, a->cosFalloff);
        ASSERT_NE(b->transform, nullptr);
        EXPECT_EQ(*b->transform, *a->transform);
        // The two trees consist of different nodes, so parents are compared by name; a missing
        // parent counts as an empty name.
        EXPECT_EQ(b->parent == nullptr ? "" : b->parent->name, a->parent == nullptr ? "" : a->parent->name);
        EXPECT_EQ(b->ChildCount(), a->ChildCount());
        ASSERT_NE(b->geometry, gfx::null_handle);
        auto const& written = uploaded(a);
        auto const& read = uploaded(b);
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t n = 0; n < read.size(); ++n)
        {
            // The source still holds full floats, as writing does not round what was uploaded. It
            // is therefore rounded here before the comparison; the indices below are whole numbers
            // and have to match as they are.
            expect_same_vertex(read[n], through_glm_packing(written[n]));
        }
        EXPECT_EQ(current_renderer->geometry_indices(b->geometry), current_renderer->geometry_indices(a->geometry));
    }
    // the siblings keep their order
    EXPECT_EQ(loaded.root->name, "cien");
    EXPECT_EQ(loaded.root->next->name, "sky");
    EXPECT_EQ(loaded.FindSubModel("body")->child->name, "lamp_on");
}

TEST_F(model_binary_test, packed_vertices_are_the_bytes_of_glm_packing_and_read_back_as_glm_unpacks_them)
{
    TModel3d model;
    TSubModel* const node = make_node(model, "mesh", submodel_type::mesh);
    node->SetTransform(glm::mat4(1.f));
    // The values sit at the edges of the formats: 65504 is the largest finite half float, 1.0e-6
    // is so small that it is stored as a subnormal, and -0 has to keep its sign bit in the bytes.
    std::vector<gfx::basic_vertex> const vertices{
        {{0.1f, -2.5f, 1000.f}, {0.f, 1.f, 0.f}, {0.25f, -0.75f}},
        {{1.0e-6f, 65504.f, -0.f}, {0.577f, -0.577f, 0.577f}, {3.3f, 1.0e-5f}},
        {{-1.f, 2.f, 3.f}, {2.f, -3.f, 0.f}, {0.f, 1.f}}, // normals beyond -1..1 clamp
    };
    for (auto vertex : vertices)
    {
        vertex.tangent = glm::vec4(vertex.normal.y, -vertex.normal.x, 0.3f, -1.f);
        // The index is taken before the vertex is added, so it is that vertex's own position: 0,
        // 1, 2.
        node->indices.push_back(static_cast<std::uint32_t>(node->vertices.size()));
        node->vertices.push_back(vertex);
    }
    // No reader has filled in the totals of a model built by hand, so they are set here, together
    // with the root, before Init and the write.
    model.vertexCount = 3;
    model.indexCount = 3;
    model.subModelCount = 1;
    model.root = node;
    model.Init();
    model.WriteBinaryModel("packed.e3d");

    std::string const bytes = read_file("packed.e3d");
    EXPECT_EQ(inner_tags(bytes), (std::vector<std::string>{"SUB0", "TRA0", "IDX1", "VNT1", "TEX0", "NAM0"}));
    std::string const data = chunk_content(bytes, "VNT1");
    // A packed vertex has 20 bytes: three half floats and two bytes of padding for the position, 4
    // for the normal, two half floats for the texture coordinates and 4 for the tangent.
    ASSERT_EQ(data.size(), 3u * 20u);
    // The expected bytes start from the vertices as uploaded, not from the list above, so the
    // check is of the packing alone and holds even if Init changes a vertex.
    auto const& stored = uploaded(node);
    std::string expected;
    for (auto const& v : stored)
    {
        // The y and z parts are widened to 64 bits before shifting, as a shift by 32 would not fit
        // a 32-bit integer. The upper 16 bits stay zero and become the padding.
        std::uint64_t const position = glm::packHalf1x16(v.position.x) |
                                       (std::uint64_t{glm::packHalf1x16(v.position.y)} << 16) |
                                       (std::uint64_t{glm::packHalf1x16(v.position.z)} << 32);
        // The low word goes first, which puts x, y, z and the padding in that order in the file.
        // The mask clears the top two bits of the normal's word, where a fourth component would
        // be.
        expected += u32(static_cast<std::uint32_t>(position)) + u32(static_cast<std::uint32_t>(position >> 32)) +
                    u32(glm::packSnorm3x10_1x2(glm::vec4(v.normal, 0.f)) & 0x3FFFFFFFu) +
                    u16(glm::packHalf1x16(v.texture.x)) + u16(glm::packHalf1x16(v.texture.y)) +
                    u32(glm::packSnorm3x10_1x2(v.tangent));
    }
    EXPECT_EQ(data, expected);

    TModel3d loaded;
    ASSERT_TRUE(loaded.Load("packed", false));
    auto const& read = uploaded(loaded.root);
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n)
    {
        SCOPED_TRACE(n);
        // The reading side is checked against the raw bytes, not against the source vertices, so
        // an error made alike by writer and reader cannot cancel out. Offsets within a vertex are
        // 0, 2 and 4 for the position, 8 for the normal, 12 and 14 for the texture and 16 for the
        // tangent.
        auto const* p = data.data() + n * 20;
        auto const word = [&](std::size_t at)
        {
            std::uint32_t value = 0;
            std::memcpy(&value, p + at, 4);
            return value;
        };
        auto const half = [&](std::size_t at)
        {
            std::uint16_t value = 0;
            std::memcpy(&value, p + at, 2);
            return glm::unpackHalf1x16(value);
        };
        EXPECT_EQ(read[n].position, glm::vec3(half(0), half(2), half(4)));
        EXPECT_EQ(read[n].normal, glm::vec3(glm::unpackSnorm3x10_1x2(word(8))));
        EXPECT_EQ(read[n].texture, glm::vec2(half(12), half(14)));
        EXPECT_EQ(read[n].tangent, glm::unpackSnorm3x10_1x2(word(16)));
    }
}

TEST_F(model_binary_test, a_normal_worked_out_as_nan_is_packed_as_zero)
{
    TModel3d model;
    TSubModel* const node = make_node(model, "broken", submodel_type::points);
    // Only the components that are NaN become zero; their neighbours keep their values, so the
    // normal (NaN, 1, 0) reads back as (0, 1, 0). The tangent's fourth component is covered as
    // well. All the other numbers used here survive packing unchanged, so the checks below can be
    // exact.
    gfx::basic_vertex vertex{{1.f, 2.f, 3.f}, {std::nanf(""), 1.f, 0.f}, {0.f, 0.f}};
    vertex.tangent = {1.f, std::nanf(""), 0.f, std::nanf("")};
    node->vertices = {vertex};
    node->indices = {0};
    model.vertexCount = model.indexCount = model.subModelCount = 1;
    model.root = node;
    model.Init();
    model.WriteBinaryModel("broken.e3d");

    TModel3d loaded;
    ASSERT_TRUE(loaded.Load("broken", false));
    auto const& read = uploaded(loaded.root);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].position, glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(read[0].normal, glm::vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(read[0].tangent, glm::vec4(1.f, 0.f, 0.f, 0.f));
}

TEST_F(model_binary_test, plain_vertices_get_tangents_and_stored_tangents_are_kept)
{
    // one triangle whose texture runs along +x: computed tangents point along +x
    record const mesh{.type = 4, .transform = 0, .vertexCount = 3, .texture = -1, .indexCount = 3};
    // Each plain vertex is 32 bytes, eight floats. At every corner the texture coordinates equal x
    // and y, which is why the packed form below can write x and y a second time as u and v.
    std::string const plain = plain_vertex(0, 0, 0, 0) + plain_vertex(1, 0, 1, 0) + plain_vertex(0, 1, 0, 1);
    std::string with_tangents;
    std::string packed;
    for (int n = 0; n < 3; ++n)
    {
        // The 32 plain bytes followed by a four-float tangent make the 48-byte vertex of "VNT2".
        with_tangents += plain.substr(static_cast<std::size_t>(n) * 32, 32) + floats({0, 1, 0, -1});
        // the same vertex packed, with the tangent (0, 1, 0, -1)
        std::string const position = plain.substr(static_cast<std::size_t>(n) * 32, 8);
        float x = 0.f;
        float y = 0.f;
        std::memcpy(&x, position.data(), 4);
        std::memcpy(&y, position.data() + 4, 4);
        // The u32(0) covers two things at once: the z half float, which is 0, and the two bytes of
        // padding after it.
        packed += u16(glm::packHalf1x16(x)) + u16(glm::packHalf1x16(y)) + u32(0) +
                  u32(glm::packSnorm3x10_1x2(glm::vec4(0, 0, 1, 0)) & 0x3FFFFFFFu) + u16(glm::packHalf1x16(x)) +
                  u16(glm::packHalf1x16(y)) + u32(glm::packSnorm3x10_1x2(glm::vec4(0, 1, 0, -1)));
    }
    struct case_row
    {
        char const* name;
        std::string vertices;
        glm::vec4 tangent;
    };
    // The stored tangent (0, 1, 0, -1) differs on purpose from the (1, 0, 0, 1) that would be
    // computed for this triangle, so working it out again for "VNT1" or "VNT2" would fail the
    // test. Only "VNT0", which has no tangents, gets the computed one.
    std::vector<case_row> const cases{
        {"VNT0", chunk("VNT0", plain), {1, 0, 0, 1}},
        {"VNT1", chunk("VNT1", packed), {0, 1, 0, -1}},
        {"VNT2", chunk("VNT2", with_tangents), {0, 1, 0, -1}},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.name);
        write_file("triangle.e3d", file({records({mesh}), identity_transforms(1), indices1({0, 1, 2}), row.vertices}));
        TModel3d model;
        ASSERT_TRUE(model.Load("triangle", false));
        auto const& read = uploaded(model.root);
        ASSERT_EQ(read.size(), 3u);
        for (auto const& vertex : read)
        {
            EXPECT_TRUE(glm::all(glm::epsilonEqual(vertex.tangent, row.tangent, 1e-6f)));
        }
        EXPECT_EQ(read[1].position, glm::vec3(1, 0, 0));
    }
}

TEST_F(model_binary_test, the_index_width_follows_the_largest_chunk)
{
    struct case_row
    {
        std::vector<int> counts; // indices of each sub-model, one vertex for each
        int largest;             // the largest index of the first sub-model, when it is not its count less one
        char const* tag;
    };
    // One width serves the whole file, so the larger sub-model decides for both. With 100 indices
    // the largest is 99 and one byte is enough; 300 need two bytes, and 70000 go past the 65536
    // values of two bytes and need four.
    std::vector<case_row> const cases{
        {{100, 100}, -1, "IDX1"},
        {{300, 100}, -1, "IDX2"},
        {{70000}, -1, "IDX4"},
        // three indices, but addressing vertex 300: one byte would cut it
        {{3}, 300, "IDX2"},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.tag);
        TModel3d model;
        for (std::size_t n = 0; n < row.counts.size(); ++n)
        {
            TSubModel* const node = make_node(model, "part" + std::to_string(n), submodel_type::points);
            // To reach index 300 the first sub-model needs 301 vertices, although it has just
            // three indices.
            int const vertices = (n == 0 && row.largest >= 0) ? row.largest + 1 : row.counts[n];
            for (int v = 0; v < vertices; ++v)
            {
                node->vertices.emplace_back(glm::vec3(static_cast<float>(v), 0.f, 0.f), glm::vec3(0.f, 1.f, 0.f),
                                            glm::vec2(0.f));
            }
            for (int i = 0; i < row.counts[n]; ++i)
            {
                // The last index points at the last vertex and the others count up from 0. The
                // fourth row gives 0, 1, 300; when the counts are equal, as in 100 and 100, the
                // last index is simply 99.
                node->indices.push_back(static_cast<std::uint32_t>(i == row.counts[n] - 1 ? vertices - 1 : i));
            }
            append_top_level(model, node);
        }
        model.Init();
        model.WriteBinaryModel("widths.e3d");
        auto const tags = inner_tags(read_file("widths.e3d"));
        ASSERT_GE(tags.size(), 3u);
        // The index chunk is third, after the records and the transforms.
        EXPECT_EQ(tags[2], row.tag);

        TModel3d loaded;
        ASSERT_TRUE(loaded.Load("widths", false));
        for (std::size_t n = 0; n < row.counts.size(); ++n)
        {
            TSubModel const* const a = model.FindSubModel("part" + std::to_string(n));
            TSubModel const* const b = loaded.FindSubModel("part" + std::to_string(n));
            ASSERT_NE(b, nullptr);
            // The tag alone would not prove that the values survived: cut to one byte, 300 would
            // read back as 44.
            EXPECT_EQ(current_renderer->geometry_indices(b->geometry), current_renderer->geometry_indices(a->geometry));
        }
    }
}

TEST_F(model_binary_test, malformed_files_fail_with_their_line_and_leave_no_model)
{
    // A well-formed record that needs one transform, three vertices and three indices. The rows
    // combine it with one thing wrong at a time, and the file at the end of the test shows that it
    // loads when the rest is right.
    record const mesh{.type = 4, .transform = 0, .vertexCount = 3, .texture = -1, .indexCount = 3};
    std::string const triangle = chunk("VNT0", plain_vertex(0, 0, 0, 0) + plain_vertex(1, 0, 1, 0) +
                                                   plain_vertex(0, 1, 0, 1));
    struct case_row
    {
        char const* name;
        std::string bytes;
        char const* line;
    };
    // Links, transforms and names are numbered from 0, so with two records a child of 2 is already
    // past the end, and with one name so is name 1. Links have to lead to a later record, which
    // rules out cycles, and a record may be linked once only, which keeps the tree a tree. The
    // overlong chunk holds one record of 256 bytes, 264 with its header, and claims 265. In the
    // header row, five bytes stand where eight are needed.
    std::vector<case_row> const cases{
        {"empty main chunk", file({}), "e3d: no submodels"},
        {"shorter than a header", "E3D0\x08", "e3d: truncated chunk header"},
        {"another main chunk", chunk("E3D1", records({mesh})), "e3d: unknown main chunk"},
        {"main chunk past the file", "E3D0" + u32(4096) + records({mesh}), "e3d: bad chunk length"},
        {"chunk length of 4", file({"SUB0" + u32(4) + mesh.bytes()}), "e3d: bad chunk length"},
        {"chunk length of 0", file({"XYZ0" + u32(0)}), "e3d: bad chunk length"},
        {"overlong chunk", file({"SUB0" + u32(264 + 1) + mesh.bytes()}), "e3d: bad chunk length"},
        {"header cut short", file({records({mesh}), "TRA0"}), "e3d: truncated chunk header"},
        {"backward child link", file({records({{.child = 2}, {}, {.child = 1}})}),
         "e3d: sub-model link pointing backwards"},
        {"link to itself", file({records({{.next = 1}, {.next = 1}})}), "e3d: sub-model link pointing backwards"},
        {"link past the records", file({records({{.child = 2}, {}})}), "e3d: sub-model link beyond the records"},
        {"one node linked twice", file({records({{.next = 1, .child = 1}, {}})}), "e3d: sub-model linked twice"},
        {"two parents of one node", file({records({{.next = 1, .child = 2}, {.child = 2}, {}})}),
         "e3d: sub-model linked twice"},
        {"index past the vertex count", file({records({mesh}), identity_transforms(1), indices1({0, 1, 3}), triangle}),
         "e3d: index beyond the vertices of its sub-model"},
        {"indices without vertices", file({records({{.indexCount = 3}}), indices1({0, 0, 0})}),
         "e3d: index beyond the vertices of its sub-model"},
        {"fewer vertices than the records count",
         file({records({{.vertexCount = 4}}), chunk("VNT0", plain_vertex(0, 0, 0, 0))}),
         "e3d: VNT chunk shorter than the vertices of its sub-models"},
        {"fewer indices than the records count", file({records({mesh}), indices1({0, 1}), triangle}),
         "e3d: IDX chunk shorter than the indices of its sub-models"},
        {"a huge vertex count", file({records({{.vertexCount = 0x7FFFFFFF}}), triangle}),
         "e3d: VNT chunk shorter than the vertices of its sub-models"},
        {"a negative vertex count", file({records({mesh, {.vertexCount = -3}}), identity_transforms(1), triangle}),
         "e3d: negative vertex count"},
        {"a negative index count",
         file({records({{.vertexCount = 3, .indexCount = -1}}), indices1({0, 1, 2}), triangle}),
         "e3d: negative index count"},
        // the last chunk claims four bytes past the main chunk, which bytes after the main chunk would cover: only
        // the bound of a chunk within the one around it reports
        {"a chunk past the one around it",
         file({records({mesh}), identity_transforms(1), indices1({0, 1, 2}), triangle,
               "TEX0" + u32(8 + 1 + 4) + std::string(1, '\0')}) +
             std::string(4, '\0'),
         "e3d: bad chunk length"},
        {"vertices before the records", file({triangle, records({mesh})}),
         "e3d: VNT chunk encountered before SUB chunk"},
        {"indices before the records", file({indices1({0}), records({mesh})}),
         "e3d: IDX chunk encountered before SUB chunk"},
        {"two record chunks", file({records({mesh}), records({mesh})}), "e3d: duplicated SUB chunk"},
        {"two transform chunks", file({records({mesh}), identity_transforms(1), identity_transforms(1)}),
         "e3d: duplicated TRA chunk"},
        {"two texture chunks", file({records({mesh}), chunk("TEX0", names({""})), chunk("TEX0", names({""}))}),
         "e3d: duplicated TEX chunk"},
        {"two name chunks", file({records({mesh}), chunk("NAM0", names({"a"})), chunk("NAM0", names({"a"}))}),
         "e3d: duplicated NAM chunk"},
        {"transform past the list", file({records({{.transform = 1}}), identity_transforms(1)}),
         "e3d: transform number beyond the transforms"},
        {"name past the list", file({records({{.name = 1}}), chunk("NAM0", names({"only"}))}),
         "e3d: name entry beyond the names"},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.name);
        write_file("bad.e3d", row.bytes);
        // A new log for each row has to be listening before Load, so each count of 1 belongs to
        // this file alone: one line with the reason and one naming the model.
        log_lines log;
        TModel3d model;
        EXPECT_FALSE(model.Load("bad", false));
        EXPECT_EQ(log.count_starting_with(row.line), 1u) << row.line;
        EXPECT_EQ(log.count_starting_with("Bad model: failed to load 3d model \"bad\""), 1u);
        // A failure can come after records were read, so the model is checked to be empty again,
        // with no partly built tree left in it.
        EXPECT_EQ(model.root, nullptr);
        EXPECT_EQ(model.subModelCount, 0);
    }
    // and the next model loads
    write_file("good.e3d", file({records({mesh}), identity_transforms(1), indices1({0, 1, 2}), triangle}));
    TModel3d good;
    EXPECT_TRUE(good.Load("good", false));
}

TEST_F(model_binary_test, records_bind_their_names_materials_lights_and_transforms)
{
    // five records of the longer version, linked as root > (cien, lamp_on, lost, record 4)
    std::vector<record> const list{
        {.child = 1, .type = 256, .name = 0, .flags = 0, .transform = 0, .texture = 0},
        {.next = 2, .type = 256, .name = 1, .flags = 0, .transform = 0, .texture = -3, .specular = 1.f},
        {.next = 3, .type = 257, .name = 2, .flags = 0, .transform = 1, .texture = 1, .cosFalloff = 60.f},
        {.next = 4, .type = 4, .name = 3, .transform = 0, .texture = 7},
        {.child = 0, .type = 258, .flags = 0, .transform = 0, .texture = -9},
    };
    // the transforms as doubles: the identity, then a scale by 2 with a translation
    std::string doubles;
    // Thirty-two numbers, two matrices stored column by column, so the translation (1, 2, 3)
    // stands in the last four. The second has 2 on its diagonal, which the scaling line further
    // down reports.
    for (double const value : {1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 1., //
                               2., 0., 0., 0., 0., 2., 0., 0., 0., 0., 2., 0., 1., 2., 3., 1.})
    {
        // The double's bits are split into two words, low word first, to give the eight
        // little-endian bytes the chunk holds.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        doubles += u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
    }
    // unknown tags, a transform chunk of another version and a tag without a version digit are skipped
    write_file("bound.e3d", file({records(list, 320, '1'), chunk("XYZ0", "skipped"), chunk("TRA2", "skipped"),
                                  chunk("ABCD", ""), chunk("TRA1", doubles), chunk("TEX0", names({"", "textures\\metal"})),
                                  chunk("NAM0", names({"Light_On", "cien", "lamp_on", "lost"}))}));

    log_lines log;
    TModel3d model;
    // The second argument is true here, unlike in the other tests, and it is what hides the "_on"
    // lamp below.
    ASSERT_TRUE(model.Load("bound", true));
    ASSERT_EQ(model.subModelCount, 5);
    TSubModel const* const top = model.root;
    EXPECT_EQ(top->name, "Light_On");
    EXPECT_EQ(top->visible, 0);
    // Texture number 0 does not leave the node without a material: it gets a real handle, to the
    // built-in "colored".
    EXPECT_GT(top->material, 0);
    EXPECT_EQ(renderer.renderer().material(top->material).name(), "colored");
    EXPECT_TRUE(top->initialised);

    TSubModel const* const shadow = top->child;
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->name, "cien");
    // A negative texture number is no place in the texture list; it is kept as the material number
    // itself.
    EXPECT_EQ(shadow->material, -3);
    // The record asks for a specular of 1, so the 0 is set while loading; the fourth component
    // stays 1.
    EXPECT_EQ(shadow->specular, glm::vec4(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(shadow->parent, top);

    TSubModel const* const lamp = shadow->next;
    EXPECT_EQ(lamp->name, "lamp_on");
    EXPECT_EQ(lamp->visible, 0); // a vehicle's "_on"
    // The file spells the name with a backslash. Both the node and the renderer's material get it
    // with a forward slash.
    EXPECT_EQ(lamp->textureName, "textures/metal");
    EXPECT_EQ(renderer.renderer().material(lamp->material).name(), "textures/metal");
    EXPECT_EQ(lamp->flags & 0x30u, 0x30u); // opaque from the material, translucent as a light
    // A stored falloff of 60 cannot be a cosine. It is taken as a full cone angle in degrees, so
    // the node holds the cosine of half of it, cos 30 = 0.866.
    EXPECT_NEAR(lamp->cosFalloff, std::cos(glm::radians(30.f)), 1e-6);
    EXPECT_EQ(lamp->parent, top);
    ASSERT_NE(lamp->transform, nullptr);
    EXPECT_EQ((*lamp->transform)[3], glm::vec4(1.f, 2.f, 3.f, 1.f));
    EXPECT_EQ(lamp->normalsMode, 1);
    EXPECT_EQ(log.count_starting_with("Bad model: transformation matrix for sub-model \"lamp_on\" imposes geometry "
                                      "scaling (factors: 2.00, 2.00, 2.00)"),
              1u);

    TSubModel const* const lost = lamp->next;
    // The list has two textures, 0 and 1, so number 7 finds nothing. The node is kept with
    // material 0 and one line is logged; a bad texture number does not fail the whole model.
    EXPECT_EQ(lost->material, 0);
    EXPECT_EQ(log.count_starting_with("Bad model: reference to nonexistent texture index in sub-model \"lost\""), 1u);

    TSubModel const* const stars = lost->next;
    EXPECT_EQ(stars->child, nullptr); // a child number of 0 is none
    EXPECT_GT(stars->material, 0);    // the stars' own material, after the skin number that does not exist
    // The prefix leaves out the sub-model's name, so it counts the line for "lost" again along
    // with the one for the stars' -9.
    EXPECT_EQ(log.count_starting_with("Bad model: reference to nonexistent texture index in sub-model"), 2u);
    EXPECT_EQ(*stars->transform, glm::mat4(1.f));
}

TEST_F(model_binary_test, converting_twice_gives_the_same_bytes_and_the_program_reports_a_failed_write)
{
    Global.convertmodels = 0;
    ASSERT_TRUE(convert_model_to_e3d(fixture("smoothing.t3d"), "one.e3d", 0, false));
    ASSERT_TRUE(convert_model_to_e3d(fixture("smoothing.t3d"), "two.e3d", 0, false));
    // Without this check two empty files would compare equal and the test would pass with nothing
    // written.
    EXPECT_FALSE(read_file("one.e3d").empty());
    EXPECT_EQ(read_file("one.e3d"), read_file("two.e3d"));

    log_lines log;
    // The source can be read, so what fails is the write into a folder that does not exist, and
    // the function has to return false for that too. The second case fails earlier, on a missing
    // source, and leaves no output file.
    EXPECT_FALSE(convert_model_to_e3d(fixture("smoothing.t3d"), "no/such/folder/out.e3d", 0, false));
    EXPECT_EQ(log.count_starting_with("Bad model: cannot write \"no/such/folder/out.e3d\""), 1u);
    EXPECT_FALSE(convert_model_to_e3d("missing.t3d", "out.e3d", 0, false));
    EXPECT_FALSE(std::filesystem::exists("out.e3d"));
}

TEST_F(model_binary_test, a_text_model_that_ends_early_or_gives_no_geometry_is_not_converted)
{
    // The text is kept in pieces, so the rows can cut it at chosen places: inside the keyword
    // "map", or in the third corner of a triangle, which has two of its five numbers.
    std::string const head = "parent: none type: mesh name: only anim: false\n"
                             "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n";
    std::string const body = "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
                             "maxdistance: 0 mindistance: 0 transform:\n"
                             "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    std::string const triangle = "numverts: 3\n1  0 0 0 0 0  1 0 0 1 0  0 1 0 0 1\n";
    struct case_row
    {
        char const* name;
        std::string text;
        char const* line; // the line that names the failure
    };
    // Four vertices make one whole triangle and one corner over, so the last row fails although
    // its text does not end early. The row before it has no sub-model description at all, so its
    // line cannot name one.
    std::vector<case_row> const cases{
        {"a sub-model cut short", head + "selfillum: false wire: false wirewidth: 1 opacity: 100 ma",
         "Bad model: the data of sub-model \"only\" ends early"},
        {"a triangle cut short", head + body + "numverts: 3\n1  0 0 0 0 0  1 0 0 1 0  0 1",
         "Bad model: the data of sub-model \"only\" ends early"},
        {"no description at all", "this is no model at all\n",
         "Bad model: expected submodel type definition not found"},
        {"an incomplete triangle", head + body + "numverts: 4\n1  0 0 0 0 0  1 0 0 1 0  0 1 0 0 1\n1  0 0 0 0 0\n",
         "Bad model: incomplete triangle encountered in submodel \"only\""},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The rows share their file names. An output left by one row would therefore also be seen
        // by the checks of the next.
        write_file("broken.t3d", row.text);
        log_lines log;
        EXPECT_FALSE(convert_model_to_e3d("broken.t3d", "out.e3d", 0, false));
        EXPECT_EQ(log.count_starting_with(row.line), 1u);
        EXPECT_EQ(log.count_starting_with("Bad model: the text model \"broken.t3d\""), 1u);
        EXPECT_EQ(log.count_starting_with("Converted"), 0u);
        // Neither the target nor the ".tmp" file beside it may remain, so a failed conversion
        // leaves nothing that could later be taken for a model.
        EXPECT_FALSE(std::filesystem::exists("out.e3d"));
        EXPECT_FALSE(std::filesystem::exists("out.e3d.tmp"));
    }

    // a value that is no number is a problem the reading goes on after; the last line counts it
    write_file("odd.t3d", head + "selfillum: bright wire: false wirewidth: 1 opacity: 100 map: none\n"
                                 "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n" +
                              triangle);
    // A fresh log, so that the summary line and the single problem it counts come from this
    // conversion and not from the failed ones above.
    log_lines log;
    EXPECT_TRUE(convert_model_to_e3d("odd.t3d", "odd.e3d", 0, false));
    auto const lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Converted \"odd.t3d\" into \"odd.e3d\" with 1 problem while reading");
    EXPECT_EQ(log.count_starting_with("Bad model: self-illumination \"bright\" of sub-model \"only\" is not a number"),
              1u);
    EXPECT_TRUE(std::filesystem::exists("odd.e3d"));
    EXPECT_FALSE(std::filesystem::exists("odd.e3d.tmp"));
}

TEST_F(model_binary_test, a_text_model_loaded_with_conversion_on_is_saved_beside_it_and_read_as_binary_next)
{
    // The binary file is saved beside its text model, so the fixture is copied first; loading it
    // in place would write into the test data.
    std::filesystem::copy_file(fixture("fields.t3d"), "fields.t3d");
    Global.convertmodels = 0x1;
    TModel3d first;
    ASSERT_TRUE(first.Load("fields", false));
    ASSERT_TRUE(std::filesystem::exists("fields.e3d"));
    // The target is emptied once the model has been saved, so no conversion is left waiting.
    EXPECT_TRUE(first.conversionTarget.empty());

    // The log starts after the first load, which read the text. The lines counted below can only
    // come from the second one, which takes the binary file although the text model is still there
    // and conversion is still on.
    log_lines log;
    TModel3d second;
    ASSERT_TRUE(second.Load("fields", false));
    EXPECT_EQ(log.count_starting_with("Loading binary format 3d model data from \"fields.e3d\"..."), 1u);
    EXPECT_EQ(log.count_starting_with("Finished loading 3d model data from \"fields.e3d\""), 1u);
    EXPECT_EQ(second.subModelCount, first.subModelCount);
}

} // namespace
