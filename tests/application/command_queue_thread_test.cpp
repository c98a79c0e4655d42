#include "application/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Screen-script workers push commands while the main thread runs its simulation steps: every record arrives once,
// and the records of each worker stay in their order.
TEST(CommandMailboxThreads, WorkersPushWhileTheMainThreadSteps)
{
    constexpr int workers = 6;
    constexpr int pushes = 2000;
    constexpr command_recipient cab = make_recipient(command_recipient_kind::vehicle, 1);
    constexpr command_recipient camera = make_recipient(command_recipient_kind::camera);

    constexpr command_recipient braking_cab = make_recipient(command_recipient_kind::vehicle, 2);

    command_mailbox mailbox;
    // a held brake step, so that every step also appends a repeat to a live queue
    queued_command brake;
    brake.command = command_named("trainbrakeincrease");
    mailbox.deliver(brake, braking_cab);
    std::atomic<int> running{workers};
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker)
    {
        threads.emplace_back(
            [&, worker]
            {
                queued_command record;
                record.param2 = worker;
                for (int i = 0; i < pushes; ++i)
                {
                    record.param1 = i;
                    // every fourth push is a camera command, which goes live at once
                    bool const to_camera = i % 4 == 3;
                    record.command = to_camera ? command_named("viewturn") : command_named("radiostopsend");
                    mailbox.push(record, to_camera ? camera : cab);
                }
                --running;
            });
    }

    std::vector<int> next_cab(workers, 0), next_camera(workers, 3);
    int received = 0;
    int steps = 0, repeats = 0;
    auto consume = [&]
    {
        mailbox.push_batch(mailbox.take_pending());
        queued_command record;
        while (mailbox.pop(cab, record))
        {
            int const worker = static_cast<int>(record.param2);
            EXPECT_EQ(record.param1, next_cab[worker]);
            next_cab[worker] = static_cast<int>(record.param1) + 1;
            if (next_cab[worker] % 4 == 3)
            {
                ++next_cab[worker];
            }
            ++received;
        }
        while (mailbox.pop(camera, record))
        {
            int const worker = static_cast<int>(record.param2);
            EXPECT_EQ(record.param1, next_camera[worker]);
            next_camera[worker] = static_cast<int>(record.param1) + 4;
            ++received;
        }
        while (mailbox.pop(braking_cab, record))
        {
            repeats += record.action == command_repeat;
        }
        mailbox.repeat_held();
        ++steps;
    };
    while (running > 0)
    {
        consume();
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    consume();
    EXPECT_EQ(received, workers * pushes);
    EXPECT_EQ(repeats, steps - 1);
}

} // namespace
