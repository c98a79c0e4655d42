// The render-task queue: which script serves a renderer name, what is cached, the order of the renders, the
// uploads, the failures that must not stop the worker, and the settings that turn scripts off.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/globals.h"
#include "python/link/confinement.h"
#include "tests/support/files.h"
#include "tests/python/screen_run.h"
#include "tests/support/idle_texture.h"
#include "tests/support/saved_value.h"

namespace
{

using render_queue = screen_run;

// The picture may arrive while the test reads, so the copy is made under the target's lock.
std::vector<std::uint8_t> fill_of(python_rt& Target)
{
    std::lock_guard const lock(Target.lock);
    return Target.pixels;
}

bool has_line_containing(std::vector<std::string> const& Lines, std::string const& Text)
{
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](std::string const& Line) { return Line.find(Text) != std::string::npos; });
}

// Both names end in picture. A script in screens/ serves the first; the second falls back to
// python/local/picture.py. The pixels tell which script drew, and the log which file was loaded.
TEST_F(render_queue, the_renderers_own_folder_comes_before_the_shared_one)
{
    auto const own = ask("screens/picture", "");
    auto const shared = ask("elsewhere/picture", "");
    settle();
    EXPECT_EQ(fill_of(*own), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(fill_of(*shared), (std::vector<std::uint8_t>{9, 9, 9, 9}));
    EXPECT_EQ(log.count_starting_with("Python: loading the script \"screens/picture.py\""), 1u);
    EXPECT_EQ(log.count_starting_with("Python: loading the script \"python/local/picture.py\""), 1u);
}

// The clock script hands its folder back as a command name. No such command exists, so the "not
// found" line carries the value into the log: "gauges/" for gauges/clock, and an empty text for
// clock, which has no slash.
TEST_F(render_queue, the_renderer_is_made_with_the_folder_of_its_name)
{
    ask("gauges/clock", "");
    ask("clock", "");
    settle();
    EXPECT_EQ(log.count_starting_with("Python: Command [folder:gauges/] not found!"), 1u);
    EXPECT_EQ(log.count_starting_with("Python: Command [folder:] not found!"), 1u);
    // one class, one script: each renderer name made its own object from the same file
    EXPECT_EQ(log.count_starting_with("Python: loading the script \"python/local/clock.py\""), 2u);
}

// The first request is accepted, because ask expects insert to return true; the failure is known
// only after the worker has tried to make the renderer. That is why settle stands between the
// first request and the refused second one.
TEST_F(render_queue, a_renderer_that_cannot_be_made_is_refused_from_then_on)
{
    struct
    {
        char const* renderer;
        char const* line; // null: nothing said
    } const cases[] = {
        {"screens/noclass", "Python Renderer: class \"noclass\" not defined"},
        {"screens/nothing", nullptr},
    };
    for (auto const& row : cases)
    {
        log_lines const seen;
        ask(row.renderer, "");
        settle();
        auto const lines = seen.take();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](std::string const& Line) { return Line.rfind("Python Renderer: ", 0) == 0; }),
                  row.line == nullptr ? 0 : 1)
            << row.renderer;
        if (row.line != nullptr)
        {
            EXPECT_TRUE(has_line_containing(lines, row.line)) << row.renderer;
        }
        EXPECT_FALSE(queue.insert({row.renderer, std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}))
            << row.renderer;
    }
}

// The names climb out from the start, climb out from inside a folder, are absolute, use
// backslashes or name a drive. Each is refused by insert itself, with one line in the log and no
// script loaded.
TEST_F(render_queue, names_that_leave_the_data_folders_run_nothing)
{
    settle(); // the script of the renderer that settle uses is loaded by now
    for (char const* renderer : {"../x", "screens/../../x", "/tmp/x", "..\\x", "c:/x"})
    {
        log_lines const seen;
        EXPECT_FALSE(queue.insert({renderer, std::make_shared<dictionary_source>("a=1"), std::make_shared<python_rt>()}))
            << renderer;
        settle();
        EXPECT_EQ(seen.count_starting_with("Python Renderer: "), 1u) << renderer;
        EXPECT_EQ(seen.count_starting_with("Python: loading the script"), 0u) << renderer;
    }
}

TEST_F(render_queue, incomplete_requests_are_refused)
{
    auto const values = std::make_shared<dictionary_source>();
    auto const target = std::make_shared<python_rt>();
    EXPECT_FALSE(queue.insert({"", values, target}));
    EXPECT_FALSE(queue.insert({"screens/sized", nullptr, target}));
    EXPECT_FALSE(queue.insert({"screens/sized", values, nullptr}));
}

TEST_F(render_queue, a_raising_script_is_reported_and_the_next_render_runs)
{
    // The name of the request's value, first, comes back in the error text, which shows that the
    // script had its values before it raised.
    ask("screens/raising", "first=1");
    settle(); // fails when the worker stopped
    auto const lines = log.take();
    EXPECT_TRUE(has_line_containing(lines, "ValueError: the raising screen failed with first"));
    EXPECT_TRUE(has_line_containing(lines, "screens/raising.py"));
}

// "newer" replaces "older" where it stood, ahead of "between", instead of joining the end, so a
// target that is asked for again does not lose its turn.
TEST_F(render_queue, a_newer_request_for_a_target_takes_the_waiting_ones_place)
{
    auto const first = std::make_shared<python_rt>();
    auto const second = std::make_shared<python_rt>();
    ask("screens/slow", ""); // keeps the worker busy while the others queue up
    ask("screens/commands", "commands=older", first);
    ask("screens/commands", "commands=between", second);
    ask("screens/commands", "commands=newer", first);
    settle();
    auto const lines = log.take();
    std::vector<std::string> ran;
    // These names are unknown commands, so each run leaves one line, in the order of the runs.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(ran),
                 [](std::string const& Line) { return Line.rfind("Python: Command [", 0) == 0; });
    EXPECT_EQ(ran, (std::vector<std::string>{"Python: Command [newer] not found!",
                                             "Python: Command [between] not found!"}));
}

// The fixture's limit for one render is 400 ms. The endless script is stopped by it, and the
// request behind it must survive the change of worker.
TEST_F(render_queue, an_endless_render_ends_its_worker_while_frames_go_on_and_a_new_one_renders)
{
    auto const endless = ask("screens/endless", "");
    auto const after = ask("screens/sized", "width=2&height=1");
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int frames = 0;
    while (fill_of(*after).empty() && std::chrono::steady_clock::now() < until)
    {
        queue.update(); // the main loop's part goes on meanwhile
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fill_of(*after), sized_pattern(8));
    // At 10 ms a pass, a wait of 400 ms leaves room for about 40 passes; more than 10 shows that
    // update did not block while the render hung.
    EXPECT_GT(frames, 10);
    EXPECT_TRUE(fill_of(*endless).empty());
    EXPECT_TRUE(has_line_containing(log.take(), "Python Interpreter: the screen script \"screens/endless\" ran longer "
                                                "than its time limit of 400 ms; its worker is ended and started again"));
    // TearDown calls exit once more, so exit has to bear a second call.
    queue.exit();
    EXPECT_FALSE(queue.initialised());
}

// Keeps the pictures it is given.
class counting_texture : public idle_texture
{
public:
    // Rgba points at Width * Height * 4 bytes, 16 for a 2 x 2 picture; they are copied so the
    // record does not depend on the caller's buffer.
    void update_from_memory(int Width, int Height, unsigned char const* Rgba) override
    {
        uploads.push_back({Width, Height, std::vector<std::uint8_t>(Rgba, Rgba + Width * Height * 4)});
    }
    // a new name with every upload, as one of a new size gets
    unsigned int native_handle() const override { return 100 + static_cast<unsigned int>(uploads.size()); }

    struct upload
    {
        int width;
        int height;
        std::vector<std::uint8_t> pixels;
        bool operator==(upload const&) const = default;
    };
    std::vector<upload> uploads;
};

TEST_F(render_queue, pictures_reach_their_textures_in_the_update_only_while_uploads_are_on)
{
    for (bool const upload : {true, false})
    {
        saved_value const uploadmain{Global.python_uploadmain, upload};
        counting_texture texture;
        auto const target = std::make_shared<python_rt>(&texture);
        ask("screens/sized", "width=2&height=2", target);
        settle();
        // The render is over and its picture is in the target, yet no upload may have happened:
        // that is left to update, on the thread that calls it.
        EXPECT_TRUE(texture.uploads.empty()) << "before the update";
        queue.update();
        if (upload)
        {
            ASSERT_EQ(texture.uploads.size(), 1u);
            EXPECT_EQ(texture.uploads[0], (counting_texture::upload{2, 2, sized_pattern(16)}));
            // the name the screen windows draw from, recorded after the upload
            std::lock_guard const lock(target->lock);
            // The fake names itself 100 plus its uploads, so 101 is the name after the first
            // upload; a name read before it would be 100.
            EXPECT_EQ(target->texture_name, 101u);
        }
        else
        {
            EXPECT_TRUE(texture.uploads.empty());
        }
        queue.update(); // each picture once
        EXPECT_EQ(texture.uploads.size(), upload ? 1u : 0u);
    }
}

// The script tries each step, reports it as a command name beginning with "refused:" or
// "allowed:", and then draws. The names are unknown commands, so the log carries the reports back
// to the test.
TEST_F(render_queue, a_script_reaches_nothing_beyond_the_data_it_may_read_and_the_screen_goes_on)
{
    temp_folder const elsewhere;
    auto const outside = elsewhere.path() / "outside.txt";
    auto const mode = elsewhere.path() / "mode.txt";
    // The file has to exist before the render, so that a change of its mode or text would show.
    write_file(mode, "the user's file");
    auto const mode_before = std::filesystem::status(mode).permissions();
    std::string const request = "outside=" + outside.string() + "&inside=screens/inside.txt&mode=" + mode.string();
    // The second pass shows that the same script can still be served after the refusals of the
    // first.
    for (int render = 0; render < 2; ++render)
    {
        SCOPED_TRACE(render);
        log_lines const seen;
        auto const target = ask("screens/escape", request);
        settle();
        EXPECT_EQ(fill_of(*target), std::vector<std::uint8_t>(8, 9)) << "the render went on to its picture";
        auto const lines = seen.take();
        for (char const* attempt : {"write outside", "write inside", "socket", "local socket", "subprocess", "exec",
                                    "system", "read /etc/passwd", "signal", "chmod"})
        {
            EXPECT_TRUE(has_line_containing(lines, std::string("Python: Command [refused:") + attempt + "]"))
                << attempt << ": " << ::testing::PrintToString(lines);
        }
        EXPECT_FALSE(has_line_containing(lines, "[allowed:"));
    }
    // The script's own report is not relied on alone: the file system is looked at as well.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists("screens/inside.txt"));
    EXPECT_EQ(std::filesystem::status(mode).permissions(), mode_before);
    EXPECT_EQ(read_file(mode), "the user's file");
}

// The struct is made before the queue, so init meets the replaced answer, and it is destroyed
// after the queue, when the former function is put back. The settings tests use plain TEST, since
// the screen_run fixture fails when init leaves the queue down.
TEST(render_queue_settings, without_landlock_the_screens_stay_off_with_one_line)
{
    // the kernel's answer stood in for: no Landlock
    struct no_landlock
    {
        no_landlock() : saved(std::exchange(confinement::hooks::installed().landlock_answer, [] { return 0; })) {}
        ~no_landlock() { confinement::hooks::installed().landlock_answer = saved; }
        int (*saved)();
    } const kernel;
    // The fixture starts its queue from this same folder, so the missing Landlock is what keeps
    // this one off.
    working_folder const data{KQ29_TEST_DATA_DIR};
    log_lines const log;
    python_render_queue queue;
    queue.init();
    EXPECT_FALSE(queue.initialised());
    EXPECT_FALSE(queue.insert({"screens/sized", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}));
    auto const lines = log.take();
    EXPECT_EQ(lines, (std::vector<std::string>{"Python Interpreter: the kernel has no Landlock to confine the screen "
                                               "scripts with; Python screens are off"}));
    queue.exit();
}

TEST(render_queue_settings, with_scripts_off_nothing_starts_and_every_request_is_refused)
{
    saved_value const enabled{Global.python_enabled, false};
    log_lines const log;
    python_render_queue queue;
    queue.init();
    EXPECT_FALSE(queue.initialised());
    EXPECT_FALSE(queue.insert({"screens/sized", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}));
    EXPECT_EQ(log.count_starting_with("Python Interpreter: setup complete"), 0u);
    queue.exit();
}

TEST(render_queue_settings, without_the_base_script_the_queue_stays_down)
{
    temp_folder const empty;
    // Destroyed before the folder it names, since locals go in reverse order of their making.
    working_folder const data{empty.path()};
    log_lines const log;
    python_render_queue queue;
    queue.init();
    EXPECT_FALSE(queue.initialised());
    EXPECT_EQ(log.count_starting_with("Python Interpreter: the script \"abstractscreenrenderer\" did not load"), 1u);
    EXPECT_FALSE(queue.insert({"screens/sized", std::make_shared<dictionary_source>(), std::make_shared<python_rt>()}));
    queue.exit(); // and again, as the application's shutdown does
    queue.exit();
}

} // namespace
