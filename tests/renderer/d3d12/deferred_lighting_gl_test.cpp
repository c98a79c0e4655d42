// The deferred lighting of the advanced renderer: an offscreen renderer on the software rasteriser with validation
// on; its G-buffer is cleared to known values, lit, and the lit image and the depth copy are read back and compared
// with the light model of shaders/gbuffer_lighting.hlsl computed here.
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/gbuffer_blit_pass.h"
#include "renderer/d3d12/lighting_inputs.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/sky_placement.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Neither side is a multiple of 8, so the last column and row of 8 x 8 groups are partly outside
// the image: 20 x 12 takes 3 x 2 groups.
constexpr int width = 20;
constexpr int height = 12;
constexpr double pi = 3.14159265358979;

// Linear sRGB to CIE XYZ. The sky's light holds its colour in XYZ, so set_light() converts the RGB
// that a test's expected values are written in. The middle row is the luminance: white (1, 1, 1)
// gives Y = 1.
glm::dvec3 rgb_to_xyz(glm::dvec3 const& Rgb)
{
    return {0.4123908 * Rgb.r + 0.35758433 * Rgb.g + 0.1804808 * Rgb.b,
            0.212639 * Rgb.r + 0.71516865 * Rgb.g + 0.07219232 * Rgb.b,
            0.01933082 * Rgb.r + 0.11919478 * Rgb.g + 0.95053214 * Rgb.b};
}

// What the G-buffer holds in every pixel.
struct surface
{
    // Clearing rounds these to the precision of the target's format, so expected values should
    // start from stored() and not from the number written here.
    std::array<float, 4> diffuse;
    std::array<float, 4> emission;
    std::array<float, 4> params; // metalness, roughness, specular, occlusion
    // Unencoded, with components from -1 to 1; fill() maps them to the range the target stores.
    glm::vec3 normal; // in view space
    // Depth is reversed: 0 is the far end and means that nothing was drawn at the pixel.
    float depth;
};

// A test sets the light, fills the G-buffer, calls light() and reads lit_image(). The G-buffer
// survives lighting, so a changed light needs no new fill(). Both raw pointers belong to
// m_renderer and are valid from SetUp until it is destroyed.
class advanced_lighting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_renderer->init(nullptr));
        m_device = m_renderer->GetBackend()->GetDevice();
        m_pass = m_renderer->GetGbufferBlit();
        ASSERT_NE(m_pass, nullptr);
    }
    void TearDown() override
    {
        // Validation reports through the log and does not fail a call by itself, so each test of
        // this fixture ends by searching the collected lines. rfind with position 0 matches at the
        // start of the line only.
        for (auto const& line : m_lines.take())
        {
            EXPECT_NE(line.rfind("Validation Error", 0), 0u) << line;
        }
    }

    // Uses clears alone, so every pixel holds the same surface and no geometry pass has to run. It
    // also sets the two screen-space inputs that are registered at the time of the call, so
    // calling it after a test has registered its own replacements would overwrite those with 1.
    void fill(surface const& Surface)
    {
        auto const* gbuffer = m_renderer->GetGbuffer();
        auto list = m_device->create_command_list();
        list->open();
        list->clear_texture_float(gbuffer->GetDiffuse(), rhi::all_subresources, Surface.diffuse);
        list->clear_texture_float(gbuffer->GetEmission(), rhi::all_subresources, Surface.emission);
        list->clear_texture_float(gbuffer->GetParams(), rhi::all_subresources, Surface.params);
        // Maps -1..1 to 0..1, so the upward normal (0, 1, 0) is stored as (.5, 1, .5).
        auto const encoded = Surface.normal * .5f + .5f;
        list->clear_texture_float(gbuffer->GetNormal(), rhi::all_subresources, {encoded.x, encoded.y, encoded.z, 0.f});
        list->clear_depth_stencil(gbuffer->GetDepth(), rhi::all_subresources, Surface.depth, 0);
        // the surface is open to the sky and casts no contact shadow: what the occlusion and contact-shadow passes,
        // which this test does not run, leave for it
        for (char const* name : {lighting_inputs::ambient_occlusion, lighting_inputs::contact_shadows})
        {
            // The registry hands out a general resource. The cast gives null if the name stands
            // for something other than a texture, and the assertion below then names it.
            auto const result = std::dynamic_pointer_cast<rhi::texture>(m_renderer->FindResource(name, 1).resource);
            ASSERT_NE(result, nullptr) << name;
            list->clear_texture_float(result, rhi::all_subresources, {1.f, 1.f, 1.f, 1.f});
        }
        list->close();
        vulkan_test::run(*m_device, *list);
    }

    // Lights the G-buffer with the pass given (the renderer's unless another), under the sky's light.
    void light(glm::dmat4 const& View, glm::dmat4 const& Projection, GbufferBlitPass* Pass = nullptr)
    {
        auto list = m_device->create_command_list();
        list->open();
        (Pass != nullptr ? Pass : m_pass)->RenderLighting(*list, View, Projection);
        list->close();
        // what the list uses stays until its own submission is done, whatever was submitted before
        m_device->collect_garbage();
        vulkan_test::run(*m_device, *list);
    }

    // Has to be given the same pass as light(), because each pass owns the image it lights. Pixels
    // come back row by row from the top, so pixel (x, y) is at y * width + x.
    std::vector<glm::vec4> lit_image(GbufferBlitPass* Pass = nullptr)
    {
        auto const& texture = (Pass != nullptr ? Pass : m_pass)->GetLitScene();
        auto const bytes = vulkan_test::read_back(*m_device, texture);
        // Four half floats make 8 bytes per pixel.
        std::vector<glm::vec4> pixels(bytes.size() / 8);
        for (std::size_t n = 0; n < pixels.size(); ++n)
        {
            std::array<std::uint16_t, 4> half{};
            std::memcpy(half.data(), bytes.data() + n * 8, 8);
            pixels[n] = {vulkan_test::half_to_float(half[0]), vulkan_test::half_to_float(half[1]),
                         vulkan_test::half_to_float(half[2]), vulkan_test::half_to_float(half[3])};
        }
        return pixels;
    }

    // The first texel of a colour target as the shader reads it.
    glm::dvec4 stored(rhi::texture_handle const& Texture)
    {
        // Reading back gives the value after rounding. In ten bits .25 is 255.75 steps of 1023,
        // held as 256, and reads as about .2502; in eight bits it is 64 / 255, about .2510. An
        // expected value built on the plain .25 would carry that error.
        auto const bytes = vulkan_test::read_back(*m_device, Texture);
        std::uint32_t bits = 0;
        std::memcpy(&bits, bytes.data(), 4);
        if (Texture->desc().format == rhi::pixel_format::rgba8_unorm)
        {
            return glm::dvec4(bytes[0], bytes[1], bytes[2], bytes[3]) / 255.0;
        }
        // Three channels of ten bits with red lowest, and two bits of alpha on top. Formats other
        // than rgba8_unorm are taken to have this layout, so a new colour format for the G-buffer
        // needs its own branch.
        return {(bits & 1023) / 1023.0, ((bits >> 10) & 1023) / 1023.0, ((bits >> 20) & 1023) / 1023.0,
                (bits >> 30) / 3.0};
    }

    // Direction points from the surface towards the light. The fixed light stands in for what the
    // sky would work out from the sun and moon, so results do not depend on date or place.
    void set_light(glm::dvec3 const& Direction, glm::dvec3 const& Rgb)
    {
        m_renderer->GetSky()->fixed_light = Sky::Light{glm::vec3(Direction), glm::vec3(rgb_to_xyz(Rgb))};
    }

    // Shared by the pass and by the expected values, which have to invert the same matrix to find
    // the same view rays.
    static glm::dmat4 projection()
    {
        return frame_math::ReversedDepthProjection(60.0 * pi / 180.0, width, height, 1000.0);
    }

    // The order of these members matters. They are built from top to bottom, so the driver, the
    // global settings, the working folder and the log capture are in place before the renderer is
    // made. They are destroyed in reverse, so the renderer goes while all of them still hold.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, width};
    saved_value<int> m_height{Global.height, height};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    std::unique_ptr<NvRenderer> m_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
    rhi::device* m_device = nullptr;
    GbufferBlitPass* m_pass = nullptr;
};

TEST_F(advanced_lighting, publishes_its_constants_samplers_depth_copy_and_lit_image)
{
    auto const constants = m_renderer->FindResource("gbuffer_lighting_constants", 10);
    ASSERT_EQ(constants.resource, m_pass->GetConstantBuffer());
    auto const& buffer = m_pass->GetConstantBuffer()->desc();
    EXPECT_EQ(buffer.debug_name, "GBuffer Lighting Constants");
    // Two 4 x 4 matrices take 128 bytes; light direction, light colour, altitude and time add
    // eight floats, or 32 bytes.
    EXPECT_EQ(buffer.byte_size, 160u);
    EXPECT_TRUE(buffer.is_volatile);
    EXPECT_EQ(buffer.max_versions, 16u);
    EXPECT_EQ(buffer.initial_state, rhi::resource_states::constant_buffer);
    for (char const* name :
         {"shadow_sampler_comp", "sampler_linear_wrap", "sampler_linear_clamp", "sampler_linear_clamp_v_repeat_h"})
    {
        EXPECT_NE(m_renderer->FindResource(name, 11).resource, nullptr) << name;
    }

    // The depth is published as a copy in a plain float format, so later passes can sample it
    // while the G-buffer's own depth stays in use as a depth target.
    ASSERT_EQ(m_renderer->FindResource("gbuffer_depth", 1).resource, m_pass->GetSceneDepth());
    auto const& depth = m_pass->GetSceneDepth()->desc();
    auto const& gbuffer_depth = m_renderer->GetGbuffer()->GetDepth()->desc();
    EXPECT_EQ(depth.debug_name, "Scene Depth");
    EXPECT_EQ(depth.format, rhi::pixel_format::r32_float);
    EXPECT_EQ(depth.width, gbuffer_depth.width);
    EXPECT_EQ(depth.height, gbuffer_depth.height);
    EXPECT_FALSE(depth.is_render_target);
    EXPECT_EQ(depth.initial_state, rhi::resource_states::shader_resource);

    ASSERT_EQ(m_renderer->FindResource("scene_lit_texture", 1).resource, m_pass->GetLitScene());
    auto const& lit = m_pass->GetLitScene()->desc();
    EXPECT_TRUE(lit.debug_name.empty());
    EXPECT_EQ(lit.format, rhi::pixel_format::rgba16_float);
    EXPECT_EQ(lit.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(lit.height, static_cast<std::uint32_t>(height));
    EXPECT_TRUE(lit.is_uav && lit.is_render_target && lit.is_shader_resource);
    EXPECT_TRUE(lit.keep_initial_state);
    // The forward framebuffer draws into the lit image itself and not into a copy, so forward
    // geometry lands on top of the lit scene.
    EXPECT_EQ(m_renderer->GetForwardFramebuffer()->desc().colour.at(0).texture, m_pass->GetLitScene());

    // 21 bindings in the table's order, two sets
    std::vector<std::pair<rhi::binding_kind, std::uint32_t>> const expected{
        {rhi::binding_kind::volatile_constant_buffer, 2},
        {rhi::binding_kind::constant_buffer, 11},
        {rhi::binding_kind::texture_srv, 0},
        {rhi::binding_kind::texture_srv, 1},
        {rhi::binding_kind::texture_srv, 2},
        {rhi::binding_kind::texture_srv, 3},
        {rhi::binding_kind::texture_srv, 4},
        {rhi::binding_kind::texture_srv, 5},
        {rhi::binding_kind::texture_srv, 8},
        {rhi::binding_kind::texture_srv, 9},
        {rhi::binding_kind::texture_srv, 10},
        {rhi::binding_kind::texture_srv, 11},
        {rhi::binding_kind::texture_srv, 12},
        {rhi::binding_kind::texture_srv, 14},
        {rhi::binding_kind::texture_srv, 16},
        {rhi::binding_kind::buffer_srv, 17},
        {rhi::binding_kind::buffer_srv, 18},
        {rhi::binding_kind::sampler, 8},
        {rhi::binding_kind::sampler, 11},
        {rhi::binding_kind::sampler, 13},
        {rhi::binding_kind::texture_uav, 0}};
    // Slots repeat between kinds, such as 2 for a constant buffer and a texture, or 8 for a
    // texture and a sampler. That is no clash, because HLSL numbers its b, t, s and u registers
    // separately; it is kind and slot together that must match the shader.
    auto const& items = m_pass->GetBindingLayout()->desc().items;
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t n = 0; n < items.size(); ++n)
    {
        EXPECT_EQ(items[n].kind, expected[n].first) << n;
        EXPECT_EQ(items[n].slot, expected[n].second) << n;
    }
    EXPECT_EQ(m_pass->GetBindingLayout()->desc().visibility, rhi::shader_stages::compute);
    ASSERT_NE(m_pass->GetBindingSet(0), nullptr);
    ASSERT_NE(m_pass->GetBindingSet(1), nullptr);
    EXPECT_NE(m_pass->GetBindingSet(0), m_pass->GetBindingSet(1));
    // The pass is a compute pass that writes through the UAV at slot 0, so it has no framebuffer
    // to offer.
    EXPECT_EQ(m_pass->GetFramebuffer(), nullptr);
}

// Rounding up is (size + 7) / 8 on each axis: 9 needs 2 groups, and 16 needs exactly 2 and not 3.
// The last row is the size used by this fixture.
TEST_F(advanced_lighting, groups_of_eight_by_eight_cover_the_render_size)
{
    struct row
    {
        std::uint32_t width, height, x, y;
    };
    for (auto const& [w, h, x, y] : {row{1921, 1081, 241, 136}, row{1920, 1080, 240, 135}, row{1, 1, 1, 1},
                                     row{8, 8, 1, 1}, row{9, 16, 2, 2}, row{20, 12, 3, 2}})
    {
        EXPECT_EQ(GbufferBlitPass::GroupCount(w, h), (std::array<std::uint32_t, 2>{x, y})) << w << " x " << h;
    }
}

TEST_F(advanced_lighting, the_constants_hold_the_inverse_view_rotation_projection_light_altitude_and_time)
{
    // The translation is deliberately large, so that a plain inverse of the whole view matrix
    // would miss the expected values by far.
    auto const view = glm::rotate(glm::dmat4(1.0), 0.5, glm::dvec3(0.0, 1.0, 0.0)) *
                      glm::translate(glm::dmat4(1.0), glm::dvec3(5.0, -7.0, 9.0));
    auto const constants = GbufferBlitPass::MakeConstants(view, projection(), glm::vec3(0.f, 1.f, 0.f),
                                                          glm::vec3(1.f, 2.f, 3.f), 123.5, 42.25);
    glm::mat4 inverse_view;
    glm::mat4 inverse_projection;
    // The constants hold the matrices as raw floats, 64 bytes each; copying them into glm matrices
    // also checks that they are stored column by column.
    std::memcpy(&inverse_view, constants.inverse_view, 64);
    std::memcpy(&inverse_projection, constants.inverse_projection, 64);
    // the translation is not in the rotation's inverse
    auto const rotation = glm::rotate(glm::dmat4(1.0), 0.5, glm::dvec3(0.0, 1.0, 0.0));
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // The inverse of a pure rotation is its transpose.
            EXPECT_NEAR(inverse_view[column][row], glm::transpose(rotation)[column][row], 1e-6) << column << row;
            EXPECT_NEAR((glm::dmat4(inverse_projection) * projection())[column][row], column == row ? 1.0 : 0.0, 1e-5)
                << column << row;
        }
    }
    EXPECT_EQ(constants.light_direction[1], 1.f);
    EXPECT_EQ(constants.light_colour[2], 3.f);
    // Altitude and time come in as doubles and are stored as floats. 123.5 and 42.25 have exact
    // float values, so they can be compared without a tolerance.
    EXPECT_EQ(constants.camera_altitude, 123.5f);
    EXPECT_EQ(constants.simulation_time, 42.25f);
}

TEST_F(advanced_lighting, a_flat_upward_surface_under_a_known_light_gives_the_lambert_radiance)
{
    glm::dvec3 const to_light = glm::normalize(glm::dvec3(.6, .8, 0.));
    glm::dvec3 const rgb(1.0, 2.0, 0.5);
    set_light(to_light, rgb);
    fill({{.5f, .25f, .75f, 0.f}, {.1f, .2f, .3f, 0.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, .5f});
    light(glm::dmat4(1.0), projection());
    auto const albedo = glm::dvec3(stored(m_renderer->GetGbuffer()->GetDiffuse()));
    auto const expected = albedo / pi * rgb * 0.8 + glm::dvec3(.1, .2, .3);
    auto const pixels = lit_image();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    // Steps of 7 share no factor with the width of 20, so the 35 samples touch every column
    // without testing all 240 pixels.
    for (std::size_t n = 0; n < pixels.size(); n += 7)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            // The relative part allows for half float rounding and the shader's arithmetic; the
            // absolute part keeps the limit usable for channels near zero.
            ASSERT_NEAR(pixels[n][channel], expected[channel], expected[channel] * 2e-3 + 1e-3)
                << "pixel " << n << " channel " << channel;
        }
    }
    // the light below the surface gives nothing but the emission; where nothing was drawn only the emission counts
    set_light(-to_light, rgb);
    light(glm::dmat4(1.0), projection());
    // With direct light red would be about .227, so .1 shows that a negative N.L is clamped and
    // not subtracted.
    EXPECT_NEAR(lit_image()[5].r, .1f, 1e-3f);
    set_light(to_light, rgb);
    // The same surface with depth 0, and the light above it again: green has to drop from about
    // .327 to the .2 of its emission, which shows that the depth alone decides whether a pixel is
    // lit.
    fill({{.5f, .25f, .75f, 0.f}, {.1f, .2f, .3f, 0.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, 0.f});
    light(glm::dmat4(1.0), projection());
    EXPECT_NEAR(lit_image()[5].g, .2f, 1e-3f);
}

// A metal surface lit from above: what it reflects depends on where the camera sees it from, through the inverse
// projection and the inverse view rotation of the constants.
TEST_F(advanced_lighting, a_metal_surface_reflects_as_the_view_ray_of_its_pixel_says)
{
    glm::dvec3 const to_light = glm::normalize(glm::dvec3(.3, 1., -.2));
    glm::dvec3 const rgb(3.0, 3.0, 3.0);
    set_light(to_light, rgb);
    // looking down at 40 degrees, turned about the vertical; the G-buffer holds the upward normal in view space
    auto const view = glm::rotate(glm::dmat4(1.0), 0.7, glm::dvec3(1.0, 0.0, 0.0)) *
                      glm::rotate(glm::dmat4(1.0), 0.4, glm::dvec3(0.0, 1.0, 0.0));
    // The fourth component is 0 because a direction must not pick up a translation.
    auto const up_in_view = glm::vec3(view * glm::dvec4(0.0, 1.0, 0.0, 0.0));
    // Metalness 1 removes the diffuse part and makes the base colour the reflectance. Emission is
    // 0, so the picture holds the reflection alone.
    fill({{.9f, .6f, .3f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 1.f}, up_in_view, .01f});
    light(view, projection());
    auto const pixels = lit_image();
    auto const base = glm::dvec3(stored(m_renderer->GetGbuffer()->GetDiffuse()));
    glm::dvec3 const normal(0.0, 1.0, 0.0);
    auto const inverse_projection = glm::inverse(projection());
    // The view is two rotations without translation, so the transpose is its inverse.
    auto const inverse_view = glm::transpose(view);
    // Two opposite corners, a pixel near the middle and one off both diagonals: a flipped axis or
    // a swapped x and y changes the view ray at some of them and shows up in the result.
    for (auto const& [x, y] : {std::pair{0, 0}, std::pair{10, 6}, std::pair{19, 11}, std::pair{3, 9}})
    {
        // Pixel centres: pixel (0, 0) is at (.5 / 20, .5 / 12), about (.025, .042). Leaving out
        // the half would tilt each view ray a little.
        glm::dvec2 const uv((x + .5) / width, (y + .5) / height);
        // Texture rows run downwards and clip space y upwards, hence 1 - 2v for y. The .01 has to
        // equal the depth given to fill(), as both describe the same point.
        auto view_position = inverse_projection * glm::dvec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, .01, 1.0);
        view_position /= view_position.w;
        // A fourth component of 0 applies the rotation alone, so the position stays relative to
        // the camera and its negative points back to the camera.
        auto const position = glm::dvec3(inverse_view * glm::dvec4(glm::dvec3(view_position), 0.0));
        auto const to_camera = -glm::normalize(position);
        auto const half = glm::normalize(to_light + to_camera);
        double const n_l = glm::dot(normal, to_light);
        double const n_v = std::max(glm::dot(normal, to_camera), 1e-4);
        // roughness 1: D = 1 / pi and Vis = 0.5 / (N.L + N.V)
        auto const fresnel = base + (1.0 - base) * std::pow(1.0 - glm::dot(to_camera, half), 5.0);
        // The product of distribution, visibility, Fresnel term, light and N.L. No diffuse term is
        // added, since the surface is a metal.
        auto const expected = (1.0 / pi) * (0.5 / (n_l + n_v)) * fresnel * rgb * n_l;
        auto const& pixel = pixels[static_cast<std::size_t>(y * width + x)];
        for (int channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(pixel[channel], expected[channel], expected[channel] * 5e-3 + 1e-3)
                << x << ", " << y << " channel " << channel;
        }
    }
}

TEST_F(advanced_lighting, the_scene_depth_is_the_gbuffer_depth_after_the_pass)
{
    fill({{0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}, .375f});
    // Read after fill() but before lighting: the copy still holds 0 while the G-buffer already
    // holds .375, so it is RenderLighting that makes the copy.
    auto const before = vulkan_test::read_back(*m_device, m_pass->GetSceneDepth());
    float first = 0.f;
    std::memcpy(&first, before.data(), 4);
    EXPECT_EQ(first, 0.f);
    light(glm::dmat4(1.0), projection());
    auto const after = vulkan_test::read_back(*m_device, m_pass->GetSceneDepth());
    ASSERT_EQ(after.size(), static_cast<std::size_t>(width * height * 4));
    for (std::size_t n = 0; n < after.size(); n += 4)
    {
        float depth = 0.f;
        std::memcpy(&depth, after.data() + n, 4);
        // .375 is 3 / 8, which a 32-bit float holds exactly, so the copy must match without a
        // tolerance.
        ASSERT_EQ(depth, .375f) << n / 4;
    }
}

// Inputs registered under the lighting's names replace the stand-ins for a pass made afterwards.
TEST_F(advanced_lighting, real_inputs_under_the_names_replace_the_stand_ins)
{
    glm::dvec3 const to_light(0.0, 1.0, 0.0);
    glm::dvec3 const rgb(1.0, 1.0, 1.0);
    set_light(to_light, rgb);
    // Emission is 0 and the light stands straight above with colour 1, so direct light and sky
    // light are the only terms that can show in the result.
    fill({{.5f, .5f, .5f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, .5f});
    auto const albedo = stored(m_renderer->GetGbuffer()->GetDiffuse()).r;
    // Value reaches the texture through its clear value alone; nothing is uploaded or drawn into
    // it. Slices is 6 for a cube, one per face.
    auto make = [this](rhi::pixel_format Format, rhi::texture_dimension Dimension, std::uint32_t Slices, float Value)
    {
        rhi::texture_desc desc;
        desc.format = Format;
        desc.dimension = Dimension;
        desc.array_size = Slices;
        desc.debug_name = "replacement";
        desc.clear_value = {Value, Value, Value, 1.f};
        desc.initial_state = rhi::resource_states::shader_resource;
        desc.keep_initial_state = true;
        return m_device->create_texture(desc);
    };
    // The order of the rows is part of the test. A contact shadow of 0 removes the direct light
    // and leaves 0, the white cube then adds the whole albedo, and an occlusion of 0 removes that
    // again. In another order the expected numbers would differ.
    struct row
    {
        char const* name;
        rhi::pixel_format format;
        rhi::texture_dimension dimension;
        std::uint32_t slices;
        float value;
        double expected; // in units of the albedo
    };
    // each row keeps what the rows before it registered
    for (auto const& [name, format, dimension, slices, value, expected] :
         {row{lighting_inputs::contact_shadows, rhi::pixel_format::r8_unorm, rhi::texture_dimension::texture_2d, 1, 0.f,
              0.0},
          row{"env_dynamic_diffuse", rhi::pixel_format::rgba16_float, rhi::texture_dimension::texture_cube, 6, 1.f,
              1.0},
          row{lighting_inputs::ambient_occlusion, rhi::pixel_format::r8_unorm, rhi::texture_dimension::texture_2d, 1,
              0.f, 0.0}})
    {
        // Registration has to come before the pass is initialised. The fixture's own pass was set
        // up earlier and keeps the inputs it found then, so each row makes a new one.
        m_renderer->RegisterResource(true, name, make(format, dimension, slices, value), 1);
        GbufferBlitPass pass(m_renderer.get(), m_renderer->GetGbuffer(), m_renderer->GetShadowGbuffer(), nullptr,
                             nullptr, nullptr, nullptr, m_renderer->GetSky());
        ASSERT_TRUE(pass.Init()) << name;
        light(glm::dmat4(1.0), projection(), &pass);
        // the contact shadow takes the direct light, the white cube adds the albedo, the occlusion takes it again
        EXPECT_NEAR(lit_image(&pass)[3].r, albedo * expected, 2e-3) << name;
    }
}

TEST_F(advanced_lighting, an_input_that_is_not_registered_fails_the_pass_with_the_registrys_line)
{
    // the name now stands for a constant buffer, not the structured buffer the lighting looks for
    rhi::buffer_desc desc;
    desc.byte_size = 32;
    desc.is_constant_buffer = true;
    m_renderer->RegisterResource(true, "forwardplus_light_buffer", m_device->create_buffer(desc), 9);
    GbufferBlitPass pass(m_renderer.get(), m_renderer->GetGbuffer(), m_renderer->GetShadowGbuffer(), nullptr, nullptr,
                         nullptr, nullptr, m_renderer->GetSky());
    // Starts after the registration above, so the count covers what Init() logs and nothing
    // earlier.
    log_lines const lines;
    // A failed lookup leaves Init() as an exception and not as a false return, so callers that
    // test only the result do not see it.
    EXPECT_THROW(pass.Init(), std::runtime_error);
    EXPECT_EQ(lines.count_starting_with("Unable to locate resource forwardplus_light_buffer"), 1u);
}

// The shadow comparison sampler, through a full-screen pass that compares 0.5 with a stored depth.
class compare_pass final : public FullScreenPass
{
public:
    // Everything the shader reads is bound here once, so the depth texture's contents may change
    // between draws but not the texture itself. Init() has to be called before the first Render().
    compare_pass(NvRendererBackend* Backend, rhi::framebuffer_handle Framebuffer, rhi::texture_handle const& Depth,
                 rhi::sampler_handle const& Sampler)
        : FullScreenPass(Backend), m_framebuffer(std::move(Framebuffer))
    {
        auto* device = Backend->GetDevice();
        m_pixel_shader = vulkan_test::load_shader(*device, "compare_ps", rhi::shader_type::pixel);
        rhi::binding_layout_desc layout;
        layout.visibility = rhi::shader_stages::pixel;
        // Both use slot 0, which is allowed because textures and samplers are numbered separately.
        layout.items = {{rhi::binding_kind::texture_srv, 0, 0}, {rhi::binding_kind::sampler, 0, 0}};
        m_layout = device->create_binding_layout(layout);
        rhi::binding_set_desc set;
        set.items = {rhi::binding_set_item::texture_srv(0, Depth), rhi::binding_set_item::sampler(0, Sampler)};
        m_set = device->create_binding_set(set, m_layout);
    }
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override
    {
        // The base fills in the full-screen defaults first; calling it afterwards could overwrite
        // the shader and layout set below.
        FullScreenPass::CreatePipelineDesc(PipelineDesc);
        PipelineDesc.ps = m_pixel_shader;
        PipelineDesc.binding_layouts = {m_layout};
    }
    rhi::framebuffer_handle GetFramebuffer() override { return m_framebuffer; }
    void Render(rhi::command_list& CommandList) override
    {
        rhi::graphics_state state;
        // InitState() comes before the bindings are added, and the finished state has to be set on
        // the list before Draw().
        InitState(state);
        state.bindings = {m_set};
        CommandList.set_graphics_state(state);
        Draw(CommandList);
    }

private:
    rhi::framebuffer_handle m_framebuffer;
    rhi::shader_handle m_pixel_shader;
    rhi::binding_layout_handle m_layout;
    rhi::binding_set_handle m_set;
};

TEST_F(advanced_lighting, the_shadow_sampler_gives_one_where_the_stored_depth_is_smaller_than_the_reference)
{
    auto const sampler =
        std::dynamic_pointer_cast<rhi::sampler>(m_renderer->FindResource("shadow_sampler_comp", 11).resource);
    ASSERT_NE(sampler, nullptr);
    // The result of the comparison is 0 or 1, which an eight-bit channel shows as 0 or 255.
    auto target = vulkan_test::make_target(*m_device, rhi::pixel_format::rgba8_unorm, 2, 2);
    rhi::framebuffer_desc framebuffer;
    framebuffer.colour.push_back({target});
    rhi::texture_desc desc;
    desc.width = desc.height = 2;
    desc.format = rhi::pixel_format::d32;
    desc.is_render_target = true;
    desc.debug_name = "stored depth";
    auto const depth = m_device->create_texture(desc);
    compare_pass pass(m_renderer->GetBackend(), m_device->create_framebuffer(framebuffer), depth, sampler);
    ASSERT_TRUE(pass.Init());
    // reversed depth: a stored depth below the reference is farther from the light than the surface
    for (auto const& [stored, lit] : {std::pair{.25f, 255}, std::pair{.75f, 0}, std::pair{0.f, 255}})
    {
        auto list = m_device->create_command_list();
        list->open();
        // Clearing in the same list as the draw keeps the two in order, so each row compares
        // against its own depth.
        list->clear_depth_stencil(depth, rhi::all_subresources, stored, 0);
        pass.Render(*list);
        list->close();
        vulkan_test::run(*m_device, *list);
        EXPECT_EQ(vulkan_test::read_back(*m_device, target)[0], lit) << stored;
    }
}

// The frame lights the G-buffer at "GBuffer blit": the lit image holds what the cleared G-buffer gives, under a
// night without sun or moon a black sky.
TEST_F(advanced_lighting, a_drawn_frame_lights_the_cleared_gbuffer)
{
    // Both flags are global and are put back when the test ends. They have to be set before
    // render(), as they decide whether a frame is drawn.
    saved_value<bool> ready{simulation::is_ready, true};
    saved_value<bool> skip{Global.gfx_skiprendering, false};
    sky_placement bodies;
    ASSERT_TRUE(bodies.dark_night(2026));
    auto list = m_device->create_command_list();
    list->open();
    // Painted with 5 beforehand, so the black expected below must have been written by the frame
    // and cannot be left over from creation.
    list->clear_texture_float(m_pass->GetLitScene(), rhi::all_subresources, {5.f, 5.f, 5.f, 5.f});
    list->close();
    vulkan_test::run(*m_device, *list);
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(m_renderer->render());
        m_renderer->swap_buffers();
    }
    // swap_buffers() does not show that the GPU has finished, so the image is read only after the
    // device is idle.
    m_device->wait_for_idle();
    EXPECT_EQ(m_pass->LastGroupCount(), (std::array<std::uint32_t, 2>{3, 2}));
    auto const pixels = lit_image();
    // Alpha has to be 1 as well: a pixel the dispatch missed would still hold 5 in all four
    // channels.
    EXPECT_EQ(pixels.front(), glm::vec4(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(pixels.back(), glm::vec4(0.f, 0.f, 0.f, 1.f));
}

// An odd render size: the last group reaches the last pixel and no further.
TEST(advanced_lighting_size, a_render_size_of_1921_by_1081_is_lit_to_its_last_pixel)
{
    // Does without the fixture, because the render size must be set before the renderer is made.
    // The locals follow the same order as the fixture's members: driver, settings, folder, log,
    // then renderer.
    vulkan_test::software_driver driver;
    saved_value<bool> validation{Global.gfx_gldebug, true};
    saved_value<int> window_width{Global.width, 64};
    saved_value<int> window_height{Global.height, 64};
    // The window stays at 64 x 64 while the render target is 1921 x 1081, so a pass that took its
    // group count from the window would get 8 x 8.
    saved_value<int> target_width{Global.gfx_framebuffer_width, 1921};
    saved_value<int> target_height{Global.gfx_framebuffer_height, 1081};
    working_folder const content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const lines;
    NvRenderer renderer(NvRenderer::device_kind::direct3d12);
    ASSERT_TRUE(renderer.init(nullptr));
    auto* device = renderer.GetBackend()->GetDevice();
    auto* pass = renderer.GetGbufferBlit();
    auto list = device->create_command_list();
    list->open();
    // Emission of .5 is the value each lit pixel has to show, and the 5 in the lit image marks
    // pixels that no group reached.
    list->clear_texture_float(renderer.GetGbuffer()->GetEmission(), rhi::all_subresources, {.5f, .5f, .5f, 0.f});
    list->clear_texture_float(pass->GetLitScene(), rhi::all_subresources, {5.f, 5.f, 5.f, 5.f});
    pass->RenderLighting(*list, glm::dmat4(1.0), glm::dmat4(1.0));
    list->close();
    vulkan_test::run(*device, *list);
    EXPECT_EQ(pass->LastGroupCount(), (std::array<std::uint32_t, 2>{241, 136}));
    auto const bytes = vulkan_test::read_back(*device, pass->GetLitScene());
    ASSERT_EQ(bytes.size(), 1921u * 1081u * 8u);
    // The four corners: the first pixel, the end of the first row, the start of the last row and
    // the last pixel.
    for (std::size_t pixel :
         {std::size_t{0}, std::size_t{1920}, std::size_t{1921 * 1080}, std::size_t{1921 * 1081 - 1}})
    {
        std::uint16_t red = 0;
        std::memcpy(&red, bytes.data() + pixel * 8, 2);
        EXPECT_EQ(vulkan_test::half_to_float(red), .5f) << pixel;
    }
    // Checked by hand, as the fixture's TearDown does not run for this test. A write outside the
    // image would be reported here.
    EXPECT_EQ(lines.count_starting_with("Validation Error"), 0u);
}

} // namespace
