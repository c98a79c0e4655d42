// The material store without a graphics card: names and files, materials made from textures, the season and weather
// blocks with their priorities, the keys where the first or the last entry wins, the reports, opacity and
// translucency, and the reload when the season or the weather changes.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/material.h"
#include "tests/gfx/material_store_renderer.h"
#include "tests/gfx/texture_files.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

using texture_files::put;
using texture_files::tex_file;

namespace
{

// Each test starts from the same four global settings and gives the previous ones back at its end,
// so the tests may change Global freely and run in any order. File names are relative and are
// meant to land in the scratch folder.
class material_test : public ::testing::Test
{
protected:
    // The member initializers have already run here, so m_path, m_season, m_weather and m_renderer
    // hold the outer values before these lines overwrite them. Moving the copies into this body
    // below the assignments would save the test's own settings instead.
    material_test()
    {
        Global.texture_path = "textures/";
        Global.season = "summer:";
        Global.weather = "clear:";
        Global.gfxrenderer = "default";
    }
    // The settings go back while the store still exists. The members follow in reverse order of
    // declaration: m_store first, the scratch folder last, so the renderer is gone before its
    // files are.
    ~material_test() override
    {
        Global.texture_path = m_path;
        Global.season = m_season;
        Global.weather = m_weather;
        Global.gfxrenderer = m_renderer;
    }

    static void material_file(std::string const& name, std::string const& text)
    {
        // A bare name such as "outside.mat" has an empty parent path, and then there is no folder
        // to make.
        if (auto const folder = std::filesystem::path(name).parent_path(); !folder.empty())
        {
            std::filesystem::create_directories(folder);
        }
        write_file(name, text);
    }
    // a fresh store, for a name read again under other settings
    void new_store()
    {
        // The old store has to go before the new one is made. Its destructor resets
        // current_renderer, so a plain assignment, which builds the new object first, would let
        // the dying old one delete the renderer just installed.
        m_store.reset();
        m_store = std::make_unique<material_store_installed>();
    }
    // The reference, and any material reached through it, lasts only until the next new_store().
    material_store_renderer& renderer() { return m_store->renderer; }
    material_handle fetch(std::string const& name) { return renderer().fetch_material(name, true); }
    std::string slot0(material_handle material) { return renderer().texture_name(material, 0); }

    scratch_folder folder{"kq29-material-"};

private:
    std::string m_path{Global.texture_path};
    std::string m_season{Global.season};
    std::string m_weather{Global.weather};
    std::string m_renderer{Global.gfxrenderer};
    // Declared after the saved settings and the folder, so it is destroyed before them. It is made
    // before the constructor body sets the globals, so what a test sets has to take effect when a
    // material is fetched, not when the store is built.
    std::unique_ptr<material_store_installed> m_store{std::make_unique<material_store_installed>()};
};

TEST_F(material_test, a_name_finds_its_file_and_every_spelling_of_it_the_same_material)
{
    put("textures/rails/steel.tex");
    material_file("textures/rails/rail1.mat", "texture1: rails/steel\n");

    // Backslash, capitals and the ending .dds all differ from the file rails/rail1.mat; the name
    // is brought to one spelling before the search. Handles count from 1, as 0 means that nothing
    // was found.
    auto const handle = fetch("Rails\\Rail1.dds");
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(renderer().material(handle).name(), "textures/rails/rail1");
    EXPECT_EQ(slot0(handle), "textures/rails/steel");
    // A leading slash, an ending, everything from the bar on, the texture path written out and
    // capitals: none of these may lead to a second material.
    for (auto const* name : {"rails/rail1", "/rails/rail1.mat|second part", "textures/rails/rail1", "RAILS/RAIL1"})
    {
        EXPECT_EQ(fetch(name), handle) << name;
    }
    EXPECT_EQ(renderer().materials.count(), 1u);
    EXPECT_EQ(renderer().materials.find_by_name("rails/rail1"), handle);
    EXPECT_EQ(renderer().materials.find_by_name("rails/rail2"), 0);
}

TEST_F(material_test, a_texture_without_a_material_file_becomes_a_material_of_its_own)
{
    put("textures/walls/brick.tex");
    auto const handle = fetch("walls/Brick.dds");
    ASSERT_NE(handle, 0);
    auto const& material = renderer().made(handle);
    EXPECT_EQ(material.name(), "textures/walls/brick");
    EXPECT_EQ(slot0(handle), "textures/walls/brick");
    // Slot 0 holds the texture itself; the other seven, 1 to 7, stay at handle 0.
    for (int slot = 1; slot < 8; ++slot)
    {
        EXPECT_EQ(material.texture(slot), 0) << slot;
    }
    // the first texture is there and the second is not
    EXPECT_EQ(renderer().shaders_asked, std::vector<std::string>{"default_1"});
    // a texture's traits do not make a second material
    EXPECT_EQ(fetch("walls/brick"), handle);
    // Asked for twice, so that a repeated name with traits is checked as well as its first use.
    EXPECT_EQ(fetch("walls/brick:st"), handle);
    EXPECT_EQ(fetch("walls/brick:st"), handle);
    EXPECT_EQ(renderer().materials.count(), 1u);
}

TEST_F(material_test, a_bare_name_stands_for_its_file_under_the_texture_path_in_force)
{
    put("models/tram/glass.tex");
    put("models/bus/glass.tex");
    // A bare name means something only together with the texture path, so a lookup that remembers
    // names has to keep the path with them. Otherwise "glass" under models/bus/ would give the
    // tram's material.
    Global.texture_path = "models/tram/";
    auto const tram = fetch("glass");
    EXPECT_EQ(fetch("glass:st"), tram);
    Global.texture_path = "models/bus/";
    auto const bus = fetch("glass:st");
    EXPECT_NE(bus, tram);
    EXPECT_EQ(fetch("glass"), bus);
    EXPECT_EQ(renderer().material(bus).name(), "models/bus/glass");
    // Going back to the first path gives the first handle again: five fetches in this test, two
    // materials.
    Global.texture_path = "models/tram/";
    EXPECT_EQ(fetch("glass:st"), tram);
    EXPECT_EQ(renderer().materials.count(), 2u);
}

TEST_F(material_test, a_name_that_finds_nothing_is_searched_and_reported_once_under_a_texture_path)
{
    log_lines lines;
    EXPECT_EQ(fetch("late"), 0);
    // The file appears only after the first miss. The next fetch still gives 0, because the miss
    // is remembered for "textures/", and "late.dds" counts as the same name as "late", so there is
    // no second report either.
    material_file("textures/late.mat", "opacity: 0.25\n");
    EXPECT_EQ(fetch("late.dds"), 0);
    EXPECT_EQ(lines.count_starting_with("Bad file: failed to locate texture file \"late\""), 1u);

    // under another texture path the search may find what it did not before
    Global.texture_path = "models/";
    // The file lies under textures/ and not under models/, so the search goes on to textures/ when
    // the path in force has nothing. The opacity of 0.25 shows that this very file was read.
    auto const handle = fetch("late");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(renderer().material(handle).opacity(), 0.25f);
}

TEST_F(material_test, names_that_leave_the_data_tree_find_no_file)
{
    material_file("outside.mat", "opacity: 0.25\n");
    put("outside.tex");
    // The folder has to exist, or a system that walks the path step by step would fail at "sub"
    // and the names with sub/../.. would be refused for the wrong reason.
    std::filesystem::create_directories("textures/sub");
    for (auto const* name : {"../outside", "sub/../../outside", "textures/../outside", "sub\\..\\..\\outside"})
    {
        EXPECT_EQ(fetch(name), 0) << name;
    }
    EXPECT_EQ(material_manager::find_on_disk("sub/../../outside").first, "");
    EXPECT_EQ(material_manager::find_on_disk("../outside").first, "");
    // A name refused as a material must not slip through as a plain texture either, although
    // outside.tex exists too.
    EXPECT_EQ(renderer().textures.count(), 0u);
    // the same name inside the tree is found
    EXPECT_EQ(material_manager::find_on_disk("Outside"), (std::pair<std::string, std::string>{"outside", ".mat"}));
}

TEST_F(material_test, the_current_weather_beats_the_current_season_which_beats_a_plain_entry)
{
    for (auto const* name : {"a", "b", "c"})
    {
        put("textures/" + std::string(name) + ".tex");
    }
    std::array<std::string, 3> entries{"texture1: a\n", "winter: { texture1: b }\n", "snow: { texture1: c }\n"};
    // next_permutation goes through the orders in sorted sequence and stops after the last one, so
    // only a sorted start visits all six. With three settings for each order the file is read 18
    // times.
    std::sort(entries.begin(), entries.end());
    struct weather_case
    {
        char const* season;
        char const* weather;
        char const* bound;
    };
    do
    {
        material_file("textures/m.mat", entries[0] + entries[1] + entries[2]);
        for (auto const& setting :
             {weather_case{"winter:", "snow:", "textures/c"}, weather_case{"winter:", "clear:", "textures/b"},
              weather_case{"summer:", "clear:", "textures/a"}})
        {
            Global.season = setting.season;
            Global.weather = setting.weather;
            // The old store knows "m" already and would answer with the handle made under the
            // previous setting.
            new_store();
            auto const handle = fetch("m");
            EXPECT_EQ(slot0(handle), setting.bound) << setting.season << " " << setting.weather << " in\n"
                                                    << entries[0] << entries[1] << entries[2];
            // whichever block counts, the material holds both kinds
            EXPECT_TRUE(renderer().made(handle).update_on_season_change);
            EXPECT_TRUE(renderer().made(handle).update_on_weather_change);
        }
    } while (std::next_permutation(entries.begin(), entries.end()));
}

TEST_F(material_test, blocks_nest_and_a_block_that_does_not_count_is_skipped_whole)
{
    for (auto const* name : {"a", "b", "c", "d"})
    {
        put("textures/" + std::string(name) + ".tex");
    }
    Global.season = "winter:";
    Global.weather = "snow:";
    struct block_case
    {
        char const* text;
        char const* bound;
    };
    // Winter and snow are both in force for these texts. In the first one b, c and d all stand in
    // blocks that count; c wins through its deeper level, although d comes later in the file.
    for (auto const& text : {
             // a season block inside the weather's block reads above both
             block_case{"snow: { texture1: b winter: { texture1: c } } winter: { texture1: d }", "textures/c"},
             // the summer block goes with the winter block inside it, and the key after it is read as a key
             block_case{"summer: { texture1: b winter: { texture1: c } } texture1: a", "textures/a"},
             block_case{"autumn: { texture1: b } spring: { texture1: c } texture1: a", "textures/a"},
             // a block of an unknown key is skipped too
             block_case{"lighting: { texture1: b } texture1: a", "textures/a"},
             // a closing brace where a key belongs ends the file
             block_case{"texture1: a } texture1: b winter: { texture1: c }", "textures/a"},
         })
    {
        new_store();
        material_file("textures/m.mat", text.text);
        EXPECT_EQ(slot0(fetch("m")), text.bound) << text.text;
    }
}

TEST_F(material_test, blocks_nested_too_deep_are_skipped_with_one_report)
{
    put("textures/a.tex");
    put("textures/b.tex");
    Global.season = "winter:";
    std::string text;
    for (int level = 0; level < 5000; ++level)
    {
        text += "winter: { ";
    }
    // b stands at the innermost level, far past the limit of 32, and must not be bound. The skip
    // has to match the 5000 closing braces exactly: one left over would stand where a key belongs
    // and end the file before "texture1: a" is read.
    text += "texture1: b ";
    for (int level = 0; level < 5000; ++level)
    {
        text += "} ";
    }
    material_file("textures/m.mat", text + "texture1: a\n");
    log_lines lines;
    auto const handle = fetch("m");
    EXPECT_EQ(slot0(handle), "textures/a");
    // One report for the whole file, although 5000 - 32 = 4968 levels lie beyond the limit.
    EXPECT_EQ(lines.count_starting_with("bad material: textures/m: blocks nested more than 32 deep"), 1u);
}

TEST_F(material_test, the_first_entry_wins_at_one_level_except_for_shadow_rank_and_size)
{
    put("textures/a.tex");
    put("textures/b.tex");
    material_file("textures/m.mat", "texture1: a; texture1: b\n"
                                    "opacity: 0.3 opacity: 0.7\n"
                                    "selfillum: 0.2 selfillum: 0.9\n"
                                    "glossiness: 5 glossiness: 6\n"
                                    "shadow_rank: 1.9 shadow_rank: 4.7\n"
                                    "size: 1 2 size: 3 4\n"
                                    "clear: { glossiness: 20 }\n");
    auto const& material = renderer().made(fetch("m"));
    EXPECT_EQ(slot0(fetch("m")), "textures/a");
    EXPECT_FLOAT_EQ(material.opacity(), 0.3f);
    // The value is optional; -1 stands in for a missing one and makes the check fail.
    EXPECT_FLOAT_EQ(material.selfillum().value_or(-1.f), 0.2f);
    // the weather's block read last still beats the plain entries
    EXPECT_FLOAT_EQ(material.glossiness, 20.f);
    // The last entry counts and its fraction is cut off, not rounded: 4.7 gives 4, where rounding
    // would give 5 and the first entry, 1.9, would give 1.
    EXPECT_EQ(material.shadow_rank(), 4);
    EXPECT_EQ(material.size(), glm::vec2(3.f, 4.f));
}

TEST_F(material_test, entries_that_cannot_be_placed_are_reported_and_leave_the_material_not_ready)
{
    put("textures/a.tex");
    struct report_case
    {
        char const* entry;
        char const* report; // after "bad material: textures/m: "; empty for none
        char const* renderer;
        bool ready; // reports of the reading come before finalize, which alone decides readiness
    };
    // The slot is the number in the key less one, and slots run from 0 to 7. So texture9 gives 8,
    // one too many, while texture0 and texture-2 wrap around in 64 unsigned bits: 0 - 1 becomes
    // 2^64 - 1 and -2 - 1 becomes 2^64 - 3, as the reports show.
    for (auto const& entry : {
             report_case{"texture9: a", "invalid texture binding: 8", "legacy", false},
             report_case{"texture0: a", "invalid texture binding: 18446744073709551615", "legacy", false},
             report_case{"texture-2: a", "invalid texture binding: 18446744073709551613", "legacy", false},
             report_case{"texturex: a", "unrecognized texture binding: x:", "legacy", false},
             report_case{"texture_: a", "unrecognized texture binding: _:", "legacy", false},
             report_case{"texture_gloss: a", "unknown texture binding: gloss", "default", false},
             // without the shader's tables the renderer of fixed functions drops names it does not know
             report_case{"texture_gloss: a", "", "legacy", true},
             report_case{"opacity: dim", "invalid number: opacity: dim", "legacy", true},
             report_case{"shadow_rank: 1e20", "invalid number: shadow_rank: out of range", "legacy", true},
             report_case{"size: 1 wide", "invalid number: size: wide", "legacy", true},
         })
    {
        Global.gfxrenderer = entry.renderer;
        new_store();
        // A good entry goes first, so a material that is not ready owes it to the tested entry or
        // to the renderer's mode, not to having no texture.
        material_file("textures/m.mat", std::string("texture2: a\n") + entry.entry + "\n");
        log_lines lines;
        auto const handle = fetch("m");
        ASSERT_NE(handle, 0) << entry.entry;
        std::vector<std::string> reports;
        // Other lines may be logged as well; only those about bad materials are compared, with
        // their number and order.
        for (auto const& line : lines.take())
        {
            if (line.rfind("bad material: ", 0) == 0)
            {
                reports.push_back(line);
            }
        }
        std::vector<std::string> expected;
        if (*entry.report != '\0')
        {
            expected.push_back(std::string("bad material: textures/m: ") + entry.report);
        }
        EXPECT_EQ(reports, expected) << entry.entry;
        EXPECT_EQ(renderer().made(handle).ready, entry.ready) << entry.entry;
    }
}

TEST_F(material_test, named_textures_without_a_shader_take_the_slots_of_their_names)
{
    for (auto const* name : {"a", "b", "c"})
    {
        put("textures/" + std::string(name) + ".tex");
    }
    // Names and numbers share one set of slots: diffuse takes 0, normalmap 1, and texture3 is slot
    // 3 - 1 = 2.
    material_file("textures/m.mat", "texture_diffuse: a texture_normalmap: b texture3: c\n");
    auto const handle = fetch("m");
    EXPECT_EQ(renderer().texture_name(handle, 0), "textures/a");
    EXPECT_EQ(renderer().texture_name(handle, 1), "textures/b");
    EXPECT_EQ(renderer().texture_name(handle, 2), "textures/c");
    // three textures: no default shader
    EXPECT_TRUE(renderer().shaders_asked.empty());
}

TEST_F(material_test, readiness_without_shaders_depends_on_the_mode_and_the_texture_files)
{
    put("textures/good.tex");
    // The file is there to be found, but its five bytes do not load as a texture. One such slot is
    // enough to make the whole material not ready, even with a good texture beside it.
    put("textures/bad.tex", {'R', 'G', 'B', 'A', 9});
    struct ready_case
    {
        char const* text;
        char const* renderer;
        bool ready;
    };
    for (auto const& test : {
             ready_case{"texture1: good", "legacy", true},
             ready_case{"texture1: good texture2: bad", "legacy", false},
             // the OpenGL 3.3 renderer wants a shader, and this renderer has none to give
             ready_case{"texture1: good", "default", false},
         })
    {
        Global.gfxrenderer = test.renderer;
        new_store();
        material_file("textures/m.mat", test.text);
        EXPECT_EQ(renderer().made(fetch("m")).ready, test.ready) << test.text << " " << test.renderer;
    }
}

TEST_F(material_test, opacity_comes_from_the_file_or_from_the_alpha_of_the_first_texture)
{
    put("textures/alpha.tex", tex_file(4, 4, true));
    put("textures/solid.tex", tex_file(4, 4, false));
    struct opacity_case
    {
        char const* text;
        float opacity;
        bool translucent;
    };
    // Without an opacity key the first texture decides: 0 with alpha, 0.5 without. Alpha in the
    // second slot does not count, hence 0.5 in the last case. Translucency follows the alpha of
    // the first texture and not the number: alpha at 0.7 is translucent, solid at 0.5 is not.
    for (auto const& test : {
             opacity_case{"texture1: alpha", 0.f, true},
             opacity_case{"texture1: alpha opacity: 0.7", 0.7f, true},
             opacity_case{"texture1: solid", 0.5f, false},
             opacity_case{"texture1: solid opacity: 1", 1.f, false},
             opacity_case{"texture2: alpha", 0.5f, false},
         })
    {
        new_store();
        material_file("textures/m.mat", test.text);
        auto const& material = renderer().material(fetch("m"));
        EXPECT_FLOAT_EQ(material.opacity(), test.opacity) << test.text;
        EXPECT_EQ(material.is_translucent(), test.translucent) << test.text;
    }
}

TEST_F(material_test, a_season_change_rebinds_the_materials_of_the_season)
{
    for (auto const* name : {"a", "b", "c"})
    {
        put("textures/" + std::string(name) + ".tex");
    }
    material_file("textures/m.mat", "texture1: a winter: { texture1: b } snow: { texture1: c }\n");
    material_file("textures/plain.mat", "texture1: a\n");
    Global.season = "winter:";
    auto const handle = fetch("m");
    auto const plain = fetch("plain");
    EXPECT_FALSE(renderer().made(plain).update_on_season_change);
    EXPECT_EQ(slot0(handle), "textures/b");

    // Spring matches no block in the file, so the reload has to fall back to the plain entry and
    // drop b. Handle and name stay, since whoever holds the handle must not notice the reload.
    Global.season = "spring:";
    renderer().materials.on_season_change();
    EXPECT_EQ(slot0(handle), "textures/a");
    EXPECT_EQ(renderer().material(handle).name(), "textures/m");
    EXPECT_EQ(fetch("m"), handle);
    // a change of the weather reads it again too
    Global.weather = "snow:";
    renderer().materials.on_weather_change();
    EXPECT_EQ(slot0(handle), "textures/c");
}

TEST_F(material_test, a_material_with_an_overcast_block_alone_reloads_when_the_weather_clears)
{
    put("textures/a.tex");
    put("textures/b.tex");
    material_file("textures/m.mat", "texture1: a overcast: { texture1: b }\n");
    Global.weather = "overcast:";
    auto const handle = fetch("m");
    EXPECT_EQ(slot0(handle), "textures/b");
    // The file says nothing of clear weather, so this flag, set by the overcast block, is what
    // gets the material read again when that block no longer counts.
    ASSERT_TRUE(renderer().made(handle).update_on_weather_change);

    Global.weather = "clear:";
    renderer().materials.on_weather_change();
    EXPECT_EQ(slot0(handle), "textures/a");
}

TEST_F(material_test, a_reload_finds_textures_under_the_texture_path_of_the_first_reading)
{
    put("models/tram/a.tex");
    put("models/tram/b.tex");
    material_file("textures/m.mat", "texture1: a winter: { texture1: b }\n");
    Global.texture_path = "models/tram/";
    auto const handle = fetch("m");
    EXPECT_EQ(slot0(handle), "models/tram/a");
    auto const index = renderer().made(handle).texture_path_index;
    // A negative index would mean that no path was noted; cast to size_t it would become a huge
    // number, so the test stops here first.
    ASSERT_GE(index, 0);
    EXPECT_EQ(material_texture_paths().at(static_cast<std::size_t>(index)), "models/tram/");

    // There is no b.tex under textures/. The reload finds it only by using the path noted at the
    // first reading, models/tram/, in place of the one in force.
    Global.texture_path = "textures/";
    Global.season = "winter:";
    renderer().materials.on_season_change();
    EXPECT_EQ(slot0(handle), "models/tram/b");
    EXPECT_EQ(renderer().made(handle).texture_path_index, index);
    // The older path serves the reload alone; the setting in force has to be unchanged afterwards.
    EXPECT_EQ(Global.texture_path, "textures/");

    // a file that went away leaves the default material behind
    std::filesystem::remove("textures/m.mat");
    Global.season = "summer:";
    // A failed reload empties the slots and clears readiness but keeps the name, so the handle
    // still leads to a material that can be asked about.
    EXPECT_FALSE(renderer().materials.material(handle).reload());
    EXPECT_EQ(renderer().made(handle).texture(0), 0);
    EXPECT_EQ(renderer().made(handle).name(), "textures/m");
    EXPECT_FALSE(renderer().made(handle).ready);
}

} // namespace
