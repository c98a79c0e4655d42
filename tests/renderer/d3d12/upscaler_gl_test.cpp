// The temporal upscaler: its jitter sequence and matrix, its frame counter, and on the software rasteriser what it
// makes of pictures rendered as the jitter asks, read back from "FSR Output".
#include <cmath>
#include <set>

#include "renderer/d3d12/upscaler.h"
#include "tests/renderer/d3d12/pass_fixture.h"

namespace
{

using pass_test::image;

// Tests the jitter arithmetic on its own, then the upscaler with pictures whose right answer is
// known. The fixture's make creates the input textures and a fresh pass, and each call of frame
// advances the jitter, draws the scene function at the shifted pixel centres, uploads colour,
// motion and depth and dispatches. The output builds on earlier frames, so the picture tests run
// several before they judge it. A new call of make starts again with a new pass.
TEST(upscaler_jitter, phase_counts_follow_the_square_of_the_scale)
{
    struct row
    {
        std::uint32_t render, display, phases;
    };
    // Eight phases times the square of display over render size, rounded down: 960 to 1920 gives 8
    // * 4 = 32, 1280 to 1920 gives 8 * 2.25 = 18, and 1920 to 1280 gives 3.55, so 3. A render size
    // of 0 yields 1 instead of a division by zero.
    for (auto const& r : {row{1920, 1920, 8}, row{960, 1920, 32}, row{1280, 1920, 18}, row{1920, 1280, 3},
                          row{0, 1920, 1}})
    {
        EXPECT_EQ(NvFSR::JitterPhaseCount(r.render, r.display), r.phases) << r.render << " to " << r.display;
    }
}

TEST(upscaler_jitter, offsets_are_the_halton_points_within_half_a_pixel)
{
    // the first points of the bases 2 and 3, less a half
    EXPECT_EQ(NvFSR::JitterOffset(0, 8), glm::vec2(0.f, 1.f / 3.f - .5f));
    // Phase n takes the Halton point n + 1: phase 1 takes point 2, which is 1/4 in base 2 and 2/3
    // in base 3. Starting at point 0 would put phase 0 in the pixel's corner.
    EXPECT_EQ(NvFSR::JitterOffset(1, 8), glm::vec2(.25f - .5f, 2.f / 3.f - .5f));
    EXPECT_FLOAT_EQ(NvFSR::JitterOffset(2, 8).x, .75f - .5f);
    EXPECT_FLOAT_EQ(NvFSR::JitterOffset(2, 8).y, 1.f / 9.f - .5f);
    // The index wraps at the phase count, so callers may pass an ever-growing frame number.
    EXPECT_EQ(NvFSR::JitterOffset(8, 8), NvFSR::JitterOffset(0, 8));
    std::set<std::pair<float, float>> distinct;
    for (std::uint32_t phase = 0; phase < 32; ++phase)
    {
        auto const offset = NvFSR::JitterOffset(phase, 32);
        EXPECT_GE(offset.x, -.5f);
        EXPECT_LT(offset.x, .5f);
        EXPECT_GE(offset.y, -.5f);
        EXPECT_LT(offset.y, .5f);
        distinct.insert({offset.x, offset.y});
    }
    // No offset comes twice within a cycle, so each frame of it adds a new sample position.
    EXPECT_EQ(distinct.size(), 32u);
}

TEST(upscaler_jitter, the_matrix_moves_clip_space_by_twice_the_jitter_over_the_render_size)
{
    auto const matrix = NvFSR::JitterMatrix({.25f, -.5f}, 1920, 1080);
    // 2 * 0.25 / 1920. Clip space is 2 wide, hence the factor.
    EXPECT_NEAR(matrix[3][0], 0.000260417, 1e-9);
    // The sign of y is turned, as clip space points up and pixel rows run down: -2 * -0.5 / 1080.
    EXPECT_NEAR(matrix[3][1], 0.000925926, 1e-9);
    EXPECT_EQ(matrix[3][2], 0.0);
    EXPECT_EQ(matrix[3][3], 1.0);
    glm::dmat4 without = matrix;
    // glm matrices are indexed by column, so column 3 is the translation; with it cleared the
    // identity must remain.
    without[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(without, glm::dmat4(1.0));
}

class upscaler : public pass_test::offscreen_renderer
{
protected:
    // An upscaler from pictures of the render size to the display size, over textures of its own.
    void make(std::uint32_t RenderWidth, std::uint32_t RenderHeight, std::uint32_t DisplayWidth,
              std::uint32_t DisplayHeight)
    {
        m_colour = make_texture(image(RenderWidth, RenderHeight), rhi::pixel_format::rgba32_float, false);
        m_depth = make_texture(image(RenderWidth, RenderHeight), rhi::pixel_format::r32_float, false);
        m_motion = make_texture(image(RenderWidth, RenderHeight), rhi::pixel_format::rg32_float, false);
        m_pass = std::make_unique<NvFSR>(m_backend);
        // The inputs go in the order colour, depth, motion.
        ASSERT_TRUE(m_pass->Init({m_colour, m_depth, m_motion}, DisplayWidth, DisplayHeight));
    }

    // One frame: the jitter advanced, the picture the scene function gives at the jittered render pixels (their
    // centres moved back by the jitter, in display texture coordinates), dispatched; the output.
    template <typename Scene>
    image frame(Scene&& Function, image const* Motion = nullptr, image const* Depth = nullptr)
    {
        // Must come before the jitter is read, or the picture would be drawn with the offset of
        // the previous frame.
        m_pass->BeginFrame();
        auto const jitter = m_pass->Jitter();
        auto const width = m_pass->RenderWidth();
        auto const height = m_pass->RenderHeight();
        image picture(width, height);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                // With a jitter of 0.25, pixel 0 takes the scene at 0.25 / width instead of 0.5 /
                // width. The results lie in 0 to 1 whatever the size, so one scene function serves
                // any resolution.
                picture.at(x, y) = Function((x + .5f - jitter.x) / width, (y + .5f - jitter.y) / height);
            }
        }
        upload(m_colour, picture);
        // Without motion given, zero vectors say that nothing moved.
        upload(m_motion, Motion != nullptr ? *Motion : image(width, height));
        // Zero is the far end, as the upscaler takes reversed depth.
        upload(m_depth, Depth != nullptr ? *Depth : image(width, height));
        // The arguments are far plane, near plane and vertical field of view.
        run([&](rhi::command_list& List) { m_pass->Dispatch(List, 2000.f, .1f, 1.f); });
        return read(m_pass->Output());
    }

    rhi::texture_handle m_colour;
    rhi::texture_handle m_depth;
    rhi::texture_handle m_motion;
    std::unique_ptr<NvFSR> m_pass;
};

TEST_F(upscaler, the_frame_counter_starts_at_1_and_equal_sizes_cycle_8_phases)
{
    make(32, 24, 32, 24);
    EXPECT_EQ(m_pass->FrameCounter(), 0u);
    auto const& output = m_pass->Output()->desc();
    EXPECT_EQ(output.debug_name, "FSR Output");
    EXPECT_EQ(output.format, rhi::pixel_format::rgba16_float);
    EXPECT_EQ(m_pass->PhaseCount(), 8u);
    std::vector<glm::vec2> offsets;
    // Seventeen frames are two cycles of 8 and one more, so the comparison below has nine pairs,
    // the last of them across the second wrap.
    for (std::uint64_t frame = 1; frame <= 17; ++frame)
    {
        m_pass->BeginFrame();
        EXPECT_EQ(m_pass->FrameCounter(), frame);
        offsets.push_back(m_pass->Jitter());
        // The matrix has to use the render size, the size of the pixels being shifted.
        EXPECT_EQ(m_pass->GetJitterMatrix(), NvFSR::JitterMatrix(m_pass->Jitter(), 32, 24));
    }
    for (std::size_t frame = 0; frame + 8 < offsets.size(); ++frame)
    {
        EXPECT_EQ(offsets[frame], offsets[frame + 8]);
        EXPECT_NE(offsets[frame], offsets[frame + 1]);
    }
}

TEST_F(upscaler, the_dispatch_hands_over_the_fixed_description)
{
    make(40, 30, 80, 60);
    m_pass->BeginFrame();
    run([&](rhi::command_list& List) { m_pass->Dispatch(List, 1500.f, .1f, .9f); });
    // HDR colour, reversed depth, no exposure handed in
    EXPECT_EQ(NvFSR::context_flags, 41u);
    auto const& description = m_pass->LastDispatch();
    EXPECT_EQ(description.jitter_offset, m_pass->Jitter());
    // Motion vectors are stored as fractions of the picture; the render size turns them into
    // pixels.
    EXPECT_EQ(description.motion_vector_scale, glm::vec2(40.f, 30.f));
    EXPECT_EQ(description.render_width, 40u);
    EXPECT_EQ(description.render_height, 30u);
    EXPECT_TRUE(description.enable_sharpening);
    EXPECT_EQ(description.sharpness, .4f);
    // A fixed value, like the sharpness: the caller has no argument for either.
    EXPECT_EQ(description.frame_time_delta, 10.f);
    EXPECT_EQ(description.pre_exposure, 1.f);
    EXPECT_FALSE(description.reset);
    // Near and far come in the opposite order in the call, 1500 first.
    EXPECT_EQ(description.camera_near, .1f);
    EXPECT_EQ(description.camera_far, 1500.f);
    EXPECT_EQ(description.camera_fov_angle_vertical, .9f);
    EXPECT_EQ(m_pass->Output()->desc().width, 80u);
    EXPECT_EQ(m_pass->Output()->desc().height, 60u);
}

TEST_F(upscaler, a_flat_colour_passes_unchanged)
{
    // An ordinary HDR colour, black, and one with channels far apart, where a colour conversion or
    // sharpening would show its error first.
    for (auto const& colour : {glm::vec4(.3f, 2.5f, 7.f, 1.f), glm::vec4(0.f), glm::vec4(300.f, .01f, 1.f, 1.f)})
    {
        make(24, 16, 48, 32);
        image output;
        for (int frame = 0; frame < 10; ++frame)
        {
            // The loop variable hides the method of the same name, hence "this->".
            output = this->frame([&](float, float) { return colour; });
        }
        for (auto const& texel : output.texels)
        {
            for (int channel = 0; channel < 3; ++channel)
            {
                // The tolerance is 0.2 percent of the channel plus a small constant, without which
                // black would have to match exactly.
                ASSERT_NEAR(texel[channel], colour[channel], colour[channel] * 2e-3f + 1e-4f) << channel;
            }
        }
    }
}

// A still scene with detail finer than the render size resolves: a pattern of stripes and a disc.
glm::vec4 detailed(float U, float V)
{
    constexpr float pi = 3.14159265f;
    // The waves are 5.3 display pixels wide and 6.1 high on the 64 by 48 output, and the value
    // stays between 0.15 and 0.85.
    float value = .5f + .35f * std::sin(2.f * pi * U * 64.f / 5.3f) * std::cos(2.f * pi * V * 48.f / 6.1f);
    float const du = U - .55f;
    float const dv = V - .45f;
    if (du * du + dv * dv < .2f * .2f)
    {
        // Inside the disc the pattern is squeezed to 0.745 to 0.955, which leaves a hard edge as
        // well as fine detail.
        value = value * .3f + .7f;
    }
    return glm::vec4(value, value * .8f, 1.f - value, 1.f);
}

TEST_F(upscaler, a_still_scene_at_half_size_comes_closer_to_the_full_render_than_bilinear_enlargement)
{
    constexpr std::uint32_t display_w = 64;
    constexpr std::uint32_t display_h = 48;
    make(display_w / 2, display_h / 2, display_w, display_h);
    ASSERT_EQ(m_pass->PhaseCount(), 32u);
    image output;
    // One whole jitter cycle, so that each of the 32 sample positions has been seen once.
    for (std::uint32_t frame = 0; frame < m_pass->PhaseCount(); ++frame)
    {
        output = this->frame(detailed);
    }
    // the half-size render without jitter, enlarged bilinearly
    auto const render = [](int X, int Y) {
        // At the border a neighbour lies outside the picture, such as column -1 for display column
        // 0; the edge pixel stands in for it.
        X = std::clamp(X, 0, int(display_w / 2) - 1);
        Y = std::clamp(Y, 0, int(display_h / 2) - 1);
        return detailed((X + .5f) / (display_w / 2), (Y + .5f) / (display_h / 2));
    };
    double upscaled_error = 0.0;
    double bilinear_error = 0.0;
    for (std::uint32_t y = 0; y < display_h; ++y)
    {
        for (std::uint32_t x = 0; x < display_w; ++x)
        {
            auto const full = detailed((x + .5f) / display_w, (y + .5f) / display_h);
            // The display pixel's centre in render pixels, shifted so that whole numbers are
            // centres: column 0 gives -0.25, between columns -1 and 0 with weight 0.75 on the
            // latter.
            float const sx = (x + .5f) * .5f - .5f;
            float const sy = (y + .5f) * .5f - .5f;
            // floor is needed for the negative values, as a plain conversion to int would turn
            // -0.25 into 0.
            int const x0 = int(std::floor(sx));
            int const y0 = int(std::floor(sy));
            float const fx = sx - x0;
            float const fy = sy - y0;
            auto const bilinear = (render(x0, y0) * (1 - fx) + render(x0 + 1, y0) * fx) * (1 - fy) +
                                  (render(x0, y0 + 1) * (1 - fx) + render(x0 + 1, y0 + 1) * fx) * fy;
            for (int channel = 0; channel < 3; ++channel)
            {
                upscaled_error += std::pow(output.at(x, y)[channel] - full[channel], 2.0);
                bilinear_error += std::pow(bilinear[channel] - full[channel], 2.0);
            }
        }
    }
    RecordProperty("upscaled_rms", std::to_string(std::sqrt(upscaled_error / (display_w * display_h * 3))));
    RecordProperty("bilinear_rms", std::to_string(std::sqrt(bilinear_error / (display_w * display_h * 3))));
    // The sums are squared errors, so the factor 0.8 asks for an RMS lower by about a tenth.
    EXPECT_LT(upscaled_error, bilinear_error * .8);
}

TEST_F(upscaler, a_picture_moved_by_exact_motion_vectors_leaves_no_ghost)
{
    constexpr std::uint32_t side = 48;
    constexpr float step = 8.f;
    make(side, side, side, side);
    // a bright square, nearer than the dark ground
    auto const square_at = [](float Left) {
        // Left is captured by value because the returned function outlives this call.
        return [Left](float U, float V) {
            float const x = U * side;
            float const y = V * side;
            bool const inside = x >= Left && x < Left + 12.f && y >= 18.f && y < 30.f;
            return inside ? glm::vec4(5.f, 4.f, 3.f, 1.f) : glm::vec4(.1f, .1f, .1f, 1.f);
        };
    };
    // These frames fill the history with the square at its old place, which is what could leave a
    // ghost.
    for (int frame = 0; frame < 12; ++frame)
    {
        this->frame(square_at(10.f));
    }
    // moved right by 8 pixels: where it is now, its points were 8 pixels to the left
    image motion(side, side);
    image depth(side, side);
    for (std::uint32_t y = 18; y < 30; ++y)
    {
        for (std::uint32_t x = 18; x < 30; ++x)
        {
            // A vector points to where the point was: -8 / 48 of the width, which the render size
            // scales back to -8 pixels. The uncovered ground keeps zero motion, so its history
            // still holds the old square and has to be rejected.
            motion.at(x, y) = glm::vec4(-step / side, 0.f, 0.f, 0.f);
            depth.at(x, y) = glm::vec4(.5f);
        }
    }
    // A single frame after the move, so the ghost has no time to fade by itself.
    auto const output = this->frame(square_at(10.f + step), &motion, &depth);
    // where only the old square was (two pixels in from the new one's edges), the ground
    for (std::uint32_t y = 20; y < 28; ++y)
    {
        // The old square covered columns 10 to 21 and the new one covers 18 to 29, so only 10 to
        // 17 are uncovered.
        for (std::uint32_t x = 10; x < 16; ++x)
        {
            ASSERT_NEAR(output.at(x, y).x, .1f, .02f) << x << ", " << y;
        }
    }
    // inside the new square, the square
    for (std::uint32_t y = 20; y < 28; ++y)
    {
        for (std::uint32_t x = 20; x < 28; ++x)
        {
            ASSERT_NEAR(output.at(x, y).x, 5.f, .1f) << x << ", " << y;
        }
    }
}

} // namespace
