// Where the advanced renderer's materials come from: ".vesko" files, ".mat" files read with the season and weather
// of the settings, and keys that are only a texture's path. Files are written in a scratch folder.
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "core/parser.h"
#include "renderer/d3d12/material_adapter.h"
#include "tests/support/files.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

void put(std::filesystem::path const& Path, std::string const& Text)
{
    // A bare name such as "plain.vesko" has an empty parent path, which is no folder that could be
    // created.
    if (Path.has_parent_path())
    {
        std::filesystem::create_directories(Path.parent_path());
    }
    write_file(Path, Text);
}

// The tests write files by relative paths and load them by key. The season, weather and texture
// folder are globals that the loaders read, so they are set for each test through the members
// below.
class material_adapters : public ::testing::Test
{
protected:
    // the adapter of a ".mat" file of the text
    std::shared_ptr<MaterialAdapterInternal> mat(std::string const& Text)
    {
        // Each call overwrites the same file, so an adapter must have taken all it needs during
        // Load. Tests that hold one adapter while making another rely on this.
        put("textures/probe.mat", Text);
        auto adapter = MaterialAdapterLegacyMatFile::Load("probe");
        // A fatal assertion cannot be used in a function that returns a value, so callers that
        // dereference the result in a loop assert it again themselves.
        EXPECT_NE(adapter, nullptr);
        return adapter;
    }

    scratch_folder m_folder;
    // The value includes the colon, as the block's key is written in the file: "winter: {".
    saved_value<std::string> m_season{Global.season, std::string("winter:")};
    saved_value<std::string> m_weather{Global.weather, std::string("rain:")};
    saved_value<std::string> m_assets{Global.texture_path, std::string("textures/")};
};

TEST_F(material_adapters, a_block_of_the_current_season_or_weather_wins_and_the_first_entry_of_a_level_stands)
{
    struct row
    {
        char const* text;
        char const* diffuse;
    };
    // The season's block wins whether it stands before or after the top-level entry. Blocks of
    // another season or with an unknown name are skipped with all they hold, so "warm" and
    // "hidden" do not come through. At equal depth the earlier entry stays, which gives "first".
    for (auto const& [text, diffuse] : {
             row{"texture1: top\nwinter: { texture1: cold }\n", "cold"},
             row{"winter: { texture1: cold }\ntexture1: top\n", "cold"},
             row{"texture1: first\ntexture1: second\n", "first"},
             row{"texture1: top\nsummer: { texture1: warm }\n", "top"},
             row{"rain: { texture1: wet }\nwinter: { texture1: cold }\n", "cold"}, // the season is deeper
             row{"winter: { rain: { texture1: both } }\nwinter: { texture1: cold }\n", "both"},
             row{"texture_diffuse: named\ntexture1: numbered\n", "named"},
             row{"texture1: textures\\sub\\file.dds\n", "textures/sub/file.dds"},
             row{"unknown: { texture1: hidden }\ntexture1: seen\n", "seen"},
         })
    {
        auto const adapter = mat(text);
        ASSERT_NE(adapter, nullptr) << text;
        // Backslashes in the file come back as forward slashes, so "textures\sub\file.dds" is
        // expected as "textures/sub/file.dds".
        EXPECT_EQ(adapter->GetTexture("diffuse"), diffuse) << text;
    }
}

TEST_F(material_adapters, mat_values_take_their_own_rules_of_repetition)
{
    // Repeated keys differ by kind: of two shadow_rank entries the last stands, giving 2, while of
    // two opacity entries the first stands, giving 0.25.
    auto const adapter = mat("shadow_rank: 1\nshadow_rank: 2\nopacity: 0.25\nopacity: 0.75\nsize: 2.5 4\n"
                             "param1: 1 2 3 4\nglossiness: 20\nselfillum: 0.5\ntexture1: a\ntexture_specgloss: sg\n");
    EXPECT_EQ(adapter->GetShadowRank(), 2);
    // The opacity is optional and is dereferenced on the next line, so a missing value has to end
    // the test here.
    ASSERT_TRUE(adapter->GetOpacity());
    EXPECT_EQ(*adapter->GetOpacity(), 0.25f);
    EXPECT_EQ(adapter->GetSize(), glm::dvec2(2.5, 4.0));
    EXPECT_EQ(adapter->GetMaxResolutionBias("diffuse"), 0);
    EXPECT_EQ(adapter->GetTexture("specgloss"), "sg");
    // An empty string is the answer both for a known key without an entry and for a key that does
    // not exist.
    EXPECT_EQ(adapter->GetTexture("normal"), "");
    EXPECT_EQ(adapter->GetTexture("absent"), "");
    // a deeper block's opacity wins over the top level's
    EXPECT_EQ(*mat("opacity: 0.1\nwinter: { opacity: 0.9 }\n")->GetOpacity(), 0.9f);
    // without entries: the defaults
    auto const empty = mat("");
    EXPECT_FALSE(empty->GetOpacity());
    EXPECT_FALSE(empty->HasAlphaTest());
    EXPECT_EQ(empty->GetSize(), glm::dvec2(-1.0));
    EXPECT_EQ(empty->GetShadowRank(), 0);
    EXPECT_EQ(empty->GetTemplateName(), "legacy");
    // a stray "}" ends the reading, keeping what came before
    auto const stray = mat("texture1: kept\n}\ntexture2: lost\n");
    // The texture after the brace is dropped without an error, so "normal", which texture2 would
    // have filled, stays empty.
    EXPECT_EQ(stray->GetTexture("diffuse"), "kept");
    EXPECT_EQ(stray->GetTexture("normal"), "");
}

TEST_F(material_adapters, mat_numbers_that_do_not_convert_raise_the_conversions_errors)
{
    struct row
    {
        char const* text;
        char const* error;
    };
    // Text that is no number and a number too large for its type give different messages: 1e999
    // exceeds a float, and 99999999999 exceeds a 32-bit int, whose largest value is 2147483647.
    for (auto const& [text, error] : {row{"opacity: much\n", "invalid stof argument"},
                                      row{"opacity: 1e999\n", "stof argument out of range"},
                                      row{"selfillum: bright\n", "invalid stof argument"},
                                      row{"shadow_rank: high\n", "invalid stoi argument"},
                                      row{"shadow_rank: 99999999999\n", "stoi argument out of range"}})
    {
        put("textures/probe.mat", text);
        try
        {
            MaterialAdapterLegacyMatFile::Load("probe");
            // Reached when Load returns normally. An exception that is not a logic_error passes
            // the handler below and fails the test through the framework.
            ADD_FAILURE() << text;
        }
        catch (std::logic_error const& failure)
        {
            // std::invalid_argument and std::out_of_range both derive from std::logic_error, so
            // one handler serves both and the text tells them apart.
            EXPECT_STREQ(failure.what(), error) << text;
        }
    }
}

TEST_F(material_adapters, the_legacy_template_follows_the_shader_and_the_normal_textures)
{
    struct row
    {
        char const* text;
        char const* name;
    };
    // The shader name chooses the template, but a part of it counts when the matching texture is
    // present. "specgloss" without its texture falls back to "legacy", and "normalmap" with just a
    // diffuse texture does too. A normal texture under a shader that does not use normals gives
    // "legacy_reflection". "waterfall" shows that "water" must match in full.
    for (auto const& [text, name] : {
             row{"shader: water\ntexture2: n\n", "legacy_water"},
             row{"shader: waterfall\n", "legacy"},
             row{"shader: normalmap_specgloss\ntexture_specgloss: s\ntexture2: n\n", "legacy_normalmap_specgloss"},
             row{"shader: specgloss\ntexture_specgloss: s\ntexture_normals: n\n", "legacy_specgloss"},
             row{"shader: specgloss\n", "legacy"},
             row{"shader: parallax\ntexture_normalmap: n\n", "legacy_normalmap"},
             row{"shader: normalmap\ntexture1: d\n", "legacy"},
             row{"shader: normalmap\ntexture_reflmap: r\n", "legacy_normalmap"},
             row{"texture2: r\n", "legacy_reflection"},
             row{"shader: reflmap\ntexture_normals: r\n", "legacy_reflection"},
         })
    {
        EXPECT_EQ(mat(text)->GetTemplateName(), name) << text;
    }
    // "normal" takes the first of the normal textures in their order
    EXPECT_EQ(mat("texture2: two\ntexture_reflmap: refl\ntexture_normals: normals\n")->GetTexture("normal"), "normals");
    // texture2 comes first in the file and still loses, so the order of preference is fixed and
    // does not follow the file.
    EXPECT_EQ(mat("texture2: two\ntexture_reflmap: refl\n")->GetTexture("normal"), "refl");
}

TEST_F(material_adapters, vesko_files_give_textures_bias_opacity_and_template)
{
    put("textures/stone.vesko", "shader: legacy_normalmap\ntextures:\n  diffuse: stone/albedo\n  normal: stone/n\n"
                                "alpha_threshold: 0.5\nmax_resolution_bias: 2\n");
    // This one lies beside the texture folder, where the first candidate path does not find it.
    put("plain.vesko", "shader: legacy\ntextures:\n  diffuse: plain\n");
    auto const stone = MaterialAdapterVesko::Load("stone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->GetTemplateName(), "legacy_normalmap");
    EXPECT_EQ(stone->GetTexture("normal"), "stone/n");
    EXPECT_EQ(stone->GetTexture("specgloss"), "");
    // The bias is one value for the whole file, so any key gets it, even one that names no
    // texture.
    EXPECT_EQ(stone->GetMaxResolutionBias("anything"), 2);
    EXPECT_EQ(*stone->GetOpacity(), 0.5f);
    EXPECT_EQ(stone->HasAlphaTest(), true);
    EXPECT_EQ(stone->GetShadowRank(), 0);
    EXPECT_EQ(stone->GetSize(), glm::dvec2(-1.0));
    // the second candidate: the key as it stands; no bias and no threshold given
    auto const plain = MaterialAdapterVesko::Load("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMaxResolutionBias("diffuse"), 0);
    EXPECT_FALSE(plain->GetOpacity());
    // A missing file and a key that climbs out of the folder both give null without an exception,
    // which lets a caller go on to the next kind of source.
    EXPECT_EQ(MaterialAdapterVesko::Load("absent"), nullptr);
    EXPECT_EQ(MaterialAdapterVesko::Load("../escape"), nullptr);
    // a threshold of 0 is no alpha test, a NaN is one
    EXPECT_EQ(MaterialAdapterVesko::Read("shader: a\nalpha_threshold: 0\n")->HasAlphaTest(), false);
    // NaN differs from 0 but is not greater than 0, so the check has to be for inequality; a
    // comparison with "greater than" would turn this case round.
    EXPECT_EQ(MaterialAdapterVesko::Read("shader: a\nalpha_threshold: .nan\n")->HasAlphaTest(), true);
    // a threshold that is not a scalar is left out; errors are the YAML reader's
    EXPECT_FALSE(MaterialAdapterVesko::Read("shader: a\nalpha_threshold: [1]\n")->GetOpacity());
    // The shader name is required, while textures may be left out, as the files read just above
    // show.
    EXPECT_THROW(MaterialAdapterVesko::Read("textures: {}\n"), YAML::Exception);
    EXPECT_THROW(MaterialAdapterVesko::Read("shader: a\nmax_resolution_bias: lots\n"), YAML::BadConversion);
    EXPECT_THROW(MaterialAdapterVesko::Read("shader: [a\n"), YAML::ParserException);
}

TEST_F(material_adapters, a_vesko_file_that_a_link_leads_out_of_the_data_tree_is_not_read_one_linked_inside_is)
{
    // A second folder outside the scratch folder, so that the link to it really leaves the tree
    // the keys are resolved in.
    temp_folder outside{"kq29-vesko-outside-"};
    put(outside.path() / "secret.vesko", "shader: secret\n");
    put("parts/real.vesko", "shader: real\n");
    std::filesystem::create_directories("textures");
    std::filesystem::create_symlink(outside.path() / "secret.vesko", "textures/out.vesko");
    // A relative link target is resolved from the folder of the link, so this leads from textures/
    // to parts/real.vesko, still inside the tree.
    std::filesystem::create_symlink("../parts/real.vesko", "textures/in.vesko");
    // the key as it stands, tried second, does not make up for the file of the texture folder
    put("out.vesko", "shader: beside\n");
    EXPECT_EQ(MaterialAdapterVesko::Load("out"), nullptr);
    auto const inside = MaterialAdapterVesko::Load("in");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetTemplateName(), "real");
}

TEST_F(material_adapters, the_factory_tries_vesko_then_mat_then_the_key_as_a_texture)
{
    put("textures/both.vesko", "shader: from_vesko\n");
    put("textures/both.mat", "shader: water\n");
    put("textures/old.mat", "shader: water\n");
    // Both files exist for this key; the .mat would have given "legacy_water", so the name shows
    // which one was read.
    EXPECT_EQ(MakeMaterialAdapter("both")->GetTemplateName(), "from_vesko");
    EXPECT_EQ(MakeMaterialAdapter("old")->GetTemplateName(), "legacy_water");
    // No file was written for this key. The factory does not look for the picture: it returns an
    // adapter with the key unchanged as the diffuse texture.
    auto const single = MakeMaterialAdapter("textures/bare/wall");
    EXPECT_EQ(single->GetTemplateName(), "legacy");
    EXPECT_EQ(single->GetTexture("diffuse"), "textures/bare/wall");
    EXPECT_EQ(single->GetTexture("normal"), "");
    EXPECT_FALSE(single->GetOpacity());
    EXPECT_EQ(single->GetSize(), glm::dvec2(-1.0));
}

} // namespace
