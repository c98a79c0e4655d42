// The advanced renderer object: its registration, its initialisation on a window without an OpenGL context on the
// software rasteriser (validation on), and what its operations answer.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "renderer/d3d12/install.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/rhi/rhi.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Checks the renderer object from the outside, in rising order of what it needs. Two tests work
// without a window: one makes the object through the factory and refuses a device kind, one lets
// init fail on a missing configuration. A fixture then supplies a GLFW window and an uninitialised
// renderer, and two of its three tests call init before they look at textures, resources and
// frames. The third leaves init out and asks for the answers the object gives as constructed. The
// last test stands outside the fixture and looks at the list of adapters.
TEST(advanced_renderer, both_names_make_the_direct3d12_kind_and_the_vulkan_kind_is_refused)
{
    for (char const* name : {"advanced", "advanced_d3d12"})
    {
        auto renderer = gfx_renderer_factory::get_instance().create(name);
        // The cast gives null both for an empty pointer and for another renderer type, so the
        // assertion has to stop the test before DeviceKind is called through it.
        auto* advanced = dynamic_cast<NvRenderer*>(renderer.get());
        ASSERT_NE(advanced, nullptr) << name;
        EXPECT_EQ(advanced->DeviceKind(), NvRenderer::device_kind::direct3d12);
    }
    // The next test shows init throwing where no configuration exists, so the content folder is
    // made current first and the false result below can be put down to the device kind.
    working_folder const content(std::string(KQ29_SOURCE_DIR) + "/content");
    NvRenderer vulkan(NvRenderer::device_kind::vulkan);
    log_lines const lines;
    EXPECT_FALSE(vulkan.init(nullptr));
    EXPECT_EQ(lines.count_starting_with("Vulkan rendering backend not available in current Kq29 build!"), 1u);
}

TEST(advanced_renderer, a_missing_configuration_leaves_init_as_the_readers_error)
{
    scratch_folder const empty;
    NvRenderer renderer(NvRenderer::device_kind::direct3d12);
    // The yaml-cpp exception passes through init unchanged; a caller that looks at the returned
    // bool alone does not see this failure.
    EXPECT_THROW(renderer.init(nullptr), YAML::BadFile);
}

class advanced_renderer_window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        // GLFW gives a new window an OpenGL context unless told otherwise, and hints apply only to
        // windows created after them, so this has to come before glfwCreateWindow.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        m_window = glfwCreateWindow(160, 120, "renderer test", nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The renderer was initialised on the window, so it goes first, then the window, then GLFW
        // itself. GoogleTest runs TearDown even after a failed assertion in SetUp, and
        // glfwDestroyWindow accepts null.
        m_renderer.reset();
        glfwDestroyWindow(m_window);
        glfwTerminate();
    }

    // Members are built in the order of declaration and destroyed in reverse, so the driver
    // choice, the global settings and the content folder are in place before the renderer is
    // constructed.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, 160};
    saved_value<int> m_height{Global.height, 120};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    GLFWwindow* m_window = nullptr;
    std::unique_ptr<NvRenderer> m_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
};

TEST_F(advanced_renderer_window, init_publishes_the_noise_texture_and_the_shadow_depths)
{
    log_lines const lines;
    ASSERT_TRUE(m_renderer->init(m_window));
    EXPECT_EQ(lines.count_starting_with("Validation Error"), 0u);
    // the noise texture is the first texture
    ASSERT_NE(m_renderer->Textures().Find(VeNameHash("noise_2d_ldr")), nullptr);
    EXPECT_EQ(*m_renderer->Textures().Find(VeNameHash("noise_2d_ldr")), 1u);
    EXPECT_NE(m_renderer->FindResource("noise_2d_ldr", 1).resource, nullptr);
    // a child registry finds what the renderer published
    VeResourceRegistry pass(m_renderer.get());
    // The pass registry has nothing registered of its own, so this answer comes from its parent,
    // the renderer.
    auto const depths = pass.FindResource("shadow_depths", 1);
    ASSERT_NE(depths.resource, nullptr);
    // static_cast checks nothing at run time; it relies on the entry found under kind 1 being a
    // texture.
    auto const& desc = static_cast<rhi::texture*>(depths.resource.get())->desc();
    EXPECT_EQ(desc.width, static_cast<std::uint32_t>(m_renderer->GetConfig()->shadow_resolution));
    EXPECT_EQ(desc.array_size, m_renderer->GetConfig()->shadow_cascades.size());
    EXPECT_NE(m_renderer->GetForwardFramebuffer(), nullptr);
    EXPECT_TRUE(m_renderer->render());
    m_renderer->swap_buffers();
}

TEST_F(advanced_renderer_window, textures_come_from_the_store_and_empty_ones_count_as_unknown)
{
    log_lines const lines;
    ASSERT_TRUE(m_renderer->init(m_window));
    auto& renderer = *m_renderer;
    auto const noise = renderer.fetch_texture("Vesko/Textures/Noise/LDR_RGB1_0.png:x", true, 0x8058);
    ASSERT_EQ(noise, 2); // after the noise picture the renderer made itself
    // Lower case, without the extension and the ":x" suffix, the name must lead to the handle
    // already given, not to a second texture.
    EXPECT_EQ(renderer.fetch_texture("vesko/textures/noise/ldr_rgb1_0"), noise);
    EXPECT_EQ(renderer.texture(noise).name(), "vesko/textures/noise/ldr_rgb1_0"); // opened whatever its case
    EXPECT_EQ(&renderer.texture_const(noise), &renderer.texture(noise));
    EXPECT_GT(renderer.texture(noise).width(), 0);
    EXPECT_EQ(renderer.fetch_texture("no/such/picture"), null_texture_handle);
    EXPECT_EQ(renderer.texture(0).name(), "");

    // registered under a name, a texture with levels resolves to its GPU texture; one without is unknown
    renderer.RegisterTexture("picture", static_cast<std::uint64_t>(noise));
    renderer.RegisterTexture("nothing", static_cast<std::uint64_t>(renderer.fetch_texture("internal_src:blank")));
    EXPECT_NE(renderer.FindResource("picture", 1).resource, nullptr);
    EXPECT_TRUE(renderer.texture(noise).is_ready());
    EXPECT_THROW(renderer.FindResource("nothing", 1), std::exception);
    EXPECT_TRUE(renderer.render());
    renderer.swap_buffers();
    // The collector was made before init, so this count covers initialisation, the texture
    // lookups, the failed one included, and the presented frame.
    EXPECT_EQ(lines.count_starting_with("Validation Error"), 0u);
}

TEST_F(advanced_renderer_window, operations_answer_as_this_renderer_does)
{
    auto& renderer = *m_renderer;
    // before any material exists: one shared default record, never a read out of range
    EXPECT_EQ(renderer.material(0).name(), "");
    EXPECT_EQ(renderer.material(5).name(), "");
    auto const first = renderer.fetch_material("first");
    renderer.fetch_material("second");
    // Material handles start at 1. With two materials, 2 gives the second, while 0 and the
    // out-of-range 3 both fall back to the first.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(renderer.material(0).name(), "first");
    EXPECT_EQ(renderer.material(3).name(), "first");
    EXPECT_EQ(renderer.material(2).name(), "second");
    // Comparing addresses shows that two unknown handles share one record, which an equal name
    // alone would not prove.
    EXPECT_EQ(&renderer.texture(12345), &renderer.texture(54321));
    EXPECT_EQ(&renderer.texture_const(7), &renderer.texture(7));
    gfx::vertex_array vertices;
    gfx::userdata_array userdata;
    EXPECT_FALSE(renderer.append_geometry(vertices, userdata, {}, 0));
    EXPECT_TRUE(renderer.geometry_userdata({}).empty());
    EXPECT_EQ(renderer.framerate(), 0.f);
    EXPECT_EQ(renderer.fetch_shader("anything"), nullptr);
    EXPECT_EQ(renderer.mouse_world_position(), glm::dvec3(0.0));
    EXPECT_EQ(renderer.resolve_mouse_world_position(), glm::dvec3(0.0));
    EXPECT_TRUE(renderer.frame_timing_text().empty());
    EXPECT_TRUE(renderer.frame_stats_text().empty());
    EXPECT_FALSE(renderer.debug_window_visible());
    // With an argument the call sets the flag and returns the new state; without one, as above, it
    // just reports it.
    EXPECT_TRUE(renderer.debug_window_visible(true));
    bool called = false;
    renderer.request_control_pick([&](TSubModel*, glm::vec2) { called = true; });
    renderer.request_node_pick([&](scene::basic_node*) { called = true; });
    renderer.resolve_control_pick();
    renderer.resolve_node_pick();
    // Both requests were resolved by now, so a callback run at either step would have set the
    // flag.
    EXPECT_FALSE(called);
    EXPECT_EQ(renderer.last_picked_control(), nullptr);
    EXPECT_EQ(renderer.last_picked_node(), nullptr);
    log_lines const lines;
    EXPECT_FALSE(renderer.add_viewport({}));
    EXPECT_EQ(lines.count_starting_with("Extra viewports are not supported"), 1u);
}

} // namespace

// Mesa's software rasteriser is a CPU device: with only it, there is no hardware Vulkan device for "gfxrenderer
// default" to draw with.
TEST(advanced_renderer, a_software_vulkan_device_is_no_hardware_device)
{
    vulkan_test::software_driver const only_lavapipe;
    auto const adapters = rhi::enumerate_adapters();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(adapters.empty());
    for (auto const& adapter : adapters)
    {
        EXPECT_TRUE(adapter.is_cpu) << adapter.name;
    }
    EXPECT_FALSE(renderer_d3d12::hardware_vulkan_device());
}
