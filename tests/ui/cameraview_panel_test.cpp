// The camera preview's workers with real outside programs: a Python producer of raw frames, dd writing the
// recording into the scratch folder, programs that are missing, silent or gone.

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"
#include "ui/cameraview_panel.h"
#include "ui/piped_proc.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the workers until the condition holds or the time is up; true when it held.
template <typename Condition>
bool drive(ui::cameraview_panel& Panel, Condition Holds, std::chrono::milliseconds Limit = 5000ms)
{
    // The steady clock keeps the limit right when the system time is changed during a test.
    auto const until = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < until)
    {
        // The workers are stepped before the condition is asked, so the condition is asked at
        // least once after an update unless the limit is already over.
        Panel.update_workers();
        if (Holds())
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // One last look catches a condition that came true during the final pause.
    return Holds();
}

// True only when the process has no child at all. A child still running makes waitpid return 0,
// and one that has ended but was not yet reaped returns its pid, so both count as left over.
bool no_children_left()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class camera_preview : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the folder exists and the old resolution is
    // saved before either is used or changed here.
    camera_preview()
    {
        // frames of 4 x 2 pixels: 24 bytes
        Global.extcam_res = {4, 2};
        // The first argument is the delay in seconds before any output. Each later one is a count
        // and a byte value: 24x1 writes 24 bytes of value 1, flushes them and pauses for 0.1 s.
        write_file("producer.py", "import sys, time\n"
                                  "out = sys.stdout.buffer\n"
                                  "time.sleep(float(sys.argv[1]))\n"
                                  "for chunk in sys.argv[2:]:\n"
                                  "    count, byte = chunk.split('x')\n"
                                  "    out.write(bytes([int(byte)]) * int(count)); out.flush(); time.sleep(0.1)\n");
    }

    scratch_folder folder{"kq29-camera-"};
    saved_value<std::string> command{Global.extcam_cmd};
    saved_value<std::string> recording{Global.extcam_rec};
    saved_value<std::array<int, 2>> resolution{Global.extcam_res};
};

TEST_F(camera_preview, a_frame_is_counted_by_its_bytes_and_a_byte_over_starts_the_next)
{
    // 800 * 600 pixels of 3 bytes make 1,440,000.
    Global.extcam_res = {800, 600};
    EXPECT_EQ(ui::cameraview_panel::frame_bytes(), 1'440'000u);
    // 1,440,001 bytes give one frame; 1,439,999 more complete the second with the byte kept
    Global.extcam_cmd = "python3 producer.py 0 1440001x7 1439999x9";
    ui::cameraview_panel panel;
    // The two chunks add up to 2,880,000 bytes, exactly two frames. If the byte over were dropped
    // at the frame's end, the second frame would stay one byte short and the count would never
    // reach 2.
    ASSERT_TRUE(drive(panel, [&] { return panel.frames_received() == 2; }));
    Global.extcam_cmd = "python3 producer.py 0 1440001x7";
    ui::cameraview_panel single;
    ASSERT_TRUE(drive(single, [&] { return single.frames_received() == 1; }));
    // The pause gives a wrongly counted second frame time to show up.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(single.frames_received(), 1) << "the byte over makes no frame of its own";
}

TEST_F(camera_preview, sides_outside_the_limit_leave_the_preview_off_with_one_line)
{
    Global.extcam_cmd = "python3 producer.py 0 24x1";
    // A side of zero, a side of 4097 and a negative side are each refused, and a size of 0 bytes
    // is how the refusal shows.
    for (auto const side : {std::array<int, 2>{0, 600}, std::array<int, 2>{800, 4097}, std::array<int, 2>{-5, 5}})
    {
        Global.extcam_res = side;
        EXPECT_EQ(ui::cameraview_panel::frame_bytes(), 0u);
        log_lines log;
        ui::cameraview_panel panel;
        // Five updates must give one line, so the message belongs to the panel and not to each
        // update. Every size gets a new panel and a new log, which keeps the counts apart.
        for (int frame = 0; frame < 5; ++frame)
        {
            panel.update_workers();
        }
        EXPECT_EQ(log.take().size(), 1u);
        EXPECT_EQ(panel.reader(), ui::cameraview_panel::idle);
    }
}

TEST_F(camera_preview, the_recording_holds_every_frame_that_came_while_the_recorder_was_idle)
{
    // Each frame is filled with its own number, 1 to 5, so the file shows which frames arrived and
    // in what order.
    Global.extcam_cmd = "python3 producer.py 0.5 24x1 24x2 24x3 24x4 24x5";
    Global.extcam_rec = "dd of={RECORD}.raw status=none";
    ui::cameraview_panel panel;
    panel.record_name = "training_1";
    panel.set_recording(true);
    ASSERT_TRUE(drive(panel, [&] { return panel.frames_received() == 5; }));
    std::this_thread::sleep_for(200ms);
    panel.set_recording(false);
    // The file is read only once the recorder is idle, because until then dd may still be writing
    // to it.
    ASSERT_TRUE(drive(panel, [&] { return panel.recorder() == ui::cameraview_panel::idle; }));
    auto const recorded = read_file("training_1.raw");
    ASSERT_EQ(recorded.size(), 5u * 24u) << "whole frames, every one";
    // Looks at the first byte of each 24-byte frame: offset 0 holds 1, offset 24 holds 2, and so
    // on up to offset 96 with 5.
    for (std::size_t frame = 0; frame < 5; ++frame)
    {
        EXPECT_EQ(recorded[frame * 24], static_cast<char>(frame + 1));
    }
}

TEST_F(camera_preview, the_recording_command_takes_the_name_at_its_first_placeholder)
{
    struct command_case
    {
        char const* command;
        char const* name;
        char const* result;
    };
    // Without a placeholder the command stays as it is, with two only the first is replaced, and
    // an empty name leaves the placeholder standing.
    for (auto const& item : {command_case{"dd of=out.raw", "n", "dd of=out.raw"},
                             command_case{"rec {RECORD} {RECORD}", "n", "rec n {RECORD}"},
                             command_case{"rec {RECORD}", "", "rec {RECORD}"}})
    {
        EXPECT_EQ(ui::recording_command(item.command, item.name), item.result) << item.command;
    }
    // the name cannot add arguments: the line is split before the name goes in
    EXPECT_EQ(piped_proc::split_command("dd  of=a.raw\tstatus=none"),
              (std::vector<std::string>{"dd", "of=a.raw", "status=none"}));
}

TEST_F(camera_preview, a_window_keeps_the_frames_proportions)
{
    // The height is the width times the frame's height over its width: 1000 * 600 / 800 = 750, and
    // 400 * 1080 / 1920 = 225.
    EXPECT_FLOAT_EQ(ui::preview_height(1000.f, 800, 600), 750.f);
    EXPECT_FLOAT_EQ(ui::preview_height(400.f, 1920, 1080), 225.f);
}

TEST_F(camera_preview, stopping_ends_a_silent_program_without_waiting_for_it)
{
    // The program sleeps for 30 s before its first byte, so a stop that waited for output or for a
    // normal exit would run far past the limit below.
    Global.extcam_cmd = "python3 producer.py 30 24x1";
    auto const started = std::chrono::steady_clock::now();
    {
        // The panel's destructor at the end of this block is what stops the program. The time
        // measured includes starting it.
        ui::cameraview_panel panel;
        ASSERT_TRUE(drive(panel, [&] { return panel.reader() == ui::cameraview_panel::running; }));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_TRUE(no_children_left()) << "the program is reaped";
}

TEST_F(camera_preview, a_recorder_whose_program_exits_ends_and_the_program_goes_on)
{
    Global.extcam_cmd = "python3 producer.py 0.3 24x1 24x2 24x3";
    // The program true exits at once without reading its input, so the recorder is left with a
    // pipe that nobody reads. By default a write to such a pipe ends the writing process with
    // SIGPIPE.
    Global.extcam_rec = "true";
    ui::cameraview_panel panel;
    panel.set_recording(true);
    ASSERT_TRUE(drive(panel, [&] { return panel.frames_received() == 3; }));
    EXPECT_TRUE(drive(panel, [&] { return panel.recorder() == ui::cameraview_panel::idle; }, 2000ms));
    // while the recording is still wanted, the program is started again only a second later
    for (int frame = 0; frame < 20; ++frame)
    {
        panel.update_workers();
        EXPECT_EQ(panel.recorder(), ui::cameraview_panel::idle);
    }
}

TEST_F(camera_preview, a_missing_capture_program_is_reported_once_and_retried_at_most_once_a_second)
{
    Global.extcam_cmd = "kq29-no-such-capture-program --x";
    log_lines log;
    ui::cameraview_panel panel;
    // The condition never holds, so this simply runs updates for the full 600 ms, up to about 120
    // of them, and its result is of no interest. That is shorter than the one-second wait before a
    // retry, so exactly one attempt fits in.
    drive(panel, [] { return false; }, 600ms);
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "piped_proc: CreateProcess failed!"), 1);
}

} // namespace
