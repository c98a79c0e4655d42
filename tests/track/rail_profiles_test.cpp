/*
 * Tests the reading of rail cross-sections and the table they are kept in. find_rail_profile turns
 * a name into a pair of that name and a number in rail_profiles, where 0 is the default. A new
 * name is read from its file under models/tory, and rail_profile_index remembers the result. Both
 * tables are globals, so the test class clears them before and after each test and keeps its files
 * in a folder of its own.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "track/rail_profiles.h"

namespace
{

// Each test starts with an empty profile table in a data folder of its own.
class rail_profile_table : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two are cleared together, since a number left in the index would point past the end
        // of the emptied table.
        rail_profiles.clear();
        rail_profile_index.clear();
        std::filesystem::create_directories("models/tory");
    }
    void TearDown() override
    {
        rail_profiles.clear();
        rail_profile_index.clear();
    }

    static void write_profile(std::string const& name, std::string const& text)
    {
        write_file("models/tory/railprofile_" + name + ".txt", text);
    }

    scratch_folder m_folder{"kq29-rail-profiles-"};
};

void expect_vertex(gfx::basic_vertex const& vertex, float x, float y, float nx, float ny, float u)
{
    EXPECT_EQ(vertex.position, glm::vec3(x, y, 0.f));
    EXPECT_EQ(vertex.normal, glm::vec3(nx, ny, 0.f));
    EXPECT_EQ(vertex.texture, glm::vec2(u, 0.f));
    EXPECT_EQ(vertex.tangent, glm::vec4(0.f));
}

} // namespace

TEST_F(rail_profile_table, builtin_default_without_a_file)
{
    EXPECT_EQ(find_rail_profile("default"), std::make_pair(std::string("default"), 0));
    ASSERT_EQ(rail_profiles.size(), 1u);
    auto const& profile = rail_profiles[0];
    // The 24 vertices are two outlines of 12: u goes from 0 at vertex 0 to 1 at vertex 11 and
    // starts again at 0 with vertex 12.
    ASSERT_EQ(profile.size(), 24u);
    // the ballast bed lies under the rail's height, the magnitude of the first vertex's y
    EXPECT_EQ(-profile[0].position.y, 0.18f);
    expect_vertex(profile[0], 0.111f, -0.18f, 1.f, 0.f, 0.f);
    expect_vertex(profile[1], 0.046f, -0.15f, 0.707f, 0.707f, 0.15f);
    expect_vertex(profile[8], -0.001f, -0.038f, -0.707f, -0.707f, 0.65f);
    expect_vertex(profile[11], -0.039f, -0.18f, -1.f, 0.f, 1.f);
    expect_vertex(profile[12], 0.01f, -0.18f, 1.f, 0.f, 0.f);
    expect_vertex(profile[18], 0.f, 0.f, 0.707f, 0.707f, 0.55f);
    expect_vertex(profile[23], -0.04f, -0.18f, -1.f, 0.f, 1.f);
    for (auto const& vertex : profile)
    {
        EXPECT_EQ(vertex.position.z, 0.f);
        EXPECT_EQ(vertex.normal.z, 0.f);
        EXPECT_EQ(vertex.texture.y, 0.f);
    }
}

TEST_F(rail_profile_table, default_comes_from_its_file_when_there_is_one)
{
    // Ten numbers make two vertices of five. An empty file and one with four numbers hold no whole
    // vertex, so the built-in profile with its 24 takes their place.
    struct
    {
        char const* name;
        char const* text;
        std::size_t vertices;
    } const cases[] = {
        {"two vertices", "0.1 -0.2 1 0 0\n0.05 0 0 1 1\n", 2},
        {"empty file", "", 24},
        {"too few numbers", "1 2 3 4", 24},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // init_rail_profiles leaves a filled table alone, so without the clearing the second case
        // would still see the profile of the first.
        rail_profiles.clear();
        rail_profile_index.clear();
        write_profile("default", c.text);
        init_rail_profiles();
        ASSERT_EQ(rail_profiles.size(), 1u);
        EXPECT_EQ(rail_profiles[0].size(), c.vertices);
        EXPECT_EQ(rail_profile_index.at("rail_default"), 0);
    }
    // a filled table is left alone
    rail_profiles.push_back({});
    init_rail_profiles();
    EXPECT_EQ(rail_profiles.size(), 2u);
}

TEST_F(rail_profile_table, missing_profile_falls_back_once)
{
    log_lines first;
    // The pair keeps the name asked for although the number is the default's, and the table gets
    // no entry for it.
    EXPECT_EQ(find_rail_profile("missing"), std::make_pair(std::string("missing"), 0));
    EXPECT_EQ(rail_profiles.size(), 1u);
    EXPECT_EQ(first.count_starting_with("Failed to open file \"models/tory/railprofile_missing.txt\""), 1u);

    // the file appearing now changes nothing: the name is not looked for again
    write_profile("missing", "0.1 -0.2 1 0 0\n");
    log_lines second;
    EXPECT_EQ(find_rail_profile("missing").second, 0);
    EXPECT_EQ(rail_profiles.size(), 1u);
    EXPECT_EQ(second.count_starting_with("Failed to open file"), 0u);
}

TEST_F(rail_profile_table, profile_file_reads_groups_of_five)
{
    // 26 numbers grouped freely with braces, commas and semicolons: five vertices, the last number dropped
    write_profile("s49", "{0.1, -0.16, 1, 0, 0}\n"
                         "{0.05,-0.1,0.707,0.707,0.25};\n"
                         "0.04 0 0 1 0.5\n"
                         "// a comment between the groups\n"
                         "{ 0 -0.1 -1 0 0.75 }\n"
                         "{-0.05, -0.16, -1, 0, 1}\n"
                         "42\n");
    // 26 numbers are 5 * 5 + 1, so 42 begins a sixth vertex that is not completed. The number
    // found is 1 because the default takes entry 0.
    auto const found = find_rail_profile("s49");
    EXPECT_EQ(found, std::make_pair(std::string("s49"), 1));
    ASSERT_EQ(rail_profiles.size(), 2u);
    auto const& profile = rail_profiles[1];
    ASSERT_EQ(profile.size(), 5u);
    expect_vertex(profile[0], 0.1f, -0.16f, 1.f, 0.f, 0.f);
    expect_vertex(profile[1], 0.05f, -0.1f, 0.707f, 0.707f, 0.25f);
    expect_vertex(profile[3], 0.f, -0.1f, -1.f, 0.f, 0.75f);
    expect_vertex(profile[4], -0.05f, -0.16f, -1.f, 0.f, 1.f);

    // a second track naming it shares the entry
    EXPECT_EQ(find_rail_profile("s49").second, 1);
    EXPECT_EQ(rail_profiles.size(), 2u);
    // and the reader on its own gives nothing for a missing file
    EXPECT_TRUE(load_rail_profile("models/tory/railprofile_nothing").empty());
}

TEST_F(rail_profile_table, names_stay_inside_the_data_folder)
{
    // a file the name would reach, three folders up from the profile folder
    std::filesystem::create_directories("models/tory/railprofile_x");
    // Three steps up from models/tory/railprofile_x lead to the folder that holds models, where
    // this file lies. It exists and holds a whole vertex, so a result of 0 comes from the refusal
    // and not from a failed read.
    write_file("outside.txt", "0.1 -0.2 1 0 0\n");
    for (std::string const name : {"x/../../../outside", "x\\..\\..\\..\\outside", "/outside"})
    {
        SCOPED_TRACE(name);
        log_lines log;
        EXPECT_EQ(find_rail_profile(name).second, 0);
        // The tables are not cleared between the names, and the default stays the single entry
        // through all three.
        EXPECT_EQ(rail_profiles.size(), 1u);
        EXPECT_EQ(log.count_starting_with("Bad track: rail profile \"" + name + "\" lies outside the data folder"), 1u);
        // The refusal comes before an attempt to open the file, so no message about opening may
        // appear.
        EXPECT_EQ(log.count_starting_with("Failed to open file \"models/tory/railprofile_x"), 0u);
    }
}

TEST_F(rail_profile_table, a_file_that_a_link_leads_out_of_the_data_tree_gives_the_default_one_linked_inside_is_read)
{
    temp_folder outside{"kq29-rail-outside-"};
    write_file(outside.path() / "secret.txt", "0.1 -0.2 1 0 0\n");
    std::filesystem::create_directories("models/parts");
    write_file("models/parts/real.txt", "0.1 -0.2 1 0 0\n");
    // The name out has no folder steps in it; that its file lies elsewhere shows only when the
    // link is followed.
    std::filesystem::create_symlink(outside.path() / "secret.txt", "models/tory/railprofile_out.txt");
    // The target counts from the folder of the link, so from models/tory it leads to
    // models/parts/real.txt.
    std::filesystem::create_symlink("../parts/real.txt", "models/tory/railprofile_in.txt");
    struct link_case
    {
        char const* name;
        bool read;
    };
    for (auto const& c : {link_case{"out", false}, link_case{"in", true}})
    {
        SCOPED_TRACE(c.name);
        log_lines log;
        // 0 is the default, so another number means that the linked file was read.
        EXPECT_EQ(find_rail_profile(c.name).second != 0, c.read);
        EXPECT_EQ(log.count_starting_with("Bad track: rail profile \"" + std::string(c.name) +
                                          "\" lies outside the data folder, using the default"),
                  c.read ? 0u : 1u);
    }
    // The entries are the default and in; out was given number 0 and added none.
    EXPECT_EQ(rail_profiles.size(), 2u);
}

TEST_F(rail_profile_table, the_default_file_of_the_data_tree_holds_the_builtin_profile)
{
    // the built-in profile, as a table without a default file makes it
    init_rail_profiles();
    auto const builtin = rail_profiles.at(0);
    // The path starts at the source folder because the test works in a folder of its own, and it
    // leaves out .txt, which the loader adds.
    auto const shipped = load_rail_profile(std::string(KQ29_SOURCE_DIR) + "/content/models/tory/railprofile_default");
    // A different size ends the test here, before the loop could read past the end of a shorter
    // built-in profile.
    ASSERT_EQ(shipped.size(), builtin.size());
    for (std::size_t index = 0; index < shipped.size(); ++index)
    {
        EXPECT_EQ(shipped[index].position, builtin[index].position) << index;
        EXPECT_EQ(shipped[index].normal, builtin[index].normal) << index;
        EXPECT_EQ(shipped[index].texture, builtin[index].texture) << index;
    }
}
