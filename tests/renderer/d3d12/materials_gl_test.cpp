// The advanced renderer's material templates and records on the software rasteriser with validation on: templates
// read from a project file of the test's own, materials made from ".vesko" and ".mat" files and from plain textures
// written in a scratch folder, their pipelines and binding sets, and the draw constants of the cube faces.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "core/globals.h"
#include "renderer/d3d12/frame_math.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/material_template.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

namespace fs = std::filesystem;

// "legacy" has pixel shaders in the shipped shader manifest; the other templates have none, so they draw only
// into the shadows, with the default shadow pipelines.
char const* const project = R"(shaders:
  materials:
    legacy:
      masked_shadow_texture: diffuse
      textures:
        diffuse: { binding: 0, hint: color }
    gap:
      masked_shadow_texture: diffuse
      textures:
        diffuse: { binding: 0, hint: color }
        extra: { binding: 2, hint: linear }
    unmasked:
      masked_shadow_texture: nothing
      textures:
        diffuse: { binding: 0, hint: color }
    twice:
      masked_shadow_texture: diffuse
      textures:
        diffuse: { binding: 0, hint: color }
    twice:
      masked_shadow_texture: diffuse
      textures:
        diffuse: { binding: 0, hint: normalmap }
    layered:
      masked_shadow_texture: diffuse
      textures:
        diffuse: { binding: 0, hint: color }
        normal: { binding: 1, hint: normalmap }
        specgloss: { binding: 2, hint: linear }
)";

// The path needs a folder part, which is created first. The stream is a temporary that closes at
// the end of its statement, so the file is complete when the function returns. Binary mode keeps
// PNG bytes unchanged.
void write(fs::path const& Path, std::string const& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// With 3 channels the picture has no alpha, with 4 it has. The materials made from it become plain
// or masked accordingly.
void write_png(fs::path const& Path, int Channels)
{
    auto const bytes = d3d12_texture_files::png_file(4, 4, Channels);
    write(Path, std::string(bytes.begin(), bytes.end()));
}

// SetUp lays out the files the renderer needs but does not start it, so a test can still add files
// or change settings before it calls start(). Materials are then fetched by key and examined
// through their records.
class advanced_materials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::path const content = fs::path(KQ29_SOURCE_DIR) / "content";
        fs::create_directories("shaders");
        fs::create_directories("vesko/textures/noise");
        fs::copy_file(content / "config.vesko", "config.vesko");
        fs::copy_file(content / "shaders/shaders_dxil.vesko", "shaders/shaders_dxil.vesko");
        fs::copy_file(content / "vesko/textures/noise/LDR_RGB1_0.png", "vesko/textures/noise/LDR_RGB1_0.png");
        // SetUp runs after construction, so this virtual call reaches the override of a derived
        // fixture. From a constructor it would not.
        write("shaders/project.vesko", project_text());
        write_png("textures/opaque.png", 3);
        write_png("textures/cutout.png", 4);
    }
    // Every test built on this fixture also fails on a validation error in the log. The check runs
    // before the members are destroyed, so it does not cover the renderer's own teardown.
    void TearDown() override { EXPECT_EQ(m_lines.count_starting_with("Validation Error"), 0u); }

    virtual std::string project_text() const { return project; }

    // The template definitions are read here, so the project file must be written beforehand.
    // Exceptions from init pass through to the caller.
    bool start() { return m_renderer.init(nullptr); }

    // The reference points into the renderer's material store, whose records move when it grows.
    // It must not be kept across a fetch of a new material; hold the handle and look the record up
    // again instead.
    NvRenderer::MaterialCache& made(std::string const& Name)
    {
        auto* record = m_renderer.GetMaterial(m_renderer.fetch_material(Name));
        EXPECT_NE(record, nullptr);
        return *record;
    }

    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, 64};
    saved_value<int> m_height{Global.height, 64};
    saved_value<std::string> m_season{Global.season, std::string("summer:")};
    scratch_folder m_folder;
    log_lines m_lines;
    // Declared last so that it is constructed after the driver, the settings, the folder and the
    // log, and destroyed before them.
    NvRenderer m_renderer{NvRenderer::device_kind::direct3d12};
};

TEST_F(advanced_materials, templates_take_their_bindings_pipelines_and_the_last_entry_of_a_name)
{
    ASSERT_TRUE(start());
    auto const* gap = m_renderer.FindMaterialTemplate("gap");
    ASSERT_NE(gap, nullptr);
    // bindings 0 and 2: three slots, the middle one empty
    EXPECT_EQ(gap->texture_binding_count, 3u);
    EXPECT_EQ(gap->texture_bindings[0].key, "diffuse");
    EXPECT_EQ(gap->texture_bindings[0].sampler_name, "diffuse_sampler");
    // The hint words of the project text become numbers: "color" gives 35906, "linear" 6408 and
    // "normalmap" 33319.
    EXPECT_EQ(gap->texture_bindings[0].hint, 35906);
    EXPECT_TRUE(gap->texture_bindings[1].key.empty());
    EXPECT_EQ(gap->texture_bindings[2].hint, 6408);
    // the later "twice" stands
    auto const* twice = m_renderer.FindMaterialTemplate("twice");
    ASSERT_NE(twice, nullptr);
    // The first "twice" has the hint "color" and the second "normalmap", so 33319 shows that the
    // later definition replaced the earlier one.
    EXPECT_EQ(twice->texture_bindings[0].hint, 33319);
    EXPECT_EQ(m_renderer.FindMaterialTemplate("absent"), nullptr);

    // pipelines: the template's own where the shader library has its pixel shaders, the defaults for shadows
    auto const* legacy = m_renderer.FindMaterialTemplate("legacy");
    ASSERT_NE(legacy, nullptr);
    for (std::size_t variant = 0; variant < 2; ++variant)
    {
        for (std::size_t pass = 0; pass < 3; ++pass)
        {
            // Passes 0 to 2 need pixel shaders of the template's own. A template without them is
            // still valid: it returns null here and keeps its shadow pass, which is pass 3.
            EXPECT_NE(legacy->GetPipeline(pass, variant, false), nullptr) << pass << " " << variant;
            EXPECT_EQ(gap->GetPipeline(pass, variant, false), nullptr) << pass << " " << variant;
        }
        for (bool masked : {false, true})
        {
            auto* const fallback = m_renderer.DefaultShadowPipeline(variant, masked);
            ASSERT_NE(fallback, nullptr);
            // The templates share the default pipelines by pointer and do not build equal ones for
            // themselves.
            EXPECT_EQ(legacy->GetPipeline(3, variant, masked), fallback);
            EXPECT_EQ(gap->GetPipeline(3, variant, masked), fallback);
        }
    }
    // Masking and instancing each need a pipeline of their own, so a change of either argument
    // must give a different object.
    EXPECT_NE(m_renderer.DefaultShadowPipeline(0, false), m_renderer.DefaultShadowPipeline(0, true));
    EXPECT_NE(m_renderer.DefaultShadowPipeline(0, true), m_renderer.DefaultShadowPipeline(1, true));
    auto const& shadow_state = m_renderer.DefaultShadowPipeline(1, true)->desc().state;
    EXPECT_EQ(shadow_state.depth_bias, 1.f);
    EXPECT_EQ(shadow_state.slope_scaled_depth_bias, -4.f);
    // Without depth clipping, casters in front of the slice's near plane are still drawn, with
    // their depth clamped, and go on casting shadows.
    EXPECT_FALSE(shadow_state.depth_clip);
    EXPECT_EQ(shadow_state.cull, rhi::cull_mode::back);
    EXPECT_NE(m_renderer.LinePipeline(), nullptr);
    EXPECT_NE(m_renderer.LinePipeline()->desc().gs, nullptr);

    // the forward pass blends premultiplied colour and writes no depth
    auto const& forward = legacy->pipelines[0][1]->desc().state;
    EXPECT_FALSE(forward.depth_write);
    EXPECT_TRUE(forward.blend[0].enabled);
    // With premultiplied colour the source is added as it is and the background is weighted by 1 -
    // alpha. At alpha 0.5 half of the background remains.
    EXPECT_EQ(forward.blend[0].dst, rhi::blend_factor::inv_src_alpha);
    // the G-buffer pass's list: the template's texture and sampler, then the push constants and the constants
    auto const& list = legacy->binding_descriptions[0];
    // The size must be asserted before the entries are indexed. The order of the list is also the
    // order of the items in the binding sets made from it.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].key.name, "diffuse");
    EXPECT_EQ(list[1].key.name, "diffuse_sampler");
    EXPECT_EQ(list[2].kind, 13);
    // 120 bytes are 30 floats, the size of the push arrays the drawing tests fill.
    EXPECT_EQ(list[2].size, 120u);
    EXPECT_EQ(list[3].key.name, "cb_draw_constants_static");
    // The last entry of pass 2 is the cube faces' constants where pass 0 has the main view's, so
    // the pass draws with another projection.
    EXPECT_EQ(legacy->binding_descriptions[2].back().key.name, "cb_draw_constants_static_cubemap");
    // The 2 are the template's texture and its sampler, as in the G-buffer pass; the forward pass
    // needs 16 more entries for its lighting.
    EXPECT_EQ(legacy->binding_descriptions[1].size(), 2u + 16u);
}

TEST_F(advanced_materials, keys_cut_the_bar_and_the_extension_and_keep_letter_case)
{
    ASSERT_TRUE(start());
    // before any material exists: an empty record
    EXPECT_EQ(m_renderer.material(0).name(), "");
    // The two lookups differ on an unknown handle: material() returns an empty record that can
    // always be read, GetMaterial() returns null.
    EXPECT_EQ(m_renderer.GetMaterial(1), nullptr);
    struct row
    {
        char const* name;
        char const* key;
    };
    // In the first row the part from the bar on is cut, backslashes become slashes, the leading
    // slash goes and ".mat" is dropped, leaving "Dir/Name". In "make:board?x=1.5" the ".5" is not
    // taken for an extension, and a key that starts with "internal_src:" keeps its backslash and
    // its dot.
    for (auto const& [name, key] : {row{"\\Dir\\Name.mat|x", "Dir/Name"}, row{"dir/name", "dir/name"},
                                    row{"//textures/opaque.png", "textures/opaque"},
                                    row{"make:board?x=1.5|ignored", "make:board?x=1.5"},
                                    row{"internal_src:\\a.b", "internal_src:\\a.b"}})
    {
        EXPECT_EQ(made(name).name(), key) << name;
    }
    // case is kept: two spellings, two materials; one key asked twice, one record
    auto const upper = m_renderer.fetch_material("Dir/Name");
    auto const lower = m_renderer.fetch_material("dir/name");
    EXPECT_NE(upper, lower);
    // The count is taken after both spellings exist, so the fetch below must find its record
    // through the cleaned key and add none.
    auto const count = m_renderer.MaterialCount();
    EXPECT_EQ(m_renderer.fetch_material("\\Dir\\Name.mat|y"), upper);
    EXPECT_EQ(m_renderer.MaterialCount(), count);
    // handle 0 and handles beyond the store give the first material
    EXPECT_EQ(m_renderer.material(0).name(), "Dir/Name");
    // The handle is past the end of the store by several places and still must not read outside
    // it.
    EXPECT_EQ(m_renderer.material(static_cast<material_handle>(count + 5)).name(), "Dir/Name");
    EXPECT_EQ(m_renderer.material(upper).name(), "Dir/Name");
}

TEST_F(advanced_materials, a_texture_with_alpha_masks_the_shadows_and_sets_the_opacity)
{
    ASSERT_TRUE(start());
    // records move when the store grows: both are made before either is read
    auto const cutout_handle = m_renderer.fetch_material("textures/cutout");
    auto const opaque_handle = m_renderer.fetch_material("textures/opaque.png");
    auto& cutout = *m_renderer.GetMaterial(cutout_handle);
    auto& opaque = *m_renderer.GetMaterial(opaque_handle);
    // The picture alone decides this, since neither key has a material file. The alpha channel
    // gives a masked, translucent material with opacity 0; without alpha the opacity is 0.5.
    EXPECT_TRUE(cutout.masked);
    EXPECT_TRUE(cutout.is_translucent());
    EXPECT_EQ(cutout.opacity(), 0.f);
    EXPECT_FALSE(opaque.masked);
    EXPECT_EQ(opaque.opacity(), 0.5f);
    for (std::size_t variant = 0; variant < 2; ++variant)
    {
        // A slot is variant × 4 + pass, so the shadow slots are 3 for variant 0 and 7 for variant
        // 1.
        EXPECT_EQ(cutout.Pipeline(variant * 4 + 3), m_renderer.DefaultShadowPipeline(variant, true));
        EXPECT_EQ(opaque.Pipeline(variant * 4 + 3), m_renderer.DefaultShadowPipeline(variant, false));
    }
    // both draw in every slot; the masked shadow binds the cut-out texture
    for (auto* record : {&cutout, &opaque})
    {
        // Slots 1 and 5 are left out: they are the forward pass, which also binds lighting
        // resources that this test does not register.
        for (std::size_t slot : {0u, 2u, 3u, 4u, 6u, 7u})
        {
            EXPECT_NE(record->PrepareDraw(slot, 7, glm::dvec3(1.0, 2.0, 3.0)), nullptr) << record->name() << slot;
        }
        // PrepareDraw stores the frame and position it is given. The frame is what
        // DropUnusedBindingSets later measures the age of the sets by.
        EXPECT_EQ(record->last_used_frame, 7u);
        EXPECT_EQ(record->last_position, glm::dvec3(1.0, 2.0, 3.0));
    }
    auto const& items = cutout.binding_sets[3]->desc().items;
    // The masked shadow needs the texture and its sampler on top of the single item of the plain
    // shadow, hence 3 against 1.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].object, m_renderer.GetTextureManager()->GetNativeTexture(cutout.textures[0]));
    EXPECT_EQ(opaque.binding_sets[3]->desc().items.size(), 1u);
}

TEST_F(advanced_materials, a_binding_without_a_texture_keeps_handle_0_and_draws_the_noise_texture)
{
    write("textures/gapped.vesko", "shader: gap\ntextures:\n  diffuse: textures/missing\n  extra: textures/opaque\n");
    ASSERT_TRUE(start());
    auto& record = made("textures/gapped");
    EXPECT_EQ(record.material_template, m_renderer.FindMaterialTemplate("gap"));
    // Two different reasons lead to handle 0: binding 0 names a file that does not exist, and
    // binding 1 is the unused slot between 0 and 2. Binding 2 still loads, so one missing texture
    // does not spoil the others.
    EXPECT_EQ(record.texture(0), 0);
    EXPECT_EQ(record.texture(1), 0);
    EXPECT_NE(record.texture(2), 0);
    EXPECT_GE(m_lines.count_starting_with("Bad file: failed to locate texture file"), 1u);
    // the missing texture resolves through the template to the renderer's noise texture
    auto const noise = m_renderer.FindResource("noise_2d_ldr", 1).resource;
    // The handle stays 0 and the replacement happens on lookup, so a draw has a valid texture to
    // bind even though the file is missing.
    EXPECT_EQ(record.FindResource("diffuse", 1).resource, noise);
    EXPECT_NE(record.FindResource("extra", 1).resource, noise);
    EXPECT_NE(record.FindResource("extra_sampler", 11).resource, nullptr);
    // no texture at the masked-shadow binding: plain shadows; and no pipelines of its own
    EXPECT_FALSE(record.masked);
    // The template "gap" has no pixel shaders, so the G-buffer slot cannot be prepared, and null
    // tells the caller to skip the draw.
    EXPECT_EQ(record.PrepareDraw(0, 1, glm::dvec3(0.0)), nullptr);
    auto* const shadow = record.PrepareDraw(3, 1, glm::dvec3(0.0));
    ASSERT_NE(shadow, nullptr);
}

// A material that names no texture for a binding (a ".mat" of a shader alone, as the sub-models without a map of
// their own are drawn with) keeps no texture of its own there and shows a texel that changes nothing: white for a
// colour, a normal straight out of the surface for a normal map, black for other data. Nothing is looked for on
// disk, and the neutral textures are made once for all materials.
TEST_F(advanced_materials, a_binding_the_material_names_no_texture_for_shows_the_neutral_texel_of_its_kind)
{
    // The file names no texture at all, and "default_0" is no shader name with a template of its
    // own, so the material uses "legacy".
    write("textures/plain.mat", "shader: default_0\n");
    write("textures/bare.vesko", "shader: layered\n");
    write("textures/bare_too.vesko", "shader: layered\n");
    ASSERT_TRUE(start());
    // the store moves its records as it grows: each is looked up once all are made
    auto const handles = std::array{m_renderer.fetch_material("plain"), m_renderer.fetch_material("textures/bare"),
                                    m_renderer.fetch_material("textures/bare_too")};
    auto& plain = *m_renderer.GetMaterial(handles[0]);
    auto& bare = *m_renderer.GetMaterial(handles[1]);
    auto& bare_too = *m_renderer.GetMaterial(handles[2]);
    EXPECT_EQ(plain.material_template, m_renderer.FindMaterialTemplate("legacy"));
    EXPECT_EQ(m_lines.count_starting_with("Bad file"), 0u);
    auto const texel = [&](NvRenderer::MaterialCache& Record, char const* Key)
    {
        auto const texture = std::dynamic_pointer_cast<rhi::texture>(Record.FindResource(Key, 1).resource);
        EXPECT_NE(texture, nullptr) << Key;
        // The expectation above does not leave the lambda, so a missing texture is replaced by
        // four zero bytes and the indexing below stays in range. The first four bytes are the
        // first texel.
        auto const bytes = texture ? vulkan_test::read_back(*m_renderer.GetBackend()->GetDevice(), texture)
                                   : std::vector<std::uint8_t>(4);
        return std::array<int, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
    };
    using texels = std::array<int, 4>;
    EXPECT_EQ(texel(plain, "diffuse"), (texels{255, 255, 255, 255}));
    EXPECT_EQ(texel(bare, "diffuse"), (texels{255, 255, 255, 255}));
    // A normal map stores -1 to 1 as 0 to 255, so 128 is nearly 0 and 255 is 1, which makes the
    // normal (0, 0, 1).
    EXPECT_EQ(texel(bare, "normal"), (texels{128, 128, 255, 255}));
    EXPECT_EQ(texel(bare, "specgloss"), (texels{0, 0, 0, 255}));
    for (int binding = 0; binding < 3; ++binding)
    {
        EXPECT_EQ(bare.texture(binding), null_texture_handle) << binding;
    }
    EXPECT_FALSE(bare.masked);
    // The pointers are equal, so the neutral texture is shared between materials. The next line
    // shows that sharing also holds across templates whose hint is the same.
    EXPECT_EQ(bare.FindResource("normal", 1).resource, bare_too.FindResource("normal", 1).resource);
    EXPECT_EQ(plain.FindResource("diffuse", 1).resource, bare.FindResource("diffuse", 1).resource);
    // A binding with no name gets the neutral texel, while a name whose file is missing gets the
    // noise texture. The two cases must stay apart, or missing files would go unnoticed on screen.
    EXPECT_NE(plain.FindResource("diffuse", 1).resource, m_renderer.FindResource("noise_2d_ldr", 1).resource);
    EXPECT_NE(plain.PrepareDraw(0, 1, glm::dvec3(0.0)), nullptr);
}

TEST_F(advanced_materials, a_template_whose_masked_key_names_no_binding_stays_out_of_the_shadows)
{
    write("textures/plain.vesko", "shader: unmasked\ntextures:\n  diffuse: textures/cutout\n");
    ASSERT_TRUE(start());
    auto& record = made("textures/plain");
    EXPECT_FALSE(record.masked);
    // A pipeline exists for the shadow slot, yet PrepareDraw refuses it. A caller has to go by the
    // result of PrepareDraw and not by the presence of a pipeline.
    EXPECT_NE(record.Pipeline(3), nullptr);
    EXPECT_EQ(record.PrepareDraw(3, 1, glm::dvec3(0.0)), nullptr);
    EXPECT_EQ(record.PrepareDraw(7, 1, glm::dvec3(0.0)), nullptr);
    // The refused calls were made for frame 1, so a failed PrepareDraw does not mark the material
    // as used.
    EXPECT_EQ(record.last_used_frame, 0u);
}

TEST_F(advanced_materials, unknown_templates_and_broken_files_fall_back_and_loading_goes_on)
{
    // Each file fails at another step: an unknown template, text that is not valid YAML, a missing
    // shader name, a value that is no number and a number too large for an int.
    write("textures/strange.vesko", "shader: nowhere\ntextures:\n  diffuse: textures/opaque\n");
    write("textures/broken.vesko", "shader: [unclosed\n");
    write("textures/nameless.vesko", "textures:\n  diffuse: textures/opaque\n");
    write("textures/badnumber.mat", "texture1: textures/opaque\nopacity: much\n");
    write("textures/huge.mat", "texture1: textures/opaque\nshadow_rank: 99999999999999999999\n");
    ASSERT_TRUE(start());
    auto* const legacy = m_renderer.FindMaterialTemplate("legacy");
    {
        // The block ends the life of the reference before the loop below makes more materials and
        // may move the records.
        auto const& strange = made("textures/strange");
        EXPECT_EQ(strange.material_template, legacy);
        // The template was replaced but the file itself was valid, so its texture is kept.
        EXPECT_NE(strange.texture(0), 0);
    }
    EXPECT_EQ(m_lines.count_starting_with("material \"textures/strange\" names the template \"nowhere\""), 1u);
    struct row
    {
        char const* name;
        char const* reason;
    };
    for (auto const& [name, reason] : {row{"textures/broken", ""}, row{"textures/nameless", ""},
                                       row{"textures/badnumber", ": invalid stof argument"},
                                       row{"textures/huge", ": stoi argument out of range"}})
    {
        // A log of its own for each row, so the count of 1 below covers the messages of this
        // material alone.
        log_lines const lines;
        auto const& record = made(name);
        // The line is compared by its beginning. An empty reason leaves the wording of the YAML
        // errors open, while the two number errors are given exactly.
        EXPECT_EQ(lines.count_starting_with(std::string("bad material: ") + name + reason), 1u) << name;
        // the record of a single texture named by the key
        EXPECT_EQ(record.material_template, legacy) << name;
        // The key itself is tried as a texture, not the texture1 read before the error. No picture
        // has that name, so the handle is 0.
        EXPECT_EQ(record.texture(0), 0) << name;
    }
}

TEST_F(advanced_materials, binding_sets_go_after_a_hundred_unused_frames_and_come_back_on_the_next_draw)
{
    ASSERT_TRUE(start());
    auto& record = made("textures/opaque");
    ASSERT_NE(record.PrepareDraw(0, 50, glm::dvec3(0.0)), nullptr);
    ASSERT_NE(record.PrepareDraw(3, 50, glm::dvec3(0.0)), nullptr);
    auto const handle = m_renderer.fetch_material("textures/opaque");
    // The sets were last used in frame 50. At frame 150 the age is exactly 100 and they stay; at
    // 151 it is 101 and they go.
    m_renderer.DropUnusedBindingSets(150);
    EXPECT_NE(m_renderer.GetMaterial(handle)->binding_sets[0], nullptr);
    EXPECT_NE(m_renderer.GetMaterial(handle)->binding_set_generations[0], 0u);
    m_renderer.DropUnusedBindingSets(151);
    auto& dropped = *m_renderer.GetMaterial(handle);
    for (std::size_t slot = 0; slot < NvRenderer::MaterialCache::slot_count; ++slot)
    {
        EXPECT_EQ(dropped.binding_sets[slot], nullptr) << slot;
        // The generation is cleared with the set, so the pair stays consistent and no remembered
        // generation can belong to a set that is gone.
        EXPECT_EQ(dropped.binding_set_generations[slot], 0u) << slot;
    }
    // The record itself survived, so a draw can rebuild its set without fetching the material
    // again.
    EXPECT_NE(dropped.PrepareDraw(0, 152, glm::dvec3(0.0)), nullptr);

    // the frame makes the call after its lists: drawn frames count up to the drop
    saved_value<bool> ready{simulation::is_ready, true};
    ASSERT_TRUE(m_renderer.render()); // prepares the scene, draws nothing
    m_renderer.swap_buffers();
    ASSERT_TRUE(m_renderer.render());
    m_renderer.swap_buffers();
    auto& used = *m_renderer.GetMaterial(handle);
    // This is the last use of the material. The frames rendered below do not draw with it, so its
    // age grows by one each frame.
    ASSERT_NE(used.PrepareDraw(0, m_renderer.FrameIndex(), glm::dvec3(0.0)), nullptr);
    auto const last = m_renderer.FrameIndex();
    // The loop stops when the age is 100, where the set must still exist. The single frame after
    // it brings the age to 101 and removes the set.
    while (m_renderer.FrameIndex() < last + 100)
    {
        ASSERT_TRUE(m_renderer.render());
        m_renderer.swap_buffers();
    }
    EXPECT_NE(m_renderer.GetMaterial(handle)->binding_sets[0], nullptr);
    ASSERT_TRUE(m_renderer.render());
    m_renderer.swap_buffers();
    EXPECT_EQ(m_renderer.GetMaterial(handle)->binding_sets[0], nullptr);
}

TEST_F(advanced_materials, remaking_a_texture_rebuilds_the_binding_sets_that_map_it)
{
    ASSERT_TRUE(start());
    auto& record = made("textures/opaque");
    auto* const first = record.PrepareDraw(0, 1, glm::dvec3(0.0));
    ASSERT_NE(first, nullptr);
    // An unchanged texture gives back the same set in the next frame, so sets are cached and not
    // rebuilt for each draw.
    EXPECT_EQ(record.PrepareDraw(0, 2, glm::dvec3(0.0)), first);
    auto* const texture = m_renderer.GetTextureManager()->GetTexture(record.texture(0));
    ASSERT_NE(texture, nullptr);
    std::vector<unsigned char> const white(8 * 8 * 4, 255);
    texture->update_from_memory(8, 8, white.data()); // another size: a new GPU texture, a new generation
    auto* const second = record.PrepareDraw(0, 3, glm::dvec3(0.0));
    ASSERT_NE(second, nullptr);
    // The check is on the texture that is bound and not on a new address: the old set may have
    // been freed and its memory used again, so comparing pointers would prove little.
    EXPECT_EQ(second->desc().items[0].object, m_renderer.GetTextureManager()->GetNativeTexture(record.texture(0)));
}

TEST_F(advanced_materials, the_cube_faces_draw_data_is_the_reversed_depth_projection_of_the_range)
{
    // The range is set before start(), because the buffer read below is already filled when the
    // initialisation ends.
    saved_value<float> range{Global.gfx_reflections_range_instances, 500.f};
    ASSERT_TRUE(start());
    auto const bytes =
        vulkan_test::read_back(*m_renderer.GetBackend()->GetDevice(), m_renderer.DrawDataBuffer(), sizeof(glm::mat4));
    glm::mat4 read(0.f);
    std::memcpy(glm::value_ptr(read), bytes.data(), sizeof(read));
    double const far = 500.0;
    glm::mat4 expected(0.f);
    // Ones on the diagonal give a 90° view with square proportions, which is what one face of a
    // cube covers.
    expected[0][0] = 1.f;
    expected[1][1] = 1.f;
    expected[2][2] = static_cast<float>(0.1 / (far - 0.1));
    expected[2][3] = -1.f;
    // With the near plane at 0.1 and the range at 500 this is 50 / 499.9 = 0.10002, and the entry
    // above is 0.1 / 499.9 = 0.00020004. At 0.1 m they give z = 0.1 over w = 0.1, so 1; at 500 m
    // they cancel to 0.
    expected[3][2] = static_cast<float>(far * 0.1 / (far - 0.1));
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(read[column][row], expected[column][row], 1e-6f) << column << " " << row;
        }
    }
    // depth 1 at the near plane, 0 at the range
    auto const depth = [&](float Distance) {
        auto const clip = read * glm::vec4(0.f, 0.f, -Distance, 1.f);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depth(0.1f), 1.f, 1e-5f);
    EXPECT_NEAR(depth(500.f), 0.f, 1e-5f);
    EXPECT_NE(m_renderer.FindResource("cb_draw_constants_static_cubemap", 9).resource, nullptr);
    EXPECT_NE(m_renderer.FindResource("cb_draw_constants_static", 9).resource, nullptr);
}

// A 4 × 1 picture: two opaque red texels on the left, two transparent blue ones on the right.
void write_half_transparent_png(fs::path const& Path)
{
    // One row of four RGBA texels is 16 bytes, which is also the row stride passed to the writer.
    // Colour is kept in the transparent texels too, so blue in a result would mean that the cut
    // failed.
    std::array<std::uint8_t, 16> const texels{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0};
    std::string bytes;
    // The writer may hand over its output in several pieces, so the callback appends to the string
    // it gets as context.
    stbi_write_png_to_func(
        [](void* Context, void* Data, int Size) {
            static_cast<std::string*>(Context)->append(static_cast<char const*>(Data), static_cast<std::size_t>(Size));
        },
        &bytes, 4, 1, 4, texels.data(), 16);
    write(Path, bytes);
}

// Draws through the material pipelines: a quad filling the view at 1 m, its left half opaque.
class advanced_material_draws : public advanced_materials
{
protected:
    // Twelve floats, 48 bytes, laid out as the vertex input of the pipelines reads them. Order and
    // size must match that input, or positions and texture coordinates are read from the wrong
    // bytes.
    struct vertex
    {
        float position[3];
        float normal[3];
        float uv[2];
        float tangent[4];
    };

    void SetUp() override
    {
        advanced_materials::SetUp();
        write_half_transparent_png("textures/mask.png");
        // This fixture starts the renderer itself, since the device is needed for the buffers
        // below. Its tests therefore do not call start().
        ASSERT_TRUE(start());
        m_device = m_renderer.GetBackend()->GetDevice();
        // both windings: whichever the pass culls, the other is drawn
        std::vector<vertex> quad;
        auto const corner = [](float X, float Y) {
            // The position doubles as the source of the texture coordinates: x from -1 to 1
            // becomes u from 0 to 1, and y is turned over so that the top edge has v = 0. The left
            // half of the quad so gets the opaque texels.
            return vertex{{X, Y, -1.f}, {0.f, 0.f, 1.f}, {(X + 1.f) / 2.f, (1.f - Y) / 2.f}, {1.f, 0.f, 0.f, 1.f}};
        };
        std::array<std::array<float, 2>, 4> const corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        // The two orders give twelve vertices, the same two triangles wound each way.
        for (auto const& order : {std::array<int, 6>{0, 1, 2, 0, 2, 3}, std::array<int, 6>{0, 2, 1, 0, 3, 2}})
        {
            for (int index : order)
            {
                quad.push_back(corner(corners[index][0], corners[index][1]));
            }
        }
        m_vertex_count = static_cast<std::uint32_t>(quad.size());
        rhi::buffer_desc desc;
        desc.byte_size = quad.size() * sizeof(vertex);
        desc.is_vertex_buffer = true;
        desc.debug_name = "quad";
        m_vertices = m_device->create_buffer(desc);
        m_list = m_device->create_command_list();
        m_list->open();
        m_list->write_buffer(m_vertices, quad.data(), desc.byte_size);
        frame_math::DrawConstants constants;
        // A 90° view with square proportions is 1 m wide to each side at a distance of 1 m, so the
        // quad from -1 to 1 fills it exactly.
        constants.projection = glm::mat4(frame_math::ReversedDepthProjection(M_PI / 2.0, 1.0, 1.0, 100.0));
        constants.jittered_projection = constants.projection;
        // All three projections are equal, so there is neither jitter nor camera movement, and
        // pixel positions can be predicted.
        constants.previous_projection = constants.projection;
        m_list->write_buffer(m_renderer.DrawConstantsBuffer(), &constants, sizeof(constants));
        m_list->close();
        vulkan_test::run(*m_device, *m_list);
    }

    // Draws the quad with the material's pipeline and binding set of the slot into the framebuffer.
    // With instances, a buffer of their 3 × 4 transforms for the instanced variant.
    void draw(NvRenderer::MaterialCache& Material, std::size_t Slot, rhi::framebuffer_handle const& Target,
              void const* Push, std::size_t PushSize, rhi::buffer_handle const& Instances = nullptr)
    {
        // PrepareDraw makes or renews the set in the record. The state below takes the owning
        // handle from binding_sets, so this call has to come first.
        auto* const set = Material.PrepareDraw(Slot, 1, glm::dvec3(0.0));
        ASSERT_NE(set, nullptr);
        rhi::graphics_state state;
        // the template owns the pipeline: the state refers to it without owning it
        state.pipeline = rhi::graphics_pipeline_handle(rhi::graphics_pipeline_handle{}, Material.Pipeline(Slot));
        state.framebuffer = Target;
        auto const& info = Target->info();
        state.viewports = {{0.f, static_cast<float>(info.width), 0.f, static_cast<float>(info.height), 0.f, 1.f}};
        state.bindings = {Material.binding_sets[Slot]};
        state.vertex_buffers = {{m_vertices, 0, 0}};
        // The instance transforms go to vertex buffer slot 1, beside the vertices in slot 0. The
        // slots of variant 1, from 4 on, read them there.
        if (Instances)
        {
            state.vertex_buffers.push_back({Instances, 1, 0});
        }
        // The state is set before the push constants and the draw, as both refer to the pipeline
        // it selects.
        m_list->set_graphics_state(state);
        m_list->set_push_constants(Push, PushSize);
        m_list->draw({m_vertex_count});
    }

    // The depth of the texel, through a float copy.
    std::vector<float> depths(rhi::texture_handle const& Depth)
    {
        rhi::texture_desc desc = Depth->desc();
        desc.format = rhi::pixel_format::r32_float;
        // The description is taken from the depth texture and reduced to a plain 2D texture. The
        // shadow depth has several slices, and the copy takes mip 0 of slice 0, so that is the
        // slice a test has to draw into.
        desc.array_size = 1;
        desc.dimension = rhi::texture_dimension::texture_2d;
        desc.is_render_target = false;
        desc.is_typeless = false;
        desc.debug_name = "depth copy";
        auto copy = m_device->create_texture(desc);
        auto list = m_device->create_command_list();
        list->open();
        list->copy_texture(copy, 0, 0, Depth, 0, 0);
        list->close();
        vulkan_test::run(*m_device, *list);
        auto const bytes = vulkan_test::read_back(*m_device, copy);
        // Each texel is one 32-bit float, read row by row, so a test finds a pixel at y × width +
        // x.
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }

    rhi::device* m_device = nullptr;
    rhi::buffer_handle m_vertices;
    rhi::command_list_handle m_list;
    std::uint32_t m_vertex_count = 0;
};

TEST_F(advanced_material_draws, the_gbuffer_pass_writes_the_texture_and_drops_what_its_alpha_cuts)
{
    auto& material = made("textures/mask");
    auto* const gbuffer = m_renderer.GetGbuffer();
    // model-view rows of the identity; white diffuse; alpha threshold 0.5; opacity 1; no emission
    std::array<float, 30> push{};
    // Elements 0 to 11 are the three rows of a 3 × 4 matrix, so its diagonal is at 0, 5 and 10.
    // The second matrix starts at 12, with its diagonal at 12, 17 and 22.
    push[0] = push[5] = push[10] = 1.f;
    push[12] = push[17] = push[22] = 1.f;
    push[24] = push[25] = push[26] = 1.f;
    push[27] = 0.5f;
    push[28] = 1.f;
    m_list->open();
    // The clear is recorded before the draw. The checks on the cut half depend on it, since they
    // expect the cleared values to be still there.
    gbuffer->Clear(*m_list);
    draw(material, 0, gbuffer->GetFramebuffer(), push.data(), 120);
    m_list->close();
    vulkan_test::run(*m_device, *m_list);
    auto const width = gbuffer->GetDiffuse()->desc().width;
    auto const at = [&](std::vector<std::uint8_t> const& Texels, std::uint32_t X, std::uint32_t Y) {
        std::uint32_t value = 0;
        std::memcpy(&value, &Texels[(Y * width + X) * 4], 4);
        return value;
    };
    auto const diffuse = vulkan_test::read_back(*m_device, gbuffer->GetDiffuse());
    auto const params = vulkan_test::read_back(*m_device, gbuffer->GetParams());
    auto const middle = gbuffer->GetDiffuse()->desc().height / 2;
    // The samples lie an eighth of the width from each side, far from the border between the
    // halves. For a width of 64 they are columns 8 and 56.
    auto const left = width / 8;
    auto const right = width - width / 8;
    // red, alpha 1: 10-bit red all ones, green and blue 0, 2-bit alpha 3
    EXPECT_EQ(at(diffuse, left, middle), 1023u | (3u << 30));
    EXPECT_EQ(at(diffuse, right, middle), 0u);
    // metalness 0, roughness 0.8, specular 0.5, no occlusion
    EXPECT_EQ(at(params, left, middle), 0u | (204u << 8) | (128u << 16) | (255u << 24));
    EXPECT_EQ(at(params, right, middle), 0u);
    auto const depth = depths(gbuffer->GetDepth());
    // 1 m away with the near plane at 0.1 m: about 0.1 of the reversed range
    EXPECT_NEAR(depth[middle * width + left], 0.1f, 0.01f);
    // A cut pixel must not write depth either. The 0 left by the clear is the far end of the
    // reversed range, so whatever lies behind stays visible.
    EXPECT_EQ(depth[middle * width + right], 0.f);
}

TEST_F(advanced_material_draws, the_instanced_variant_places_each_instance_by_its_transform)
{
    auto& material = made("textures/mask");
    auto* const gbuffer = m_renderer.GetGbuffer();
    // one instance, one metre farther: the quad covers the middle half of the view at 2 m
    std::array<float, 12> const instance{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1};
    rhi::buffer_desc desc;
    desc.byte_size = sizeof(instance);
    desc.is_vertex_buffer = true;
    desc.debug_name = "instances";
    auto const instances = m_device->create_buffer(desc);
    std::array<float, 30> push{};
    // The second matrix stays zero here, as the test looks at depth alone.
    push[0] = push[5] = push[10] = 1.f;
    push[24] = push[25] = push[26] = 1.f;
    push[27] = 0.5f;
    push[28] = 1.f;
    m_list->open();
    m_list->write_buffer(instances, instance.data(), sizeof(instance));
    gbuffer->Clear(*m_list);
    // Slot 4 is variant 1 × 4 + pass 0, the instanced G-buffer pass.
    draw(material, 4, gbuffer->GetFramebuffer(), push.data(), 120, instances);
    m_list->close();
    vulkan_test::run(*m_device, *m_list);
    auto const depth = depths(gbuffer->GetDepth());
    auto const width = gbuffer->GetDepth()->desc().width;
    auto const middle = gbuffer->GetDepth()->desc().height / 2;
    // At 2 m the quad covers columns 16 to 48 of a 64 pixel width. Column 8 is outside it and
    // keeps the cleared depth, while without the transform the quad would have covered it.
    EXPECT_EQ(depth[middle * width + width / 8], 0.f);
    // Column 24 of 64 is a quarter of the way across the quad, in its opaque half. The depth at 2
    // m is (10 - 0.2) / 99.9 / 2 = 0.049, about half of that at 1 m.
    EXPECT_NEAR(depth[middle * width + 3 * width / 8], 0.05f, 0.005f);
}

TEST_F(advanced_material_draws, shadows_are_masked_only_for_materials_whose_texture_has_alpha)
{
    // Both handles are fetched before either record is looked up, because the second fetch may
    // move the first record.
    auto const masked_handle = m_renderer.fetch_material("textures/mask");
    auto const opaque_handle = m_renderer.fetch_material("textures/opaque");
    auto* const shadow = m_renderer.GetShadowGbuffer();
    auto const slice = shadow->GetSliceFramebuffer(0);
    ASSERT_NE(slice, nullptr);
    // Seventeen floats, 68 bytes: a 4 × 4 matrix in the first 64 and the alpha threshold after it.
    // The quad is already in view space, so the projection alone is enough.
    std::array<float, 17> push{};
    auto const projection = glm::mat4(frame_math::ReversedDepthProjection(M_PI / 2.0, 1.0, 1.0, 100.0));
    std::memcpy(push.data(), glm::value_ptr(projection), 64);
    push[16] = 0.5f;
    auto const width = shadow->GetDepth()->desc().width;
    auto const middle = width / 2;
    for (auto const& [handle, transparent_right] : {std::pair{masked_handle, true}, std::pair{opaque_handle, false}})
    {
        auto& material = *m_renderer.GetMaterial(handle);
        EXPECT_EQ(material.masked, transparent_right);
        m_list->open();
        // The slice is cleared for each material. Otherwise the depth the first one left would
        // decide the result of the second.
        shadow->Clear(*m_list);
        draw(material, 3, slice, push.data(), 68);
        m_list->close();
        vulkan_test::run(*m_device, *m_list);
        auto const depth = depths(shadow->GetDepth());
        // The shadow pipelines apply a depth bias, so the exact depth is not compared; anything
        // above the cleared 0 shows that the quad was drawn.
        EXPECT_GT(depth[middle * width + width / 8], 0.f) << material.name();
        if (transparent_right)
        {
            EXPECT_EQ(depth[middle * width + width - width / 8], 0.f) << material.name();
        }
        else
        {
            EXPECT_GT(depth[middle * width + width - width / 8], 0.f) << material.name();
        }
    }
}

TEST_F(advanced_material_draws, the_forward_pass_blends_the_lit_premultiplied_colour_over_the_scene)
{
    // what the forward pass binds besides the material, as the lighting, shadow, environment, sky and light-list
    // passes publish it; stand-ins of the right kinds here
    auto const texture = [&](rhi::pixel_format Format) {
        rhi::texture_desc desc;
        desc.format = Format;
        desc.debug_name = "stand-in";
        return m_device->create_texture(desc);
    };
    auto const buffer = [&](bool Constant, bool Volatile, std::uint32_t Stride) {
        rhi::buffer_desc desc;
        desc.byte_size = 256;
        desc.is_constant_buffer = Constant;
        desc.is_volatile = Volatile;
        desc.max_versions = Volatile ? 16 : 0;
        desc.struct_stride = Stride;
        desc.initial_state = Constant ? rhi::resource_states::constant_buffer : rhi::resource_states::shader_resource;
        desc.keep_initial_state = true;
        desc.debug_name = "stand-in";
        return m_device->create_buffer(desc);
    };
    auto const lighting = buffer(true, true, 0);
    // The registrations come before the draw, as PrepareDraw looks these resources up by name and
    // kind when it builds the forward set.
    m_renderer.RegisterResource(true, "gbuffer_lighting_constants", lighting, 10);
    m_renderer.RegisterResource(true, "shadow_projection_buffer", buffer(true, false, 0), 9);
    for (char const* name : {"env_dynamic_diffuse", "env_dynamic_specular", "env_brdf_lut", "sky_aerial_lut",
                             "forwardplus_index_grid_transparent"})
    {
        m_renderer.RegisterResource(true, name, texture(rhi::pixel_format::rgba8_unorm), 1);
    }
    m_renderer.RegisterResource(true, "gbuffer_depth", texture(rhi::pixel_format::r32_float), 1);
    m_renderer.RegisterResource(true, "forwardplus_index_buffer_transparent", buffer(false, false, 4), 5);
    m_renderer.RegisterResource(true, "forwardplus_light_buffer", buffer(false, false, 16), 5);
    for (char const* name : {"sampler_linear_wrap", "shadow_sampler_comp", "sampler_linear_clamp_v_repeat_h"})
    {
        m_renderer.RegisterResource(true, name, m_device->create_sampler({}), 11);
    }

    auto& material = made("textures/mask");
    auto const& forward = m_renderer.GetForwardFramebuffer();
    // The first colour attachment of the forward framebuffer is the image that is cleared, drawn
    // into and read back.
    auto const lit = forward->desc().colour.front().texture;
    // the light: from the camera's side, the colour whose linear RGB is 0.8 grey, given as CIE XYZ
    std::array<float, 40> constants{};
    constants[0] = constants[5] = constants[10] = constants[15] = 1.f; // inverse view rotation
    constants[16] = constants[21] = constants[26] = constants[31] = 1.f;
    constants[32] = 0.f;
    constants[33] = 0.f;
    constants[34] = 1.f;
    // The factors 0.9505, 1 and 1.089 are the XYZ of the D65 white that linear RGB (1, 1, 1) has,
    // so scaling all three by 0.8 gives a neutral light that does not tint the red texel.
    constants[36] = 0.8f * 0.9505f;
    constants[37] = 0.8f;
    constants[38] = 0.8f * 1.089f;
    // identity model-view, white diffuse, threshold 0.5, opacity 0.5
    std::array<float, 30> push{};
    push[0] = push[5] = push[10] = 1.f;
    push[12] = push[17] = push[22] = 1.f;
    push[24] = push[25] = push[26] = 1.f;
    push[27] = 0.5f;
    push[28] = 0.5f;
    m_list->open();
    // The background is opaque blue, a channel the red texel lacks, so the blue that remains
    // measures how much of the background the blend let through.
    m_list->clear_texture_float(lit, rhi::all_subresources, {0.f, 0.f, 1.f, 1.f});
    // Depth 0 is the far end of the reversed range, so the quad is in front of everything and
    // passes the depth test.
    m_list->clear_depth_stencil(forward->desc().depth.texture, rhi::all_subresources, 0.f, 0);
    m_list->write_buffer(lighting, constants.data(), sizeof(constants));
    draw(material, 1, forward, push.data(), 120);
    m_list->close();
    vulkan_test::run(*m_device, *m_list);
    auto const texels = vulkan_test::read_back(*m_device, lit);
    auto const width = lit->desc().width;
    auto const middle = lit->desc().height / 2;
    auto const colour = [&](std::uint32_t X) {
        std::array<float, 4> rgba{};
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            std::uint16_t half = 0;
            // A texel is four half floats, 8 bytes, so channel c of column x starts (x × 4 + c) ×
            // 2 bytes into the texels of its row.
            std::memcpy(&half, &texels[((middle * width + X) * 4 + channel) * 2], 2);
            rgba[channel] = vulkan_test::half_to_float(half);
        }
        return rgba;
    };
    // red lit at 0.8 × (1 + 0.25 ambient) = 1, half covering the blue behind it; alpha is the source's
    auto const left = colour(width / 8);
    // The lit red is 0.8 × 1.25 = 1, and premultiplied with opacity 0.5 it is 0.5. The blue behind
    // keeps 1 × (1 - 0.5) = 0.5.
    EXPECT_NEAR(left[0], 0.5f, 0.01f);
    EXPECT_NEAR(left[1], 0.f, 0.01f);
    EXPECT_NEAR(left[2], 0.5f, 0.01f);
    // Blending alpha like the colour would give 0.5 + 1 × 0.5 = 1, so 0.5 shows that the source
    // alpha replaces the stored one.
    EXPECT_NEAR(left[3], 0.5f, 0.01f);
    auto const right = colour(width - width / 8);
    // The comparison is exact, since a cut pixel must leave the cleared colour untouched.
    EXPECT_EQ(right, (std::array<float, 4>{0.f, 0.f, 1.f, 1.f}));
}

// Replaces the project text with one whose template has the hint "srgb", a word that is not among
// the known hints. The base SetUp writes it in place of the usual file.
class advanced_materials_bad_hint : public advanced_materials
{
    std::string project_text() const override
    {
        return "shaders:\n  materials:\n    odd:\n      masked_shadow_texture: diffuse\n      textures:\n"
               "        diffuse: { binding: 0, hint: srgb }\n";
    }
};

TEST_F(advanced_materials_bad_hint, an_unknown_hint_leaves_the_initialisation)
{
    try
    {
        // The result is ignored, because the exception is expected from inside init. Should init
        // return, whether true or false, the next line reports the failure.
        start();
        ADD_FAILURE() << "no exception";
    }
    catch (std::out_of_range const& error)
    {
        // The text is compared as well as the type, so an out_of_range from some other lookup with
        // another message does not pass for this one.
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
}

} // namespace
