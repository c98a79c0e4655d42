// The screen windows without a display: the touch point under a click, the frame limit's sleep, the bytes of a
// picture, and the settings that open no window.

#include "python/screen_viewer.h"

#include "core/globals.h"
#include "tests/support/log_lines.h"
#include "tests/support/restored.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace std::chrono_literals;

TEST(ScreenViewer, TouchPointIsThePicturePositionUnderTheCursorWithTheVerticalAxisUp)
{
    struct row
    {
        glm::vec2 cursor;
        glm::ivec2 window;
        // Counted in window sizes, not pixels: with offset 1 and scale 2 the right edge of the
        // window gives (200 / 200 + 1) / 2 = 1.
        glm::vec2 offset;
        glm::vec2 scale;
        std::optional<glm::vec2> point;
    };
    // A NaN compares unequal to 0, so a test for a zero scale alone would let it through.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    for (row const& row : {
             row{{0.f, 0.f}, {200, 100}, {0.f, 0.f}, {1.f, 1.f}, glm::vec2(0.f, 1.f)},
             row{{200.f, 100.f}, {200, 100}, {0.f, 0.f}, {1.f, 1.f}, glm::vec2(1.f, 0.f)},
             row{{50.f, 25.f}, {200, 100}, {0.f, 0.f}, {1.f, 1.f}, glm::vec2(0.25f, 0.75f)},
             // the right half of the picture over the whole window
             row{{0.f, 50.f}, {200, 100}, {1.f, 0.f}, {2.f, 1.f}, glm::vec2(0.5f, 0.5f)},
             row{{200.f, 50.f}, {200, 100}, {1.f, 0.f}, {2.f, 1.f}, glm::vec2(1.f, 0.5f)},
             // a window of no area, and a scale that would divide by nothing, give no point
             row{{0.f, 0.f}, {0, 100}, {0.f, 0.f}, {1.f, 1.f}, std::nullopt},
             row{{0.f, 0.f}, {200, 0}, {0.f, 0.f}, {1.f, 1.f}, std::nullopt},
             row{{0.f, 0.f}, {200, 100}, {0.f, 0.f}, {0.f, 1.f}, std::nullopt},
             row{{0.f, 0.f}, {200, 100}, {0.f, 0.f}, {1.f, nan}, std::nullopt},
         })
    {
        auto const point = python_screen_viewer::touch_point(row.cursor, row.window, row.offset, row.scale);
        // Stops at the first mismatch, because the block below looks only at point before it reads
        // row.point as well.
        ASSERT_EQ(point.has_value(), row.point.has_value()) << row.cursor.x << "," << row.cursor.y;
        if (point)
        {
            EXPECT_FLOAT_EQ(point->x, row.point->x);
            EXPECT_FLOAT_EQ(point->y, row.point->y);
        }
    }
}

// What is left of the period is rounded up, so that a round is not cut short: 10 ms less 3.2 ms
// leaves 6.8 and sleeps 7, 10 less 2.9 leaves 7.1 and sleeps 8. A round that overran sleeps 0, not
// a negative time.
TEST(ScreenViewer, RoundSleepsUntilThePeriodAfterItsStartInWholeMilliseconds)
{
    // A fixed time, so that no result depends on the speed of the machine.
    auto const start = std::chrono::steady_clock::time_point(5s);
    struct row
    {
        std::chrono::steady_clock::duration taken;
        std::chrono::steady_clock::duration period;
        std::chrono::milliseconds sleep;
    };
    for (row const& row : {row{3ms, 10ms, 7ms}, row{3200us, 10ms, 7ms}, row{2900us, 10ms, 8ms},
                           row{0ms, 10ms, 10ms}, row{10ms, 10ms, 0ms}, row{25ms, 10ms, 0ms},
                           row{1ms, 100ms, 99ms}})
    {
        EXPECT_EQ(python_screen_viewer::round_sleep(start, start + row.taken, row.period), row.sleep)
            << std::chrono::duration<double, std::milli>(row.taken).count();
    }
}

TEST(ScreenViewer, PictureBytesAreThreeAPixelForRgbAndFourOtherwise)
{
    // 3 * 2 pixels of three bytes, with no padding at the end of a row.
    EXPECT_EQ(python_screen_viewer::picture_bytes(GL_RGB, 3, 2), 18u);
    EXPECT_EQ(python_screen_viewer::picture_bytes(GL_RGBA, 3, 2), 24u);
    EXPECT_EQ(python_screen_viewer::picture_bytes(GL_RGBA, 0, 2), 0u);
    // A negative size must count as nothing; -1 * 2 * 4 taken as unsigned would be an enormous
    // size.
    EXPECT_EQ(python_screen_viewer::picture_bytes(GL_RGBA, -1, 2), 0u);
}

TEST(ScreenViewer, WithoutAnEntryForItsNameOrWithAScaleOfNothingNoWindowOpens)
{
    // The list of viewports is global, so the entries set here must not reach other tests.
    restored<std::vector<python_viewport_config>> const viewports(Global.python_viewport);
    log_lines const log;
    // The first entry fails by its name, the other two by their scale: one is 0, one infinite.
    Global.python_viewport = {
        {"other", "window", 64, 64, {0.f, 0.f}, {1.f, 1.f}},
        {"screen", "window", 64, 64, {0.f, 0.f}, {0.f, 1.f}},
        {"screen", "window", 64, 64, {0.f, 0.f}, {1.f, std::numeric_limits<float>::infinity()}},
    };
    auto const target = std::make_shared<python_rt>();
    auto const touches = std::make_shared<python_screen_viewer::touch_list>();
    python_screen_viewer const viewer(target, touches, "screen");
    EXPECT_EQ(viewer.window_count(), 0u);
    EXPECT_FALSE(viewer.drawing());
    auto const lines = log.take();
    // Two lines for three entries: the one of another name is passed over without this message.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Python: viewport of \"screen\" skipped: its scale is 0 or not a number"),
              2);
}

} // namespace
