// The texture store on the software rasteriser with validation on: what is uploaded is read back level by level,
// each GPU creation raises the generation, pictures from memory, distance unloading and samplers.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/opengl_texture.h"
#include "renderer/d3d12/texture_manager.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/files.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

using namespace d3d12_texture_files;

// Puts the script render hook back as it was.
class hook_guard
{
public:
    // The hook is in force for the guard's lifetime, and the destructor installs an empty one. A
    // hook that captures a test's locals by reference therefore needs its guard declared after
    // them, so that it goes first.
    explicit hook_guard(script_render_hook Hook) { set_script_render_hook(std::move(Hook)); }
    ~hook_guard() { set_script_render_hook({}); }
    // A copy's destructor would clear the hook while the first guard still relies on it.
    hook_guard(hook_guard const&) = delete;
    hook_guard& operator=(hook_guard const&) = delete;
};

// Gives each test a fresh store on the fixture's device. Tests write their picture files with put,
// fetch them through store() and compare what level_of reads back from the GPU with the bytes the
// store holds.
class texture_upload : public vulkan_test::device_test
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the store is handed its device below.
        device_test::SetUp();
        m_store_owner = std::make_unique<NvTextureManager>();
        m_store_owner->SetDevice(m_device.get());
    }
    void TearDown() override
    {
        // A set-up that ended without a device still reaches this point, so the pointer is checked
        // before the wait.
        if (m_device)
        {
            // Submitted work may still use the textures, so the GPU has to finish before the store
            // lets go of them.
            m_device->wait_for_idle();
        }
        m_store_owner.reset(); // the textures go before their device
        device_test::TearDown();
    }

    // Name includes the folder, as in "textures/grid.png", while FetchTexture is given the bare
    // "grid". The string is built from iterators, so zero bytes in the file are kept.
    void put(std::string const& Name, bytes const& Bytes)
    {
        std::filesystem::create_directories("textures");
        write_file(Name, std::string(Bytes.begin(), Bytes.end()));
    }

    // The texels of the texture's level, rows packed.
    std::string level_of(rhi::texture_handle const& Texture, std::uint32_t Level)
    {
        // The staging texture is described as one level on its own. Level 3 of a 12 × 5 texture
        // shifts to 1 × 0, and the lower bound of 1 makes that 1 × 1.
        auto desc = Texture->desc();
        desc.width = std::max(desc.width >> Level, 1u);
        desc.height = std::max(desc.height >> Level, 1u);
        desc.mip_levels = 1;
        desc.initial_state = rhi::resource_states::unknown;
        desc.keep_initial_state = false;
        auto staging = m_device->create_staging_texture(desc, rhi::cpu_access::read);
        auto list = m_device->create_command_list();
        list->open();
        // The staging texture has a single level, so the chosen Level of the source lands in level
        // 0 of the copy.
        list->copy_texture(staging, 0, 0, Texture, 0, Level);
        list->close();
        vulkan_test::run(*m_device, *list);
        std::size_t pitch = 0;
        auto const* data = static_cast<char const*>(m_device->map_staging_texture(staging, 0, 0, pitch));
        std::string texels;
        for (std::uint32_t row = 0; row < desc.height; ++row)
        {
            // Mapped rows may lie further apart than their texels need, so each row is taken from
            // its own pitch offset and only the texels are kept. Four bytes per texel are assumed,
            // so block-compressed textures can't be read with this.
            texels.append(data + row * pitch, desc.width * 4);
        }
        m_device->unmap_staging_texture(staging);
        return texels;
    }

    scratch_folder m_folder{"kq29-d3d12-upload-"};
    saved_value<std::string> m_asset_path{Global.current_asset_path, std::string()};
    saved_value<int> m_max_size{Global.maxtexturesize, 4096};
    // Held by pointer so that TearDown can destroy the store ahead of the base tear-down; a plain
    // member would live until the fixture itself is destroyed.
    std::unique_ptr<NvTextureManager> m_store_owner;
    NvTextureManager& store() { return *m_store_owner; }
};

TEST_F(texture_upload, texels_read_back_equal_every_level)
{
    put("textures/grid.png", png_file(12, 5, 4));
    auto const handle = store().FetchTexture("grid", 0x8058, 0, false);
    auto const* texture = store().GetTexture(handle);
    // 12 × 5 halves to 6 × 2, 3 × 1 and 1 × 1, which makes four levels with the first. The odd
    // height also exercises rounding down.
    ASSERT_EQ(texture->Data().levels.size(), 4u);
    auto const gpu = store().GetNativeTexture(handle);
    ASSERT_NE(gpu, nullptr);
    EXPECT_TRUE(texture->is_ready());
    EXPECT_EQ(gpu->desc().mip_levels, 4u);
    EXPECT_EQ(gpu->desc().format, rhi::pixel_format::rgba8_unorm);
    for (std::uint32_t level = 0; level < 4; ++level)
    {
        EXPECT_EQ(level_of(gpu, level), texture->Data().levels[level].bytes) << level;
    }
    EXPECT_EQ(store().GetNativeTexture(handle), gpu); // made once
}

TEST_F(texture_upload, each_creation_raises_the_generation)
{
    dds_description d;
    d.width = 16;
    d.height = 8;
    d.mip_count = 5;
    d.fourcc = code("DXT5");
    // dds_file doesn't derive the block size from the FourCC, so it is set here. The levels take 8
    // + 2 + 1 + 1 + 1 = 13 blocks, or 208 bytes after the 128-byte header.
    d.block_bytes = 16;
    put("textures/a.dds", dds_file(d));
    put("textures/b.png", png_file(3, 3, 3));
    auto const a = store().FetchTexture("a", 0x8C43, 0, false);
    auto const b = store().FetchTexture("b", 0x8058, 0, false);
    EXPECT_EQ(store().Generation(a), 0u);
    ASSERT_TRUE(store().GetTexture(a)->create());
    EXPECT_EQ(store().GetNativeTexture(a)->desc().format, rhi::pixel_format::bc3_unorm_srgb);
    EXPECT_EQ(store().Generation(a), 1u);
    ASSERT_NE(store().GetNativeTexture(b), nullptr);
    // The number comes from a count shared by the whole store: b's first creation gives 2, while a
    // keeps its 1.
    EXPECT_EQ(store().Generation(b), 2u);
    EXPECT_TRUE(store().GetTexture(a)->create()); // there already
    EXPECT_EQ(store().Generation(a), 1u);
    // A texture added ready-made takes the next number as well.
    auto const added = store().AddTexture(target(rhi::pixel_format::rgba8_unorm, 2, 2, false));
    EXPECT_EQ(store().Generation(added), 3u);
}

TEST_F(texture_upload, pictures_from_memory_keep_the_texture_while_the_size_stays)
{
    auto const handle = store().FetchTexture("make:Pis?Line=Left", 0x8C43, 0, false);
    auto* texture = store().GetTexture(handle);
    std::vector<unsigned char> picture(4 * 3 * 4);
    for (std::size_t i = 0; i < picture.size(); ++i)
    {
        picture[i] = static_cast<unsigned char>(i);
    }
    texture->update_from_memory(4, 3, picture.data());
    auto const first = texture->GpuTexture();
    ASSERT_NE(first, nullptr);
    auto const generation = store().Generation(handle);
    EXPECT_EQ(generation, 1u);
    EXPECT_EQ(level_of(first, 0), std::string(picture.begin(), picture.end()));

    // The byte was 0, so a read-back of the old upload would fail the comparison below.
    picture[0] = 200;
    texture->update_from_memory(4, 3, picture.data());
    EXPECT_EQ(texture->GpuTexture(), first);
    EXPECT_EQ(store().Generation(handle), generation);
    EXPECT_EQ(level_of(first, 0), std::string(picture.begin(), picture.end()));

    // 2 × 2 texels use only the first 16 of the 48 bytes. The new size can't fit the old texture,
    // so another is created and the generation rises.
    texture->update_from_memory(2, 2, picture.data());
    EXPECT_NE(texture->GpuTexture(), first);
    EXPECT_EQ(store().Generation(handle), generation + 1);
    EXPECT_EQ(level_of(texture->GpuTexture(), 0), std::string(picture.begin(), picture.begin() + 16));

    // make_from_memory drops the GPU texture; the next use uploads the new picture
    texture->make_from_memory(1, 1, picture.data() + 4);
    EXPECT_FALSE(texture->is_ready());
    auto const made = store().GetNativeTexture(handle);
    ASSERT_NE(made, nullptr);
    // The picture was the second texel alone, bytes 4 to 7.
    EXPECT_EQ(level_of(made, 0), std::string(picture.begin() + 4, picture.begin() + 8));
}

TEST_F(texture_upload, a_picture_from_another_thread_waits_for_the_rendering_thread)
{
    auto const handle = store().FetchTexture("make:Pis?x", 0, 0, false);
    auto* texture = store().GetTexture(handle);
    ASSERT_NE(store().GetNativeTexture(handle), nullptr);
    auto const before = texture->GpuTexture();
    std::vector<unsigned char> const picture(2 * 2 * 4, 77);
    std::thread worker([&] { texture->update_from_memory(2, 2, picture.data()); });
    // Joining first makes the checks below deterministic: the worker has handed over its picture
    // by then.
    worker.join();
    EXPECT_EQ(texture->GpuTexture(), before); // nothing submitted from the worker
    // Even the store's own copy still holds the 2 × 2 zero texels from before; the new picture is
    // taken over only on the rendering thread.
    EXPECT_EQ(texture->Data().levels[0].bytes, std::string(16, '\0'));
    store().UploadPending();
    EXPECT_EQ(texture->GpuTexture(), before); // same size: the same texture
    // 0x4D is the 77 that fills the picture.
    EXPECT_EQ(level_of(before, 0), std::string(16, '\x4D'));

    std::vector<unsigned char> const larger(4 * 4 * 4, 5);
    std::thread other([&] { texture->update_from_memory(4, 4, larger.data()); });
    other.join();
    auto const next = store().GetNativeTexture(handle); // the next use takes it too
    EXPECT_NE(next, before);
    EXPECT_EQ(level_of(next, 0), std::string(64, '\x05'));
}

TEST_F(texture_upload, make_textures_ask_for_a_render_at_every_upload)
{
    std::vector<script_render_order> orders;
    hook_guard const hook{[&](script_render_order const& Order)
                          {
                              orders.push_back(Order);
                              return true;
                          }};
    auto const handle = store().FetchTexture("make:PIS_Screen?line=Left&stop=A", 0, 0, true);
    EXPECT_TRUE(orders.empty()); // nothing before the first use
    ASSERT_NE(store().GetNativeTexture(handle), nullptr);
    ASSERT_EQ(orders.size(), 1u);
    // The name is split at the question mark; the renderer part is lower-cased, while the request
    // keeps its case.
    EXPECT_EQ(orders[0].renderer, "pis_screen");
    EXPECT_EQ(orders[0].request, "line=Left&stop=A");
    EXPECT_EQ(orders[0].owner, store().GetTexture(handle));
    // A use while the GPU texture exists places no further order.
    store().GetNativeTexture(handle);
    EXPECT_EQ(orders.size(), 1u);

    saved_value<float> const range{Global.basedrawrange, 10.f};
    // 100 away against a range of 10, so the streamed texture is unloaded and its next use has to
    // order a new render.
    store().SetTexturePosition(handle, {100.0, 0.0, 0.0});
    store().UnloadDistant(glm::dvec3(0.0));
    ASSERT_NE(store().GetNativeTexture(handle), nullptr);
    EXPECT_EQ(orders.size(), 2u);
}

TEST_F(texture_upload, distant_streamed_textures_go_and_come_back_without_their_file)
{
    saved_value<float> const range{Global.basedrawrange, 100.f};
    put("textures/near.png", png_file(4, 4, 3));
    put("textures/far.png", png_file(8, 8, 4));
    put("textures/kept.png", png_file(2, 2, 3));
    auto const near = store().FetchTexture("near", 0, 0, true);
    auto const far = store().FetchTexture("far", 0, 0, true);
    auto const kept = store().FetchTexture("kept", 0, 0, false);
    for (auto handle : {near, far, kept})
    {
        ASSERT_NE(store().GetNativeTexture(handle), nullptr);
    }
    // The squared distances are 60² + 79² = 9841 and, for far, 60² + 81² = 10161, either side of
    // 100² = 10000. No single coordinate passes 100, so a check per axis would keep both.
    store().SetTexturePosition(near, {60.0, 0.0, 79.0});  // 99.4 away
    store().SetTexturePosition(far, {60.0, 0.0, 81.0});   // 100.8 away
    store().SetTexturePosition(kept, {5000.0, 0.0, 0.0}); // far, but not streamed
    auto const near_texture = store().GetTexture(near)->GpuTexture();
    // With the file gone, far can come back only from the levels held in memory.
    std::filesystem::remove("textures/far.png");
    store().UnloadDistant(glm::dvec3(0.0));
    EXPECT_EQ(store().GetTexture(near)->GpuTexture(), near_texture);
    EXPECT_FALSE(store().GetTexture(far)->is_ready());
    EXPECT_TRUE(store().GetTexture(kept)->is_ready());

    // Read after the unloading, so the comparison below shows that the re-creation itself raises
    // the number.
    auto const generation = store().Generation(far);
    auto const again = store().GetNativeTexture(far);
    ASSERT_NE(again, nullptr);
    EXPECT_GT(store().Generation(far), generation);
    EXPECT_EQ(level_of(again, 0), store().GetTexture(far)->Data().levels[0].bytes);
    // 8 × 8 has four levels, so level 3 is the last, a single texel.
    EXPECT_EQ(level_of(again, 3), store().GetTexture(far)->Data().levels[3].bytes);
}

TEST_F(texture_upload, samplers_are_made_once_per_flags)
{
    auto const plain = store().GetSampler(0, 0);
    ASSERT_NE(plain, nullptr);
    // Without flags, kinds 0 and 1 come to the same sampler.
    EXPECT_EQ(store().GetSampler(0, 1), plain);
    auto const clamped = store().GetSampler(2 | 4, 0);
    EXPECT_NE(clamped, plain);
    // kinds 2 and 3: no clamp in u, no mip bias, no anisotropy
    auto const shadowless = store().GetSampler(2 | 4, 2);
    // Sharing goes by the resulting settings and not by the arguments: flags 6 with kind 2, 28
    // with kind 0 and 4 with kind 3 all end at one sampler.
    EXPECT_EQ(store().GetSampler(4 | 8 | 16, 0), shadowless);
    EXPECT_EQ(store().GetSampler(4, 3), shadowless);
    EXPECT_NE(shadowless, clamped);
}

} // namespace
