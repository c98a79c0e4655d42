// One render of a screen script: the picture copied into the target, the values handed to the script, the commands
// it asks for.

#include <gtest/gtest.h>

#include <algorithm>

#include "application/command.h"
#include "application/command_queue.h"
#include "tests/python/screen_run.h"

namespace
{

constexpr command_recipient driven_vehicle = 0x10001;

// The records posted for the recipient since the last call, as the next simulation step takes them.
std::vector<queued_command> pop_all(command_recipient Recipient)
{
    // Takes the whole mailbox, so records for other recipients are dropped along with the batch.
    auto batch = command_mailbox_instance().take_pending();
    auto const found = batch.find(Recipient);
    return found == batch.end() ? std::vector<queued_command>{}
                                : std::vector<queued_command>(found->second.begin(), found->second.end());
}

using render_task_run = screen_run;

struct picture_case
{
    char const* request;
    int width; // 0: the target keeps its picture
    int height;
};

// A picture is taken when each side is 1 to 8192 and its bytes are exactly width * height * 4. For
// 4 x 2 that is 32, so 31 and 33 are refused. -1 x -1 with 4 bytes would fit the product, which is
// why the sides need a check of their own.
TEST_F(render_task_run, the_picture_is_taken_only_with_exactly_its_sides_bytes)
{
    picture_case const cases[] = {
        {"width=4&height=2", 4, 2},
        {"width=320&height=240", 320, 240},
        {"width=4&height=2&bytes=31", 0, 0},
        {"width=4&height=2&bytes=33", 0, 0},
        {"width=0&height=2&bytes=0", 0, 0},
        {"width=8193&height=1", 0, 0},
        {"width=8192&height=1", 8192, 1},
        {"width=-1&height=-1&bytes=4", 0, 0},
        {"width=1&height=1&side=text", 0, 0},
    };
    for (auto const& row : cases)
    {
        auto const target = std::make_shared<python_rt>();
        // A picture of one pixel is there beforehand, so a refused render can be told from one
        // that cleared or half filled the target.
        target->width = 1;
        target->height = 1;
        target->pixels = {7, 7, 7, 7};
        ask("screens/sized", row.request, target);
        settle();
        std::lock_guard const lock(target->lock);
        if (row.width == 0)
        {
            EXPECT_EQ(target->width, 1) << row.request;
            EXPECT_EQ(target->pixels, (std::vector<std::uint8_t>{7, 7, 7, 7})) << row.request;
            // The fill time stays at its default too, so a reader that watches it does not take
            // the old picture for a new one.
            EXPECT_EQ(target->filled, std::chrono::steady_clock::time_point{}) << row.request;
        }
        else
        {
            EXPECT_EQ(target->width, row.width) << row.request;
            EXPECT_EQ(target->height, row.height) << row.request;
            EXPECT_EQ(target->pixels, sized_pattern(static_cast<std::size_t>(row.width) * row.height * 4))
                << row.request;
            EXPECT_EQ(target->format, 0x1908) << row.request;           // RGBA
            EXPECT_EQ(target->internal_format, 0x8C43) << row.request;  // sRGB with alpha
            EXPECT_NE(target->filled, std::chrono::steady_clock::time_point{}) << row.request;
        }
    }
    // each refused picture says why
    EXPECT_EQ(log.count_starting_with("Python: the screen's picture has "), 2u);
    // The sides 0, 8193, -1 and text give these four; the two counted before are the 31 and 33
    // bytes.
    EXPECT_EQ(log.count_starting_with("Python: the screen's size is not "), 4u);
}

TEST_F(render_task_run, commands_are_posted_as_presses_and_unknown_names_logged)
{
    // The mailbox is reached through one shared instance, so what earlier tests left in it is
    // taken out first.
    pop_all(driven_vehicle);
    ask("screens/commands", "commands=mastercontrollerincrease,nosuchcommand");
    settle();
    auto const posted = pop_all(driven_vehicle);
    // Of the two names one is posted; the unknown one is logged and does not hold the known one
    // back.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].command, command_named("mastercontrollerincrease"));
    EXPECT_EQ(posted[0].action, 1);
    EXPECT_EQ(posted[0].param1, 0.0);
    EXPECT_EQ(posted[0].text, "");
    EXPECT_EQ(log.count_starting_with("Python: Command [nosuchcommand] not found!"), 1u);
}

// An empty list is no error and stays silent; a wrong item and a value that is no list each log
// one line.
TEST_F(render_task_run, a_list_that_is_not_all_texts_posts_nothing)
{
    struct
    {
        char const* request;
        char const* line; // null: nothing logged
    } const cases[] = {
        {"commands=", nullptr},
        {"commands=nonstring", "Python: Failed to convert item to string."},
        {"commands=notalist", "Python: Failed to convert PyObject -> vector<string>"},
    };
    for (auto const& row : cases)
    {
        log_lines const seen;
        pop_all(driven_vehicle);
        ask("screens/commands", row.request);
        settle();
        EXPECT_TRUE(pop_all(driven_vehicle).empty()) << row.request;
        auto const lines = seen.take();
        // The prefixes cover the unknown-command and failed-conversion lines and leave out
        // "Python: loading the script", which is no sign of a refused list.
        auto const python_lines = std::count_if(lines.begin(), lines.end(), [](std::string const& Line)
                                                { return Line.rfind("Python: C", 0) == 0 || Line.rfind("Python: F", 0) == 0; });
        EXPECT_EQ(python_lines, row.line == nullptr ? 0 : 1) << row.request;
        if (row.line != nullptr)
        {
            EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end()) << row.request;
        }
    }
}

// The script reports each value as a command name of the form name=type:value, so the log shows
// both what arrived and as which Python type.
TEST_F(render_task_run, values_reach_the_script_typed_and_a_later_name_wins)
{
    auto values = std::make_shared<dictionary_source>();
    values->insert_number("speed", 1.5);
    values->insert_integer("gear", -3);
    values->insert_boolean("doors", true);
    values->insert_text("name", "first");
    values->insert_text("name", "second");
    // an integer under a number's name replaces it: the lists go in in their order
    values->insert_number("both", 2.0);
    values->insert_integer("both", 4);
    // insert is called directly because ask makes its values from a request text, where this test
    // needs typed ones.
    ASSERT_TRUE(queue.insert({"screens/typed", values, std::make_shared<python_rt>()}));
    settle();
    for (char const* expected : {"[both=int:4]", "[doors=bool:True]", "[gear=int:-3]", "[name=str:second]",
                                 "[speed=float:1.5]"})
    {
        EXPECT_EQ(log.count_starting_with(std::string("Python: Command ") + expected), 1u) << expected;
    }
    // Five names from seven inserted values: "first" and the number 2.0 were replaced and are not
    // reported as well.
    EXPECT_EQ(log.count_starting_with("Python: Command ["), 5u);
}

TEST_F(render_task_run, each_point_is_logged_before_the_render)
{
    auto values = std::make_shared<dictionary_source>();
    values->vec2_lists.emplace_back("route", std::vector<glm::vec2>{{1.f, 2.f}, {3.5f, -4.f}, {0.f, 0.25f}});
    ASSERT_TRUE(queue.insert({"screens/raising", values, std::make_shared<python_rt>()}));
    settle();
    auto const lines = log.take();
    // The script's error line marks the point where the render ran; the points are searched for
    // only ahead of it.
    auto const failed = std::find_if(lines.begin(), lines.end(), [](std::string const& Line)
                                     { return Line.find("the raising screen failed with route") != std::string::npos; });
    ASSERT_NE(failed, lines.end());
    std::vector<std::string> passing;
    std::copy_if(lines.begin(), failed, std::back_inserter(passing),
                 [](std::string const& Line) { return Line.rfind("passing ", 0) == 0; });
    // Each coordinate is written with six decimals, 3.5 as 3.500000, and the points keep the order
    // of the list.
    EXPECT_EQ(passing, (std::vector<std::string>{"passing vec2(1.000000, 2.000000)", "passing vec2(3.500000, -4.000000)",
                                                 "passing vec2(0.000000, 0.250000)"}));
}

} // namespace
