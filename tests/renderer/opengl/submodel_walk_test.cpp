// The sub-model walk the OpenGL renderers draw models by, without GL: which nodes the masks and ranges let it
// reach, that a deep chain does not recurse, and how a text node places its characters.
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "model/model3d.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/submodel_walk.h"
#include "tests/renderer/opengl/drawing_fixture.h"

namespace
{

constexpr std::uint32_t all_opaque = 0x1F1F001F;

TEST(submodel_walk, follows_children_and_siblings_by_their_bits_and_skips_nodes_out_of_range)
{
    TSubModel root;
    TSubModel child;
    TSubModel far_child;
    TSubModel sibling;
    TSubModel hidden_sibling;
    root.name = "root";
    child.name = "child";
    far_child.name = "far";
    sibling.name = "sibling";
    hidden_sibling.name = "hidden";
    root.child = &child;
    child.next = &far_child;
    root.next = &sibling;
    sibling.next = &hidden_sibling;
    root.flags = 0x10 | 0x100000 | 0x10000000;
    child.flags = 0x10 | 0x10000000;
    far_child.flags = 0x10;
    far_child.minDistanceSq = 100.f;
    sibling.flags = 0x10;
    hidden_sibling.flags = 0x10;
    std::vector<std::string> seen;
    renderer_opengl::walk_submodel_tree(
        &root, all_opaque, 10.0, false, true, [&](TSubModel& node) { seen.push_back(node.name); },
        [](TSubModel&) {});
    // the far child stands out of its range; the sibling's own sibling bits are not set, so the walk stops there
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "child", "sibling"}));

    // the first alone: no siblings of the first node
    seen.clear();
    renderer_opengl::walk_submodel_tree(
        &root, all_opaque, 10.0, false, false, [&](TSubModel& node) { seen.push_back(node.name); },
        [](TSubModel&) {});
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "child"}));
}

TEST(submodel_walk, a_long_chain_is_walked_to_its_end_on_the_walk_s_own_stack)
{
    std::vector<TSubModel> chain(20000);
    for (std::size_t index = 0; index + 1 < chain.size(); ++index)
    {
        chain[index].flags = 0x10 | 0x100000;
        chain[index].child = &chain[index + 1];
    }
    chain.back().flags = 0x10;
    std::size_t visited = 0;
    renderer_opengl::walk_submodel_tree(
        &chain.front(), all_opaque, 0.0, false, true, [&](TSubModel&) { ++visited; }, [](TSubModel&) {});
    EXPECT_EQ(visited, chain.size());
}

TEST(submodel_walk, a_character_without_its_child_takes_no_room)
{
    value_guard<bool> mirrored{OpenGLMatrices.mirrored, false};
    TSubModel text;
    TSubModel a;
    TSubModel b;
    a.name = "A";
    b.name = "B";
    text.child = &a;
    a.next = &b;
    // each character moves the pen one unit to the right
    a.SetTransform(glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f)));
    b.SetTransform(glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f)));
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.load_identity();
    std::vector<std::pair<std::string, float>> placed;
    renderer_opengl::walk_text_glyphs(text, "AXBA", [&](TSubModel& glyph) {
        placed.emplace_back(glyph.name, OpenGLMatrices.data(opengl_matrix_stacks::modelview)[3][0]);
    });
    EXPECT_EQ(placed, (std::vector<std::pair<std::string, float>>{{"A", 0.f}, {"B", 1.f}, {"A", 2.f}}));
    // the pen goes back where it started
    EXPECT_EQ(OpenGLMatrices.data(opengl_matrix_stacks::modelview)[3][0], 0.f);
    OpenGLMatrices.pop_matrix();
}

} // namespace
