/*
 * Checks how a scene node turns its head into squared ranges, writes that head back as text and
 * caches its radius. Each test builds fake_node objects straight from node_data, whose extra
 * arguments set the radius and the text the kind supplies. The tests share no mutable state, so
 * their order does not matter.
 */
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_node.h"
#include "tests/scene/fake_kinds.h"

namespace
{

constexpr double largest = std::numeric_limits<double>::max();

// Takes the upper range before the lower one, as the exported text lists them; swapped arguments
// would still compile.
scene::node_data head(double Max, double Min, std::string Name = "")
{
    scene::node_data data;
    data.range_max = Max;
    data.range_min = Min;
    data.name = std::move(Name);
    return data;
}

TEST(SceneNode, StartsFromItsHead)
{
    fake_node const node(head(500.0, 20.0, "signal"));
    EXPECT_EQ(node.name(), "signal");
    EXPECT_DOUBLE_EQ(node.range_squared_max, 250000.0);
    EXPECT_DOUBLE_EQ(node.range_squared_min, 400.0);
    EXPECT_EQ(node.group(), 0u);
    EXPECT_TRUE(node.visible);
    EXPECT_FALSE(node.dirty());
    EXPECT_EQ(node.area.center, glm::dvec3(0.0));
    // -1 marks a radius not computed yet; the first call of radius() replaces it.
    EXPECT_EQ(node.area.radius, -1.f);

    // a negative upper range, and the default one, mean no upper limit
    EXPECT_EQ(fake_node(head(-1.0, 0.0)).range_squared_max, largest);
    EXPECT_EQ(fake_node(scene::node_data{}).range_squared_max, largest);
}

// Ranges are held squared, so the export has to undo that: a lower range of -2 becomes 4 and comes
// out as 2.
TEST(SceneNode, ExportsTheCommonHeadBeforeTheKindsText)
{
    struct
    {
        double max;
        double min;
        std::string name;
        std::string text;
    } const cases[] = {
        {-1.0, -2.0, "", "node -1 2 none test\n"}, // a negative lower range comes back as its size
        {-7.5, 0.0, "", "node -1 0 none test\n"},
        {largest, 0.0, "a", "node -1 0 a test\n"}, // no upper range given: unlimited, not "inf"
        {1e300, 0.0, "a", "node -1 0 a test\n"},   // a square past the largest double is unlimited too
        {2500.0, 12.25, "x1", "node 2500 12.25 x1 test\n"},
        {1234567.0, 0.5, "far", "node 1234567 0.5 far test\n"}, // the shortest form that reads back the same
        {2593.005, 0.1, "near", "node 2593.005 0.1 near test\n"},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.text);
        fake_node const node(head(test.max, test.min, test.name), 0.f, "test\n");
        std::ostringstream stream;
        node.export_as_text(stream);
        EXPECT_EQ(stream.str(), test.text);
        EXPECT_EQ(node.export_as_text_string(), test.text);
    }
}

TEST(SceneNode, ComputesItsRadiusOnceUnlessTheKindGivesMinusOne)
{
    fake_node node({}, 12.5f);
    EXPECT_EQ(node.area.radius, -1.f);
    EXPECT_EQ(node.radius(), 12.5f);
    EXPECT_EQ(node.radius(), 12.5f);
    EXPECT_EQ(node.radius_computations, 1);
    EXPECT_EQ(node.area.radius, 12.5f);

    // The kind's answer equals the mark for "not computed", so the second call asks again: two
    // computations, against one for 12.5.
    fake_node unknown({}, -1.f);
    unknown.radius();
    unknown.radius();
    EXPECT_EQ(unknown.radius_computations, 2);
}

} // namespace
