#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/model3d.h"
#include "tests/model/model_test_support.h"

namespace
{

// top level: a -> b -> c; a has the children a1 -> a2, c the child c1, a1 the child a11
struct sample_tree
{
    TModel3d model;
    TSubModel* a = make_node(model, "A");
    TSubModel* b = make_node(model, "b");
    TSubModel* c = make_node(model, "c");
    TSubModel* a1 = make_node(model, "a1");
    TSubModel* a2 = make_node(model, "a2");
    TSubModel* a11 = make_node(model, "a11");
    TSubModel* c1 = make_node(model, "c1");

    sample_tree()
    {
        set_top_level(model, {a, b, c});
        add_children(a, {a1, a2});
        add_children(a1, {a11});
        add_children(c, {c1});
        model.subModelCount = 7;
    }
};

TEST(submodel_tree, find_searches_a_chain_before_the_subtrees_the_last_subtree_first)
{
    sample_tree tree;
    // with several nodes of one name, the node found shows which was searched first
    for (TSubModel* node : {tree.a, tree.b, tree.c, tree.a1, tree.a2, tree.a11, tree.c1})
    {
        node->name = "same";
    }
    tree.c1->name = "Same";
    // the chain a, b, c comes first, then c's subtree, then a's: the first match among equal names is a
    EXPECT_EQ(tree.model.FindSubModel("same"), tree.a);
    tree.a->name = tree.b->name = tree.c->name = "top";
    // below the top the subtree of the last sibling is searched first: c1 before a1
    EXPECT_EQ(tree.model.FindSubModel("SAME"), tree.c1);
    tree.c1->name = "c1";
    EXPECT_EQ(tree.model.FindSubModel("same"), tree.a1);
    tree.a1->name = "a1";
    // a1's sibling a2 is checked before a1's own child a11
    EXPECT_EQ(tree.model.FindSubModel("same"), tree.a2);
}

TEST(submodel_tree, find_compares_in_lower_case_and_an_empty_name_gives_the_root)
{
    sample_tree tree;
    tree.b->name.clear();
    struct lookup
    {
        std::string name;
        TSubModel* expected;
    };
    lookup const cases[] = {
        {"", tree.a},    {"a", tree.a},        {"A", tree.a},    {"A11", tree.a11},
        {"c1", tree.c1}, {"missing", nullptr}, {"a1 ", nullptr}, {"b", nullptr},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(tree.model.FindSubModel(c.name), c.expected) << '"' << c.name << '"';
    }
    // the node's own name is compared in lower case too, the letters of the query alike
    tree.c1->name = "MiXeD";
    EXPECT_EQ(tree.model.FindSubModel("mixed"), tree.c1);
    EXPECT_EQ(TModel3d().FindSubModel("a"), nullptr);
}

TEST(submodel_tree, top_level_nodes_by_position_lose_their_siblings_byte)
{
    sample_tree tree;
    EXPECT_EQ(tree.model.TopSubModelCount(), 3);
    EXPECT_EQ(TModel3d().TopSubModelCount(), 0);
    tree.a->flags = 0xFF12'4010;
    tree.c->flags = 0x3000'0020;

    TSubModel* const first = tree.model.TopSubModelAt(0);
    EXPECT_EQ(first, tree.a);
    EXPECT_EQ(first->flags, 0x0012'4010u);
    EXPECT_EQ(tree.model.TopSubModelAt(1), tree.b);
    EXPECT_EQ(tree.model.TopSubModelAt(2), tree.c);
    EXPECT_EQ(tree.c->flags, 0x20u);
    EXPECT_EQ(tree.model.TopSubModelAt(3), nullptr);
    EXPECT_EQ(tree.model.TopSubModelAt(-1), nullptr);
}

TEST(submodel_tree, linking_children_and_siblings)
{
    TModel3d model;
    TSubModel* const parent = make_node(model, "parent");
    TSubModel* const first = make_node(model, "first");
    TSubModel* const second = make_node(model, "second");
    TSubModel* const third = make_node(model, "third");
    parent->AddChild(first);
    // a node added later comes in front, with its own chain
    second->AppendSibling(third);
    parent->AddChild(second);
    EXPECT_EQ(parent->child, second);
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(third->next, first);
    EXPECT_EQ(parent->ChildCount(), 3);
    for (TSubModel* node : {first, second, third})
    {
        EXPECT_EQ(node->parent, parent) << node->name;
    }
    EXPECT_EQ(first->ChildCount(), 0);
}

TEST(submodel_tree, setters_reach_the_node_its_siblings_and_its_subtree_as_asked)
{
    struct scope_case
    {
        bool subtree;
        bool siblings;
        std::vector<std::string> reached;
    };
    scope_case const cases[] = {
        {false, false, {"A"}},
        {true, false, {"A", "a1", "a2", "a11"}},
        {false, true, {"A", "b", "c"}},
        {true, true, {"A", "b", "c", "a1", "a2", "a11", "c1"}},
    };
    for (auto const& c : cases)
    {
        sample_tree tree;
        tree.a->SetLightLevel(0.25f, c.subtree, c.siblings);
        tree.a->SetSelfIllum(0.5f, c.subtree, c.siblings);
        std::vector<std::string> reached;
        for (TSubModel* node : {tree.a, tree.b, tree.c, tree.a1, tree.a2, tree.a11, tree.c1})
        {
            EXPECT_EQ(node->lightLevel == 0.25f, node->selfIllumination == 0.5f) << node->name;
            if (node->lightLevel == 0.25f)
            {
                reached.push_back(node->name);
            }
        }
        EXPECT_EQ(reached, c.reached) << c.subtree << c.siblings;
    }
}

TEST(submodel_tree, light_colours_and_diffuse_overrides)
{
    sample_tree tree;
    tree.b->type = submodel_type::free_spotlight;
    tree.b->diffuse = glm::vec4(0.1f, 0.2f, 0.3f, 0.9f);
    tree.a11->type = submodel_type::free_spotlight;

    // only lights take a colour
    tree.a->SetLightColour(glm::vec3(1.f, 0.5f, 0.f), true, true);
    EXPECT_EQ(tree.b->lightColour, glm::vec3(1.f, 0.5f, 0.f));
    EXPECT_EQ(tree.a11->lightColour, glm::vec3(1.f, 0.5f, 0.f));
    EXPECT_EQ(tree.a->lightColour, glm::vec3(-1.f));

    // the first light met: with siblings b, without a's own subtree's a11
    tree.b->lightColour = glm::vec3(-1.f);
    auto const [with_siblings, found] = tree.a->FindLightColour(true);
    EXPECT_TRUE(found);
    EXPECT_EQ(with_siblings, glm::vec3(0.1f, 0.2f, 0.3f)); // a negative red leaves the colour to diffuse
    EXPECT_EQ(tree.a->FindLightColour(false).first, glm::vec3(1.f, 0.5f, 0.f));
    EXPECT_FALSE(tree.c->FindLightColour(false).second);

    tree.a->SetDiffuseOverride(glm::vec4(0.4f, 0.5f, 0.6f, 0.7f), false, false);
    EXPECT_EQ(tree.a->diffuse, glm::vec4(0.4f, 0.5f, 0.6f, 1.f));
    EXPECT_EQ(tree.a->emission.w, 0.7f);

    EXPECT_EQ(tree.a->FindSkin4SubModel().first, nullptr);
    tree.c1->material = -4;
    tree.c1->selfIllumination = 0.8f;
    EXPECT_EQ(tree.a->FindSkin4SubModel(), std::make_pair(tree.c1, true));
}

} // namespace
