#include <cmath>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/vertex.h"

namespace
{

gfx::basic_vertex vertex(glm::vec3 position, glm::vec2 texture, glm::vec3 normal = {0.f, 0.f, 1.f})
{
    return gfx::basic_vertex(position, normal, texture);
}

void expect_unit_tangents(gfx::vertex_array const& vertices)
{
    for (auto const& v : vertices)
    {
        ASSERT_TRUE(std::isfinite(v.tangent.x) && std::isfinite(v.tangent.y) && std::isfinite(v.tangent.z));
        EXPECT_NEAR(glm::length(glm::vec3(v.tangent)), 1.f, 1e-5f);
        EXPECT_NEAR(glm::dot(glm::vec3(v.tangent), v.normal), 0.f, 1e-5f);
        EXPECT_TRUE(v.tangent.w == 1.f || v.tangent.w == -1.f);
    }
}

TEST(calculate_tangents, follow_the_texture_mapping)
{
    // u along +x, v along +y on a face looking at +z
    gfx::vertex_array vertices{vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 0}), vertex({0, 1, 0}, {0, 1})};
    gfx::calculate_tangents(vertices, {}, gfx::triangles);
    for (auto const& v : vertices)
    {
        EXPECT_EQ(v.tangent, glm::vec4(1, 0, 0, 1));
    }
    // a mirrored mapping (u along -x) flips the handedness
    gfx::vertex_array mirrored{vertex({0, 0, 0}, {1, 0}), vertex({1, 0, 0}, {0, 0}), vertex({0, 1, 0}, {1, 1})};
    gfx::calculate_tangents(mirrored, {}, gfx::triangles);
    EXPECT_EQ(mirrored[0].tangent, glm::vec4(-1, 0, 0, -1));
}

TEST(calculate_tangents, strips_fans_and_indices_give_the_same_quad)
{
    // one quad: (0,0) (1,0) (1,1) (0,1) with matching texture coordinates
    auto corner = [](float x, float y) { return vertex({x, y, 0}, {x, y}); };
    struct form
    {
        char const* name;
        int type;
        gfx::vertex_array vertices;
        gfx::index_array indices;
    };
    std::vector<form> forms{
        // the second triangle of a strip is wound the other way; read as it stands it would mirror the mapping
        {"strip", gfx::triangle_strip, {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)}, {}},
        {"fan", gfx::triangle_fan, {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)}, {}},
        {"indexed triangles",
         gfx::triangles,
         {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)},
         {0, 1, 2, 0, 2, 3}},
        {"indexed strip", gfx::triangle_strip, {corner(1, 1), corner(0, 1), corner(0, 0), corner(1, 0)}, {2, 3, 1, 0}},
    };
    for (auto& f : forms)
    {
        SCOPED_TRACE(f.name);
        gfx::calculate_tangents(f.vertices, f.indices, f.type);
        for (auto const& v : f.vertices)
        {
            EXPECT_NEAR(v.tangent.x, 1.f, 1e-6f);
            EXPECT_NEAR(v.tangent.y, 0.f, 1e-6f);
            EXPECT_EQ(v.tangent.w, 1.f);
        }
    }
}

TEST(calculate_tangents, leaves_lists_that_have_tangents_or_no_triangles)
{
    gfx::vertex_array const original{vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 0}), vertex({0, 1, 0}, {0, 1})};
    auto with_tangents = original;
    with_tangents[0].tangent = glm::vec4(0, 1, 0, 1);
    gfx::calculate_tangents(with_tangents, {}, gfx::triangles);
    EXPECT_EQ(with_tangents[0].tangent, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(with_tangents[1].tangent, glm::vec4(0.f));

    for (int const type : {gfx::points, gfx::lines, gfx::line_loop, gfx::line_strip})
    {
        SCOPED_TRACE(type);
        auto vertices = original;
        gfx::calculate_tangents(vertices, {}, type);
        for (auto const& v : vertices)
        {
            EXPECT_EQ(v.tangent, glm::vec4(0.f));
        }
    }
    gfx::vertex_array none;
    gfx::calculate_tangents(none, {}, gfx::triangles);
    EXPECT_TRUE(none.empty());
}

TEST(calculate_tangents, degenerate_mappings_give_no_nan)
{
    struct case_
    {
        char const* name;
        gfx::vertex_array vertices;
        int type;
    };
    std::vector<case_> cases{
        // every vertex at the same texture position
        {"one texel",
         {vertex({0, 0, 0}, {0.5f, 0.5f}), vertex({1, 0, 0}, {0.5f, 0.5f}), vertex({0, 1, 0}, {0.5f, 0.5f})},
         gfx::triangles},
        // texture gradient along the normal only
        {"gradient along the normal",
         {vertex({0, 0, 0}, {0, 0}, {1, 0, 0}), vertex({1, 0, 0}, {1, 0}, {1, 0, 0}),
          vertex({0, 1, 0}, {0, 1}, {1, 0, 0})},
         gfx::triangles},
        // all positions equal
        {"collapsed triangle",
         {vertex({2, 2, 2}, {0, 0}), vertex({2, 2, 2}, {1, 0}), vertex({2, 2, 2}, {0, 1})},
         gfx::triangles},
        // texture coordinates in a line
        {"texture in a line",
         {vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 1}), vertex({0, 1, 0}, {2, 2})},
         gfx::triangle_fan},
        // a vertex that no triangle uses
        {"unused vertex",
         {vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 0}), vertex({0, 1, 0}, {0, 1}), vertex({5, 5, 5}, {0, 0})},
         gfx::triangles},
        // too few vertices for a triangle
        {"two vertices", {vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 0})}, gfx::triangle_strip},
        // normals pointing along x and y, where the fallback has to pick another axis
        {"normal along x",
         {vertex({0, 0, 0}, {0, 0}, {1, 0, 0}), vertex({0, 1, 0}, {0, 0}, {1, 0, 0}),
          vertex({0, 0, 1}, {0, 0}, {1, 0, 0})},
         gfx::triangles},
        {"normal along y",
         {vertex({0, 0, 0}, {0, 0}, {0, 1, 0}), vertex({1, 0, 0}, {0, 0}, {0, 1, 0}),
          vertex({0, 0, 1}, {0, 0}, {0, 1, 0})},
         gfx::triangles},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfx::calculate_tangents(c.vertices, {}, c.type);
        expect_unit_tangents(c.vertices);
    }
}

gfx::vertex_array distinct_vertices(std::size_t count)
{
    gfx::vertex_array vertices;
    for (std::size_t index = 0; index < count; ++index)
    {
        vertices.push_back(vertex({float(index), 0, 0}, {0, 0}));
    }
    return vertices;
}

TEST(calculate_indices, merges_equal_vertices_within_the_window_only)
{
    ASSERT_EQ(Global.convertindexrange, 1000);
    for (std::size_t const distance : {999u, 1000u, 1500u})
    {
        SCOPED_TRACE(distance);
        auto vertices = distinct_vertices(distance + 1);
        vertices[distance] = vertices[0];
        gfx::userdata_array userdata;
        gfx::index_array indices;
        gfx::calculate_indices(indices, vertices, userdata, 1.f);
        ASSERT_EQ(indices.size(), distance + 1);
        if (distance < 1000)
        {
            EXPECT_EQ(vertices.size(), distance);
            EXPECT_EQ(indices[distance], 0u);
        }
        else
        {
            EXPECT_EQ(vertices.size(), distance + 1);
            EXPECT_EQ(indices[distance], distance);
        }
    }
}

TEST(calculate_indices, builds_a_compact_vertex_list)
{
    // a quad given as two triangles: corners 0 and 2 repeat
    gfx::vertex_array vertices{vertex({0, 0, 0}, {0, 0}), vertex({1, 0, 0}, {1, 0}), vertex({1, 1, 0}, {1, 1}),
                               vertex({0, 0, 0}, {0, 0}), vertex({1, 1, 0}, {1, 1}), vertex({0, 1, 0}, {0, 1})};
    vertices[3].tangent = glm::vec4(1.f); // tangents are not compared
    gfx::userdata_array userdata;
    gfx::index_array indices;
    gfx::calculate_indices(indices, vertices, userdata, 1.f);
    EXPECT_EQ(indices, (gfx::index_array{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3].position, glm::vec3(0, 1, 0));
    EXPECT_TRUE(userdata.empty());
}

TEST(calculate_indices, tolerance_scales_and_userdata_counts)
{
    auto nearly = [](float offset) {
        return gfx::vertex_array{vertex({0, 0, 0}, {0, 0}), vertex({offset, 0, 0}, {0, 0})};
    };
    struct case_
    {
        float offset;
        float scale;
        std::size_t merged_count;
    };
    // equal when every component differs by less than scale x 0.00001
    for (auto const& c :
         {case_{0.000005f, 1.f, 1}, case_{0.00002f, 1.f, 2}, case_{0.00002f, 10.f, 1}, case_{0.f, 0.f, 2}})
    {
        SCOPED_TRACE(testing::Message() << c.offset << " at scale " << c.scale);
        auto vertices = nearly(c.offset);
        gfx::userdata_array userdata;
        gfx::index_array indices;
        gfx::calculate_indices(indices, vertices, userdata, c.scale);
        EXPECT_EQ(vertices.size(), c.merged_count);
    }

    // with userdata, the records must agree too; the merged list keeps one record per vertex
    auto vertices = gfx::vertex_array(3, vertex({0, 0, 0}, {0, 0}));
    gfx::userdata_array userdata{{glm::vec4(1.f)}, {glm::vec4(2.f)}, {glm::vec4(1.f)}};
    gfx::index_array indices;
    gfx::calculate_indices(indices, vertices, userdata, 1.f);
    EXPECT_EQ(indices, (gfx::index_array{0, 1, 0}));
    EXPECT_EQ(vertices.size(), 2u);
    ASSERT_EQ(userdata.size(), 2u);
    EXPECT_EQ(userdata[1].data, glm::vec4(2.f));
}

TEST(calculate_indices, a_merged_vertex_may_be_taken_again_by_a_later_one)
{
    // with a tolerance of 1e-5: c is equal to a and to b, but a and b differ. c is first merged
    // into a; b is a vertex of its own and, compared with c afterwards, takes c over
    gfx::vertex_array vertices{vertex({0, 0, 0}, {0, 0}), vertex({0.000012f, 0, 0}, {0, 0}),
                               vertex({0.000006f, 0, 0}, {0, 0})};
    gfx::userdata_array userdata;
    gfx::index_array indices;
    gfx::calculate_indices(indices, vertices, userdata, 1.f);
    EXPECT_EQ(indices, (gfx::index_array{0, 1, 1}));
    EXPECT_EQ(vertices.size(), 2u);
}

} // namespace
