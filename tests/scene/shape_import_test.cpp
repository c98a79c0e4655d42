// The triangle and line nodes of the scenery text, read from the fixtures in data/ through the scenery-text reader.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scene/material_renderer.h"
#include "tests/scene/region_content.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/log_lines.h"

namespace
{

std::string const data_folder = KQ29_TEST_DATA_DIR "/";

std::vector<glm::dvec3> positions(std::vector<world_vertex> const& Vertices)
{
    std::vector<glm::dvec3> result;
    for (auto const& vertex : Vertices)
    {
        result.push_back(vertex.position);
    }
    return result;
}

class ShapeImport : public testing::Test
{
protected:
    std::string material_name(scene::shape_node const& Shape) const
    {
        return renderer.renderer.material(Shape.material).name();
    }

    material_renderer_installed renderer;
};

TEST_F(ShapeImport, SevenVerticesOfATrianglesNodeMakeTwoTriangles)
{
    scenery_text::read_file("triangles.scn", data_folder);
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 1u);
    auto const& shape = *content.shapes[0].node;
    EXPECT_EQ(positions(shape.vertices),
              (std::vector<glm::dvec3>{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}));
    EXPECT_EQ(shape.vertices[4].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(shape.vertices[4].texture, glm::vec2(1, 1));
    EXPECT_EQ(shape.name, "ground");
    EXPECT_EQ(material_name(shape), "grass");
    EXPECT_EQ(shape.area.center, glm::dvec3(5, 0, 5));
    EXPECT_EQ(shape.range_squared_min, 0.0);
    EXPECT_EQ(shape.range_squared_max, std::numeric_limits<double>::max());
    EXPECT_FALSE(shape.translucent);
    // seen from any distance: the section keeps it
    EXPECT_EQ(content.shapes[0].cell, nullptr);
}

TEST_F(ShapeImport, DegenerateTrianglesAreReportedAndDroppedWithoutLosingTheirPlace)
{
    log_lines log;
    scenery_text::read_file("strip.scn", data_folder);
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 2u);
    // the strip's first triangle goes; the fourth vertex, even, still turns its triangle: (b, a, d)
    EXPECT_EQ(positions(content.shapes[0].node->vertices),
              (std::vector<glm::dvec3>{{10, 0, 0}, {0, 0, 0}, {0, 0, 10}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}}));
    // the fan keeps its second vertex past the dropped triangle
    EXPECT_EQ(positions(content.shapes[1].node->vertices),
              (std::vector<glm::dvec3>{
                  {2000, 0, 0}, {2010, 0, 0}, {2000, 0, 10}, {2000, 0, 0}, {2000, 0, 10}, {1990, 0, 0}}));
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Bad geometry: degenerate triangle encountered in node \"strip\" (vertices: 0.00, 0.00, 0.00 "
                         "+ 10.00, 0.00, 0.00 + 20.00, 0.00, 0.00)"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Bad geometry: degenerate triangle encountered (vertices: 2000.00, 0.00, 0.00 + 2010.00, "
                         "0.00, 0.00 + 2020.00, 0.00, 0.00)"),
              1);
}

TEST_F(ShapeImport, LineNodesMakeSegmentsByTheirKind)
{
    log_lines log;
    scenery_text::read_file("lines.scn", data_folder);
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.lines.size(), 6u);
    auto const& loop2 = *content.lines[0].node;
    auto const& loop3 = *content.lines[1].node;
    auto const& strip3 = *content.lines[2].node;
    // a loop of two vertices is one segment, not two
    EXPECT_EQ(loop2.name, "loop2");
    EXPECT_EQ(positions(loop2.vertices), (std::vector<glm::dvec3>{{500, 0, 500}, {510, 0, 500}}));
    EXPECT_EQ(loop2.lighting.diffuse, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(positions(loop3.vertices),
              (std::vector<glm::dvec3>{
                  {1500, 0, 500}, {1510, 0, 500}, {1510, 0, 500}, {1510, 0, 510}, {1510, 0, 510}, {1500, 0, 500}}));
    EXPECT_EQ(positions(strip3.vertices),
              (std::vector<glm::dvec3>{{2500, 0, 500}, {2510, 0, 500}, {2510, 0, 500}, {2510, 0, 510}}));
    EXPECT_EQ(strip3.line_width, 3.f);
    // widths from 30 up are 30
    EXPECT_EQ(content.lines[3].node->line_width, 30.f);
    EXPECT_EQ(content.lines[4].node->line_width, 29.5f);

    // an odd count loses its last vertex, reported with the line before the reader's current one
    auto const& odd = *content.lines[5].node;
    EXPECT_EQ(positions(odd.vertices), (std::vector<glm::dvec3>{{5500, 0, 500}, {5510, 0, 500}}));
    EXPECT_EQ(odd.lighting.diffuse, glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Lines node specified odd number of vertices, defined in file \"" + data_folder +
                             "lines.scn\" (line 22)"),
              1);
}

TEST_F(ShapeImport, MaterialBlocksAndTextureTraits)
{
    renderer.renderer.define_texture("fence@alpha", "textures/fence@alpha", "st", true);
    scenery_text::read_file("material.scn", data_folder);
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 1u);
    auto const& shape = *content.shapes[0].node;
    // the keys are lower-cased; one without its colon is skipped with the numbers after it
    EXPECT_EQ(shape.lighting.ambient, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(shape.lighting.diffuse, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(shape.lighting.specular, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(material_name(shape), "fence@alpha");
    // a texture named with '@' that has alpha makes the shape translucent, its traits clamp u and v
    EXPECT_TRUE(shape.translucent);
    ASSERT_NE(content.shapes[0].cell, nullptr);
    EXPECT_EQ(content.shapes[0].cell->shapes_translucent.size(), 1u);
    EXPECT_EQ(shape.vertices[0].texture, glm::vec2(0.001f, 0.001f));
    EXPECT_EQ(shape.vertices[1].texture, glm::vec2(0.999f, 0.999f));
    EXPECT_EQ(shape.vertices[2].texture, glm::vec2(0.5f, 0.5f));
}

TEST_F(ShapeImport, TextureTraitsAndAlphaApartFromEachOther)
{
    struct traits_case
    {
        std::string texture;
        std::string traits;
        bool alpha;
        glm::vec2 first_texture; // of the vertex at (-1, -1)
        bool translucent;
    };
    traits_case const cases[] = {
        {"plain", "", true, {-1, -1}, false},        // alpha without '@' in the name
        {"fence@", "s", false, {0.001f, -1}, false}, // '@' without alpha; clamped in u only
        {"fence@", "t", true, {-1, 0.001f}, true},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.texture + " " + test.traits);
        material_renderer_installed fresh;
        fresh.renderer.define_texture("surface", test.texture, test.traits, test.alpha);
        scenery_text::read("node -1 0 none triangles surface 0 0 0 0 1 0 -1 -1 end 10 0 0 0 1 0 0 0 end"
                           " 0 0 10 0 1 0 0 0 endtri");
        region_content const content(*simulation::Region);
        ASSERT_EQ(content.shapes.size(), 1u);
        EXPECT_EQ(content.shapes[0].node->vertices[0].texture, test.first_texture);
        EXPECT_EQ(content.shapes[0].node->translucent, test.translucent);
    }
}

TEST_F(ShapeImport, TextsThatEndInsideANodeEndTheNode)
{
    struct truncated_case
    {
        char const* text;
        std::size_t shape_vertices; // of the one shape, 0 for none
        std::size_t line_vertices;  // of the one lines node, 0 for none
    };
    truncated_case const cases[] = {
        // inside a vertex: the incomplete vertex goes, and two vertices make no triangle
        {"node -1 0 a triangles grass 0 0 0 0 1 0 0 0 end 10 0 0 0 1 0 1 0 end 0 0 10 0 1", 0, 0},
        // after a whole vertex, before its separator
        {"node -1 0 b triangles grass 0 0 0 0 1 0 0 0 end 10 0 0 0 1 0 1 0 end 0 0 10 0 1 0 0 1", 3, 0},
        {"node -1 0 c triangle_strip grass 0 0 0 0 1 0 0 0 end 10 0 0 0 1 0 1 0 end 0 0 10 0 1 0 0 1 end", 3, 0},
        {"node -1 0 d triangles material ambient: 1 2", 0, 0},
        {"node -1 0 e triangle_fan", 0, 0},
        // inside a triple: the two whole ones stay
        {"node -1 0 f lines 255 0 0 1 0 0 0 10 0 0 20 0", 0, 2},
        {"node -1 0 g line_loop 255 0", 0, 0},
        {"node -1 0 h line_strip 255 0 0 1 0 0 0 10 0 0", 0, 2},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.text);
        scenery_text::read(test.text);
        region_content const content(*simulation::Region);
        ASSERT_EQ(content.shapes.size(), test.shape_vertices > 0 ? 1u : 0u);
        ASSERT_EQ(content.lines.size(), test.line_vertices > 0 ? 1u : 0u);
        if (test.shape_vertices > 0)
        {
            EXPECT_EQ(content.shapes[0].node->vertices.size(), test.shape_vertices);
        }
        if (test.line_vertices > 0)
        {
            EXPECT_EQ(content.lines[0].node->vertices.size(), test.line_vertices);
        }
    }
}

} // namespace
