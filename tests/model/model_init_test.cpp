/*
 * Checks what TModel3d::Init does to a tree of sub-models: swapping axes, folding transforms into
 * vertices, gathering flags, numbering geometry, uploading it and listing smoke sources. Each test
 * builds nodes with mesh() or make_node(), links them, and calls Init once the tree is complete.
 * Expected values come from the one triangle that mesh() gives a node, with corners (1,2,3),
 * (4,5,6) and (1,2,4), normals along +y and tangents along +x. After Init the vertices are looked
 * up in the null renderer through uploaded(), since the nodes have handed them over.
 */
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "model/model3d.h"
#include "tests/model/model_test_support.h"

namespace
{

// A text model built in code: the totals a reader would have counted, and the text flag.
class model_init_test : public ::testing::Test
{
protected:
    null_renderer_scope renderer;
    model_settings_scope settings;
    TModel3d model;

    // Marks the model as text before a test adds nodes, so Init treats it as freshly parsed data.
    model_init_test() { model.flags |= TModel3d::flag_text; }

    TSubModel* mesh(std::string name, glm::mat4 const& transform = glm::mat4(1.f))
    {
        TSubModel* node = make_node(model, std::move(name), submodel_type::mesh);
        node->SetTransform(transform);
        // An identity matrix is stored without the flag, so such a node counts as untransformed
        // and leaves the axis swap to its vertices or to a node below.
        if (transform != glm::mat4(1.f))
        {
            node->flags |= submodel_flag::transformed;
        }
        add_triangle(node, {1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}, {1.f, 2.f, 4.f});
        // add_triangle() has just set the node's counts, so it must run before the totals are
        // raised. Each mesh adds three vertices and three indices.
        model.vertexCount += node->vertexCount;
        model.indexCount += node->indexCount;
        ++model.subModelCount;
        return node;
    }

    // Needs a node that Init has given a geometry handle. The result is a reference into the
    // renderer's data, so a test that wants to keep the values must copy them.
    gfx::vertex_array const& uploaded(TSubModel const* node) const
    {
        return current_renderer->geometry_vertices(node->geometry);
    }
};

TEST_F(model_init_test, an_untransformed_top_node_has_its_vertices_swapped_into_the_system_axes)
{
    TSubModel* const plain = mesh("plain");
    set_top_level(model, {plain});
    model.Init();

    EXPECT_EQ(plain->flags & (submodel_flag::transformed | submodel_flag::animated), 0u);
    ASSERT_NE(plain->geometry, gfx::null_handle);
    EXPECT_TRUE(plain->vertices.empty()); // handed over to the renderer
    auto const& vertices = uploaded(plain);
    ASSERT_EQ(vertices.size(), 3u);
    // The swap takes (x, y, z) to (-x, z, y), so (1, 2, 3) becomes (-1, 3, 2).
    EXPECT_EQ(vertices[0].position, glm::vec3(-1.f, 3.f, 2.f));
    EXPECT_EQ(vertices[1].position, glm::vec3(-4.f, 6.f, 5.f));
    EXPECT_EQ(vertices[0].normal, glm::vec3(0.f, 0.f, 1.f));
    // The direction is swapped like a position, but w stays 1.
    EXPECT_EQ(vertices[0].tangent, glm::vec4(-1.f, 0.f, 0.f, 1.f));
    EXPECT_NE(model.flags & TModel3d::flag_initialised, 0u);
    EXPECT_TRUE(plain->initialised);
}

TEST_F(model_init_test, the_first_transform_on_the_way_down_takes_the_swap)
{
    glm::mat4 const move = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 2.f, 3.f));
    TSubModel* const top = mesh("top", move);
    TSubModel* const below = mesh("below", move);
    top->AddChild(below);
    // an animated top node with the identity keeps a transform: the swapped identity is none
    TSubModel* const turning = mesh("turning");
    turning->flags |= submodel_flag::animated;
    set_top_level(model, {top, turning});
    model.Init();

    // The expected matrix comes from the same helper, so this checks which node takes the swap and
    // not the swap itself; the column compared at the end does that.
    glm::mat4 swapped = move;
    swap_model_axes(swapped);
    EXPECT_EQ(*top->transform, swapped);
    // The parent's matrix already carries the swap for everything below it. A second one here
    // would turn the axes back.
    EXPECT_EQ(*below->transform, move);
    // the transformed node's own vertices stay in its coordinates
    EXPECT_EQ(uploaded(top)[0].position, glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(uploaded(below)[0].position, glm::vec3(1.f, 2.f, 3.f));
    EXPECT_NE(turning->flags & submodel_flag::transformed, 0u);
    // Column 1 is where the y axis goes: under the swap, (0, 1, 0) becomes (0, 0, 1).
    EXPECT_EQ((*turning->transform)[1], glm::vec4(0.f, 0.f, 1.f, 0.f));
}

TEST_F(model_init_test, folding_moves_static_leaves_into_their_vertices)
{
    // Bit 0x2 switches folding on. The settings member restores the old value when the test ends.
    Global.convertmodels = 0x2;
    glm::mat4 const shift = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f));
    glm::mat4 const turn = glm::rotate(glm::mat4(1.f), glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f));
    TSubModel* const parent = mesh("parent", shift);
    TSubModel* const moved = mesh("moved", shift);
    TSubModel* const turned = mesh("turned", turn);
    TSubModel* const animated = mesh("animated", shift);
    animated->flags |= submodel_flag::animated;
    TSubModel* const smoke = make_node(model, "SmokeSource_1");
    smoke->SetTransform(shift);
    smoke->flags |= submodel_flag::transformed;
    add_children(parent, {moved, turned, animated, smoke});
    set_top_level(model, {parent});
    model.Init();

    EXPECT_EQ(*moved->transform, glm::mat4(1.f));
    EXPECT_EQ(moved->flags & submodel_flag::transformed, 0u);
    // (1, 2, 3) moved by (1, 0, 0). The axes are not swapped in the vertices, because the parent's
    // transform has taken the swap.
    EXPECT_EQ(uploaded(moved)[0].position, glm::vec3(2.f, 2.f, 3.f));
    EXPECT_EQ(uploaded(moved)[0].normal, glm::vec3(0.f, 1.f, 0.f)); // a translation leaves directions alone

    // a rotation turns positions, normals and tangents
    auto const& turned_vertex = uploaded(turned)[0];
    // A quarter turn about z takes (x, y, z) to (-y, x, z), so (1, 2, 3) becomes (-2, 1, 3). The
    // comparison has a tolerance because the cosine of 90 degrees is not exactly zero in floating
    // point.
    EXPECT_NEAR(glm::distance(turned_vertex.position, glm::vec3(-2.f, 1.f, 3.f)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(turned_vertex.normal, glm::vec3(-1.f, 0.f, 0.f)), 0.f, 1e-6f);
    EXPECT_NEAR(glm::distance(glm::vec3(turned_vertex.tangent), glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-6f);
    EXPECT_EQ(turned_vertex.tangent.w, 1.f);

    // An animated node keeps its matrix and its original vertices even though it is a leaf.
    EXPECT_EQ(*animated->transform, shift);
    EXPECT_EQ(uploaded(animated)[0].position, glm::vec3(1.f, 2.f, 3.f));
    // The smoke mark is a leaf too, but it has no vertices to take the offset, and its position is
    // worked out from the transforms.
    EXPECT_EQ(*smoke->transform, shift);
    EXPECT_NE(smoke->flags & submodel_flag::transformed, 0u);
    // a node with children is not a leaf
    EXPECT_NE(*parent->transform, glm::mat4(1.f));

    // the mark is listed with its model-space position: its own and its parent's step along the file's x, which is
    // -x in the system's axes
    ASSERT_EQ(model.smokeSources.size(), 1u);
    EXPECT_EQ(model.smokeSources[0].first, "SmokeSource_1");
    EXPECT_EQ(model.smokeSources[0].second, glm::vec3(-2.f, 0.f, 0.f));
}

TEST_F(model_init_test, without_the_setting_nothing_is_folded)
{
    glm::mat4 const shift = glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f));
    TSubModel* const parent = mesh("parent", shift);
    TSubModel* const moved = mesh("moved", shift);
    parent->AddChild(moved);
    set_top_level(model, {parent});
    model.Init();
    // The fixture leaves the setting as it finds it, so this relies on bit 0x2 being clear by
    // default.
    EXPECT_EQ(*moved->transform, shift);
    EXPECT_EQ(uploaded(moved)[0].position, glm::vec3(1.f, 2.f, 3.f));
}

TEST_F(model_init_test, flags_gather_up_the_tree_and_mark_material_changes)
{
    // The tree is top (material 1) with the children other (2) and skin (-1), and grandchild (3)
    // below other; same and last follow top with material 1.
    TSubModel* const top = mesh("top");
    top->material = 1;
    top->flags |= submodel_flag::opaque;
    TSubModel* const other = mesh("other material");
    other->material = 2;
    other->flags |= submodel_flag::translucent;
    TSubModel* const skin = mesh("skin");
    skin->material = -1;
    skin->flags |= 0x01;
    add_children(top, {other, skin});
    TSubModel* const grandchild = mesh("grandchild");
    grandchild->material = 3;
    grandchild->flags |= submodel_flag::opaque;
    other->AddChild(grandchild);
    // top-level siblings with one material: no change between them unless something below the first needs one
    TSubModel* const same = mesh("same");
    same->material = 1;
    TSubModel* const last = mesh("last");
    last->material = 1;
    last->flags |= submodel_flag::opaque;
    set_top_level(model, {top, same, last});
    model.Init();

    // a child whose material differs from its parent's, a node whose material differs from its next sibling's
    EXPECT_NE(grandchild->flags & submodel_flag::material_change, 0u);
    EXPECT_NE(other->flags & submodel_flag::material_change, 0u);
    // Skin has material -1 and no next sibling. It stays unmarked even though its parent's
    // material is 1.
    EXPECT_EQ(skin->flags & submodel_flag::material_change, 0u);
    EXPECT_EQ(same->flags & submodel_flag::material_change, 0u);
    EXPECT_EQ(last->flags & submodel_flag::material_change, 0u);
    // the top shares its sibling's material, but a change below its child reaches it
    EXPECT_NE(top->flags & submodel_flag::material_change, 0u);

    // the own bytes of all nodes below, and of all following siblings with theirs
    EXPECT_EQ(other->flags & submodel_flag::children_bits, 0x90u << 16);
    EXPECT_EQ(other->flags & submodel_flag::siblings_bits, 0x01u << 24);
    // 0x01 comes from skin, 0x20 from other, 0x10 from grandchild and 0x80 from both other and
    // grandchild.
    EXPECT_EQ(top->flags & submodel_flag::children_bits, (0x01u | 0x10u | 0x20u | 0x80u) << 16);
    EXPECT_EQ(top->flags & submodel_flag::siblings_bits, 0x10u << 24);
    EXPECT_EQ(same->flags & submodel_flag::siblings_bits, 0x10u << 24);
    // The first top-level node has gathered from everything below and after it, so its upper half
    // can stand for the whole model.
    EXPECT_EQ(model.flags & 0xFFFF0000u, top->flags & 0xFFFF0000u);
}

TEST_F(model_init_test, the_characters_of_a_text_node_do_not_gather_their_siblings)
{
    TSubModel* const text = make_node(model, "text", submodel_type::text);
    TSubModel* const a = mesh("a");
    a->flags |= submodel_flag::opaque;
    TSubModel* const b = mesh("b");
    b->flags |= submodel_flag::translucent;
    add_children(text, {a, b});
    set_top_level(model, {text});
    model.Init();
    // 0x10 from a and 0x20 from b: the text node itself still gathers both.
    EXPECT_EQ(text->flags & submodel_flag::children_bits, 0x30u << 16);
    // In an ordinary chain a would carry b's 0x20 in its sibling byte; below a text node that byte
    // stays clear.
    EXPECT_EQ(a->flags & 0x3F000000u, 0u);
}

TEST_F(model_init_test, geometry_is_numbered_children_first_and_radii_reach_the_top)
{
    TSubModel* const top = mesh("top");
    TSubModel* const first = mesh("first");
    TSubModel* const second = mesh("second");
    add_children(top, {first, second});
    TSubModel* const light = make_node(model, "light", submodel_type::free_spotlight);
    // A single vertex without indices. The model's vertex total is raised by hand because mesh()
    // is not used here.
    light->vertices.resize(1);
    ++model.vertexCount;
    set_top_level(model, {top, light});
    model.Init();

    EXPECT_EQ(first->firstVertex, 0);
    EXPECT_EQ(second->firstVertex, 3);
    // Both children come before their parent: first has vertices 0 to 2, second 3 to 5 and top 6
    // to 8, which leaves 9 for the light.
    EXPECT_EQ(top->firstVertex, 6);
    EXPECT_EQ(light->firstVertex, 9);
    EXPECT_EQ(top->firstIndex, 6);
    EXPECT_EQ(light->firstIndex, 9);
    ASSERT_NE(model.geometryBank, gfx::null_handle);
    EXPECT_EQ(top->geometry.bank, model.geometryBank.bank);
    EXPECT_EQ(light->geometry.bank, model.geometryBank.bank);
    EXPECT_EQ(current_renderer->geometry_indices(light->geometry).size(), 0u);

    EXPECT_GT(first->radius, 0.f);
    EXPECT_GE(top->radius, first->radius);
    // the root holds the largest radius of the top level
    EXPECT_GE(model.root->radius, light->radius);
}

TEST_F(model_init_test, a_second_init_changes_nothing)
{
    Global.convertmodels = 0x2;
    TSubModel* const parent = mesh("parent", glm::translate(glm::mat4(1.f), glm::vec3(0.f, 1.f, 0.f)));
    TSubModel* const leaf = mesh("leaf", glm::translate(glm::mat4(1.f), glm::vec3(1.f, 0.f, 0.f)));
    parent->AddChild(leaf);
    // Written in lower case, unlike the mark in the folding test, and still listed as a smoke
    // source.
    TSubModel* const smoke = make_node(model, "smokesource_chimney");
    parent->AppendSibling(smoke);
    set_top_level(model, {parent});
    model.Init();

    auto const flags = model.flags;
    auto const parent_flags = parent->flags;
    auto const parent_transform = *parent->transform;
    auto const bank = model.geometryBank;
    auto const leaf_geometry = leaf->geometry;
    // A copy, not a reference, so that the comparison after the second Init is not made against
    // the same storage.
    auto const vertices = uploaded(leaf);
    auto const radius = model.root->radius;
    auto const smoke_sources = model.smokeSources;

    model.Init();
    EXPECT_EQ(model.flags, flags);
    EXPECT_EQ(parent->flags, parent_flags);
    // Swapping the axes twice gives the original back, (1, 2, 3) to (-1, 3, 2) to (1, 2, 3), so a
    // repeated swap would show up here.
    EXPECT_EQ(*parent->transform, parent_transform);
    EXPECT_EQ(model.geometryBank, bank);
    EXPECT_EQ(leaf->geometry, leaf_geometry);
    EXPECT_EQ(uploaded(leaf).size(), vertices.size());
    EXPECT_EQ(uploaded(leaf)[0].position, vertices[0].position);
    EXPECT_EQ(model.root->radius, radius);
    EXPECT_EQ(model.smokeSources, smoke_sources);
    // Guards the comparison above, which two empty lists would also pass.
    ASSERT_EQ(smoke_sources.size(), 1u);
}

TEST_F(model_init_test, a_model_without_geometry_makes_no_bank)
{
    TSubModel* const empty = make_node(model, "empty");
    set_top_level(model, {empty});
    model.Init();
    EXPECT_EQ(model.geometryBank, gfx::null_handle);
    // Init still runs to its end and marks the model, although there was nothing to upload.
    EXPECT_NE(model.flags & TModel3d::flag_initialised, 0u);
}

} // namespace
