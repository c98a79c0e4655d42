/*
 * Runs the log service against real files and checks what reaches log.txt, errors.txt, the console
 * and the in-memory history. Most tests use a fixture that gives them a scratch folder and known
 * settings; they start the service, post messages, drain it and then read the files, because only
 * after the drain is everything posted sure to be written. Where a test must look while the
 * service still runs, it posts a marker and polls the history for it. Behaviour at process exit
 * and with several threads draining is tested in child processes, whose exit code is the result.
 */
#include "core/log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> files_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. Sorting lets a test rely on "errors (...)" coming
    // before "log (...)".
    std::sort(names.begin(), names.end());
    return names;
}

// "<prefix><stamp><suffix>", the stamp being year, month, day, '_', hour, minute, milliseconds.
bool is_stamped(std::string const& name, std::string const& prefix, std::string const& suffix)
{
    // The length is compared first: it guarantees that the name is at least as long as the suffix,
    // so the subtraction in the last compare cannot wrap around. The 16 is 8 digits of date, the
    // underscore, 4 digits of hour and minute, and 3 of milliseconds.
    if (name.size() != prefix.size() + 16 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    {
        return false;
    }
    auto const stamp = name.substr(prefix.size(), 16);
    for (std::size_t i = 0; i < stamp.size(); ++i)
    {
        // Index 8 is the underscore after the date. The cast is needed because isdigit is
        // undefined for negative char values.
        bool const ok = i == 8 ? stamp[i] == '_' : std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

long count_in(std::vector<std::string> const& lines, std::string const& text)
{
    return std::count(lines.begin(), lines.end(), text);
}

// The history outlives a test: the lines that followed the last one equal to `line`.
std::vector<std::string> history_after(std::string const& line)
{
    auto const history = log_history_copy();
    // The reverse search finds the last match, and base() of that iterator points one past it.
    // With a, m, b, m, c and the line m the result is just c. If the line is absent, base() is
    // begin() and the whole history comes back.
    return {std::find(history.rbegin(), history.rend(), line).base(), history.end()};
}

// Waits until the service has handled a main-log message posted now, which
// also means it finished the error queue of every earlier pass.
void wait_for_service()
{
    // The serial number makes each marker unique. The history survives from test to test, so a
    // repeated text could match an old line and end the wait too early.
    static int serial = 0;
    auto const marker = "sync " + std::to_string(++serial);
    write_log(marker);
    for (int i = 0; i < 2000; ++i)
    {
        // Only the newest line is compared, so nothing else may be posted while a caller waits
        // here. The loop gives up after 2000 sleeps of a millisecond, which is at least two
        // seconds.
        auto const history = log_history_copy();
        if (!history.empty() && history.back() == marker)
        {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the log service did not handle " << marker;
}

// Each test runs the service in a folder of its own, with settings that keep
// the console quiet.
class log_service : public testing::Test
{
protected:
    // File logging has to be off before the service starts here, or leftover lines would create
    // log.txt in the new folder. The drain ends this first run, so each test body begins with no
    // service running and starts its own.
    void SetUp() override
    {
        fs::create_directory("logs");
        // lines that earlier tests of this program left queued go out now, not into this test's files
        Global.debuglog = 0;
        log_service_start();
        log_service_drain();
        Global.debuglog = 1;
        Global.multiplelogs = false;
        Global.logs_filter = 0;
        Global.version_text = "1.2.3 (test)";
        set_sceneryfile("");
    }

    void TearDown() override
    {
        // Drains while the scratch folder still exists, because the folder member is destroyed
        // only after TearDown. The settings are put back afterwards, since Global is shared by the
        // whole program.
        log_service_drain();
        Global.debuglog = 3;
        Global.multiplelogs = false;
        Global.logs_filter = 0;
    }

    scratch_folder folder{"kq29-log-"};
};

} // namespace

TEST_F(log_service, error_line_goes_once_into_each_file_and_the_history)
{
    log_service_start();
    write_log("first line");
    wait_for_service(); // the first error arrives well after start-up
    write_error_log("Bad file: missing.tga", log_type::generic);
    write_error_log_generic("Bad init: second");
    log_service_drain();

    EXPECT_EQ(read_file("errors.txt"), "KQ29.EXE 1.2.3 (test)\nBad file: missing.tga\nBad init: second\n");
    auto const main_log = read_file("log.txt");
    // The marker of wait_for_service also lands in log.txt, between the first line and the errors.
    // So the test checks the beginning and the run of two error lines instead of the whole text.
    EXPECT_EQ(main_log.find("first line\n"), 0u);
    EXPECT_NE(main_log.find("\nBad file: missing.tga\nBad init: second\n"), std::string::npos);
    auto const history = history_after("first line");
    EXPECT_EQ(count_in(history, "Bad file: missing.tga"), 1);
    EXPECT_EQ(history.back(), "Bad init: second");
}

TEST_F(log_service, filter_drops_a_type_only_when_all_its_bits_are_filtered)
{
    struct filter_case
    {
        std::uint32_t filter;
        std::uint32_t type;
        bool kept;
    };
    // A message is kept when some bit of its type is outside the filter. With filter 513 (1 and
    // 512), type 513 has no bit left and is dropped, while 514 still has bit 2 and is kept. Type 0
    // has no bits at all, so it is dropped under any filter, even 0.
    for (auto const& test :
         {filter_case{8, 8, false}, filter_case{8, 9, true}, filter_case{8, 0, false}, filter_case{0, 0, false},
          filter_case{0, 1, true}, filter_case{0, 512, true}, filter_case{1 | 512, 512, false},
          filter_case{1 | 512, 513, false}, filter_case{1 | 512, 514, true}})
    {
        Global.logs_filter = test.filter;
        EXPECT_EQ(log_type_passes(static_cast<log_type>(test.type)), test.kept)
            << "filter " << test.filter << " type " << test.type;
    }

    Global.logs_filter = 8;
    log_service_start();
    write_log("texture only", log_type::texture);
    write_log("generic and texture", log_type::generic | log_type::texture);
    write_log("no type", static_cast<log_type>(0));
    write_log_cstr("texture cstr", log_type::texture);
    // A null text must be ignored: the exact comparison of log.txt below leaves no room for an
    // empty line.
    write_log_cstr(nullptr);
    write_error_log("texture error", log_type::texture);
    write_error_log("generic error", log_type::generic);
    log_service_drain();

    EXPECT_EQ(read_file("log.txt"), "generic and texture\ngeneric error\n");
    EXPECT_EQ(read_file("errors.txt"), "KQ29.EXE 1.2.3 (test)\ngeneric error\n");
}

TEST_F(log_service, history_keeps_the_latest_200_lines_in_order)
{
    log_service_start();
    for (int i = 1; i <= 250; ++i)
    {
        write_log("line " + std::to_string(i));
    }
    log_service_drain();
    auto const history = log_history_copy();
    ASSERT_EQ(history.size(), 200u);
    EXPECT_EQ(history.front(), "line 51");
    EXPECT_EQ(history.back(), "line 250");
    for (std::size_t i = 0; i < history.size(); ++i)
    {
        ASSERT_EQ(history[i], "line " + std::to_string(51 + i));
    }
    // the guarded view reads the same lines
    std::lock_guard<std::mutex> lock(log_lock);
    EXPECT_EQ(log_history().size(), 200u);
}

TEST_F(log_service, per_run_files_are_named_after_the_scenery_and_the_time)
{
    Global.multiplelogs = true;
    set_sceneryfile("scenery/demo.scn");
    log_service_start();
    write_log("per run");
    write_error_log("per run error");
    log_service_drain();

    EXPECT_FALSE(fs::exists("log.txt"));
    EXPECT_FALSE(fs::exists("errors.txt"));
    auto const names = files_in("logs");
    // Exactly two files: one name is used for the whole run, not a new stamp for each message.
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(is_stamped(names[0], "errors (demo) ", ".txt")) << names[0];
    ASSERT_TRUE(is_stamped(names[1], "log (demo) ", ".txt")) << names[1];
    EXPECT_EQ(read_file("logs/" + names[1]), "per run\nper run error\n");
    EXPECT_EQ(read_file("logs/" + names[0]), "KQ29.EXE 1.2.3 (test)\nper run error\n");
}

TEST(log_names, scenery_name_drops_folders_and_the_extension)
{
    struct name_case
    {
        char const* sceneryfile;
        char const* name;
    };
    // Both kinds of slash separate folders, and just the last extension goes: "a.b.scn" gives
    // "a.b". The dot in "my.dir/demo" belongs to a folder and must not cut the name.
    for (auto const& test :
         {name_case{"demo.scn", "demo"}, name_case{"a.b.scn", "a.b"}, name_case{"", ""}, name_case{"demo", "demo"},
          name_case{"scenery/demo.scn", "demo"}, name_case{"..\\..\\etc\\x.scn", "x"}, name_case{"/tmp/x", "x"},
          name_case{"my.dir/demo", "demo"}})
    {
        EXPECT_EQ(log_scenery_name(test.sceneryfile), test.name) << test.sceneryfile;
    }
    auto const stamp = log_timestamp();
    ASSERT_TRUE(is_stamped(stamp, "", "")) << stamp;
    // no seconds: the minute is followed by three digits of milliseconds
    EXPECT_LT(std::stoi(stamp.substr(4, 2)), 13);
    EXPECT_LT(std::stoi(stamp.substr(11, 2)), 60);
}

TEST_F(log_service, empty_scenery_gives_an_empty_name)
{
    Global.multiplelogs = true;
    log_service_start();
    write_log("no scenery");
    log_service_drain();
    auto const names = files_in("logs");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(is_stamped(names[0], "log () ", ".txt")) << names[0];
}

TEST_F(log_service, without_file_logging_errors_are_dropped_and_later_messages_still_handled)
{
    Global.debuglog = 0;
    log_service_start();
    write_log("no file logging");
    write_error_log("dropped error");
    write_log("history only");
    // Waits before debuglog is raised again, so that the service meets "dropped error" while file
    // logging is still off. The error is not saved up for later: errors.txt below holds only the
    // one posted after the switch.
    wait_for_service();
    auto const history = history_after("no file logging");
    EXPECT_EQ(count_in(history, "history only"), 1);
    EXPECT_EQ(count_in(history, "dropped error"), 1);
    EXPECT_FALSE(fs::exists("log.txt"));
    EXPECT_FALSE(fs::exists("errors.txt"));

    Global.debuglog = 1;
    write_error_log("kept error");
    log_service_drain();
    EXPECT_EQ(read_file("errors.txt"), "KQ29.EXE 1.2.3 (test)\nkept error\n");
    EXPECT_EQ(read_file("log.txt"), "kept error\n");
}

TEST_F(log_service, console_echo_without_files)
{
    Global.debuglog = 2;
    // The capture begins before the service starts and is read after the drain, so output written
    // by the service thread falls inside it.
    testing::internal::CaptureStdout();
    log_service_start();
    write_log("to the console");
    write_error_log("error to the console");
    log_service_drain();
    auto const output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("to the console\n"), std::string::npos);
    EXPECT_NE(output.find("error to the console\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("log.txt"));
    EXPECT_FALSE(fs::exists("errors.txt"));
}

TEST_F(log_service, a_file_that_cannot_be_opened_is_retried_with_the_next_message)
{
    Global.multiplelogs = true;
    // Without the logs folder the per-run file cannot be created. The wait makes the failure
    // happen before the folder returns, and the exact text at the end shows that neither "lost"
    // nor the marker is written afterwards.
    fs::remove("logs");
    log_service_start();
    write_log("lost");
    wait_for_service();
    fs::create_directory("logs");
    write_log("written");
    log_service_drain();
    auto const names = files_in("logs");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(read_file("logs/" + names[0]), "written\n");
}

TEST_F(log_service, nothing_is_written_when_the_service_never_ran)
{
    write_log("never written");
    // SetUp has already ended its own service run, so the line stays queued and nobody handles it.
    // The drain must return all the same instead of waiting for a service that is not there.
    log_service_drain();
    EXPECT_FALSE(fs::exists("log.txt"));
}

namespace
{

// A program that queues its last lines and leaves at once, run in the folder
// its parent test names.
[[noreturn]] void post_and_exit()
{
    fs::current_path(std::getenv("KQ29_LOG_TEST_FOLDER"));
    Global.debuglog = 1;
    Global.version_text = "1.2.3 (test)";
    log_service_start();
    for (int i = 1; i <= 500; ++i)
    {
        write_log("closing line " + std::to_string(i));
    }
    write_error_log("Critical error, memory allocation failure: test");
    // Leaves without draining. std::exit still runs exit handlers and static destructors, and the
    // 500 lines and the error have to reach the files during that phase.
    std::exit(0);
}

} // namespace

TEST(log_exit, lines_queued_at_exit_are_written)
{
    // the child runs this test again from its start: it finds the folder in its environment
    std::optional<temp_folder> made;
    // In the threadsafe style the child executes the test from its beginning. It finds the
    // variable set, makes no folder of its own and writes where the parent will look; the folder
    // lives in the parent until the test ends.
    if (std::getenv("KQ29_LOG_TEST_FOLDER") == nullptr)
    {
        made.emplace("kq29-log-");
        ::setenv("KQ29_LOG_TEST_FOLDER", made->path().c_str(), 1);
    }
    fs::path const folder = std::getenv("KQ29_LOG_TEST_FOLDER");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(post_and_exit(), testing::ExitedWithCode(0), "");
    ::unsetenv("KQ29_LOG_TEST_FOLDER");

    auto const main_log = read_file(folder / "log.txt");
    auto const errors = read_file(folder / "errors.txt");
    EXPECT_EQ(main_log.find("closing line 1\n"), 0u);
    auto const last = std::string("closing line 500\nCritical error, memory allocation failure: test\n");
    ASSERT_GE(main_log.size(), last.size());
    EXPECT_EQ(main_log.substr(main_log.size() - last.size()), last);
    EXPECT_EQ(errors, "KQ29.EXE 1.2.3 (test)\nCritical error, memory allocation failure: test\n");
}

namespace
{

// Several threads drain at once, round after round; a drain that never
// returns ends the child through the alarm.
[[noreturn]] void drain_from_several_threads()
{
    ::alarm(20);
    // With file logging off the rounds leave no files in the working folder, and the history alone
    // shows whether a message was handled.
    Global.debuglog = 0;
    for (int round = 0; round < 50; ++round)
    {
        log_service_start();
        auto const line = "round " + std::to_string(round);
        write_log(line);
        std::vector<std::thread> drainers;
        for (int i = 0; i < 4; ++i)
        {
            drainers.emplace_back(log_service_drain);
        }
        for (auto& drainer : drainers)
        {
            drainer.join();
        }
        // Once all four drains have returned, the line of this round must have been handled,
        // whichever of them did the work.
        if (log_history_copy().back() != line)
        {
            // _Exit skips exit handlers and static destructors, so nothing done at exit can hang
            // or alter the result. Code 2 marks a lost line, while the alarm shows up as a signal
            // instead of an exit code.
            std::_Exit(2);
        }
    }
    std::_Exit(0);
}

} // namespace

TEST(log_drain, callers_at_the_same_time_all_return_after_the_last_pass)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drain_from_several_threads(), testing::ExitedWithCode(0), "");
}
