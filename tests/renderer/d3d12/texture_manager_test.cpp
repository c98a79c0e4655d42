// The advanced renderer's texture store without a device: names and their keys, files found or missing, what each
// texture reads, streaming records and pictures from memory.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/opengl_texture.h"
#include "renderer/d3d12/texture_manager.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

using namespace d3d12_texture_files;

// Checks how names turn into keys, then how a store finds and reads pictures that the tests write
// under relative paths and fetch by name. Handles count up from 1, and 0 stands for a name that
// gave no file, while a file that is found but malformed still gets a handle. The lookup works
// under the global asset path, default extension and size limit set by the fixture, so a test that
// changes one must do it before the fetch concerned. With no device, uploads fail and the checks
// rest on the data held in memory.
void put(std::filesystem::path const& Path, bytes const& Bytes)
{
    if (Path.has_parent_path())
    {
        std::filesystem::create_directories(Path.parent_path());
    }
    write_file(Path, std::string(Bytes.begin(), Bytes.end()));
}

class texture_store : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the store goes first, then the guards on the
    // globals, and the folder last.
    scratch_folder m_folder{"kq29-d3d12-store-"};
    saved_value<std::string> m_asset_path{Global.current_asset_path, std::string()};
    saved_value<std::string> m_extension{Global.defaultext, std::string(".dds")};
    saved_value<int> m_max_size{Global.maxtexturesize, 4096};
    NvTextureManager m_store;
};

TEST(texture_key, names_become_their_keys)
{
    // Plain names lose case, a leading slash, the extension and whatever follows the first ":" or
    // "|" after it, but keep inner dots: "Signs/A.b.TGA:x:y" gives "signs/a.b". Behind "make:" and
    // "internal_src:" the case and later ":" survive; the prefix and the slashes right after it
    // go, and for "make:" a "|" still cuts the rest.
    std::vector<std::pair<std::string, std::string>> const rows{
        {"Tracks/Rail_Side.DDS:winter", "tracks/rail_side"},
        {"/tracks/rail_side", "tracks/rail_side"},
        {"tracks/rail_side.png|extra", "tracks/rail_side"},
        {"Signs/A.b.TGA:x:y", "signs/a.b"},
        {"make:Pis?Line=Left&Dest=/A", "Pis?Line=Left&Dest=/A"},
        {"make://Pis?a:b", "Pis?a:b"},
        {"make:Pis?a|b", "Pis?a"},
        {"internal_src:/Noise:x", "Noise:x"},
    };
    for (auto const& [name, key] : rows)
    {
        EXPECT_EQ(NvTextureManager::TextureKey(name), key) << name;
    }
}

TEST_F(texture_store, upper_case_extension_and_suffix_give_the_handle_of_the_plain_name)
{
    put("textures/rail_side.png", png_file(4, 4, 3));
    auto const first = m_store.FetchTexture("Textures/Rail_Side.PNG:summer", 0x8058, 0, false);
    ASSERT_EQ(first, 1u);
    EXPECT_EQ(m_store.FetchTexture("textures/rail_side", 0x8058, 0, false), first);
    // The short name must reach the entry already loaded; a second entry for the same file would
    // make the count 2.
    EXPECT_EQ(m_store.FetchTexture("rail_side", 0x8058, 0, false), first); // the "textures/" candidate
    EXPECT_EQ(m_store.Count(), 1u);
    auto const* texture = m_store.GetTexture(first);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name(), "textures/rail_side");
    EXPECT_EQ(texture->type(), ".png");
    EXPECT_EQ(texture->width(), 4);
    // A full mip chain is built from the single picture: 4, 2 and 1 pixels wide.
    EXPECT_EQ(texture->Data().levels.size(), 3u);
    EXPECT_EQ(texture->Data().format, rhi::pixel_format::rgba8_unorm);
    EXPECT_FALSE(texture->is_ready()); // the GPU texture waits for its first use
}

TEST_F(texture_store, make_textures_keep_their_text_and_read_no_file)
{
    auto const handle = m_store.FetchTexture("make:Pis?Line=Left", 0x8C43, 0, false);
    auto const* texture = m_store.GetTexture(handle);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name(), "Pis?Line=Left");
    EXPECT_EQ(texture->type(), "make:");
    EXPECT_EQ(texture->width(), 2);
    ASSERT_EQ(texture->Data().levels.size(), 1u);
    // Sixteen zero bytes are a blank 2 by 2 placeholder at four bytes a pixel.
    EXPECT_EQ(texture->Data().levels[0].bytes, std::string(16, '\0'));
    EXPECT_EQ(texture->Data().format, rhi::pixel_format::rgba8_unorm); // never sRGB
    // The hint differs from the first call, yet the handle is the same: a texture is found by its
    // key alone. The next line shows that the key of a generated texture is case-sensitive.
    EXPECT_EQ(m_store.FetchTexture("make:Pis?Line=Left", 0, 0, false), handle);
    EXPECT_NE(m_store.FetchTexture("make:pis?line=left", 0, 0, false), handle);

    // "internal_src:" has no content here: no levels, so never uploaded
    auto const internal = m_store.FetchTexture("internal_src:Noise", 0, 0, false);
    ASSERT_NE(m_store.GetTexture(internal), nullptr);
    EXPECT_EQ(m_store.GetTexture(internal)->type(), "internalsrc:");
    EXPECT_TRUE(m_store.GetTexture(internal)->Data().levels.empty());
    EXPECT_FALSE(m_store.GetTexture(internal)->create());
    EXPECT_EQ(m_store.GetNativeTexture(internal), nullptr);
}

TEST_F(texture_store, a_missing_file_gives_no_handle_and_is_searched_again)
{
    {
        // The capture has to begin before the fetch, as the message is written during it.
        log_lines log;
        EXPECT_EQ(m_store.FetchTexture("signs/stop", 0, 0, false), 0u);
        auto const lines = log.take();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Bad file: failed to locate texture file \"signs/stop\""),
                  lines.end());
    }
    // The file appears only after the failed fetch. Handle 1 on the next try shows that the miss
    // was not remembered and used up no handle.
    put("textures/signs/stop.tga", [] {
        auto file = tga_header(2, 1, 1, 24);
        // Three bytes are one pixel at 24 bits.
        file.insert(file.end(), {1, 2, 3});
        return file;
    }());
    EXPECT_EQ(m_store.FetchTexture("signs/stop", 0, 0, false), 1u);
    // The stored name is that of the candidate found, with its folder, not the name asked for.
    EXPECT_EQ(m_store.GetTexture(1)->name(), "textures/signs/stop");
    EXPECT_EQ(m_store.GetTexture(0), nullptr);
    EXPECT_EQ(m_store.GetTexture(2), nullptr);

    // a name leaving the data tree is not looked up, even where the file exists
    put("outside.png", png_file(2, 2, 3));
    log_lines log;
    EXPECT_EQ(m_store.FetchTexture("textures/../outside", 0, 0, false), 0u);
    auto const lines = log.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bad file: failed to locate texture file \"textures/../outside\""),
              lines.end());
}

TEST_F(texture_store, the_hint_and_the_bias_shape_what_is_read)
{
    dds_description d;
    d.width = 2048;
    d.height = 2048;
    // 2048 is 2 to the power 11, so the chain down to 1 pixel has 12 levels.
    d.mip_count = 12;
    d.block_bytes = 8;
    put("textures/big.dds", dds_file(d, {0}));
    dds_description one;
    one.width = 8;
    one.height = 8;
    put("textures/flat.dds", dds_file(one));
    // Only the magic and one more byte, far too short for a DDS header.
    put("textures/bad.dds", bytes{'D', 'D', 'S', ' ', 0});

    auto const big = m_store.FetchTexture("big", 0x8C43, 2, true);
    auto const& data = m_store.GetTexture(big)->Data();
    // The limit 4096 halved twice for the bias 2 is 1024, so the 2048 level is dropped and 11 of
    // the 12 levels remain.
    EXPECT_EQ(data.width, 1024u);
    EXPECT_EQ(data.levels.size(), 11u);
    EXPECT_EQ(data.format, rhi::pixel_format::bc1_unorm_srgb);
    // The last argument of the fetch asks for streaming: the first such texture gets record 0, and
    // one fetched without it has -1.
    EXPECT_EQ(m_store.GetTexture(big)->StreamingIndex(), 0);

    // The limit is now below the 8 pixels of the flat picture, which would call for a reduction if
    // there were a smaller level to fall back on.
    saved_value<int> const tiny{Global.maxtexturesize, 2};
    auto const flat = m_store.FetchTexture("flat", 0x8058, 0, false);
    EXPECT_EQ(m_store.GetTexture(flat)->width(), 8); // one level: never reduced
    EXPECT_EQ(m_store.GetTexture(flat)->Data().format, rhi::pixel_format::bc1_unorm);
    EXPECT_EQ(m_store.GetTexture(flat)->StreamingIndex(), -1);

    log_lines log;
    auto const bad = m_store.FetchTexture("bad", 0, 0, false);
    ASSERT_NE(bad, 0u); // found, but holds nothing
    EXPECT_TRUE(m_store.GetTexture(bad)->Data().levels.empty());
    EXPECT_EQ(m_store.GetTexture(bad)->width(), 0);
    EXPECT_FALSE(m_store.GetTexture(bad)->create());
    // Generation 0 goes with a texture that has never been uploaded.
    EXPECT_EQ(m_store.Generation(bad), 0u);
    auto const lines = log.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Bad texture: file \"textures/bad\" is malformed and holds no texture data."),
              lines.end());
}

TEST_F(texture_store, without_a_device_nothing_is_uploaded)
{
    put("textures/a.png", png_file(2, 2, 4));
    auto const handle = m_store.FetchTexture("a", 0, 0, true);
    auto* texture = m_store.GetTexture(handle);
    EXPECT_FALSE(texture->create());
    EXPECT_EQ(m_store.GetNativeTexture(handle), nullptr);
    EXPECT_EQ(m_store.GetNativeTexture(0), nullptr);
    EXPECT_EQ(m_store.GetNativeTexture(9), nullptr);
    // 16 bytes are just enough for the 2 by 2 update below; the later 3 by 1 picture uses the
    // first 12.
    std::vector<unsigned char> const rgba(16, 9);
    texture->update_from_memory(2, 2, rgba.data()); // another renderer is current: nothing happens
    // Still the two levels of the file, 2 and 1 pixels wide: the update changed nothing.
    EXPECT_EQ(texture->Data().levels.size(), 2u);
    EXPECT_TRUE(texture->has_alpha());

    // Unlike the update, this replaces the content whatever renderer is current, and leaves one
    // level without a mip chain.
    texture->make_from_memory(3, 1, rgba.data());
    ASSERT_EQ(texture->Data().levels.size(), 1u);
    EXPECT_EQ(texture->Data().levels[0].bytes, std::string(12, '\x09'));
    // Rows are tightly packed: 3 pixels of 4 bytes.
    EXPECT_EQ(texture->Data().levels[0].row_pitch, 12);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->Data().format, rhi::pixel_format::rgba8_unorm);

    // the content-less texture the renderer hands out for unknown handles
    NvTexture nothing;
    EXPECT_FALSE(nothing.create());
    EXPECT_EQ(nothing.name(), "");
    EXPECT_EQ(nothing.width(), 0);
}

TEST_F(texture_store, positions_are_kept_for_every_texture)
{
    put("textures/a.png", png_file(2, 2, 3));
    put("textures/b.png", png_file(2, 2, 3));
    // One texture streams and the other does not, since positions must not depend on a streaming
    // record.
    auto const a = m_store.FetchTexture("a", 0, 0, true);
    auto const b = m_store.FetchTexture("b", 0, 0, false);
    m_store.SetTexturePosition(a, {1.0, 2.0, 3.0});
    m_store.SetTexturePosition(b, {4.0, 5.0, 6.0});
    // No texture has handle 7; the call is ignored and the position reads back as zero.
    m_store.SetTexturePosition(7, {4.0, 5.0, 6.0});
    EXPECT_EQ(m_store.TexturePosition(a), glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(m_store.TexturePosition(b), glm::dvec3(4.0, 5.0, 6.0));
    EXPECT_EQ(m_store.TexturePosition(7), glm::dvec3(0.0));
}

} // namespace
