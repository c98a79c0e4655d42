// The client's pacing of the server's frames, on the test clock: which call hands out a frame and how the reserve,
// the target and the credit move.
#include "network/manager.h"

#include "tests/support/test_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace network;

class quiet_connection : public connection
{
public:
    quiet_connection() : connection(true) { state = connection_state::live; }
    void send_messages(std::vector<message_ptr> const&) override {}
};

class paced_client : public client
{
public:
    void connect() override {}

    // A frame of the server that lasted `frame_time` seconds, received now.
    void receive(double frame_time, double checksum = 0.0)
    {
        auto frame = std::make_shared<frame_info>();
        frame->frame_time = frame_time;
        frame->time_step = 0.01;
        frame->checksum = checksum;
        handle_message(peer, frame);
    }
    void receive_many(int count, double frame_time)
    {
        for (int i = 0; i < count; ++i)
        {
            receive(frame_time, i + 1);
        }
    }
    bool hands_out(int step) { return get_next_delta(step).time_step != 0.0; }

    quiet_connection peer;
};

// The fields that the pacing adapts, apart from the clock's.
void expect_same_adaptation(frame_pacing const& before, frame_pacing const& after)
{
    EXPECT_EQ(after.target_backlog, before.target_backlog);
    EXPECT_EQ(after.peak_deviation, before.peak_deviation);
    EXPECT_EQ(after.credit, before.credit);
}

constexpr double drawn_frame = 1.0 / 60.0;

class pacing : public ::testing::Test
{
protected:
    // Draws one frame on the client: the clock moves by a client frame and the step loop asks until no frame is due.
    int draw_frame(int step_bound = 1000)
    {
        test_clock::advance(drawn_frame);
        int handed = 0;
        for (int step = 1; step < step_bound && paced.hands_out(step); ++step)
        {
            ++handed;
        }
        return handed;
    }

    test_clock clock{1'000'000'000'000};
    paced_client paced;
};

TEST_F(pacing, an_empty_queue_hands_out_nothing_and_moves_only_the_clock_fields)
{
    paced.receive(drawn_frame);
    draw_frame();
    draw_frame();
    ASSERT_EQ(paced.frames_waiting(), 0u);
    auto const before = paced.pacing();
    test_clock::advance(0.5);
    auto const record = paced.get_next_delta(1);
    EXPECT_EQ(record.time_step, 0.0);
    EXPECT_EQ(record.checksum, 0.0);
    EXPECT_TRUE(record.commands.empty());
    auto const after = paced.pacing();
    expect_same_adaptation(before, after);
    EXPECT_EQ(after.last_receipt, before.last_receipt);
    EXPECT_EQ(after.last_frame_start, test_clock::now);
    EXPECT_EQ(after.frame_duration, 500'000'000);
}

TEST_F(pacing, the_first_call_finds_the_rate_close_to_zero_and_hands_out_the_first_frame)
{
    paced.receive(drawn_frame, 7.0);
    auto const record = paced.get_next_delta(1);
    EXPECT_EQ(record.checksum, 7.0);
    // the clock's whole value is the frame duration: one server frame lasts next to nothing of it
    auto const& state = paced.pacing();
    EXPECT_EQ(state.frame_duration, test_clock::now);
    // backlog 1 against a target of 0.02 × min(60, 1 × 2 + 2) + 0.98 × 20
    float const target = 0.02f * 4.f + 0.98f * 20.f;
    EXPECT_FLOAT_EQ(state.target_backlog, target);
    EXPECT_FLOAT_EQ(state.peak_deviation, std::abs(1.f - target));
    float const rate = static_cast<float>(drawn_frame / 1000.0);
    EXPECT_NEAR(state.credit, 1.f + (1.f - target) * 0.05f - rate, 1e-6f);
}

TEST_F(pacing, adaptation_happens_only_at_the_first_step_and_below_twice_the_largest_backlog)
{
    struct row
    {
        int queued;
        int step;
        bool adapts;
    };
    for (auto const& [queued, step, adapts] : {row{10, 1, true}, row{10, 2, false}, row{10, 5, false},
                                               row{119, 1, true}, row{121, 1, false}, row{150, 1, false}})
    {
        SCOPED_TRACE(::testing::Message() << queued << " queued, step " << step);
        paced_client fresh;
        fresh.receive_many(queued, 10.0); // a long server frame: the credit never pays for one
        test_clock::advance(drawn_frame);
        auto const before = fresh.pacing();
        fresh.get_next_delta(step);
        auto const after = fresh.pacing();
        if (adapts)
        {
            EXPECT_NE(after.target_backlog, before.target_backlog);
            EXPECT_NE(after.credit, before.credit);
        }
        else
        {
            expect_same_adaptation(before, after);
        }
    }
}

TEST_F(pacing, forced_hand_outs_leave_the_credit_and_catch_up_to_the_largest_backlog)
{
    struct row
    {
        char const* what;
        int queued;
        double silence; // seconds since the last receipt
        bool drains;    // every frame is handed out in one drawn frame
    };
    for (auto const& [what, queued, silence, drains] :
         {row{"a long backlog catches up to 60", 100, 0.0, false}, row{"a backlog at 60 waits", 60, 0.0, false},
          row{"a second of silence waits", 5, 1.0, false}, row{"more than a second drains", 5, 1.01, true},
          row{"silence drains a long backlog too", 150, 1.5, true}})
    {
        SCOPED_TRACE(what);
        paced_client fresh;
        fresh.get_next_delta(1); // a drawn frame before: the rate is the server's frame against the client's
        test_clock::advance(drawn_frame);
        fresh.receive_many(queued, 10.0); // a long server frame: the credit never pays for one
        test_clock::advance(silence);
        // the first call of a drawn frame adapts; the steps after it hand out only what is forced
        auto const first = fresh.hands_out(1);
        auto const credit = fresh.pacing().credit;
        int handed = first ? 1 : 0;
        for (int step = 2; step < 1000 && fresh.hands_out(step); ++step)
        {
            ++handed;
        }
        EXPECT_EQ(fresh.pacing().credit, credit);
        auto const waiting = static_cast<float>(fresh.frames_waiting());
        if (drains)
        {
            EXPECT_EQ(waiting, 0.f);
        }
        else if (queued - credit > 60.f)
        {
            // one frame at every step until the backlog is no longer above 60
            EXPECT_LE(waiting - credit, 60.f);
            EXPECT_GT(waiting - credit, 59.f);
        }
        else
        {
            EXPECT_EQ(handed, 0);
        }
    }
}

TEST_F(pacing, the_credit_stays_within_the_largest_backlog)
{
    // a server frame of negative length is an earned hand-out at every step whose cost only adds credit
    paced.receive_many(200, -5.0);
    draw_frame();
    for (int frame = 0; frame < 10; ++frame)
    {
        paced.receive_many(20, -5.0);
        draw_frame();
        EXPECT_LE(paced.pacing().credit, 60.f);
        EXPECT_GE(paced.pacing().credit, -60.f);
    }
    EXPECT_EQ(paced.pacing().credit, 60.f);
}

TEST_F(pacing, a_client_drawing_twice_as_fast_runs_a_server_frame_every_second_drawn_frame)
{
    // the server makes a frame of 1/30 s every second client frame; a few frames of reserve first
    paced.receive_many(4, 2 * drawn_frame);
    draw_frame();
    int handed = 0;
    int most_waiting = 0;
    for (int frame = 1; frame <= 6000; ++frame)
    {
        if (frame % 2 == 0)
        {
            paced.receive(2 * drawn_frame);
        }
        auto const now_handed = draw_frame();
        EXPECT_LE(now_handed, 2) << "frame " << frame;
        if (frame > 5000)
        {
            handed += now_handed;
            most_waiting = std::max(most_waiting, static_cast<int>(paced.frames_waiting()));
        }
    }
    // the reserve has settled by now: every server frame is played once, at the server's pace
    EXPECT_NEAR(handed, 500, 3);
    EXPECT_LE(most_waiting, 25);
}

} // namespace
