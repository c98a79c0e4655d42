// The renderer's texts for the debug panel, the draw range that follows the frame rate and the GL error text.
#include <gtest/gtest.h>

#include "renderer/opengl/render_pass.h"

namespace
{

using namespace renderer_opengl;

// One frame_timings object is changed in stages, so each check also depends on every value set
// before it.
TEST(frame_texts, timing_lines_follow_what_is_measured)
{
    frame_timings timings;
    timings.colour = 12.345f;
    timings.shadows = 3.5f;
    timings.swap = 0.25f;
    timings.user_interface = 1.f;
    timings.sections = 9;
    timings.gpu_nanoseconds = 16'666'999;
    // The total is colour, shadows and swap: 12.345 + 3.5 + 0.25 = 16.095, printed as 16.10. The
    // user interface's 1 ms is left out of the sum and has its own line after the GPU time.
    EXPECT_EQ(frame_timing_text(timings), "cpu frame total: 16.10 ms\n"
                                          " color: 12.35 ms (9 sectors)\n"
                                          " shadows: 3.50 ms\n"
                                          " swap: 0.25 ms\n"
                                          // whole microseconds: 16666, not 16667
                                          "gpu frame total: 16.666 ms\n"
                                          "uilayer: 1.00 ms\n");
    // no GPU time yet, or on GLES: no line; without shadows no shadow line; the texture store's line appended
    timings.gpu_nanoseconds = 0;
    timings.shadowmap = false;
    timings.textures = "textures: 3 (1 mb) in vram, 4 (2 mb) total";
    // Clearing shadowmap removes only the shadow line: the 3.5 ms still set in shadows stays in
    // the total, which is 16.10 as before. The textures text comes last, exactly as given and with
    // no line end added.
    EXPECT_EQ(frame_timing_text(timings), "cpu frame total: 16.10 ms\n"
                                          " color: 12.35 ms (9 sectors)\n"
                                          " swap: 0.25 ms\n"
                                          "uilayer: 1.00 ms\n"
                                          "textures: 3 (1 mb) in vram, 4 (2 mb) total");
    timings.gpu_nanoseconds = 5'000'000;
    timings.gles = true;
    // A GPU time of 5 ms is set here, so it is the gles flag alone that suppresses the line.
    EXPECT_EQ(frame_timing_text(timings).find("gpu frame total: "), std::string::npos);
}

TEST(frame_texts, statistics_in_fields_of_seven_without_a_last_line_end)
{
    draw_stats colour;
    colour.dynamics = 3;
    colour.models = 120;
    colour.drawcalls = 4500;
    colour.submodels = 900;
    colour.paths = 40;
    colour.shapes = 12;
    colour.traction = 7;
    colour.lines = 2;
    colour.particles = 55;
    draw_stats shadows;
    shadows.dynamics = 2;
    shadows.models = 30;
    shadows.drawcalls = 1000;
    shadows.submodels = 100;
    shadows.paths = 10;
    shadows.shapes = 1;
    // Rows that both passes fill read colour + shadows = sum, such as 4500 + 1000 = 5500.
    // Traction, lines and particles show the colour pass's count alone, and the triangle count is
    // passed in separately.
    EXPECT_EQ(frame_stats_text(123456, colour, shadows), "triangles:  123456\n"
                                                         "vehicles:        3 +      2 =      5\n"
                                                         "models:        120 +     30 =    150\n"
                                                         "drawcalls:    4500 +   1000 =   5500\n"
                                                         " submodels:    900 +    100 =   1000\n"
                                                         " paths:         40 +     10 =     50\n"
                                                         " shapes:        12 +      1 =     13\n"
                                                         " traction:       7\n"
                                                         " lines:          2\n"
                                                         "particles:      55");
}

TEST(draw_range, follows_the_frame_rate_in_steps_of_a_twentieth)
{
    // The fields follow the argument order of adapted_draw_range, with the result last. All are
    // floats, so two swapped values would still compile.
    struct row
    {
        float factor, framerate, target, average, deviation, maximum, expected;
    };
    // A non-zero target sets a single threshold and a floor of 0.5: 0.52 - 0.05 = 0.47 is held at
    // 0.5. With target 0, the average and deviation form a band, here 45 to 55 fps: 44 lowers the
    // factor, 56 raises it, 47 leaves it, and the floor is 1. The maximum caps rises in both
    // modes. No row sets both target and average, so their precedence is not pinned down here.
    for (auto const& [factor, framerate, target, average, deviation, maximum, expected] : {
             // "targetfps" 60: at 60.0 the factor rises, below it falls, not below 0.5
             row{1.f, 60.f, 60.f, 0.f, 5.f, 3.f, 1.05f},
             row{1.f, 59.f, 60.f, 0.f, 5.f, 3.f, 0.95f},
             row{0.52f, 30.f, 60.f, 0.f, 5.f, 3.f, 0.5f},
             row{3.f, 90.f, 60.f, 0.f, 5.f, 3.f, 3.f},
             // a factor already below the floor is not raised by a lowering step
             row{0.3f, 30.f, 60.f, 0.f, 5.f, 3.f, 0.3f},
             // "fpsaverage" 50, "fpsdeviation" 5
             row{1.5f, 44.f, 0.f, 50.f, 5.f, 3.f, 1.45f},
             row{1.02f, 44.f, 0.f, 50.f, 5.f, 3.f, 1.f},
             row{0.8f, 44.f, 0.f, 50.f, 5.f, 3.f, 0.8f},
             row{1.5f, 56.f, 0.f, 50.f, 5.f, 3.f, 1.55f},
             row{2.98f, 56.f, 0.f, 50.f, 5.f, 3.f, 3.f},
             row{1.5f, 56.f, 0.f, 50.f, 5.f, 1.52f, 1.52f},
             row{1.5f, 47.f, 0.f, 50.f, 5.f, 3.f, 1.5f},
             // both 0: never changes
             row{1.5f, 10.f, 0.f, 0.f, 5.f, 3.f, 1.5f},
         })
    {
        // Steps of 0.05 have no exact float value, so the comparison allows a few units in the
        // last place.
        EXPECT_FLOAT_EQ(adapted_draw_range(factor, framerate, target, average, deviation, maximum), expected)
            << factor << " at " << framerate << " fps, target " << target << ", average " << average;
    }
}

TEST(gl_errors, are_named_by_their_code)
{
    // The code is printed in decimal: 0x0500 is 5 * 256 = 1280.
    EXPECT_EQ(gl_error_text(0x0500), "1280 (GL_INVALID_ENUM)");
    EXPECT_EQ(gl_error_text(0x0501), "1281 (GL_INVALID_VALUE)");
    EXPECT_EQ(gl_error_text(0x0502), "1282 (GL_INVALID_OPERATION)");
    EXPECT_EQ(gl_error_text(0x0505), "1285 (GL_OUT_OF_MEMORY)");
    EXPECT_EQ(gl_error_text(0x0506), "1286 (GL_INVALID_FRAMEBUFFER_OPERATION)");
    // A code without a name in the function still gives its number, followed by empty brackets.
    EXPECT_EQ(gl_error_text(0x0503), "1283 ()");
}

} // namespace
