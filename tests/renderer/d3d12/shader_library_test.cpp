// The shader library: the manifest read into the two tables, shader objects made from them on the software
// rasteriser, and the back-end's binary files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "renderer/d3d12/backend.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Base64 of the bytes as the manifest carries them.
std::string base64(std::string const& Bytes)
{
    // The length is passed explicitly, so shader code containing zero bytes is encoded whole; the
    // cast is there because the encoder takes unsigned bytes.
    return YAML::EncodeBase64(reinterpret_cast<unsigned char const*>(Bytes.data()), Bytes.size());
}

// Copies the compiled words of a test shader into a byte string, the form in which the tables hold
// code. Pointer and length are given together because SPIR-V is full of zero bytes, which would
// end a C string early.
std::string spirv(std::string const& Entry)
{
    // The size counts 32-bit words, hence the factor of 4 for the byte length.
    auto const words = vulkan_test::shader_code(Entry);
    return {reinterpret_cast<char const*>(words.data()), words.size() * 4};
}

// A back-end of tables only: no device, so no shader objects either.
class tables_only final : public NvRendererBackend
{
public:
    // The overrides return empty values: the manifest tests look only at the inherited shader
    // tables, which ReadShaderManifest fills through the base class.
    std::string LoadShaderBinary(std::string const&, std::string const&) override { return {}; }
    bool BeginFrame() override { return true; }
    void Present() override {}
    std::uint32_t GetCurrentBackBufferIndex() override { return 0; }
    std::uint32_t GetBackBufferCount() override { return 0; }
    rhi::texture_handle GetBackBuffer(std::uint32_t) override { return nullptr; }
};

// Builds one manifest entry as a YAML flow mapping on a single line, so it can follow a key at any
// indentation. The !!binary tag marks the quoted text as base64, which the reader must turn back
// into the original bytes.
std::string record(std::string const& Entry, std::string const& Code)
{
    return "{entrypoint: " + Entry + ", binary: !!binary \"" + base64(Code) + "\"}";
}

TEST(shader_manifest, entries_fill_the_tables_and_a_later_duplicate_wins)
{
    tables_only backend;
    // Glass has no deferred entry, and tonemap occurs twice with sky between the two, so the
    // duplicate is not simply the neighbouring line.
    ReadShaderManifest(backend, "materials:\n"
                                "  glass:\n"
                                "    forward: " + record("glass_ps", "forward code") + "\n"
                                "    cubemap: " + record("glass_cube", "cube code") + "\n"
                                "utility:\n"
                                "  tonemap: " + record("main", "first") + "\n"
                                "  sky: " + record("sky_ps", "sky code") + "\n"
                                "  tonemap: " + record("second_main", "second") + "\n");
    ASSERT_EQ(backend.material_shaders.count("glass"), 1u);
    auto const& glass = backend.material_shaders.at("glass");
    // The array is indexed by pipeline kind: 0 deferred, 1 forward, 2 cubemap. A kind the manifest
    // leaves out keeps an empty slot, so the material still has all its slots in place.
    EXPECT_TRUE(glass[0].byte_code.empty());
    EXPECT_EQ(glass[1].byte_code, "forward code");
    EXPECT_EQ(glass[1].entry_point, "glass_ps");
    EXPECT_EQ(glass[2].byte_code, "cube code");
    // Three entries were written but two names remain. The later tonemap replaces both the code
    // and the entry point of the earlier one; mixing the two would pair code with the wrong entry
    // point.
    ASSERT_EQ(backend.utility_shaders.size(), 2u);
    EXPECT_EQ(backend.utility_shaders.at("tonemap").byte_code, "second");
    EXPECT_EQ(backend.utility_shaders.at("tonemap").entry_point, "second_main");
    EXPECT_EQ(backend.utility_shaders.at("sky").entry_point, "sky_ps");
}

TEST(shader_manifest, absent_sections_contribute_nothing)
{
    tables_only backend;
    // A manifest with neither a materials nor a utility section is valid: the unknown key is
    // passed over without an exception.
    ReadShaderManifest(backend, "other: 1\n");
    EXPECT_TRUE(backend.material_shaders.empty());
    EXPECT_TRUE(backend.utility_shaders.empty());
}

TEST(shader_manifest, faulty_entries_throw_and_stop_the_load)
{
    struct row
    {
        char const* what;
        std::string text;
    };
    // Each row breaks one thing only, so a row that stops throwing points at one check. The first
    // two rows are also used by position further down; a new row belongs after them.
    std::vector<row> const rows{
        {"unknown kind", "materials:\n  glass:\n    shadow: " + record("main", "x") + "\n"},
        {"bad base64", "utility:\n  sky: {entrypoint: main, binary: !!binary \"no*base64!\"}\n"},
        {"no binary", "utility:\n  sky: {entrypoint: main}\n"},
        {"no entry point", "utility:\n  sky: {binary: !!binary \"" + base64("code") + "\"}\n"},
        {"unparsable", "utility: [unclosed\n"},
    };
    for (auto const& entry : rows)
    {
        // A new back-end for each row keeps entries read before one failure out of the next case.
        tables_only backend;
        EXPECT_ANY_THROW(ReadShaderManifest(backend, entry.text)) << entry.what;
    }
    tables_only backend;
    // An unknown kind gives the same exception type as PipelineKindIndex, while undecodable base64
    // surfaces as the YAML library's own conversion error.
    EXPECT_THROW(ReadShaderManifest(backend, rows[0].text), std::out_of_range);
    EXPECT_THROW(ReadShaderManifest(backend, rows[1].text), YAML::BadConversion);
    // nothing after the failing entry is loaded
    EXPECT_THROW(ReadShaderManifest(backend, "utility:\n  a: " + record("main", "a") +
                                                 "\n  b: {entrypoint: main}\n  c: " + record("main", "c") + "\n"),
                 YAML::Exception);
    // There is no rollback: a was stored before b failed for want of a binary, and it stays. Entry
    // c is never reached, so this also relies on entries being read in document order.
    EXPECT_EQ(backend.utility_shaders.count("a"), 1u);
    EXPECT_EQ(backend.utility_shaders.count("c"), 0u);
}

TEST(shader_manifest, pipeline_kinds_are_fixed)
{
    // These numbers are the slots of a material's shader array and the second argument of
    // CreateMaterialShader, so changing one would change which shader a pipeline gets.
    EXPECT_EQ(NvRendererBackend::PipelineKindIndex("deferred"), 0);
    EXPECT_EQ(NvRendererBackend::PipelineKindIndex("forward"), 1);
    EXPECT_EQ(NvRendererBackend::PipelineKindIndex("cubemap"), 2);
    // Names are matched exactly, including case; an unknown one throws instead of falling back to
    // a default kind.
    EXPECT_THROW(NvRendererBackend::PipelineKindIndex("Forward"), std::out_of_range);
}

TEST(shader_binaries, file_names_follow_the_entry_point)
{
    scratch_folder const scratch;
    // The path is relative and so depends on the working directory. The back-end looks under the
    // same relative folder, so the directory must not change between writing and loading.
    std::filesystem::create_directories("shaders/shaders_dxil");
    // The explicit length of 9 keeps the zero byte: four letters, the zero, four letters. Without
    // it the string would end after "main" and the test could not notice a load that stops at a
    // zero. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream("shaders/shaders_dxil/sky.bin", std::ios::binary) << std::string("main\0code", 9);
    std::ofstream("shaders/shaders_dxil/gtao_CSGTAOLow.bin", std::ios::binary) << "low";
    NvRendererBackend_D3D12 backend;
    // The entry point "main" adds nothing to the file name, giving sky.bin; another entry point is
    // appended after an underscore, giving gtao_CSGTAOLow.bin.
    EXPECT_EQ(backend.LoadShaderBinary("sky", "main"), std::string("main\0code", 9));
    EXPECT_EQ(backend.LoadShaderBinary("gtao", "CSGTAOLow"), "low");
    log_lines const lines;
    // A missing file is reported by an empty string and one log line with the full path tried, not
    // by an exception, so callers have to check for empty code.
    EXPECT_EQ(backend.LoadShaderBinary("gtao", "CSGTAOHigh"), "");
    EXPECT_EQ(lines.count_starting_with("Cannot read shader binary \"shaders/shaders_dxil/gtao_CSGTAOHigh.bin\""),
              1u);
}

// Of a vertex's attributes (position 0, normal 1, texture coordinates 2, tangent 3, the instance's rows 4 to 6), each
// shipped vertex stage reads what it hands on: the shadows the position and the texture coordinates (for the cut-out
// test), the lines the position, the material passes the normal as well and the tangent where a normal map needs
// it. A pipeline takes only those attributes of its input layout.
TEST(shader_binaries, each_vertex_stage_reads_the_attributes_it_hands_on)
{
    // The file names follow the rule tested above: shader name, underscore, entry point. The
    // locations are compared as whole vectors, so their ascending order matters as well as their
    // values.
    struct
    {
        char const* file;
        std::vector<std::uint32_t> read;
    } const stages[]{
        {"shadow_vertex_shadow_vertex", {0, 2}},
        {"instanced_shadow_vertex_instanced_shadow_vertex", {0, 2, 4, 5, 6}},
        {"vtx_line_vtx_line", {0}},
        {"default_vertex_plain_main", {0, 1, 2}},
        {"instanced_default_vertex_instanced_main", {0, 1, 2, 4, 5, 6}},
        {"default_tangent_vertex_plain_tangent_main", {0, 1, 2, 3}},
        {"forward_vertex_plain_lit_main", {0, 1, 2}},
        {"instanced_forward_tangent_vertex_instanced_lit_tangent_main", {0, 1, 2, 3, 4, 5, 6}},
        {"cubemap_vertex_plain_lit_main", {0, 1, 2}},
    };
    for (auto const& stage : stages)
    {
        // Reads the shipped binaries from the source tree by a full path, so the working directory
        // plays no part here.
        std::ifstream file(std::string(KQ29_SOURCE_DIR) + "/content/shaders/shaders_dxil/" + stage.file + ".bin",
                           std::ios::binary);
        // Stream buffer iterators copy every byte, whereas formatted reading would skip those that
        // look like white space.
        std::string const bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that cannot be opened also reads as empty; stopping here names it instead of
        // reporting a puzzling mismatch of locations.
        ASSERT_FALSE(bytes.empty()) << stage.file;
        EXPECT_EQ(rhi::input_locations(bytes.data(), bytes.size()), stage.read) << stage.file;
    }
}

// The scan reads the input variables' locations and stops at an instruction that runs past the end.
TEST(shader_binaries, the_input_scan_takes_input_variables_only_and_stops_at_a_cut_instruction)
{
    // The first word of a SPIR-V instruction holds its length in words in the upper half and its
    // opcode in the lower half. The length counts the first word itself, so each complete
    // instruction below takes four words.
    constexpr std::uint32_t decorate = (4u << 16) | 71u;
    constexpr std::uint32_t variable = (4u << 16) | 59u;
    // Five header words come first, then the instructions. The decorations give locations to %5,
    // %6 and %8, but a location alone does not make an input: the last word of a variable tells
    // inputs (1) from outputs (3). The final instruction claims nine words where only four are
    // left.
    std::vector<std::uint32_t> words{0x07230203u, 0x00010000u, 0u, 20u, 0u,
                                     decorate, 5u, 30u, 7u,  // %5 at location 7
                                     decorate, 6u, 30u, 3u,  // %6 at location 3
                                     decorate, 8u, 30u, 1u,  // %8 at location 1
                                     variable, 2u, 6u, 3u,   // %6, an output
                                     variable, 2u, 5u, 1u,   // %5, an input
                                     variable, 2u, 7u, 1u,   // %7, an input without a location (a built-in)
                                     (9u << 16) | 59u, 2u, 8u, 1u}; // %8, an input cut short
    auto const* bytes = reinterpret_cast<char const*>(words.data());
    // Only %5 is both an input and decorated, so 7 is the whole result. %6 drops out as an output,
    // %7 for lack of a location, and %8 because its instruction would run past the end; reading on
    // by the claimed length would leave the buffer.
    EXPECT_EQ(rhi::input_locations(bytes, words.size() * 4), (std::vector<std::uint32_t>{7}));
    // Starting one word later puts 0x00010000 where the magic number belongs, so the scan gives up
    // at once with an empty list.
    EXPECT_TRUE(rhi::input_locations(bytes + 4, words.size() * 4 - 4).empty()); // not SPIR-V
}

// The back-end without a window, on the software rasteriser with validation on.
class shader_objects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration has to be filled before the back-end is created from it.
        m_config.LoadFromText(vulkan_test::backend_config);
        m_backend = CreateBackendD3D12(nullptr, m_config, m_messages, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_backend without checking it again.
        ASSERT_NE(m_backend, nullptr);
    }
    void TearDown() override
    {
        // The back-end is released before the errors are checked, so that messages raised during
        // its destruction count too. The call to front() is evaluated only when the check fails,
        // that is, when the list is not empty.
        m_backend.reset();
        EXPECT_TRUE(m_messages.errors.empty()) << m_messages.errors.front();
    }

    // Members are built in this order and destroyed in reverse. The driver and the changed globals
    // are therefore in place before SetUp creates the back-end, and m_backend, declared last, goes
    // before the configuration and messages it was given.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, 64};
    saved_value<int> m_height{Global.height, 32};
    VeConfig m_config;
    vulkan_test::counting_messages m_messages;
    std::shared_ptr<NvRendererBackend_D3D12> m_backend;
};

TEST_F(shader_objects, material_shader_only_under_forward_is_made_for_kind_one_only)
{
    m_backend->AddMaterialShader("glass", "forward", spirv("solid_ps"), "solid_ps");
    {
        log_lines const lines;
        // The kind 1 asked for here is the slot that "forward" filled above.
        EXPECT_NE(m_backend->CreateMaterialShader("glass", 1), nullptr);
        // Creating a material shader logs its name, its entry point and its kind, in that order.
        EXPECT_EQ(lines.take(), (std::vector<std::string>{"glass", "solid_ps", "1"}));
    }
    log_lines const lines;
    // The material is known but its deferred slot holds no code. The result is null, yet the three
    // lines are still logged, with an empty entry point; an unknown material, by contrast, logs
    // nothing.
    EXPECT_EQ(m_backend->CreateMaterialShader("glass", 0), nullptr);
    EXPECT_EQ(lines.take(), (std::vector<std::string>{"glass", "", "0"}));
}

TEST_F(shader_objects, utility_shaders_are_made_anew_each_time_and_unknown_names_quietly_give_none)
{
    m_backend->AddUtilityShader("triangle", spirv("triangle_vs"), "triangle_vs");
    // Both handles are kept alive together, so the comparison below cannot be misled by a freed
    // address being used again.
    auto const first = m_backend->CreateUtilityShader("triangle", rhi::shader_type::vertex);
    auto const second = m_backend->CreateUtilityShader("triangle", rhi::shader_type::vertex);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The entry name comes from the table, and the debug name is the key under which the shader
    // was added.
    EXPECT_EQ(first->desc().entry_name, "triangle_vs");
    EXPECT_EQ(first->desc().debug_name, "triangle");
    log_lines const lines;
    // A name absent from the tables returns null before anything is logged, for utility and
    // material shaders alike.
    EXPECT_EQ(m_backend->CreateUtilityShader("missing", rhi::shader_type::pixel), nullptr);
    EXPECT_EQ(m_backend->CreateMaterialShader("missing", 1), nullptr);
    EXPECT_TRUE(lines.take().empty());
}

TEST_F(shader_objects, code_that_is_not_spirv_gives_no_shader_and_an_error_line)
{
    // Adding does not check the code; the bad bytes are found only when a shader object is asked
    // for.
    m_backend->AddUtilityShader("dxil", "DXBC and some bytes", "main");
    EXPECT_EQ(m_backend->CreateUtilityShader("dxil", rhi::shader_type::pixel), nullptr);
    ASSERT_EQ(m_messages.errors.size(), 1u);
    EXPECT_NE(m_messages.errors.front().find("\"dxil\" is not SPIR-V"), std::string::npos) << m_messages.errors.front();
    // The expected error is removed again, because TearDown fails the test if any message is left.
    m_messages.errors.clear();
}

TEST_F(shader_objects, shipped_manifest_loads_with_the_framebuffers)
{
    // Has to be in place before CreateFramebuffers and LoadShaderBinary, which find the shipped
    // shader files by relative path.
    working_folder const content(std::string(KQ29_SOURCE_DIR) + "/content");
    // Nothing else in this test fills the tables, so the fx_vertex entry found below comes from
    // the manifest load that goes with this call.
    m_backend->CreateFramebuffers();
    EXPECT_EQ(m_backend->framebuffers.size(), m_backend->GetBackBufferCount());
    ASSERT_EQ(m_backend->utility_shaders.count("fx_vertex"), 1u);
    EXPECT_NE(m_backend->CreateUtilityShader("fx_vertex", rhi::shader_type::vertex), nullptr);
    // the binary file holds the same bytes as the manifest
    EXPECT_EQ(m_backend->LoadShaderBinary("fx_vertex", "main"), m_backend->utility_shaders.at("fx_vertex").byte_code);
}

} // namespace
