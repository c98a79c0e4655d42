// Placing shapes and lines in the region: the reader's rotation and origin, cuts at section borders, the cell or the
// section that keeps a shape, merging, the switch trackbeds, the messages for geometry outside the region, and the
// render chunks the sections build.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "scene/scratch_data.h"
#include "tests/scene/material_renderer.h"
#include "tests/scene/region_content.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/log_lines.h"

namespace
{

// Checks where geometry ends up once scenery text has been read or a node has been handed straight
// to the scene code. Most tests build a short text with the helpers below, pass it to
// scenery_text::read and then list what the global simulation::Region holds through
// region_content, which pairs a node with the section or cell keeping it. The listing has to be
// taken after the read, and the expected counts rely on a read starting from an empty region.
// Other tests call the node methods directly, so merging, rotation and sub-model import can be
// checked without the reader.
constexpr double tolerance = 1e-6;

// A triangle of the text: three vertices with an upward normal.
std::string triangle_text(glm::dvec3 A, glm::dvec3 B, glm::dvec3 C)
{
    // std::to_string writes six decimals, so 600 becomes "600.000000" and anything finer than a
    // micrometre is lost before the reader sees it.
    std::string text;
    for (auto const& p : {A, B, C})
    {
        text += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " 0 1 0 0 0 end ";
    }
    // The loop leaves "end " after the last vertex too; exactly those four characters give way to
    // the word that closes the node. The newline lets several nodes be joined with +.
    text.replace(text.size() - 4, 4, "endtri\n");
    return text;
}

// Head carries everything between "node" and the first vertex: maximum range, minimum range, name,
// kind and material, as in "-1 0 far triangles grass".
std::string shape_text(std::string const& Head, glm::dvec3 A, glm::dvec3 B, glm::dvec3 C)
{
    return "node " + Head + " " + triangle_text(A, B, C);
}

// Half the length of the cross product of two edges. It holds for tilted triangles as well, so the
// areas of cut pieces can be summed and compared with the whole.
double triangle_area(glm::dvec3 const& A, glm::dvec3 const& B, glm::dvec3 const& C)
{
    return 0.5 * glm::length(glm::cross(B - A, C - A));
}

// Compares axis by axis, so a failure tells which coordinate is off. A tolerance of 0.0 demands
// equal values.
void expect_near(glm::dvec3 const& Actual, glm::dvec3 const& Expected, double Tolerance = tolerance)
{
    EXPECT_NEAR(Actual.x, Expected.x, Tolerance);
    EXPECT_NEAR(Actual.y, Expected.y, Tolerance);
    EXPECT_NEAR(Actual.z, Expected.z, Tolerance);
}

// Gives each test its own renderer and keeps the global trackbed setting from leaking into the
// next test.
class ShapePlacement : public testing::Test
{
protected:
    ShapePlacement() : m_trackbeds(Global.createswitchtrackbeds) {}
    // Runs even when a failed ASSERT leaves the test body early, which a reset at the end of the
    // body would not.
    ~ShapePlacement() override { Global.createswitchtrackbeds = m_trackbeds; }

    material_renderer_installed renderer;

private:
    bool m_trackbeds;
};

TEST_F(ShapePlacement, RotationTurnsAboutTheVerticalAxisThenTheOriginMoves)
{
    // The origin stands first in the text, yet the turn is applied first. Vertex (10, 0, 0) turns
    // to (0, 0, -10) and moves to (100, 0, 90); moving first would have given (100, 0, -110).
    scenery_text::read("origin 100 0 100\n"
                       "rotate 0 90 0\n"
                       "node -1 0 turned triangles grass\n"
                       "10 0 0 1 0 0 0 0 end 0 0 20 0 0 1 0 0 end 10 5 20 0 1 0 0 0 endtri\n"
                       "endorigin\n");
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 1u);
    auto const& vertices = content.shapes[0].node->vertices;
    ASSERT_EQ(vertices.size(), 3u);
    // x' = z, z' = -x, then the origin
    expect_near(vertices[0].position, {100, 0, 90});
    expect_near(vertices[1].position, {120, 0, 100});
    expect_near(vertices[2].position, {120, 5, 90});
    // Normals take the turn but not the origin: (1, 0, 0) becomes (0, 0, -1) and keeps its length.
    EXPECT_NEAR(vertices[0].normal.z, -1.f, 1e-6f);
    EXPECT_NEAR(vertices[1].normal.x, 1.f, 1e-6f);
    EXPECT_NEAR(vertices[2].normal.y, 1.f, 1e-6f);
    expect_near(content.shapes[0].node->area.center, glm::dvec3(340, 5, 280) / 3.0);
}

TEST_F(ShapePlacement, RotationTurnsAboutZThenXThenY)
{
    scene::shape_node shape;
    world_vertex vertex;
    vertex.position = {3, -7, 11};
    vertex.normal = {0.6f, 0.8f, 0.f};
    shape.vertices = {vertex};
    scene::scratch_data context;
    // Three different angles, in degrees about x, y and z. A turn about one axis alone, as in the
    // test above, could not reveal a wrong order.
    context.rotation = {30.f, 45.f, 60.f};
    scene::place_text_geometry(shape.vertices, shape.area, context, true);

    // the same turn by matrices: about z first, then x, then y
    glm::dmat4 turn(1.0);
    // glm::rotate multiplies on the right, so the matrix added last acts on the vertex first. The
    // calls therefore stand in reverse: y, x, z.
    turn = glm::rotate(turn, glm::radians(45.0), glm::dvec3(0, 1, 0));
    turn = glm::rotate(turn, glm::radians(30.0), glm::dvec3(1, 0, 0));
    turn = glm::rotate(turn, glm::radians(60.0), glm::dvec3(0, 0, 1));
    expect_near(shape.vertices[0].position, glm::dvec3(turn * glm::dvec4(3, -7, 11, 1)), 1e-5);
    glm::dvec3 const normal = turn * glm::dvec4(0.6, 0.8, 0, 0);
    expect_near(glm::dvec3(shape.vertices[0].normal), normal, 1e-5);
    // The centre of a single vertex is that vertex, hence no tolerance.
    expect_near(shape.area.center, shape.vertices[0].position, 0.0);
}

TEST_F(ShapePlacement, ATriangleReachingFarPastItsSquareIsCutAtTheBorder)
{
    // 250 m past the square's border: cut at z = 1000, and the far piece once more
    scenery_text::read(shape_text("-1 0 far triangles grass", {100, 0, 100}, {900, 0, 100}, {500, 0, 1250}));
    // The first cut leaves a triangle that holds the tip but has its centre at z = (1000 + 100 +
    // 1250) / 3 = 783, still in the first square and 250 m past its border, so it is cut again.
    // Two cuts make three triangles: two for this section, one for the next.
    region_content const cut(*simulation::Region);
    ASSERT_EQ(cut.shapes.size(), 2u);
    EXPECT_EQ(cut.shapes[0].section->area.center, glm::dvec3(500, 0, 500));
    EXPECT_EQ(cut.shapes[0].node->vertices.size(), 6u); // two pieces, merged in the section
    EXPECT_EQ(cut.shapes[1].section->area.center, glm::dvec3(500, 0, 1500));
    EXPECT_EQ(cut.shapes[1].node->vertices.size(), 3u);
    auto const& far_piece = cut.shapes[1].node->vertices;
    for (auto const& vertex : far_piece)
    {
        EXPECT_GE(vertex.position.z, 1000.0 - tolerance);
    }

    // 150 m past it stays whole
    scenery_text::read(shape_text("-1 0 near triangles grass", {100, 0, 100}, {900, 0, 100}, {500, 0, 1150}));
    region_content const whole(*simulation::Region);
    ASSERT_EQ(whole.shapes.size(), 1u);
    EXPECT_EQ(whole.shapes[0].node->vertices.size(), 3u);
}

TEST_F(ShapePlacement, ALargeTriangleIsCutIntoPiecesThatFitTheirSquares)
{
    // The corners lie on both sides of zero, so squares with negative coordinates are covered, and
    // the raised third corner makes the cuts interpolate height as well.
    glm::dvec3 const a{-2100, 0, -1900};
    glm::dvec3 const b{3300, 0, -1500};
    glm::dvec3 const c{-200, 7, 4100};
    scenery_text::read(shape_text("-1 0 none triangles grass", a, b, c));
    region_content const content(*simulation::Region);
    double area = 0.0;
    std::size_t pieces = 0;
    for (auto const& place : content.shapes)
    {
        auto const& vertices = place.node->vertices;
        // Pieces merged in one section share a vertex list, so it is walked three at a time; a
        // count not divisible by three would make the loop read past the end.
        ASSERT_EQ(vertices.size() % 3, 0u);
        for (std::size_t n = 0; n < vertices.size(); n += 3)
        {
            ++pieces;
            glm::dvec3 const centre =
                (vertices[n].position + vertices[n + 1].position + vertices[n + 2].position) / 3.0;
            // each piece is kept by the section of its own centre and reaches at most 200 m past its square
            EXPECT_EQ(&simulation::Region->section_at(centre), place.section);
            // floor, not truncation: a centre at x = -100 belongs to the square starting at -1000,
            // while truncation would give 0.
            double const x0 = std::floor(centre.x / 1000) * 1000;
            double const z0 = std::floor(centre.z / 1000) * 1000;
            for (std::size_t k = n; k < n + 3; ++k)
            {
                EXPECT_GE(vertices[k].position.x, x0 - 200 - tolerance);
                EXPECT_LE(vertices[k].position.x, x0 + 1200 + tolerance);
                EXPECT_GE(vertices[k].position.z, z0 - 200 - tolerance);
                EXPECT_LE(vertices[k].position.z, z0 + 1200 + tolerance);
            }
            area += triangle_area(vertices[n].position, vertices[n + 1].position, vertices[n + 2].position);
        }
    }
    // The triangle covers about 15.8 square kilometres, and a piece confined to 1400 by 1400 m
    // covers at most 0.98, so fewer than 17 pieces could not fill it. The check also fails if
    // nothing was placed and the loop had nothing to test.
    EXPECT_GT(pieces, 20u);
    // An equal sum shows that cutting neither loses a piece nor keeps one twice. The tolerance is
    // relative, about 16 square metres here.
    EXPECT_NEAR(area, triangle_area(a, b, c), 1e-6 * area);
}

TEST_F(ShapePlacement, ShapesOfMoreThanOneTriangleAreNeverCut)
{
    scenery_text::read("node -1 0 wide triangles grass "
                       "0 0 0 0 1 0 0 0 end 5000 0 0 0 1 0 0 0 end 0 0 5000 0 1 0 0 0 end "
                       "5000 0 0 0 1 0 0 0 end 5000 0 5000 0 1 0 0 0 end 0 0 5000 0 1 0 0 0 endtri");
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 1u);
    EXPECT_EQ(content.shapes[0].node->vertices.size(), 6u);
    // With two triangles the shape goes whole to the section of its centre, the mean of its six
    // vertices, though it reaches 2000 m past that square on every side.
    EXPECT_EQ(content.shapes[0].section->area.center, glm::dvec3(2500, 0, 2500));
}

TEST_F(ShapePlacement, RangesDecideBetweenTheCellAndTheSection)
{
    // The head gives the maximum range first, then the minimum. Of these opaque shapes the section
    // keeps those seen from 0 m to beyond 300 m, where -1 stands for no limit; a minimum above 0
    // is enough to send a shape to a cell.
    struct range_case
    {
        char const* head;
        bool in_cell;
    };
    range_case const cases[] = {
        {"300 0", true}, {"301 0", false}, {"-1 1", true}, {"-1 0", false}, {"0 0", true}, // seen up to 0 m
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.head);
        scenery_text::read(
            shape_text(std::string(test.head) + " none triangles grass", {600, 0, 600}, {610, 0, 600}, {600, 0, 610}));
        region_content const content(*simulation::Region);
        ASSERT_EQ(content.shapes.size(), 1u);
        auto const& place = content.shapes[0];
        EXPECT_EQ(place.cell != nullptr, test.in_cell);
        // the origin of its render geometry is the centre of what keeps it
        EXPECT_EQ(place.node->origin, test.in_cell ? place.cell->area.center : place.section->area.center);
        // Cells are 250 m wide: x = 600 falls between 500 and 750, whose centre is 625. The
        // section spans 0 to 1000.
        EXPECT_EQ(place.node->origin, test.in_cell ? glm::dvec3(625, 0, 625) : glm::dvec3(500, 0, 500));
    }
}

TEST_F(ShapePlacement, ShapesMergeIntoNeighboursOfTheSameRangesAndAppearance)
{
    // The triangles are alike except for X, so the distance between two centres equals the
    // difference of their X.
    auto const at = [](double X, char const* Head) {
        return shape_text(Head, {X, 0, 600}, {X + 6, 0, 600}, {X, 0, 606});
    };
    scenery_text::read(at(600, "300 0 none triangles grass") + at(620, "300 0 none triangles grass") + // 20 m
                       at(660, "300 0 none triangles grass") +                                         // 40 m
                       at(605, "300 0 none triangles stone") + at(610, "250 0 none triangles grass") +
                       // long range: every one of the section merges
                       at(100, "-1 0 none triangles grass") + at(900, "-1 0 none triangles grass"));
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 5u);
    // The section's own shapes are listed before those of its cells, so the long-range pair comes
    // first although it was read last. Its two triangles are 800 m apart: distance does not matter
    // there.
    EXPECT_EQ(content.shapes[0].cell, nullptr);
    EXPECT_EQ(content.shapes[0].node->vertices.size(), 6u);
    EXPECT_EQ(content.shapes[1].node->vertices.size(), 6u); // 600 and 620
    EXPECT_EQ(content.shapes[2].node->vertices.size(), 3u); // 660: too far from the first
    EXPECT_EQ(content.shapes[3].node->vertices.size(), 3u); // another material
    EXPECT_EQ(content.shapes[4].node->vertices.size(), 3u); // other ranges
}

TEST_F(ShapePlacement, MergingMovesTheCentreByTheShareOfVertices)
{
    scene::shape_node big;
    big.vertices.resize(60);
    big.area.center = {0, 0, 0};
    scene::shape_node small;
    small.vertices.resize(30);
    small.area.center = {30, 0, 0};
    // (60 * 0 + 30 * 30) / 90 = 10. A plain mean of the two centres would give 15.
    ASSERT_TRUE(big.merge(small));
    expect_near(big.area.center, {10, 0, 0});
    EXPECT_EQ(big.vertices.size(), 90u);
    // Merging does not measure a new radius; it leaves -1, which no measured radius can be.
    EXPECT_EQ(big.area.radius, -1.f);

    scene::shape_node other_colour;
    other_colour.lighting.diffuse.r = 0.5f;
    EXPECT_FALSE(big.merge(other_colour));
    // NaN is unequal even to itself, so a node with such a colour matches nothing, not even its
    // own copy. A comparison by bytes would let it merge.
    scene::shape_node not_a_number;
    not_a_number.lighting.ambient.g = std::nanf("");
    EXPECT_FALSE(not_a_number.merge(not_a_number));
    EXPECT_FALSE(big.merge(not_a_number));
}

TEST_F(ShapePlacement, MergedUserdataStaysOneRecordAVertex)
{
    scene::shape_node with;
    with.vertices.resize(3);
    with.userdata.assign(3, gfx::vertex_userdata{glm::vec4(1.f)});
    scene::shape_node without;
    without.vertices.resize(6);
    // The six vertices that had no userdata get zero records first, so the three records that
    // follow keep the index of their vertices: 0 to 5 are zero, 6 to 8 are one.
    ASSERT_TRUE(without.merge(with));
    ASSERT_EQ(without.userdata.size(), 9u);
    EXPECT_EQ(without.userdata[5].data, glm::vec4(0.f));
    EXPECT_EQ(without.userdata[6].data, glm::vec4(1.f));
    // The other way round, the node merged before still has its three vertices and records: 3 + 9
    // = 12, with the zeros starting at 3.
    ASSERT_TRUE(with.merge(without));
    ASSERT_EQ(with.userdata.size(), 12u);
    EXPECT_EQ(with.userdata[2].data, glm::vec4(1.f));
    EXPECT_EQ(with.userdata[3].data, glm::vec4(0.f));
}

TEST_F(ShapePlacement, LinesMergeWithinTenMetres)
{
    auto const lines_at = [](double X)
    {
        return "node -1 0 none lines 255 255 0 2 " + std::to_string(X) + " 0 100 " + std::to_string(X + 10) +
               " 0 100 endline\n";
    };
    // The centres are at x = 105 and 114, 9 m apart. The merged node runs from 100 to 119, which
    // gives the centre 109.5 and the radius 9.5. Even with unlimited range, lines are kept by a
    // cell and not by the section.
    scenery_text::read(lines_at(100) + lines_at(109));
    region_content const near(*simulation::Region);
    ASSERT_EQ(near.lines.size(), 1u);
    EXPECT_EQ(near.lines[0].node->vertices.size(), 4u);
    expect_near(near.lines[0].node->area.center, {109.5, 0, 100});
    EXPECT_FLOAT_EQ(near.lines[0].node->area.radius, 9.5f);
    EXPECT_EQ(near.lines[0].node->origin, glm::dvec3(125, 0, 125));
    // lines leave the cell's radius alone
    EXPECT_FLOAT_EQ(near.lines[0].cell->area.radius, scene::cell::initial_radius);
    EXPECT_TRUE(near.lines[0].cell->has_content);

    // Centres at 105 and 116, 11 m apart, stay two nodes.
    scenery_text::read(lines_at(100) + lines_at(111));
    region_content const apart(*simulation::Region);
    EXPECT_EQ(apart.lines.size(), 2u);
}

TEST_F(ShapePlacement, SwitchTrackbedsAreLeftToTheTrack)
{
    struct trackbed_case
    {
        char const* material;
        bool build_trackbeds;
        bool placed;
    };
    // A material counts as a switch trackbed only by its fuller name: "rz-1200" alone is placed
    // even with the setting on. With the setting off, the same trackbed material is placed like
    // any other.
    trackbed_case const cases[] = {
        {"rz-1200-185", true, false},
        {"models/zwrot34r300pods-new/ballast", true, false},
        {"rz-1200-185", false, true},
        {"rz-1200", true, true},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.material);
        // Has to be set before the read, since the shape is kept or dropped during it.
        Global.createswitchtrackbeds = test.build_trackbeds;
        log_lines log;
        scenery_text::read(shape_text(std::string("-1 0 none triangles ") + test.material, {600, 0, 600}, {610, 0, 600},
                                      {600, 0, 610}));
        EXPECT_EQ(region_content(*simulation::Region).shapes.size(), test.placed ? 1u : 0u);
        // Leaving such a shape out is intended, so it must not be logged as bad geometry.
        EXPECT_EQ(log.count_starting_with("Bad"), 0u);
    }
}

TEST_F(ShapePlacement, GeometryOutsideTheRegionIsReported)
{
    log_lines log;
    // The centre decides and is what the message prints: x = (300000 + 300010 + 300000) / 3 =
    // 300003.33. A node named "none" is reported without a name.
    scenery_text::read(shape_text("-1 0 far triangles grass", {300000, 0, 0}, {300010, 0, 0}, {300000, 0, 30}) +
                       shape_text("-1 0 none triangles grass", {0, 0, -250000}, {10, 0, -250000}, {0, 0, -250000 - 3}) +
                       "node -1 0 wire lines 0 0 0 1 250000 0 0 250010 0 0 endline\n"
                       "node -1 0 none line_strip 0 0 0 1 0 0 -260000 10 0 -260000 endline\n");
    EXPECT_TRUE(region_content(*simulation::Region).shapes.empty());
    EXPECT_TRUE(region_content(*simulation::Region).lines.empty());
    auto const lines = log.take();
    std::vector<std::string> const expected{
        "Bad scenario: shape node \"far\" placed in location outside region bounds (300003.33, 0.00, 10.00)",
        "Bad scenario: shape node placed in location outside region bounds (3.33, 0.00, -250001.00)",
        "Bad scenario: lines node \"wire\" placed in location outside region bounds (250005.00, 0.00, 0.00)",
        "Bad scenario: lines node placed in location outside region bounds (5.00, 0.00, -260000.00)",
    };
    for (auto const& line : expected)
    {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}

TEST_F(ShapePlacement, TrianglesFarOutsideAreReportedWithoutEndlessCutting)
{
    log_lines log;
    // Both triangles have their centre at or near zero, inside the region, so a test of the centre
    // alone would not stop them. Cutting 1e12 m into 1000 m squares would take billions of steps,
    // and the second one's longest edge, 3e308, is beyond the largest double and overflows to
    // infinity.
    scenery_text::read(shape_text("-1 0 huge triangles grass", {-1e12, 0, -1e12}, {1e12, 0, 0}, {0, 0, 1e12}) +
                       shape_text("-1 0 huger triangles grass", {-1.5e308, 0, 0}, {1.5e308, 0, 0}, {0, 0, 10}));
    // whatever of them is inside is kept, the rest is reported; the reading ends
    EXPECT_GE(log.count_starting_with("Bad scenario: shape node \"huge\" placed in location outside region bounds"),
              1u);
}

TEST_F(ShapePlacement, SectionsBuildTheirChunksRelativeToTheOrigins)
{
    scenery_text::read(shape_text("-1 0 none triangles grass", {600, 1, 600}, {610, 1, 600}, {600, 1, 610}) +
                       shape_text("100 0 none triangles grass", {700, 2, 700}, {710, 2, 700}, {700, 2, 710}) +
                       "node -1 0 none lines 0 0 0 1 800 3 800 810 3 800 endline\n");
    auto& section = simulation::Region->section_at({600, 0, 600});
    // One call on the section also builds the chunks of its cells, as the checks on both cells
    // below show.
    section.create_geometry();
    ASSERT_EQ(section.shapes.size(), 1u);
    auto& cell = section.cell_at({700, 0, 700});
    ASSERT_EQ(cell.shapes_opaque.size(), 1u);
    auto& lines_cell = section.cell_at({800, 0, 800});
    ASSERT_EQ(lines_cell.lines.size(), 1u);

    auto const chunk = [](gfx::geometry_handle Handle) { return current_renderer->geometry_vertices(Handle); };
    auto const& long_range = section.shapes[0];
    ASSERT_NE(long_range.geometry, gfx::null_handle);
    EXPECT_TRUE(long_range.vertices.empty()); // the world copy is released
    // Chunks hold floats, whose steps near 250 km are about 16 mm, so positions are stored
    // relative to the keeper's centre: (610, 1, 600) less (500, 0, 500).
    EXPECT_EQ(chunk(long_range.geometry)[1].position, glm::vec3(110, 1, 100));
    EXPECT_EQ(chunk(cell.shapes_opaque[0].geometry)[2].position, glm::vec3(700 - 625, 2, 710 - 625));
    EXPECT_EQ(chunk(lines_cell.lines[0].geometry)[1].position, glm::vec3(810 - 875, 3, 800 - 875));
    EXPECT_TRUE(lines_cell.lines[0].vertices.empty());
    EXPECT_TRUE(cell.geometry_created);
}

TEST_F(ShapePlacement, WithoutARendererTheGeometryStaysWithItsNode)
{
    scenery_text::read(shape_text("-1 0 none triangles grass", {600, 1, 600}, {610, 1, 600}, {600, 1, 610}));
    // Removed only after the read, so that create_geometry alone has to do without it. The
    // vertices must then stay, being the only copy.
    current_renderer.reset();
    auto& section = simulation::Region->section_at({600, 0, 600});
    section.create_geometry();
    ASSERT_EQ(section.shapes.size(), 1u);
    EXPECT_EQ(section.shapes[0].vertices.size(), 3u);
    EXPECT_EQ(section.shapes[0].geometry, gfx::null_handle);
}

TEST_F(ShapePlacement, TerrainSubModelsBecomeShapes)
{
    // The local name hides the fixture's member, hence the explicit this.
    auto& renderer = this->renderer.renderer;
    renderer.define_opacity("glass", 0.f);
    auto const bank = renderer.create_geometry_bank();
    auto const vertex = [](float X, float Z) { return gfx::basic_vertex({X, 0, Z}, {0, 1, 0}, {X, Z}); };

    TSubModel indexed;
    indexed.name = "hill";
    indexed.material = renderer.fetch_material("glass");
    indexed.diffuse = {0.5f, 0.5f, 0.5f, 1.f};
    {
        gfx::vertex_array vertices{vertex(0, 0), vertex(4, 0), vertex(0, 4), vertex(4, 4)};
        gfx::userdata_array userdata(4, gfx::vertex_userdata{glm::vec4(7.f)});
        // Import writes the indices out as a plain list: four vertices become six, with userdata
        // repeated alongside, and entry 3 is vertex 1 at (4, 0, 0). The centre is the mean of all
        // six, 12 / 6 = 2 on x and z, and the farthest corner is sqrt(8) away.
        gfx::index_array indices{0, 1, 2, 1, 3, 2};
        indexed.geometry = renderer.insert_indexed_geometry(indices, vertices, userdata, bank, gfx::triangles);
    }
    scene::shape_node hill;
    hill.import_submodel(indexed);
    EXPECT_EQ(hill.name, "hill");
    EXPECT_TRUE(hill.translucent);
    EXPECT_EQ(hill.lighting.diffuse, indexed.diffuse);
    EXPECT_EQ(hill.range_squared_max, std::numeric_limits<double>::max());
    ASSERT_EQ(hill.vertices.size(), 6u);
    EXPECT_EQ(hill.vertices[3].position, glm::dvec3(4, 0, 0));
    EXPECT_EQ(hill.userdata.size(), 6u);
    expect_near(hill.area.center, {2, 0, 2});
    EXPECT_FLOAT_EQ(hill.area.radius, static_cast<float>(std::sqrt(8.0)));

    TSubModel listed;
    listed.material = renderer.fetch_material("stone");
    {
        // the second triangle is degenerate and goes without a word
        gfx::vertex_array vertices{vertex(0, 0), vertex(4, 0), vertex(0, 4), vertex(0, 0), vertex(1, 0), vertex(2, 0)};
        gfx::userdata_array userdata;
        listed.geometry = renderer.insert_geometry(vertices, userdata, bank, gfx::triangles);
    }
    log_lines log;
    scene::shape_node flat;
    flat.import_submodel(listed);
    EXPECT_FALSE(flat.translucent);
    EXPECT_EQ(flat.vertices.size(), 3u);
    EXPECT_TRUE(flat.userdata.empty());
    EXPECT_EQ(log.count_starting_with("Bad"), 0u);

    // placed as they are, without the reader's context
    scene::scratch_data context;
    // Applying this origin would move the first vertex to (1000, 0, 1000); the false passed to
    // insert_shape keeps it at zero.
    context.origins.push_back({1000, 0, 1000});
    simulation::Region = std::make_unique<scene::region>();
    simulation::Region->insert_shape(hill, context, false);
    region_content const content(*simulation::Region);
    ASSERT_EQ(content.shapes.size(), 1u);
    EXPECT_EQ(content.shapes[0].node->vertices[0].position, glm::dvec3(0, 0, 0));
    // Unlimited range would send an opaque shape to the section, but a translucent one goes to a
    // cell.
    ASSERT_NE(content.shapes[0].cell, nullptr);
    EXPECT_EQ(content.shapes[0].cell->shapes_translucent.size(), 1u);

    TSubModel empty;
    scene::shape_node nothing;
    nothing.import_submodel(empty);
    EXPECT_TRUE(nothing.vertices.empty());
    // A sub-model without geometry gives a node without vertices, and inserting that adds nothing:
    // the count stays at the one hill.
    simulation::Region->insert_shape(nothing, context, false);
    EXPECT_EQ(region_content(*simulation::Region).shapes.size(), 1u);
}

} // namespace
