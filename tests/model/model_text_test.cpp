/*
 * Reads small text models and checks what the reader leaves behind: normals, counters, flags,
 * converted values and log lines. The test data folder supplies most of the models, and one test
 * parses its text from a string. The fixture's shared model must be filled by ReadTextModel before
 * node can look anything up in it. The fault test reads each file into a model and log of its own,
 * so that one file's errors don't count towards another's.
 */
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "tests/model/model_test_support.h"
#include "tests/support/log_lines.h"

namespace
{

std::string fixture(std::string const& name)
{
    return std::string(KQ29_TEST_DATA_DIR) + "/" + name;
}

class model_text_test : public ::testing::Test
{
protected:
    // The two scopes stand before the model because members are built in this order and destroyed
    // in reverse: both are in place before the model exists and outlast it.
    null_renderer_scope renderer;
    model_settings_scope settings;
    TModel3d model;

    // Throws instead of asserting, since a fatal gtest assertion needs a function that returns
    // void. GoogleTest reports the exception as a failure of the running test, so callers can use
    // the reference without a null check.
    TSubModel& node(std::string const& name)
    {
        TSubModel* const found = model.FindSubModel(name);
        if (found == nullptr)
        {
            throw std::runtime_error("no sub-model " + name);
        }
        return *found;
    }
};

// The normal at each corner of the node's triangles, in file order.
std::vector<glm::vec3> corner_normals(TSubModel const& node)
{
    std::vector<glm::vec3> normals;
    // Going through the indices gives one normal for each triangle corner even after equal
    // vertices were merged: 4 vertices under 6 indices still give 6 normals. An index past the
    // vertices makes at() throw.
    for (std::uint32_t const index : node.indices)
    {
        normals.push_back(node.vertices.at(index).normal);
    }
    return normals;
}

TEST_F(model_text_test, smoothing_masks_decide_which_faces_a_corner_shares)
{
    model.ReadTextModel(fixture("smoothing.t3d"), false);

    glm::vec3 const up{0.f, 0.f, 1.f};                           // the first triangle's face
    glm::vec3 const leaning = glm::normalize(glm::vec3(1, 0, 1)); // the second's
    // The normalised sum of both faces: (0, 0, 1) + (0.707, 0, 0.707) gives about (0.383, 0,
    // 0.924), halfway between the two.
    glm::vec3 const shared = glm::normalize(up + leaning);
    struct case_row
    {
        char const* name;
        std::vector<glm::vec3> normals;
    };
    // Corner n belongs to triangle n / 3. In "same", corners 1 and 5 lie off the common edge and
    // keep their own face's normal.
    std::vector<case_row> const cases{
        // masks 1 and 1: the corners on the common edge take the sum of both faces
        {"same", {shared, up, shared, shared, shared, leaning}},
        // masks 1 and 2 share no bit; mask 0 smooths with nothing
        {"apart", {up, up, up, leaning, leaning, leaning}},
        {"flat", {up, up, up, leaning, leaning, leaning}},
        // the same mask, but faces turned against each other are not summed
        {"opposed", {up, up, up, -up, -up, -up}},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto const normals = corner_normals(node(row.name));
        // Fatal on purpose: the loop below indexes row.normals with the size of the other vector.
        ASSERT_EQ(normals.size(), row.normals.size());
        for (std::size_t n = 0; n < normals.size(); ++n)
        {
            EXPECT_TRUE(glm::all(glm::epsilonEqual(normals[n], row.normals[n], 1e-5f)))
                << "corner " << n << ": " << normals[n].x << " " << normals[n].y << " " << normals[n].z;
        }
    }
    // equal corners are merged into one vertex with tangents
    EXPECT_EQ(node("same").vertexCount, 4);
    // Merging shrinks the vertices but not the indices. The two corners on the common edge occur
    // twice, so 6 corners leave 4 vertices, still drawn by 6 indices.
    EXPECT_EQ(node("same").indexCount, 6);
    // Here the corners on the common edge differ in their normals, so nothing merges.
    EXPECT_EQ(node("apart").vertexCount, 6);
    EXPECT_NE(node("same").vertices[0].tangent.w, 0.f);
    EXPECT_EQ(model.vertexCount, 4 + 6 + 6 + 6);
    // Four nodes of two triangles each: 4 * 6 indices. The vertex total above is smaller by the
    // two merged in "same".
    EXPECT_EQ(model.indexCount, 24);
}

TEST_F(model_text_test, faults_in_the_data_are_reported_and_reading_goes_on)
{
    struct case_row
    {
        char const* file;
        std::vector<std::string> lines; // each the start of a line that must be logged
        std::vector<std::string> kept;  // sub-models read, with the vertices they keep
        // Runs parallel to kept: entry n is the vertex count expected of the sub-model kept[n].
        std::vector<int> vertices;
    };
    std::vector<case_row> const cases{
        {"degenerate.t3d",
         {"Bad model: degenerated triangle ignored in: \"s\", vertices 4-6",
          "Bad model: too large triangle ignored in: \"s\""},
         {"s"},
         {3}},
        {"incomplete.t3d",
         {"Bad model: incomplete triangle encountered in submodel \"four\"",
          "Bad model: expected submodel type definition not found while loading model \""},
         {"four", "after"},
         {0, 3}},
        {"parent_later.t3d",
         {"Bad model: parent for sub-model \"child\" doesn't exist or is located later in the model data"},
         {"child", "late"},
         {3, 3}},
        {"index_past.t3d", {"Bad model: index beyond the vertices in submodel \"wrong\""}, {"wrong"}, {0}},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.file);
        TModel3d read;
        // Made before the read, and anew for each file, so that the counts below cover this file's
        // lines alone.
        log_lines log;
        read.ReadTextModel(fixture(row.file), false);
        for (auto const& line : row.lines)
        {
            // Exactly one: a fault reported twice fails here just like one not reported.
            EXPECT_EQ(log.count_starting_with(line), 1u) << line;
        }
        for (std::size_t n = 0; n < row.kept.size(); ++n)
        {
            TSubModel const* const found = read.FindSubModel(row.kept[n]);
            ASSERT_NE(found, nullptr) << row.kept[n];
            EXPECT_EQ(found->vertexCount, row.vertices[n]) << row.kept[n];
            // The counter and the container are set separately in the model, so both are held to
            // the same number.
            EXPECT_EQ(found->vertices.size(), static_cast<std::size_t>(row.vertices[n])) << row.kept[n];
            if (row.vertices[n] == 0)
            {
                EXPECT_EQ(found->flags & 0x3Fu, 0u) << "no pass for a node without vertices";
            }
        }
    }
}

TEST_F(model_text_test, the_parent_that_comes_later_leaves_its_child_at_the_top)
{
    // The child names a parent that the reader has not met yet, so it stays without one. Both
    // nodes then count as top level.
    model.ReadTextModel(fixture("parent_later.t3d"), false);
    EXPECT_EQ(model.TopSubModelCount(), 2);
    EXPECT_EQ(node("child").parent, nullptr);
    EXPECT_EQ(model.subModelCount, 2);
}

TEST_F(model_text_test, fields_are_converted_as_they_are_read)
{
    model.ReadTextModel(fixture("fields.t3d"), false);
    EXPECT_NE(model.flags & TModel3d::flag_text, 0u);
    // "body" with its three children, "sky" and "cien".
    EXPECT_EQ(model.subModelCount, 6);

    TSubModel& body = node("body");
    EXPECT_EQ(body.type, submodel_type::mesh);
    EXPECT_EQ(body.textureName, "colored");
    EXPECT_GT(body.material, 0);
    EXPECT_NE(body.flags & submodel_flag::opaque, 0u);
    EXPECT_EQ(body.diffuse, glm::vec4(1.f, 1.f, 1.f, 1.f / 255.f));
    // Distances are kept squared: a limit of 15000 is stored as 225000000, and the 100 below
    // stands for a distance of 10.
    EXPECT_FLOAT_EQ(body.maxDistanceSq, 15000.f * 15000.f);
    EXPECT_FLOAT_EQ(body.minDistanceSq, 100.f);
    ASSERT_NE(body.transform, nullptr); // every node owns a matrix, the identity too
    EXPECT_EQ(body.flags & submodel_flag::transformed, 0u);
    // children in reverse file order
    ASSERT_NE(body.child, nullptr);
    EXPECT_EQ(body.child->name, "lamp_on");
    EXPECT_EQ(body.child->next->name, "Light_On2");
    EXPECT_EQ(body.child->next->next->name, "first");
    EXPECT_EQ(body.ChildCount(), 3);
    EXPECT_EQ(body.child->parent, &body);

    TSubModel& first = node("first");
    EXPECT_EQ(first.animation, submodel_animation::seconds);
    EXPECT_EQ(first.activeAnimation, submodel_animation::seconds);
    EXPECT_NE(first.flags & submodel_flag::animated, 0u);
    EXPECT_EQ(first.material, -1);
    // The mask leaves the low six bits, so the animated flag checked above doesn't disturb the
    // comparison.
    EXPECT_EQ(first.flags & 0x3Fu, 0x01u); // skin 1, translucent at opacity 50
    EXPECT_FLOAT_EQ(first.opacity, 0.5f);
    EXPECT_FLOAT_EQ(first.selfIllumination, 0.25f);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(first.diffuse, glm::vec4(0.2f, 0.4f, 0.8f, 1.f / 255.f), 1e-6f)));

    TSubModel& lit = node("Light_On2");
    EXPECT_EQ(lit.visible, 0); // hidden until switched on, in a model that is not a vehicle
    EXPECT_EQ(lit.flags & 0x3Fu, 0x10u);
    EXPECT_FLOAT_EQ(lit.selfIllumination, 2.f);

    TSubModel& lamp = node("lamp_on");
    EXPECT_EQ(lamp.visible, 1); // "_on" hides only in vehicles
    EXPECT_EQ(lamp.type, submodel_type::free_spotlight);
    EXPECT_FLOAT_EQ(lamp.nearAttenuationStart, 10.f);
    EXPECT_FLOAT_EQ(lamp.nearAttenuationEnd, 20.f);
    EXPECT_TRUE(lamp.useNearAttenuation);
    EXPECT_EQ(lamp.farAttenuationDecay, 2);
    EXPECT_FLOAT_EQ(lamp.farDecayRadius, 300.f);
    // Angles are stored as cosines: 30 degrees gives about 0.866, and the 0.5 below is the cosine
    // of 60 degrees.
    EXPECT_NEAR(lamp.cosFalloff, std::cos(glm::radians(30.f)), 1e-6);
    EXPECT_FLOAT_EQ(lamp.cosHotspot, 0.5f);
    EXPECT_EQ(lamp.vertexCount, 1);
    // Comparing with the whole mask requires every bit of it; a plain test for non-zero would pass
    // with just one of them set.
    EXPECT_EQ(lamp.flags & (submodel_flag::animated | 0x30u), submodel_flag::animated | 0x30u);
    EXPECT_NE(lamp.flags & submodel_flag::transformed, 0u);
    // glm indexes a matrix by column, so [3] is the translation.
    EXPECT_EQ((*lamp.transform)[3], glm::vec4(5.f, 0.f, -2.f, 1.f)); // the last four numbers, the last column

    TSubModel& sky = node("sky");
    ASSERT_EQ(sky.vertices.size(), 4u);
    EXPECT_EQ(sky.vertices[0].normal, glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(sky.vertices[1].normal, glm::vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(sky.vertices[2].normal, glm::vec3(0.f, 0.f, 1.f));
    EXPECT_EQ(sky.vertices[3].position, glm::vec3(1.f, 1.f, 1.f));
    // The normal is compared as it was read, with a length of about 1.73 and not 1.
    EXPECT_EQ(sky.vertices[3].normal, glm::vec3(1.f));
    EXPECT_GT(sky.material, 0);

    TSubModel& shadow = node("cien");
    EXPECT_EQ(shadow.specular, glm::vec4(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(shadow.textureName, "textures/shadow");
    EXPECT_EQ(renderer.renderer().material(shadow.material).name(), "textures/shadow");
    EXPECT_EQ(shadow.normalsMode, 1); // scaled evenly by 2
    EXPECT_FLOAT_EQ(shadow.geometryScale, 2.f);
}

TEST_F(model_text_test, a_vehicle_hides_names_ending_in_on_and_gets_one_animated_root)
{
    // Has to be set before the read.
    Global.convertmodels = 0x4;
    model.ReadTextModel(fixture("fields.t3d"), true);
    // With the vehicle argument the two names swap roles: in the test above, the same file leaves
    // "lamp_on" visible and hides "Light_On2".
    EXPECT_EQ(node("lamp_on").visible, 0);
    EXPECT_EQ(node("Light_On2").visible, 1);
    // The three nodes that were at the top move below one new root, so a single top-level node
    // remains.
    ASSERT_EQ(model.TopSubModelCount(), 1);
    EXPECT_NE(model.root->flags & submodel_flag::animated, 0u);
    EXPECT_EQ(model.root->ChildCount(), 3); // cien, sky and body
    EXPECT_EQ(node("body").parent, model.root);
}

TEST_F(model_text_test, a_missing_type_skips_to_the_next_description)
{
    // The first description has "kind:" where "type:" is expected. Its ten filler words make the
    // rest longer than the nine words the message quotes, so the cut marked "(...)" shows. Reading
    // resumes at the second "parent:".
    cParser parser("parent: none kind: mesh name: lost anim: false a b c d e f g h i j "
                   "parent: none type: stars name: kept anim: false diffuse: 0 0 0 selfillum: false "
                   "maxdistance: 1 mindistance: 0 transform: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 numverts: 0",
                   cParser::buffer_TEXT);
    log_lines log;
    model.ReadTextModel(parser, false, "inline.t3d");
    auto const lines = log.take();
    // Fatal because front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Bad model: expected submodel type definition not found while loading model "
                             "\"inline.t3d\"\ncurrent model data stream content: "
                             "\"kind: mesh name: lost anim: false a b c (...)\"");
    // The description without a type still counts as a sub-model, next to "kept".
    EXPECT_EQ(model.subModelCount, 2);
    EXPECT_NE(model.FindSubModel("kept"), nullptr);
}

} // namespace
