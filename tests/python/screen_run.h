// Running screen scripts of the tests' own (tests/python/data) through a real render-task queue: the data folder
// is the working folder, the queue is started and stopped with the fixture, and `settle` waits until every render
// asked for so far has run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "application/dictionary_source.h"
#include "application/script_screens.h"
#include "python/render_queue.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

inline python_render_queue::limits quick_limits()
{
    python_render_queue::limits limits;
    limits.render = std::chrono::milliseconds(400);
    return limits;
}

class screen_run : public ::testing::Test
{
protected:
    explicit screen_run(python_render_queue::limits Limits = quick_limits()) : queue(std::move(Limits)) {}

    void SetUp() override
    {
        queue.init();
        ASSERT_TRUE(queue.initialised());
    }
    void TearDown() override { queue.exit(); }

    // Queues a render of the renderer with the request text; the target it fills.
    std::shared_ptr<python_rt> ask(std::string const& Renderer, std::string const& Request,
                                   std::shared_ptr<python_rt> Target = std::make_shared<python_rt>())
    {
        EXPECT_TRUE(queue.insert({Renderer, std::make_shared<dictionary_source>(Request), Target})) << Renderer;
        return Target;
    }

    // Renders run in the order they were asked for: once one asked for last has filled its target, all have run.
    void settle()
    {
        auto const last = ask("screens/sized", "width=1&height=1");
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
        {
            {
                std::lock_guard const lock(last->lock);
                if (last->width == 1)
                {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the renders did not end";
    }

    static std::vector<std::uint8_t> pixels_of(python_rt& Target)
    {
        std::lock_guard const lock(Target.lock);
        return Target.pixels;
    }

    working_folder data{KQ29_TEST_DATA_DIR};
    log_lines log;
    python_render_queue queue;
};

// The bytes "screens/sized" draws: byte i is i % 251.
inline std::vector<std::uint8_t> sized_pattern(std::size_t Count)
{
    std::vector<std::uint8_t> bytes(Count);
    for (std::size_t i = 0; i < Count; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}
