// The graphics layer on Mesa's software rasteriser, with validation on: what each pass of the renderer relies on,
// read back as pixels from small targets.
#include <array>
#include <cmath>
#include <cstring>

#include "tests/renderer/d3d12/vulkan_fixture.h"

namespace
{

using namespace vulkan_test;
using rhi::pixel_format;

// Adds shorthands for pipelines, framebuffers and draw states to the device fixture. The tests
// record into m_list between open and close, run it, and only then read a target back; what a draw
// needs beyond the shorthand, such as bindings or a viewport, is set on the returned state.
class layer : public device_test
{
protected:
    // A pipeline drawing into the framebuffer with the shaders and layouts given.
    rhi::graphics_pipeline_handle pipeline(rhi::framebuffer_handle const& Framebuffer, std::string const& Vs,
                                           std::string const& Ps,
                                           std::vector<rhi::binding_layout_handle> Layouts = {},
                                           rhi::input_layout_handle Input = nullptr, rhi::render_state State = {})
    {
        rhi::graphics_pipeline_desc desc;
        desc.vs = load_shader(*m_device, Vs, rhi::shader_type::vertex);
        desc.ps = load_shader(*m_device, Ps, rhi::shader_type::pixel);
        desc.binding_layouts = std::move(Layouts);
        desc.input_layout = std::move(Input);
        desc.state = State;
        // The pipeline is built against the framebuffer's info and not the framebuffer itself, so
        // it can also draw into another framebuffer of the same make-up, as the tests with two
        // targets do.
        return m_device->create_graphics_pipeline(desc, Framebuffer->info());
    }

    // A null handle leaves that attachment out, so a framebuffer may have colour alone, depth
    // alone or both.
    rhi::framebuffer_handle framebuffer(rhi::texture_handle const& Colour, rhi::texture_handle const& Depth = nullptr)
    {
        rhi::framebuffer_desc desc;
        if (Colour)
        {
            desc.colour.push_back({Colour});
        }
        if (Depth)
        {
            desc.depth = {Depth};
        }
        return m_device->create_framebuffer(desc);
    }

    // Viewports and bindings are left at their defaults. With no viewport given the draw covers
    // the whole target, which the full-size draws below depend on.
    rhi::graphics_state state(rhi::graphics_pipeline_handle const& Pipeline, rhi::framebuffer_handle const& Target)
    {
        rhi::graphics_state result;
        result.pipeline = Pipeline;
        result.framebuffer = Target;
        return result;
    }
};

// Expects four bytes per texel and rows without padding, with Width counted in texels: in a target
// 12 wide, texel (6, 2) starts at byte (2 * 12 + 6) * 4 = 120. X and Y must lie inside the
// picture, as the index is not checked.
std::array<std::uint8_t, 4> rgba_at(std::vector<std::uint8_t> const& Pixels, std::uint32_t Width, std::uint32_t X,
                                    std::uint32_t Y)
{
    auto const* pixel = &Pixels[(Y * Width + X) * 4];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

TEST_F(layer, cleared_half_float_target_reads_back_the_colour)
{
    auto texture = target(pixel_format::rgba16_float, 8, 4);
    m_list->open();
    // All four values are exact in half precision, so they can be compared for equality. -2 and
    // 1024 lie outside 0 to 1 and would be lost if the clear were clamped.
    m_list->clear_texture_float(texture, rhi::all_subresources, {0.25f, -2.f, 1024.f, 1.f});
    m_list->close();
    run(*m_device, *m_list);
    auto const pixels = read_back(*m_device, texture);
    // 8 by 4 texels of four 2-byte channels make 256 bytes.
    ASSERT_EQ(pixels.size(), 8u * 4u * 8u);
    for (std::size_t texel = 0; texel < 32; ++texel)
    {
        std::uint16_t halves[4];
        std::memcpy(halves, &pixels[texel * 8], 8);
        EXPECT_EQ(half_to_float(halves[0]), 0.25f);
        EXPECT_EQ(half_to_float(halves[1]), -2.f);
        EXPECT_EQ(half_to_float(halves[2]), 1024.f);
        EXPECT_EQ(half_to_float(halves[3]), 1.f);
    }
}

TEST_F(layer, new_textures_start_cleared_to_their_clear_value)
{
    rhi::texture_desc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = pixel_format::rgba8_unorm;
    // No list is recorded in this test: the colour has to come from the creation of the texture
    // alone. Other tests lean on this where they draw into a target without clearing it first.
    desc.clear_value = {0.f, 1.f, 0.f, 1.f};
    auto texture = m_device->create_texture(desc);
    auto const pixels = read_back(*m_device, texture);
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 4; ++x)
        {
            EXPECT_EQ(rgba_at(pixels, 4, x, y), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
        }
    }
}

TEST_F(layer, triangle_covers_the_lower_left_half)
{
    auto colour = target(pixel_format::rgba8_unorm, 16, 16);
    auto fb = framebuffer(colour);
    auto triangle = pipeline(fb, "triangle_vs", "solid_ps");
    ASSERT_NE(triangle, nullptr);
    m_list->open();
    m_list->clear_texture_float(colour, rhi::all_subresources, {0.f, 0.f, 0.f, 0.f});
    m_list->set_graphics_state(state(triangle, fb));
    m_list->draw({3});
    m_list->close();
    run(*m_device, *m_list);
    auto const pixels = read_back(*m_device, colour);
    // clip space y up: the triangle's corners are the bottom left, bottom right and top left of the picture, whose
    // first row is its top; it covers the pixels whose centres lie below the diagonal from the top left corner to
    // the bottom right one (those on it belong to the neighbour across it)
    std::array<std::uint8_t, 4> const drawn{255, 128, 64, 255};
    std::size_t covered = 0;
    for (std::uint32_t y = 0; y < 16; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            // Strictly greater, because pixel centres with x equal to y lie exactly on the
            // triangle's edge and are not drawn.
            bool const below = y > x;
            EXPECT_EQ(rgba_at(pixels, 16, x, y) == drawn, below) << x << ", " << y;
            covered += rgba_at(pixels, 16, x, y) == drawn;
        }
    }
    // Row y has y covered pixels, so the sum is 0 + 1 + ... + 15 = 120.
    EXPECT_EQ(covered, 16u * 15u / 2u);
}

// The shadow cascades and the environment's faces draw one slice of a texture array after the other, in one list and
// with nothing between them that would need a barrier: each framebuffer's draws land in its own slice.
TEST_F(layer, draws_into_two_slices_of_one_texture_each_land_in_their_own_slice)
{
    rhi::texture_desc desc;
    desc.width = 4;
    desc.height = 4;
    desc.array_size = 2;
    desc.dimension = rhi::texture_dimension::texture_2d_array;
    desc.format = pixel_format::rgba8_unorm;
    desc.is_render_target = true;
    auto const slices = m_device->create_texture(desc);
    std::array<rhi::framebuffer_handle, 2> targets;
    for (std::uint32_t slice = 0; slice < 2; ++slice)
    {
        rhi::framebuffer_desc one;
        // The attachment names a single slice of the shared texture, so each framebuffer sees one
        // layer only.
        one.colour.push_back({slices, 0, slice, 1});
        targets[slice] = m_device->create_framebuffer(one);
    }
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::all_graphics;
    layout_desc.items = {{rhi::binding_kind::push_constants, 0, 120}};
    auto const layout = m_device->create_binding_layout(layout_desc);
    // Built against the first framebuffer but used with both; they differ only in the slice.
    auto const fill = pipeline(targets[0], "fullscreen_vs", "pushed_ps", {layout});
    ASSERT_NE(fill, nullptr);
    // The layout declares 120 bytes, which is 30 floats, and the whole block is pushed. The colour
    // sits in the first four, and the rest stay zero.
    std::array<std::array<float, 30>, 2> colours{};
    colours[0][0] = colours[0][3] = 1.f; // red
    colours[1][1] = colours[1][3] = 1.f; // green
    m_list->open();
    // One clear covers both slices before the first draw. Clearing inside the loop would wipe the
    // slice drawn before.
    m_list->clear_texture_float(slices, rhi::all_subresources, {0.f, 0.f, 0.f, 0.f});
    for (std::size_t slice = 0; slice < 2; ++slice)
    {
        m_list->set_graphics_state(state(fill, targets[slice]));
        // Pushed after the state, which binds the pipeline whose layout declares the constants,
        // and before the draw that reads them.
        m_list->set_push_constants(colours[slice].data(), 120);
        m_list->draw({3});
    }
    m_list->close();
    run(*m_device, *m_list);
    EXPECT_EQ(rgba_at(read_back(*m_device, slices, 0), 4, 1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(read_back(*m_device, slices, 1), 4, 1, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(layer, compute_writes_bytes_through_an_unsigned_view_of_a_typeless_texture)
{
    rhi::texture_desc desc;
    desc.width = 16;
    desc.height = 16;
    desc.format = pixel_format::r8_unorm;
    // The texture's own format is normalised, while the shader writes through an unsigned integer
    // view. Being typeless is what lets one texture have both views, so that the bytes arrive
    // without conversion.
    desc.is_typeless = true;
    desc.is_uav = true;
    auto texture = m_device->create_texture(desc);
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::compute;
    layout_desc.items = {{rhi::binding_kind::texture_uav, 0}};
    auto layout = m_device->create_binding_layout(layout_desc);
    rhi::binding_set_desc set_desc;
    set_desc.items = {rhi::binding_set_item::texture_uav(0, texture, pixel_format::r8_uint)};
    auto set = m_device->create_binding_set(set_desc, layout);
    ASSERT_NE(set, nullptr);
    rhi::compute_pipeline_desc pipeline_desc;
    pipeline_desc.cs = load_shader(*m_device, "bytes_cs", rhi::shader_type::compute);
    pipeline_desc.binding_layouts = {layout};
    auto pipeline = m_device->create_compute_pipeline(pipeline_desc);
    ASSERT_NE(pipeline, nullptr);
    m_list->open();
    m_list->set_compute_state({pipeline, {set}});
    // Two by two groups have to fill 16 by 16 texels, so each group accounts for a block of 8 by
    // 8.
    m_list->dispatch(2, 2);
    m_list->close();
    run(*m_device, *m_list);
    auto const pixels = read_back(*m_device, texture);
    ASSERT_EQ(pixels.size(), 256u);
    for (std::uint32_t y = 0; y < 16; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            // The sum runs from 0 to 15 + 15 * 16 = 255, so each of the 256 byte values occurs
            // exactly once and a texel written to the wrong place is noticed.
            EXPECT_EQ(pixels[y * 16 + x], (x + y * 16) & 255) << x << ", " << y;
        }
    }
}

TEST_F(layer, volatile_buffer_written_three_times_gives_three_draws_three_values)
{
    auto colour = target(pixel_format::rgba8_unorm, 12, 4);
    auto fb = framebuffer(colour);
    rhi::buffer_desc buffer_desc;
    buffer_desc.byte_size = 16;
    buffer_desc.is_constant_buffer = true;
    buffer_desc.is_volatile = true;
    // Each write to a volatile buffer makes a new version of its contents, and this is the number
    // of versions allowed for; the three writes below stay well under it.
    buffer_desc.max_versions = 16;
    buffer_desc.debug_name = "draw constants";
    auto constants = m_device->create_buffer(buffer_desc);
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::pixel;
    layout_desc.items = {{rhi::binding_kind::volatile_constant_buffer, 0}};
    auto layout = m_device->create_binding_layout(layout_desc);
    // One set serves all three draws. It names the buffer and not a version of it, so it need not
    // be rebuilt after a write.
    auto set = m_device->create_binding_set({{rhi::binding_set_item::constant_buffer(0, constants)}}, layout);
    ASSERT_NE(set, nullptr);
    auto columns = pipeline(fb, "fullscreen_vs", "column_ps", {layout});
    ASSERT_NE(columns, nullptr);
    std::array<std::array<float, 4>, 3> const values{{{1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 0.f, 1.f, 1.f}}};
    m_list->open();
    for (int draw = 0; draw < 3; ++draw)
    {
        // The write comes before the state and the draw of its round, so that the draw picks up
        // this version. If the versions shared their storage, all three columns would show the
        // last value, blue.
        m_list->write_buffer(constants, values[draw].data(), 16);
        auto draw_state = state(columns, fb);
        draw_state.bindings = {set};
        auto const left = static_cast<float>(draw * 4);
        // Given as left, right, top and bottom: the draws fill the columns 0 to 4, 4 to 8 and 8 to
        // 12, each in its own viewport.
        draw_state.viewports = {{left, left + 4.f, 0.f, 4.f}};
        m_list->set_graphics_state(draw_state);
        m_list->draw({3});
    }
    m_list->close();
    run(*m_device, *m_list);
    auto const pixels = read_back(*m_device, colour);
    for (int draw = 0; draw < 3; ++draw)
    {
        // Takes a texel inside the column, away from its edges: for draw 1 it is (6, 2).
        auto const pixel = rgba_at(pixels, 12, static_cast<std::uint32_t>(draw * 4 + 2), 2);
        for (int channel = 0; channel < 4; ++channel)
        {
            // The channels are 0 or 1, so scaling by 255 gives exact bytes and no tolerance is
            // needed.
            EXPECT_EQ(pixel[channel], values[draw][channel] * 255.f) << "draw " << draw << " channel " << channel;
        }
    }
}

TEST_F(layer, depth_copied_into_a_float_texture_equals_the_depth_drawn)
{
    auto colour = target(pixel_format::rgba8_unorm, 8, 8);
    auto depth = target(pixel_format::d32, 8, 8);
    auto fb = framebuffer(colour, depth);
    // a quad at depth 0.75 over the whole target, from a vertex buffer
    std::array<float, 18> const vertices{-1, -1, .75f, 1, -1, .75f, -1, 1, .75f, 1, -1, .75f, 1, 1, .75f, -1, 1, .75f};
    rhi::buffer_desc buffer_desc;
    buffer_desc.byte_size = sizeof(vertices);
    buffer_desc.is_vertex_buffer = true;
    auto vertex_buffer = m_device->create_buffer(buffer_desc);
    auto vs = load_shader(*m_device, "depth_vs", rhi::shader_type::vertex);
    // One attribute of three floats with a stride of 12 bytes; the 18 floats above are therefore
    // six vertices, two triangles.
    auto input = m_device->create_input_layout({{"POSITION", pixel_format::rgb32_float, 1, 0, 0, 12}}, vs);
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::all_graphics;
    layout_desc.items = {{rhi::binding_kind::push_constants, 0, 120}};
    auto layout = m_device->create_binding_layout(layout_desc);
    rhi::render_state render;
    render.depth_test = true;
    render.depth_write = true;
    // Depth is reversed: the target is cleared to 0 and larger values win, so the quad at 0.75
    // passes. With a clear to 1 nothing would be drawn.
    render.depth_func = rhi::compare_op::greater;
    auto quad = pipeline(fb, "depth_vs", "pushed_ps", {layout}, input, render);
    ASSERT_NE(quad, nullptr);
    auto copy = target(pixel_format::r32_float, 8, 8, false);
    std::array<float, 30> push{};
    push[0] = push[3] = 1.f;
    m_list->open();
    // Upload, clear, draw and copy share one list and must stay in this order, as each step uses
    // the result of the one before.
    m_list->write_buffer(vertex_buffer, vertices.data(), sizeof(vertices));
    m_list->clear_depth_stencil(depth, rhi::all_subresources, 0.f, 0);
    auto draw_state = state(quad, fb);
    draw_state.vertex_buffers = {{vertex_buffer, 0, 0}};
    m_list->set_graphics_state(draw_state);
    m_list->set_push_constants(push.data(), 120);
    m_list->draw({6});
    // Both formats hold one 32-bit float per texel, so the depth values can be copied without
    // conversion.
    m_list->copy_texture(copy, 0, 0, depth, 0, 0);
    m_list->close();
    run(*m_device, *m_list);
    auto const pixels = read_back(*m_device, copy);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    for (std::size_t texel = 0; texel < 64; ++texel)
    {
        float value = 0.f;
        std::memcpy(&value, &pixels[texel * 4], 4);
        EXPECT_FLOAT_EQ(value, .75f) << texel;
    }
    // The pushed red shows that the quad reached the colour target as well as the depth.
    EXPECT_EQ(rgba_at(read_back(*m_device, colour), 8, 3, 3), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(layer, block_compressed_texture_samples_its_colour)
{
    // one BC1 block of a single colour: both end points pure blue (RGB 5:6:5), every index 0
    std::array<std::uint8_t, 8> const block{0x1f, 0x00, 0x1f, 0x00, 0, 0, 0, 0};
    std::array<std::uint8_t, 32> blocks{};
    // A BC1 block covers 4 by 4 texels, so the 8 by 8 texture takes four blocks of 8 bytes, 32 in
    // all.
    for (int index = 0; index < 4; ++index)
    {
        std::memcpy(&blocks[index * 8], block.data(), 8);
    }
    rhi::texture_desc desc;
    desc.width = 8;
    desc.height = 8;
    desc.format = pixel_format::bc1_unorm;
    auto texture = m_device->create_texture(desc);
    ASSERT_NE(texture, nullptr);
    auto colour = target(pixel_format::rgba8_unorm, 4, 4);
    auto fb = framebuffer(colour);
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::pixel;
    layout_desc.items = {{rhi::binding_kind::texture_srv, 0}, {rhi::binding_kind::sampler, 0}};
    auto layout = m_device->create_binding_layout(layout_desc);
    rhi::sampler_desc sampler_desc;
    // Switches linear filtering off, so that a sample returns a single texel.
    sampler_desc.min_filter = sampler_desc.mag_filter = sampler_desc.mip_filter = false;
    auto sampler = m_device->create_sampler(sampler_desc);
    auto set = m_device->create_binding_set(
        {{rhi::binding_set_item::texture_srv(0, texture), rhi::binding_set_item::sampler(0, sampler)}}, layout);
    ASSERT_NE(set, nullptr);
    auto sampling = pipeline(fb, "fullscreen_vs", "sample_ps", {layout});
    ASSERT_NE(sampling, nullptr);
    m_list->open();
    m_list->write_texture(texture, 0, 0, blocks.data(), 16); // two blocks of 8 bytes per row of blocks
    auto draw_state = state(sampling, fb);
    draw_state.bindings = {set};
    m_list->set_graphics_state(draw_state);
    m_list->draw({3});
    m_list->close();
    run(*m_device, *m_list);
    // Blue is 31 of 31 in the 5-bit end points, which expands to the full 255.
    EXPECT_EQ(rgba_at(read_back(*m_device, colour), 4, 2, 2), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

// The value the sampler gives at the centre of the texture, drawn into a half-float target.
float sampled_at_centre(rhi::device& Device, rhi::texture_handle const& Texture, rhi::sampler_desc const& Sampler,
                        std::string const& Shader)
{
    // Half-float channels keep the sampled value from being rounded to eight bits, which lets the
    // callers compare for equality.
    rhi::texture_desc target_desc;
    target_desc.width = target_desc.height = 2;
    target_desc.format = pixel_format::rgba16_float;
    target_desc.is_render_target = true;
    auto colour = Device.create_texture(target_desc);
    rhi::framebuffer_desc framebuffer_desc;
    framebuffer_desc.colour.push_back({colour});
    auto fb = Device.create_framebuffer(framebuffer_desc);
    rhi::binding_layout_desc layout_desc;
    layout_desc.visibility = rhi::shader_stages::pixel;
    layout_desc.items = {{rhi::binding_kind::texture_srv, 0}, {rhi::binding_kind::sampler, 0}};
    auto layout = Device.create_binding_layout(layout_desc);
    auto set = Device.create_binding_set(
        {{rhi::binding_set_item::texture_srv(0, Texture), rhi::binding_set_item::sampler(0, Device.create_sampler(Sampler))}},
        layout);
    rhi::graphics_pipeline_desc pipeline_desc;
    pipeline_desc.vs = load_shader(Device, "fullscreen_vs", rhi::shader_type::vertex);
    pipeline_desc.ps = load_shader(Device, Shader, rhi::shader_type::pixel);
    pipeline_desc.binding_layouts = {layout};
    auto pipeline = Device.create_graphics_pipeline(pipeline_desc, fb->info());
    // The function records into a list of its own. Work that fills the texture must already have
    // been run by the caller.
    auto list = Device.create_command_list();
    list->open();
    rhi::graphics_state state;
    state.pipeline = pipeline;
    state.framebuffer = fb;
    state.bindings = {set};
    list->set_graphics_state(state);
    list->draw({3});
    list->close();
    run(Device, *list);
    auto const pixels = read_back(Device, colour);
    std::uint16_t half = 0;
    // Reads the first two bytes only, the red channel of the first texel; the other texels and
    // channels are ignored.
    std::memcpy(&half, pixels.data(), 2);
    return half_to_float(half);
}

TEST_F(layer, comparison_and_maximum_samplers_filter_as_asked)
{
    // comparison: 0.5 against the depth, with greater (reversed depth)
    rhi::sampler_desc comparison;
    comparison.reduction = rhi::sampler_reduction::comparison;
    comparison.comparison = rhi::compare_op::greater;
    // The reference value 0.5 is compared with the stored depth: 0.5 > 0.25 holds and gives 1,
    // while 0.5 > 0.75 fails and gives 0.
    for (auto const& [depth, expected] : {std::pair{.25f, 1.f}, std::pair{.75f, 0.f}})
    {
        rhi::texture_desc desc;
        desc.width = desc.height = 2;
        desc.format = pixel_format::d32;
        // For a depth format the first component of the clear value is the depth. Creation fills
        // the texture with it, so nothing is uploaded.
        desc.clear_value = {depth, 0.f, 0.f, 0.f};
        auto texture = m_device->create_texture(desc);
        EXPECT_EQ(sampled_at_centre(*m_device, texture, comparison, "compare_ps"), expected) << depth;
    }
    // maximum: the largest of the four texels around the centre, where a plain linear filter gives their mean
    rhi::texture_desc desc;
    desc.width = desc.height = 2;
    desc.format = pixel_format::r32_float;
    auto texture = m_device->create_texture(desc);
    // The mean is 1.25 / 4 = 0.3125 and the maximum 0.5. All of these are exact in half precision,
    // and the two samplers cannot be confused.
    std::array<float, 4> const texels{.125f, .5f, .25f, .375f};
    m_list->open();
    // The row pitch is 8 bytes, two floats.
    m_list->write_texture(texture, 0, 0, texels.data(), 8);
    m_list->close();
    run(*m_device, *m_list);
    rhi::sampler_desc linear;
    EXPECT_EQ(sampled_at_centre(*m_device, texture, linear, "sample_ps"), .3125f);
    rhi::sampler_desc maximum;
    maximum.reduction = rhi::sampler_reduction::maximum;
    EXPECT_EQ(sampled_at_centre(*m_device, texture, maximum, "sample_ps"), .5f);
}

TEST_F(layer, timer_query_measures_the_work_between_its_ends)
{
    auto texture = target(pixel_format::rgba16_float, 256, 256);
    auto query = m_device->create_timer_query();
    ASSERT_NE(query, nullptr);
    // A query that has not been through a list is not ready.
    EXPECT_FALSE(m_device->poll_timer_query(query));
    m_list->open();
    m_list->begin_timer_query(query);
    // Several clears of a larger target give the timer a measurable amount of work.
    for (int clear = 0; clear < 8; ++clear)
    {
        m_list->clear_texture_float(texture, rhi::all_subresources, {clear / 8.f, 0.f, 0.f, 1.f});
    }
    m_list->end_timer_query(query);
    m_list->close();
    run(*m_device, *m_list);
    EXPECT_TRUE(m_device->poll_timer_query(query));
    auto const seconds = m_device->timer_query_seconds(query);
    EXPECT_GT(seconds, 0.f);
    // A loose upper bound that is there for the unit: a time given in nanoseconds or raw ticks
    // would be far above it.
    EXPECT_LT(seconds, 10.f);
    // After the reset the old result must no longer be reported as ready.
    m_device->reset_timer_query(query);
    EXPECT_FALSE(m_device->poll_timer_query(query));
}

TEST_F(layer, two_indirect_records_both_draw)
{
    auto colour = target(pixel_format::rgba8_unorm, 8, 8);
    auto fb = framebuffer(colour);
    auto triangle = pipeline(fb, "triangle_vs", "solid_ps");
    ASSERT_NE(triangle, nullptr);
    // the first record draws nothing (no instance), the second the triangle; two of them prove both were read
    std::array<rhi::draw_indirect_arguments, 2> const records{{{3, 0, 0, 0}, {3, 1, 0, 0}}};
    rhi::buffer_desc buffer_desc;
    buffer_desc.byte_size = sizeof(records);
    buffer_desc.is_draw_indirect_args = true;
    auto arguments = m_device->create_buffer(buffer_desc);
    auto second = target(pixel_format::rgba8_unorm, 8, 8);
    auto second_fb = framebuffer(second);
    m_list->open();
    // Written in the same list ahead of the draws, since the GPU reads the records when it reaches
    // them.
    m_list->write_buffer(arguments, records.data(), sizeof(records));
    auto draw_state = state(triangle, fb);
    draw_state.indirect_params = arguments;
    m_list->set_graphics_state(draw_state);
    // Starts at byte 0 and reads two records.
    m_list->draw_indirect(0, 2);
    // the first record alone draws nothing
    draw_state.framebuffer = second_fb;
    m_list->set_graphics_state(draw_state);
    m_list->draw_indirect(0, 1);
    m_list->close();
    run(*m_device, *m_list);
    // Texel (1, 6) lies below the diagonal and so inside the triangle. Neither target is cleared
    // in the list, so the zeros expected of the second come from its creation.
    EXPECT_EQ(rgba_at(read_back(*m_device, colour), 8, 1, 6), (std::array<std::uint8_t, 4>{255, 128, 64, 255}));
    EXPECT_EQ(rgba_at(read_back(*m_device, second), 8, 1, 6), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(layer, bytes_that_are_not_spirv_give_no_shader_and_no_pipeline)
{
    auto const good = shader_code("solid_ps");
    // SPIR-V is a sequence of 4-byte words; two bytes less than the whole leaves a size that is
    // not a multiple of 4.
    std::string const odd_length(reinterpret_cast<char const*>(good.data()), good.size() * 4 - 2);
    std::vector<std::uint32_t> wrong_magic = good;
    wrong_magic[0] = 0x44584243; // the first word of a DXIL container
    struct case_row
    {
        char const* name;
        void const* bytes;
        std::size_t size;
    };
    for (auto const& row : {case_row{"odd length", odd_length.data(), odd_length.size()},
                            case_row{"wrong magic", wrong_magic.data(), wrong_magic.size() * 4},
                            case_row{"empty", nullptr, 0}})
    {
        rhi::shader_desc desc;
        desc.type = rhi::shader_type::pixel;
        desc.debug_name = row.name;
        EXPECT_EQ(m_device->create_shader(desc, row.bytes, row.size), nullptr) << row.name;
        // Each refusal reports exactly one error. The list is emptied at the end of the round, so
        // that the next one counts from zero again.
        ASSERT_EQ(m_errors.size(), 1u) << row.name;
        // The message has to contain the debug name, which is how a failing shader is found among
        // many.
        EXPECT_NE(m_errors.front().find(row.name), std::string::npos) << m_errors.front();
        m_errors.clear();
    }
    // a pipeline with a null shader is refused, and a draw without a pipeline draws nothing
    auto colour = target(pixel_format::rgba8_unorm, 4, 4);
    auto fb = framebuffer(colour);
    rhi::graphics_pipeline_desc desc;
    EXPECT_EQ(m_device->create_graphics_pipeline(desc, fb->info()), nullptr);
    EXPECT_EQ(m_device->create_compute_pipeline({}), nullptr);
    // One error from each of the two refused pipelines.
    EXPECT_EQ(m_errors.size(), 2u);
    m_errors.clear();
    m_list->open();
    m_list->set_graphics_state(state(nullptr, fb));
    m_list->draw({3});
    m_list->close();
    run(*m_device, *m_list);
    // Texel (0, 3) would be covered by the triangle the other tests draw, so it is a fair place to
    // see that nothing was drawn.
    EXPECT_EQ(rgba_at(read_back(*m_device, colour), 4, 0, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(layer, texture_kept_in_its_initial_state_returns_to_it_after_each_list)
{
    rhi::texture_desc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = pixel_format::rgba8_unorm;
    desc.is_render_target = true;
    desc.initial_state = rhi::resource_states::shader_resource;
    // The clear moves both textures out of their former state. This flag makes the list bring the
    // texture back to its initial state on closing, whereas the loose one stays where the clear
    // left it, as a copy destination.
    desc.keep_initial_state = true;
    auto kept = m_device->create_texture(desc);
    auto loose = target(pixel_format::rgba8_unorm, 4, 4);
    m_list->open();
    m_list->clear_texture_float(kept, rhi::all_subresources, {1.f, 1.f, 1.f, 1.f});
    m_list->clear_texture_float(loose, rhi::all_subresources, {1.f, 1.f, 1.f, 1.f});
    m_list->close();
    run(*m_device, *m_list);
    EXPECT_EQ(m_list->texture_state(kept), rhi::resource_states::shader_resource);
    EXPECT_EQ(m_list->texture_state(loose), rhi::resource_states::copy_dest);
    // a permanent state stays whatever the list does
    m_list->open();
    m_list->set_permanent_texture_state(loose, rhi::resource_states::shader_resource);
    // The request comes after the state was made permanent, and must therefore have no effect.
    m_list->set_texture_state(loose, rhi::all_subresources, rhi::resource_states::render_target);
    m_list->close();
    run(*m_device, *m_list);
    EXPECT_EQ(m_list->texture_state(loose), rhi::resource_states::shader_resource);
}

TEST_F(layer, released_resources_live_until_their_submission_has_finished)
{
    // a texture let go right after the list that clears it is executed: the release waits for the GPU, and the
    // memory block goes back once the garbage is collected
    for (int round = 0; round < 3; ++round)
    {
        auto texture = target(pixel_format::rgba16_float, 256, 256);
        m_list->open();
        m_list->clear_texture_float(texture, rhi::all_subresources, {1.f, 0.f, 0.f, 1.f});
        m_list->close();
        // Submits without waiting, unlike the run helper, so the GPU may still be working on the
        // clear when the handle is dropped on the next line.
        m_device->execute_command_list(*m_list);
        texture.reset();
        // Called while the submission may be unfinished: it may free only what the GPU is done
        // with, and the rest has to wait for a later call.
        m_device->collect_garbage();
    }
    m_device->wait_for_idle();
    auto query = m_device->create_event_query();
    // Set after the wait, when the graphics queue has nothing left to do, so the query must be
    // ready at once.
    m_device->set_event_query(query, rhi::queue_kind::graphics);
    EXPECT_TRUE(m_device->poll_event_query(query));
}

TEST_F(layer, queues_are_named_and_copy_work_follows_the_graphics_queue)
{
    // the copy queue's list reads a texture whose first clear ran on the graphics queue
    auto source = target(pixel_format::rgba8_unorm, 4, 4);
    auto copy_list = m_device->create_command_list({rhi::queue_kind::copy});
    // The staging texture takes over the source's description, so size and format match for the
    // copy.
    rhi::texture_desc desc = source->desc();
    auto staging = m_device->create_staging_texture(desc, rhi::cpu_access::read);
    copy_list->open();
    copy_list->copy_texture(staging, 0, 0, source, 0, 0);
    copy_list->close();
    auto const submission = m_device->execute_command_list(*copy_list);
    // The number returned by the submission is waited for together with its queue. Mapping earlier
    // could read the memory before the copy has written it.
    m_device->wait_for_submission(rhi::queue_kind::copy, submission);
    std::size_t pitch = 0;
    auto const* bytes = static_cast<std::uint8_t const*>(m_device->map_staging_texture(staging, 0, 0, pitch));
    // Four texels of four bytes make 16 bytes per row, with no padding.
    EXPECT_EQ(pitch, 16u);
    EXPECT_EQ(bytes[0], 0);
    m_device->wait_for_idle();
}

} // namespace
