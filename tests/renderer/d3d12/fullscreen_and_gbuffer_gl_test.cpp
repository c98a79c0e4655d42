// The full-screen pass base and the G-buffers of the advanced renderer: an offscreen renderer on the software
// rasteriser with validation on; what the passes draw and what the targets hold is read back.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/fullscreen_pass.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

constexpr int window_width = 48;
constexpr int window_height = 32;

class advanced_targets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use m_device
        // without checking it.
        ASSERT_TRUE(m_renderer->init(nullptr));
        m_device = m_renderer->GetBackend()->GetDevice();
    }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so the renderer is still alive and
        // messages from its own destruction are not examined here.
        for (auto const& line : m_lines.take())
        {
            // rfind with position 0 can match only at the very start of the line, which makes it a
            // prefix test: 0 means the line is a validation error.
            EXPECT_NE(line.rfind("Validation Error", 0), 0u) << line;
        }
    }

    rhi::texture_handle colour_target(std::uint32_t Width, std::uint32_t Height, rhi::pixel_format Format)
    {
        return vulkan_test::make_target(*m_device, Format, Width, Height);
    }

    // Member order matters. The driver, the settings, the working folder and the log capture are
    // in place before the renderer is constructed, and since destruction runs backwards they are
    // undone only after it is gone.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, window_width};
    saved_value<int> m_height{Global.height, window_height};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    std::unique_ptr<NvRenderer> m_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
    // Borrowed from the renderer's back end and null until SetUp has run; objects made from it in
    // a test must not outlive m_renderer.
    rhi::device* m_device = nullptr;
};

// A full-screen pass with a test pixel shader, drawing into its own framebuffer or, without one, the base's.
class test_pass final : public FullScreenPass
{
public:
    // The shader is loaded here, so it is ready before Init or a direct call of CreatePipelineDesc
    // needs it. A null framebuffer is kept as null and makes GetFramebuffer defer to the base.
    test_pass(NvRendererBackend* Backend, char const* PixelShader, rhi::framebuffer_handle Framebuffer = nullptr)
        : FullScreenPass(Backend), m_framebuffer(std::move(Framebuffer))
    {
        m_pixel_shader = vulkan_test::load_shader(*Backend->GetDevice(), PixelShader, rhi::shader_type::pixel);
    }
    void CreatePipelineDesc(rhi::graphics_pipeline_desc& PipelineDesc) override
    {
        // The base goes first because it writes the quad's vertex shader, input layout and default
        // state over whatever the descriptor holds; the pass then adds only what is its own.
        FullScreenPass::CreatePipelineDesc(PipelineDesc);
        PipelineDesc.ps = m_pixel_shader;
    }
    rhi::framebuffer_handle GetFramebuffer() override
    {
        // Chosen anew on each call, not cached, so a pass without its own framebuffer follows the
        // base from one frame's back buffer to the next.
        return m_framebuffer ? m_framebuffer : FullScreenPass::GetFramebuffer();
    }
    // Needs Init first, since the pipeline is null until then. InitState supplies the pipeline,
    // framebuffer, viewport, scissor and quad, and the state has to be set on the list before Draw
    // uses it.
    void Render(rhi::command_list& CommandList) override
    {
        CommandList.begin_marker("Test pass");
        rhi::graphics_state state;
        InitState(state);
        CommandList.set_graphics_state(state);
        Draw(CommandList);
        CommandList.end_marker();
    }

private:
    rhi::shader_handle m_pixel_shader;
    rhi::framebuffer_handle m_framebuffer;
};

TEST_F(advanced_targets, the_pipeline_starts_from_the_default_state_of_a_full_screen_quad)
{
    auto target = colour_target(4, 4, rhi::pixel_format::rgba8_unorm);
    rhi::framebuffer_desc framebuffer;
    framebuffer.colour.push_back({target});
    test_pass pass(m_renderer->GetBackend(), "uv_ps", m_device->create_framebuffer(framebuffer));
    rhi::graphics_pipeline_desc desc;
    // The descriptor is dirtied on purpose: depth on, back faces culled and blending on for target
    // 5. A base that relied on fresh defaults would let these values through and fail the checks
    // below.
    desc.state.depth_test = desc.state.depth_write = true;
    desc.state.cull = rhi::cull_mode::back;
    desc.state.blend[5].enabled = true;
    pass.CreatePipelineDesc(desc);
    // Shared returns the objects kept for this back end, so the comparisons below are of handles:
    // the descriptor must hold the very same layout and shader, not equal copies.
    auto const shared = FullScreenPass::Shared(*m_renderer->GetBackend());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(desc.primitive, rhi::primitive_type::triangle_strip);
    EXPECT_EQ(desc.input_layout, shared->input_layout);
    EXPECT_EQ(desc.vs, shared->vertex_shader);
    EXPECT_EQ(shared->vertex_shader->desc().type, rhi::shader_type::vertex);
    EXPECT_FALSE(desc.state.depth_test);
    EXPECT_FALSE(desc.state.depth_write);
    EXPECT_EQ(desc.state.depth_func, rhi::compare_op::less);
    EXPECT_EQ(desc.state.cull, rhi::cull_mode::none);
    EXPECT_FALSE(desc.state.wireframe);
    // Factors one and zero with add replace the target's value by the shader's output, and mask
    // 0xf writes all four channels. The loop covers every target, including number 5 that was
    // dirtied above.
    for (auto const& blend : desc.state.blend)
    {
        EXPECT_FALSE(blend.enabled);
        EXPECT_EQ(blend.src, rhi::blend_factor::one);
        EXPECT_EQ(blend.dst, rhi::blend_factor::zero);
        EXPECT_EQ(blend.src_alpha, rhi::blend_factor::one);
        EXPECT_EQ(blend.dst_alpha, rhi::blend_factor::zero);
        EXPECT_EQ(blend.op, rhi::blend_op::add);
        EXPECT_EQ(blend.write_mask, 0xf);
    }
    auto const& quad = shared->quad->desc();
    EXPECT_EQ(quad.byte_size, 32u);
    EXPECT_TRUE(quad.debug_name.empty());
    EXPECT_TRUE(quad.is_vertex_buffer);
    EXPECT_EQ(quad.cpu, rhi::cpu_access::write);
    EXPECT_EQ(quad.initial_state, rhi::resource_states::vertex_buffer);
    EXPECT_TRUE(quad.keep_initial_state);
    // no pipeline before Init
    EXPECT_EQ(pass.GetPipeline(), nullptr);
}

TEST_F(advanced_targets, a_1920_by_1080_framebuffer_gives_the_whole_viewport_and_scissor)
{
    auto target = colour_target(1920, 1080, rhi::pixel_format::rgba8_unorm);
    rhi::framebuffer_desc framebuffer;
    framebuffer.colour.push_back({target});
    test_pass pass(m_renderer->GetBackend(), "uv_ps", m_device->create_framebuffer(framebuffer));
    // GetPipeline is null before Init, so without this call the pipeline comparison further down
    // would prove nothing.
    ASSERT_TRUE(pass.Init());
    rhi::graphics_state state;
    pass.InitState(state);
    ASSERT_EQ(state.viewports.size(), 1u);
    auto const& viewport = state.viewports.front();
    EXPECT_EQ(viewport.min_x, 0.f);
    // Viewport and scissor hold edges, not sizes; with a minimum of 0 the maximum equals the full
    // width or height.
    EXPECT_EQ(viewport.max_x, 1920.f);
    EXPECT_EQ(viewport.min_y, 0.f);
    EXPECT_EQ(viewport.max_y, 1080.f);
    EXPECT_EQ(viewport.min_z, 0.f);
    EXPECT_EQ(viewport.max_z, 1.f);
    ASSERT_EQ(state.scissor_rects.size(), 1u);
    auto const& scissor = state.scissor_rects.front();
    EXPECT_EQ(scissor.min_x, 0);
    EXPECT_EQ(scissor.min_y, 0);
    EXPECT_EQ(scissor.max_x, 1920);
    EXPECT_EQ(scissor.max_y, 1080);
    EXPECT_EQ(state.pipeline, pass.GetPipeline());
    EXPECT_EQ(state.framebuffer, pass.GetFramebuffer());
    ASSERT_EQ(state.vertex_buffers.size(), 1u);
    EXPECT_EQ(state.vertex_buffers.front().buffer, FullScreenPass::Shared(*m_renderer->GetBackend())->quad);
    EXPECT_EQ(state.vertex_buffers.front().slot, 0u);
    EXPECT_EQ(state.vertex_buffers.front().offset, 0u);
    // The base binds no resources, so a pass whose shader reads any has to add its own bindings
    // after InitState.
    EXPECT_TRUE(state.bindings.empty());
}

TEST_F(advanced_targets, the_quad_covers_the_target_with_coordinates_from_the_top_left)
{
    // Width and height differ so that swapped axes cannot pass unnoticed.
    constexpr std::uint32_t width = 8;
    constexpr std::uint32_t height = 4;
    auto target = colour_target(width, height, rhi::pixel_format::rgba16_float);
    rhi::framebuffer_desc framebuffer;
    framebuffer.colour.push_back({target});
    test_pass pass(m_renderer->GetBackend(), "uv_ps", m_device->create_framebuffer(framebuffer));
    ASSERT_TRUE(pass.Init());
    auto list = m_device->create_command_list();
    list->open();
    // 9 lies outside the 0 to 1 range of the coordinates and alpha 0 differs from the shader's 1,
    // so a pixel the quad misses keeps a value that fails.
    list->clear_texture_float(target, rhi::all_subresources, {9.f, 9.f, 9.f, 0.f});
    pass.Render(*list);
    list->close();
    vulkan_test::run(*m_device, *list);
    auto const bytes = vulkan_test::read_back(*m_device, target);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::array<std::uint16_t, 4> texel{};
            // A texel is four 16-bit halves, 8 bytes, and rows follow each other without padding:
            // pixel (3, 2) starts at (2 * 8 + 3) * 8 = 152.
            std::memcpy(texel.data(), bytes.data() + (y * width + x) * 8, 8);
            // every pixel written, with the coordinate of its centre
            EXPECT_NEAR(vulkan_test::half_to_float(texel[0]), (x + .5f) / width, 1e-3f) << x << ", " << y;
            // The first row in memory is the top one and must read 0.5 / 4 = 0.125; a quad with
            // its vertical coordinate flipped would give 0.875 there.
            EXPECT_NEAR(vulkan_test::half_to_float(texel[1]), (y + .5f) / height, 1e-3f) << x << ", " << y;
            EXPECT_EQ(vulkan_test::half_to_float(texel[3]), 1.f) << x << ", " << y;
        }
    }
}

TEST_F(advanced_targets, passes_share_the_back_ends_objects_and_another_back_end_has_its_own)
{
    auto* backend = m_renderer->GetBackend();
    test_pass first(backend, "solid_ps");
    test_pass second(backend, "uv_ps");
    ASSERT_TRUE(first.Init());
    ASSERT_TRUE(second.Init());
    rhi::graphics_pipeline_desc one;
    rhi::graphics_pipeline_desc two;
    first.CreatePipelineDesc(one);
    second.CreatePipelineDesc(two);
    EXPECT_EQ(one.vs, two.vs);
    EXPECT_EQ(one.input_layout, two.input_layout);
    // Only the quad, its layout and the vertex shader are shared. The pipeline includes the pixel
    // shader, so each pass has its own.
    EXPECT_NE(first.GetPipeline(), second.GetPipeline());
    rhi::graphics_state a;
    rhi::graphics_state b;
    first.InitState(a);
    second.InitState(b);
    EXPECT_EQ(a.vertex_buffers.front().buffer, b.vertex_buffers.front().buffer);

    // a second renderer in the process: its passes use objects of its own device, and the first renderer's go
    // with it
    auto other = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
    ASSERT_TRUE(other->init(nullptr));
    auto const mine = FullScreenPass::Shared(*backend);
    auto const theirs = FullScreenPass::Shared(*other->GetBackend());
    ASSERT_NE(theirs, nullptr);
    // An object belongs to the device that made it, so handing one back end's quad or shader to a
    // pass on another would be an error; sharing has to be per back end and not per process.
    EXPECT_NE(mine->quad, theirs->quad);
    EXPECT_NE(mine->vertex_shader, theirs->vertex_shader);
    // Declared after the second renderer and therefore destroyed before it, as are the handles in
    // theirs; the pass never outlives its back end.
    test_pass on_other(other->GetBackend(), "uv_ps");
    EXPECT_TRUE(on_other.Init());
}

TEST_F(advanced_targets, a_pass_on_the_base_framebuffer_draws_into_each_frames_back_buffer)
{
    auto* backend = m_renderer->GetBackend();
    // With a single back buffer the two frames would draw into the same one and the last check
    // could not hold.
    ASSERT_GE(backend->GetBackBufferCount(), 2u);
    test_pass pass(backend, "solid_ps");
    ASSERT_TRUE(pass.Init());
    std::vector<std::uint32_t> drawn;
    for (int frame = 0; frame < 2; ++frame)
    {
        // the frame clears its back buffer to black; the pass then covers it
        ASSERT_TRUE(m_renderer->render());
        // Read after render() and before swap_buffers(), while the index still names the buffer
        // that this frame draws into.
        auto const index = backend->GetCurrentBackBufferIndex();
        auto list = m_device->create_command_list();
        list->open();
        // The pass was built once, before the loop, so the second round passes only if it looks up
        // the current framebuffer when drawing.
        pass.Render(*list);
        list->close();
        vulkan_test::run(*m_device, *list);
        auto const pixels = vulkan_test::read_back(*m_device, backend->GetBackBuffer(index));
        // solid_ps writes (1, 0.5, 0.25, 1)
        for (std::size_t at = 0; at < pixels.size(); at += 4 * 37)
        {
            // Every 37th pixel is sampled, at 4 bytes a pixel. 37 shares no factor with the width
            // of 48, so the samples move across the columns instead of staying in one.
            ASSERT_EQ(pixels[at], 255) << frame << " " << at;
            // 0.5 * 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
            ASSERT_NEAR(pixels[at + 1], 128, 1) << frame << " " << at;
        }
        drawn.push_back(index);
        m_renderer->swap_buffers();
    }
    // Two different indices show that both rounds really tested separate buffers.
    EXPECT_NE(drawn[0], drawn[1]);
}

// ---- the G-buffers

struct target_row
{
    // Pointer to the getter, called as (gbuffer->*row.get)(), which lets one loop visit every
    // colour target. The getter returns a reference to the G-buffer's own handle, and that handle
    // is null when the target does not exist.
    rhi::texture_handle const& (NvGbuffer::*get)() const;
    char const* name;
    rhi::pixel_format format;
    std::array<float, 4> clear;
};

// Row order is part of the test: the row's index is also the attachment number that
// expect_framebuffer compares, so a new target goes in at its place in the framebuffer. For the
// two-channel motion format the last two clear values are only padding.
std::vector<target_row> const colour_rows{
    {&NvGbuffer::GetDiffuse, "GBuffer Diffuse", rhi::pixel_format::r10g10b10a2_unorm, {0.f, 0.f, 0.f, 0.f}},
    {&NvGbuffer::GetEmission, "GBuffer Emission", rhi::pixel_format::rgba16_float, {0.f, 0.f, 0.f, 0.f}},
    {&NvGbuffer::GetParams, "GBuffer Params", rhi::pixel_format::rgba8_unorm, {0.f, 0.f, 0.f, 0.f}},
    {&NvGbuffer::GetNormal, "GBuffer Normal", rhi::pixel_format::r10g10b10a2_unorm, {.5f, .5f, 1.f, 0.f}},
    {&NvGbuffer::GetMotion, "GBuffer Motion", rhi::pixel_format::rg16_float, {0.f, 0.f, 0.f, 0.f}},
};

// Holds for colour and depth targets alike: one mip, one sample, usable both as render target and
// as shader resource. Slices is 6 for a cube, the layer count for an array and 1 for a plain
// texture.
void expect_target(rhi::texture_desc const& Desc, std::uint32_t Width, std::uint32_t Height,
                   rhi::texture_dimension Dimension, std::uint32_t Slices)
{
    EXPECT_EQ(Desc.width, Width) << Desc.debug_name;
    EXPECT_EQ(Desc.height, Height) << Desc.debug_name;
    EXPECT_EQ(Desc.depth, 1u);
    EXPECT_EQ(Desc.mip_levels, 1u);
    EXPECT_EQ(Desc.sample_count, 1u);
    EXPECT_EQ(Desc.dimension, Dimension) << Desc.debug_name;
    EXPECT_EQ(Desc.array_size, Slices) << Desc.debug_name;
    EXPECT_TRUE(Desc.is_shader_resource);
    EXPECT_TRUE(Desc.is_render_target);
    EXPECT_EQ(Desc.initial_state, rhi::resource_states::shader_resource);
    EXPECT_TRUE(Desc.keep_initial_state);
}

TEST_F(advanced_targets, the_renderer_makes_the_main_cube_and_shadow_gbuffers)
{
    struct row
    {
        NvGbuffer const* gbuffer;
        std::uint32_t side_x, side_y;
        rhi::texture_dimension dimension;
        std::uint32_t slices;
        bool depth_only;
    };
    // Shadow sizes come from the renderer's configuration, so the test follows a changed
    // resolution or cascade count; the cube's 512 is fixed here.
    auto const shadow = static_cast<std::uint32_t>(m_renderer->GetConfig()->shadow_resolution);
    auto const cascades = static_cast<std::uint32_t>(m_renderer->GetConfig()->shadow_cascades.size());
    // One cascade gives a plain 2D texture, more give an array with a slice for each: with 3
    // cascades, a 2D array of 3.
    auto const shadow_dimension =
        cascades > 1 ? rhi::texture_dimension::texture_2d_array : rhi::texture_dimension::texture_2d;
    for (auto const& [gbuffer, width, height, dimension, slices, depth_only] :
         {row{m_renderer->GetGbuffer(), window_width, window_height, rhi::texture_dimension::texture_2d, 1, false},
          row{m_renderer->GetEnvironmentGbuffer(), 512, 512, rhi::texture_dimension::texture_cube, 6, false},
          row{m_renderer->GetShadowGbuffer(), shadow, shadow, shadow_dimension, cascades, true}})
    {
        // Fatal, because everything after it dereferences the pointer.
        ASSERT_NE(gbuffer, nullptr);
        EXPECT_EQ(gbuffer->IsDepthOnly(), depth_only);
        for (auto const& target : colour_rows)
        {
            auto const& texture = (gbuffer->*target.get)();
            if (depth_only)
            {
                // A depth-only G-buffer still answers the colour getters, with null handles, so
                // callers have to check before use.
                EXPECT_EQ(texture, nullptr) << target.name;
                continue;
            }
            ASSERT_NE(texture, nullptr) << target.name;
            EXPECT_EQ(texture->desc().debug_name, target.name);
            EXPECT_EQ(texture->desc().format, target.format) << target.name;
            EXPECT_EQ(texture->desc().clear_value, target.clear) << target.name;
            expect_target(texture->desc(), width, height, dimension, slices);
        }
        ASSERT_NE(gbuffer->GetDepth(), nullptr);
        auto const& depth = gbuffer->GetDepth()->desc();
        EXPECT_EQ(depth.debug_name, "GBuffer Deph");
        EXPECT_EQ(depth.format, rhi::pixel_format::d32);
        // Depth is written as a depth target and also read by shaders; in Direct3D a resource
        // viewed in both ways is created typeless.
        EXPECT_TRUE(depth.is_typeless);
        // With reversed depth 0 is the far end, so a cleared target means nothing has been drawn
        // there yet.
        EXPECT_EQ(depth.clear_value[0], 0.f);
        expect_target(depth, width, height, dimension, slices);

        // the all-slices framebuffer and one per slice, colour in the order diffuse, emission, params, normal, motion
        auto expect_framebuffer =
            [&](rhi::framebuffer_handle const& Framebuffer, std::uint32_t Slice, std::uint32_t Count)
        {
            // An ASSERT inside a lambda leaves only the lambda, which must return void for it to
            // compile; the caller goes on with the next framebuffer.
            ASSERT_NE(Framebuffer, nullptr);
            auto const& desc = Framebuffer->desc();
            EXPECT_EQ(desc.depth.texture, gbuffer->GetDepth());
            EXPECT_EQ(desc.depth.slice, Slice);
            EXPECT_EQ(desc.depth.slice_count, Count);
            // Checked fatally before the loop below, which uses the attachment number as an index
            // into colour_rows and would run past its end with more than five.
            ASSERT_EQ(desc.colour.size(), depth_only ? 0u : 5u);
            for (std::size_t n = 0; n < desc.colour.size(); ++n)
            {
                EXPECT_EQ(desc.colour[n].texture, (gbuffer->*colour_rows[n].get)()) << n;
                EXPECT_EQ(desc.colour[n].slice, Slice);
                EXPECT_EQ(desc.colour[n].slice_count, Count);
                EXPECT_EQ(desc.colour[n].mip, 0u);
            }
            EXPECT_EQ(Framebuffer->info().width, width);
            // Layers follow the slices attached, not those of the texture: a cube's whole
            // framebuffer has 6 layers, the one for a single face has 1.
            EXPECT_EQ(Framebuffer->info().layers, Count);
        };
        expect_framebuffer(gbuffer->GetFramebuffer(), 0, slices);
        // Fatal, since the loop below takes slices as the range of valid indices.
        ASSERT_EQ(gbuffer->SliceCount(), slices);
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            expect_framebuffer(gbuffer->GetSliceFramebuffer(slice), slice, 1);
        }
        // The index one past the last slice is answered with null instead of reading beyond the
        // stored framebuffers.
        EXPECT_EQ(gbuffer->GetSliceFramebuffer(slices), nullptr);
    }
    // the renderer publishes the shadow depths and draws its forward pass onto the main depth
    EXPECT_EQ(m_renderer->FindResource("shadow_depths", 1).resource, m_renderer->GetShadowGbuffer()->GetDepth());
    EXPECT_EQ(m_renderer->GetForwardFramebuffer()->desc().depth.texture, m_renderer->GetGbuffer()->GetDepth());
}

TEST_F(advanced_targets, array_sizes_give_plain_arrays_and_a_second_init_replaces_the_slices)
{
    // One object is initialised again and again, with slice counts going 4, 1, 1, 6, 2;
    // framebuffers left over from an earlier round would show as a wrong SliceCount.
    NvGbuffer gbuffer(m_renderer.get());
    struct row
    {
        // 0 is taken as 1, and a cube ignores the value: size 3 with cube set still gives 6
        // slices.
        std::uint32_t array_size;
        bool cube;
        rhi::texture_dimension dimension;
        std::uint32_t slices;
    };
    for (auto const& [array_size, cube, dimension, slices] :
         {row{4, false, rhi::texture_dimension::texture_2d_array, 4},
          row{1, false, rhi::texture_dimension::texture_2d, 1}, row{0, false, rhi::texture_dimension::texture_2d, 1},
          row{3, true, rhi::texture_dimension::texture_cube, 6},
          row{2, false, rhi::texture_dimension::texture_2d_array, 2}})
    {
        ASSERT_TRUE(gbuffer.Init(8, 8, cube, true, array_size)) << array_size;
        EXPECT_EQ(gbuffer.GetDepth()->desc().dimension, dimension) << array_size;
        EXPECT_EQ(gbuffer.GetDepth()->desc().array_size, slices) << array_size;
        EXPECT_EQ(gbuffer.SliceCount(), slices) << array_size;
        EXPECT_EQ(gbuffer.GetFramebuffer()->info().layers, slices) << array_size;
        EXPECT_EQ(gbuffer.GetDiffuse(), nullptr);
    }
    // colour targets again after depth-only
    ASSERT_TRUE(gbuffer.Init(16, 8, false, false, 1));
    // The same object was depth-only until now, so its null colour handles must be filled again by
    // Init.
    EXPECT_NE(gbuffer.GetDiffuse(), nullptr);
    EXPECT_EQ(gbuffer.GetFramebuffer()->desc().colour.size(), 5u);
}

// The channels of a texel of one of the G-buffer's formats, as floats.
std::array<float, 4> texel_of(std::vector<std::uint8_t> const& Bytes, rhi::pixel_format Format, std::size_t Index)
{
    switch (Format)
    {
    case rhi::pixel_format::r10g10b10a2_unorm:
    {
        // Copied out with memcpy because the byte vector promises no alignment or type for a
        // direct 32-bit read.
        std::uint32_t bits = 0;
        std::memcpy(&bits, Bytes.data() + Index * 4, 4);
        // Red sits in the lowest 10 bits, then green and blue, with alpha in the top 2; after the
        // shift by 30 only those two bits are left, so alpha needs no mask. A stored 512 reads as
        // 512 / 1023, about 0.5005.
        return {(bits & 1023) / 1023.f, ((bits >> 10) & 1023) / 1023.f, ((bits >> 20) & 1023) / 1023.f,
                (bits >> 30) / 3.f};
    }
    case rhi::pixel_format::rgba16_float:
    {
        std::array<std::uint16_t, 4> half{};
        std::memcpy(half.data(), Bytes.data() + Index * 8, 8);
        return {vulkan_test::half_to_float(half[0]), vulkan_test::half_to_float(half[1]),
                vulkan_test::half_to_float(half[2]), vulkan_test::half_to_float(half[3])};
    }
    case rhi::pixel_format::rgba8_unorm:
        return {Bytes[Index * 4] / 255.f, Bytes[Index * 4 + 1] / 255.f, Bytes[Index * 4 + 2] / 255.f,
                Bytes[Index * 4 + 3] / 255.f};
    case rhi::pixel_format::rg16_float:
    {
        std::array<std::uint16_t, 2> half{};
        std::memcpy(half.data(), Bytes.data() + Index * 4, 4);
        // The format has no blue or alpha; zeros fill the array.
        return {vulkan_test::half_to_float(half[0]), vulkan_test::half_to_float(half[1]), 0.f, 0.f};
    }
    case rhi::pixel_format::d32:
    {
        float depth = 0.f;
        std::memcpy(&depth, Bytes.data() + Index * 4, 4);
        return {depth, 0.f, 0.f, 0.f};
    }
    default:
        // No clear value in the table is negative, so a format without a case here fails the
        // comparison instead of passing by chance.
        return {-1.f, -1.f, -1.f, -1.f};
    }
}

TEST_F(advanced_targets, clear_sets_every_slice_to_the_clear_values_and_depth_only_touches_depth_alone)
{
    NvGbuffer cube(m_renderer.get());
    NvGbuffer shadow(m_renderer.get());
    ASSERT_TRUE(cube.Init(4, 4, true, false, 1));
    // Three depth-only slices beside the cube's six faces, so one run covers both layouts and both
    // kinds of clear.
    ASSERT_TRUE(shadow.Init(4, 4, false, true, 3));
    // something else in every target first
    auto list = m_device->create_command_list();
    list->open();
    for (auto const* gbuffer : {&cube, &shadow})
    {
        for (auto const& target : colour_rows)
        {
            // Null for the depth-only G-buffer, which has no colour target to fill.
            if (auto const& texture = (gbuffer->*target.get)())
            {
                // These values differ from every target's clear value in each channel, and depth
                // 0.5 differs from 0, so a clear that skips a target or a slice leaves a visible
                // trace.
                list->clear_texture_float(texture, rhi::all_subresources, {.25f, .75f, .25f, 1.f});
            }
        }
        list->clear_depth_stencil(gbuffer->GetDepth(), rhi::all_subresources, .5f, 0);
    }
    // Recorded in the same list after the fills, so the clears run last and their values are the
    // ones read back.
    cube.Clear(*list);
    shadow.Clear(*list);
    list->close();
    vulkan_test::run(*m_device, *list);
    for (auto const* gbuffer : {&cube, &shadow})
    {
        for (std::uint32_t slice = 0; slice < gbuffer->SliceCount(); ++slice)
        {
            // Each slice is read by itself; a clear that reached only slice 0 would leave 0.5 in
            // the others.
            auto const depth = vulkan_test::read_back(*m_device, gbuffer->GetDepth(), slice);
            for (std::size_t texel = 0; texel < 16; ++texel)
            {
                // Exact comparison is fine here because 0 has an exact 32-bit float value.
                ASSERT_EQ(texel_of(depth, rhi::pixel_format::d32, texel)[0], 0.f) << slice << " " << texel;
            }
            for (auto const& target : colour_rows)
            {
                auto const& texture = (gbuffer->*target.get)();
                if (!texture)
                {
                    continue;
                }
                auto const bytes = vulkan_test::read_back(*m_device, texture, slice);
                for (std::size_t texel = 0; texel < 16; ++texel)
                {
                    auto const value = texel_of(bytes, target.format, texel);
                    // Motion stores two channels, so only those two are compared.
                    auto const channels = target.format == rhi::pixel_format::rg16_float ? 2 : 4;
                    for (int channel = 0; channel < channels; ++channel)
                    {
                        // 0.5 has no exact 10-bit value: 511 / 1023 and 512 / 1023 are each about
                        // 0.0005 away, within the tolerance.
                        ASSERT_NEAR(value[channel], target.clear[channel], 1e-3f)
                            << target.name << " slice " << slice << " texel " << texel << " channel " << channel;
                    }
                }
            }
        }
    }
}

} // namespace

namespace
{

// The main G-buffer's size from "gfx.framebuffer.width" and "height": -1 is the window's; a size the device cannot
// make is taken as -1, with one line in the log.
TEST(advanced_main_target, sizes_the_device_cannot_make_fall_back_to_the_window)
{
    // Each row below needs a fresh renderer made after its settings, so the fixture's surroundings
    // are repeated as locals; declared outside the loop, they outlive every renderer.
    vulkan_test::software_driver driver;
    saved_value<bool> validation{Global.gfx_gldebug, true};
    saved_value<int> width{Global.width, window_width};
    saved_value<int> height{Global.height, window_height};
    working_folder const content{std::string(KQ29_SOURCE_DIR) + "/content"};
    struct row
    {
        int width_setting, height_setting;
        std::uint32_t width, height;
        // Number of log lines expected, one for a replaced dimension and none when both settings
        // are usable or −1.
        std::size_t lines;
    };
    // Each dimension falls back by itself: 64 by −7 becomes 64 by 32, and the good width is kept.
    // 0, a negative other than −1, and 1 << 20 = 1048576, far above what a device allows for a 2D
    // texture, are the refused cases.
    for (auto const& [width_setting, height_setting, expected_width, expected_height, lines] :
         {row{-1, -1, window_width, window_height, 0}, row{64, 20, 64, 20, 0}, row{0, 20, window_width, 20, 1},
          row{64, -7, 64, window_height, 1}, row{1 << 20, 1, window_width, 1, 1}})
    {
        // The settings must be in place before the renderer is made and initialised. Being locals
        // of the loop body, they are restored after that row's renderer has been destroyed.
        saved_value<int> setting_width{Global.gfx_framebuffer_width, width_setting};
        saved_value<int> setting_height{Global.gfx_framebuffer_height, height_setting};
        // A new capture for each row keeps one row's fallback line out of the next row's count.
        log_lines const log;
        NvRenderer renderer(NvRenderer::device_kind::direct3d12);
        ASSERT_TRUE(renderer.init(nullptr)) << width_setting << " " << height_setting;
        // The depth target stands for the whole G-buffer, whose colour targets are made with the
        // same size.
        auto const& desc = renderer.GetGbuffer()->GetDepth()->desc();
        EXPECT_EQ(desc.width, expected_width) << width_setting;
        EXPECT_EQ(desc.height, expected_height) << height_setting;
        EXPECT_EQ(log.count_starting_with("gfx.framebuffer."), lines) << width_setting << " " << height_setting;
        // An oversized width has to be replaced before a texture is created with it; otherwise the
        // validation layer would report the creation.
        EXPECT_EQ(log.count_starting_with("Validation Error"), 0u);
    }
}

} // namespace
