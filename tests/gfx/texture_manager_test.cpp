// The texture store without a graphics card: name rules, the file search, the texture records and the statistics.
#include <epoxy/gl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/material.h"
#include "gfx/texture_manager.h"
#include "tests/gfx/texture_files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

using namespace texture_files;

namespace
{

// GoogleTest builds this fixture anew for each test, so a test begins with an empty store and its
// final count() covers just the textures it made itself.
class texture_manager_test : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so both globals are back before the store
    // and then the scratch folder go.
    ~texture_manager_test() override
    {
        Global.texture_path = m_path;
        Global.defaultext = m_extension;
    }

    // Declared before the store and so destroyed after it. Relative paths in the tests, such as
    // "textures/late.tex", resolve inside this folder.
    scratch_folder folder{"kq29-texture-manager-"};
    texture_manager textures;

private:
    // These initialisers run before the test body, so they hold the settings as they were before a
    // test changes them.
    std::string m_path{Global.texture_path};
    std::string m_extension{Global.defaultext};
};

TEST(texture_names, are_cut_to_the_name_the_store_knows)
{
    using kind = texture_manager::normalised_name::kind;
    struct name_case
    {
        std::string given;
        std::string name;
        std::string traits;
        kind source;
    };
    // File names are lowered in case, backslashes become slashes, a leading slash and the
    // extension go, and the text after ":" becomes the traits. A "#" in the name adds a trait
    // behind the given ones: "#Sky:s" gives "s#". Names after "make:" and "internal_src:" keep
    // their case, and "make:" names keep their query too. The dot in "ep07.1" belongs to a folder,
    // so nothing is cut there. "../" survives here; such a name is refused later, in create().
    for (auto const& name : std::vector<name_case>{
             {"Textures/Wall.DDS:st", "textures/wall", "st", kind::file},
             {"make:Screen?a=1", "Screen?a=1", "", kind::make},
             {"make://Clock", "Clock", "", kind::make},
             {"internal_src:Logo|x", "Logo", "", kind::internal},
             {"/Rails\\Rail1.TGA|extra", "rails/rail1", "", kind::file},
             {"#Sky:s", "#sky", "s#", kind::file},
             {"trees/#pine.dds", "trees/#pine", "#", kind::file},
             {"dynamic/ep07.1/cab", "dynamic/ep07.1/cab", "", kind::file},
             {"../Up.tga", "../up", "", kind::file},
         })
    {
        auto const normal = texture_manager::normalise(name.given);
        EXPECT_EQ(normal.name, name.name) << name.given;
        EXPECT_EQ(normal.traits, name.traits) << name.given;
        EXPECT_EQ(normal.source, name.source) << name.given;
    }
}

TEST_F(texture_manager_test, a_name_found_once_gives_its_handle_again)
{
    put("textures/Wall.tex");
    log_lines lines;
    // Requested as .DDS but found as .tex: the extension in a request is dropped before the search
    // and does not narrow it.
    auto const wall = textures.create("Textures/Wall.DDS:st", true, GL_SRGB_ALPHA);
    ASSERT_NE(wall, null_texture_handle);
    auto const& texture = textures.texture(wall);
    EXPECT_EQ(texture.name(), "textures/wall");
    EXPECT_EQ(texture.traits(), "st");
    EXPECT_EQ(texture.type(), ".tex");
    EXPECT_EQ(texture.data_state, texture_data_state::loaded);
    // any name that comes to the same candidate; the later hint is ignored
    EXPECT_EQ(textures.create("wall", true, GL_RGBA), wall);
    EXPECT_EQ(textures.create("TEXTURES\\WALL.tga"), wall);
    EXPECT_EQ(texture.format_hint, GL_SRGB_ALPHA);

    auto const screen = textures.create("make:Screen?a=1");
    ASSERT_NE(screen, null_texture_handle);
    EXPECT_EQ(textures.texture(screen).name(), "Screen?a=1");
    EXPECT_EQ(textures.texture(screen).type(), "make:");
    EXPECT_TRUE(textures.texture(screen).is_stub());
    EXPECT_EQ(textures.create("make:Screen?a=1"), screen);
    // Generated names keep their letter case, so this request makes a second texture instead of
    // finding the first.
    EXPECT_NE(textures.create("make:screen?a=1"), screen);
    EXPECT_EQ(textures.texture(textures.create("internal_src:Logo")).type(), "internalsrc:");

    // The wall, two screens that differ in the case of one letter, and the logo; the repeated
    // requests added nothing.
    EXPECT_EQ(textures.count(), 4u);
    EXPECT_EQ(lines.count_starting_with("Created texture object for \"textures/wall\""), 1u);
    EXPECT_EQ(lines.count_starting_with("Loading texture data from \"textures/wall\""), 1u);
}

TEST_F(texture_manager_test, files_are_searched_with_the_default_extension_on_every_candidate_first)
{
    Global.texture_path = "vehicle/";
    Global.defaultext = ".png";
    put("vehicle/x.dds");
    put("textures/x.png");
    // No .png lies in vehicle/, so the first pass goes on to textures/x.png, although
    // vehicle/x.dds sits in the folder that is searched earlier.
    EXPECT_EQ(texture_manager::find_on_disk("x"), (std::pair<std::string, std::string>{"textures/x", ".png"}));
    // then every extension of the asset directory before the next candidate
    put("vehicle/y.tga");
    put("textures/y.dds");
    // With no y.png anywhere the second pass decides, and there the folder counts before the
    // extension: vehicle/ comes ahead of textures/.
    EXPECT_EQ(texture_manager::find_on_disk("y"), (std::pair<std::string, std::string>{"vehicle/y", ".tga"}));
    put("z.jpg");
    put("textures/z.tex");
    EXPECT_EQ(texture_manager::find_on_disk("z"), (std::pair<std::string, std::string>{"z", ".jpg"}));
    // letter case and extension order of the second pass
    Global.defaultext = ".dds";
    put("vehicle/CASE.TGA");
    put("vehicle/case.ktx");
    // The file CASE.TGA answers to the lowered name, and .tga is tried before .ktx. The result
    // carries the lowered spelling, not the one on disk.
    EXPECT_EQ(texture_manager::find_on_disk("case"), (std::pair<std::string, std::string>{"vehicle/case", ".tga"}));
    EXPECT_EQ(texture_manager::find_on_disk("none"), (std::pair<std::string, std::string>{}));
}

TEST_F(texture_manager_test, a_missing_file_is_reported_and_searched_again_next_time)
{
    {
        log_lines lines;
        EXPECT_EQ(textures.create("Missing.dds"), null_texture_handle);
        EXPECT_EQ(lines.count_starting_with("Bad file: failed to locate texture file \"missing\""), 1u);
    }
    put("textures/missing.tex");
    // The failed request left no record behind, so the same name finds the file as soon as it
    // exists.
    EXPECT_NE(textures.create("missing"), null_texture_handle);

    // names that would leave the data tree are never looked up
    put("outside.tex");
    put("textures/inside.tex");
    log_lines lines;
    // Seen from textures/, "../outside" leads to the outside.tex written above, so the null handle
    // comes from the form of the name and not from an absent file.
    EXPECT_EQ(textures.create("../outside"), null_texture_handle);
    EXPECT_EQ(textures.create("inside/../../outside"), null_texture_handle);
    EXPECT_EQ(lines.count_starting_with("Bad file: failed to locate texture file"), 2u);
    EXPECT_EQ(textures.count(), 1u);
}

TEST_F(texture_manager_test, a_file_that_links_out_of_the_data_tree_is_refused_one_that_links_inside_is_taken)
{
    temp_folder outside{"kq29-texture-outside-"};
    put(outside.path() / "secret.tex");
    put("textures/parts/real.tex");
    std::filesystem::create_symlink(outside.path() / "secret.tex", "textures/out.tex");
    // A relative link target is resolved from the folder of the link, so this one means
    // textures/parts/real.tex.
    std::filesystem::create_symlink("parts/real.tex", "textures/in.tex");
    // Here a folder is the link: "away/secret" has no ".." in it and still ends outside the tree,
    // so checking the name alone would not catch it.
    std::filesystem::create_symlink(outside.path(), "textures/away");
    // a material file too, which would name the texture for it
    write_file(outside.path() / "secret.mat", "texture1: parts/real\n");
    std::filesystem::create_symlink(outside.path() / "secret.mat", "textures/in.mat");
    struct link_case
    {
        char const* name;
        bool taken;
    };
    for (auto const& c : {link_case{"out", false}, link_case{"in", true}, link_case{"away/secret", false}})
    {
        SCOPED_TRACE(c.name);
        log_lines lines;
        EXPECT_EQ(textures.create(c.name) != null_texture_handle, c.taken);
        EXPECT_EQ(lines.count_starting_with("Bad file: failed to locate texture file \"" + std::string(c.name) + "\""),
                  c.taken ? 0u : 1u);
    }
    EXPECT_EQ(material_manager::find_on_disk("in"), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(textures.count(), 1u);
}

TEST_F(texture_manager_test, a_folder_in_place_of_the_file_is_a_texture_that_failed_to_load)
{
    // The search accepts the folder as an existing entry and the reading fails afterwards. That is
    // why the handle is valid and the state is failed, unlike a missing file, which gives the null
    // handle.
    std::filesystem::create_directories("textures/folder.tex");
    auto const folder = textures.create("folder");
    ASSERT_NE(folder, null_texture_handle);
    EXPECT_EQ(textures.texture(folder).data_state, texture_data_state::failed);
}

TEST_F(texture_manager_test, a_texture_made_without_its_data_reads_it_when_a_later_request_asks)
{
    put("textures/late.tex");
    auto const late = textures.create("late", false);
    EXPECT_EQ(textures.texture(late).data_state, texture_data_state::none);
    // A repeated request without data leaves the record as it is; the request with true below
    // fills that same record, so handles given out earlier stay valid.
    EXPECT_EQ(textures.create("late", false), late);
    EXPECT_EQ(textures.texture(late).data_state, texture_data_state::none);
    EXPECT_EQ(textures.create("late", true), late);
    EXPECT_EQ(textures.texture(late).data_state, texture_data_state::loaded);
}

TEST_F(texture_manager_test, sizes_that_are_no_powers_of_two_or_multiples_of_4_warn)
{
    // 100 and 62 are no powers of 2, and 62 is no multiple of 4. The same picture lies once beside
    // and once inside textures/, because the power-of-2 warning is left out for the first.
    put("logo.tex", tex_file(100, 62, false));
    put("textures/other.tex", tex_file(100, 62, false));
    put("textures/square.tex", tex_file(64, 64, false));
    log_lines lines;
    textures.create("logo");
    textures.create("other");
    textures.create("square");
    EXPECT_EQ(lines.count_starting_with("Warning: dimensions of texture \"logo\" aren't powers of 2"), 0u);
    EXPECT_EQ(lines.count_starting_with("Warning: dimensions of texture \"logo\" aren't multiples of 4"), 1u);
    // The prefix stops at "aren't" and so matches both warnings, hence 2.
    EXPECT_EQ(lines.count_starting_with("Warning: dimensions of texture \"textures/other\" aren't"), 2u);
    EXPECT_EQ(lines.count_starting_with("Warning: dimensions of texture \"textures/square\""), 0u);
}

TEST_F(texture_manager_test, info_counts_ready_and_all_textures_with_their_megabytes)
{
    EXPECT_EQ(textures.info(), "textures: 0 (0.00 mb) in vram, 0 (0.00 mb) total");
    put("textures/a.tex", tex_file(32, 32, true));  // 4 kB
    put("textures/b.tex", tex_file(64, 64, false)); // 12 kB
    textures.create("a");
    textures.create("b");
    textures.create("c", false); // not found: not counted
    // 32 × 32 × 4 + 64 × 64 × 3 = 16384 bytes, which is 0.0156 mb and prints as 0.02. Nothing was
    // uploaded, so the ready count stays 0.
    EXPECT_EQ(textures.info(), "textures: 0 (0.00 mb) in vram, 2 (0.02 mb) total");
}

TEST(script_textures, ask_the_script_renderers_for_their_picture)
{
    std::vector<script_render_order> orders;
    // The hook is global and the lambda refers to the local orders, so it has to be taken out
    // again before this test ends.
    set_script_render_hook(
        [&](script_render_order const& order)
        {
            orders.push_back(order);
            return true;
        });
    // The renderer is the lowered text before the first "?", the request the text after the last
    // one, so "Speed=80" appears in neither. A name without "?", like "Clock" below, is sent whole
    // as the request, with its case kept.
    opengl_texture screen("Screen?Speed=80?Mode=A", "make:", "", 0);
    screen.make_request();
    opengl_texture clock("Clock", "make:", "", 0);
    clock.make_request();
    // An empty name gives no renderer to ask, so it adds no order.
    opengl_texture nothing("", "make:", "", 0);
    nothing.make_request();
    set_script_render_hook({});
    screen.make_request(); // no renderers: nothing asked

    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].renderer, "screen");
    EXPECT_EQ(orders[0].request, "Mode=A");
    EXPECT_EQ(orders[0].owner, &screen);
    EXPECT_EQ(orders[1].renderer, "clock");
    EXPECT_EQ(orders[1].request, "Clock");
}

} // namespace
