// The window system's key times on the timer clock: the differences between events are the window system's own, the
// clocks' offset is the least difference seen, and the window system's milliseconds go on across their wrap.
#include "application/input_moments.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

constexpr std::int64_t ms = 1'000'000; // nanoseconds of the timer clock

class InputMoments : public ::testing::Test
{
protected:
    void SetUp() override { input_moments::reset(); }
    void TearDown() override { input_moments::reset(); }
};

TEST_F(InputMoments, events_seen_together_keep_their_own_distance_and_none_lies_after_it_was_seen)
{
    // a key down at 10.0 s and up at 12.0 s of the window system's clock, both read at 50.0 s of the timer clock
    input_moments::note_key_event(58, true, 10'000, 50'000 * ms);
    input_moments::note_key_event(58, false, 12'000, 50'000 * ms);
    auto const down = input_moments::take_key_moment(58, true);
    auto const up = input_moments::take_key_moment(58, false);
    EXPECT_EQ(up - down, 2'000 * ms);
    EXPECT_EQ(up, 50'000 * ms) << "the latest event of the poll happened at the latest when it was read";
    // each event is taken once; a key or kind not noted has no moment
    EXPECT_EQ(input_moments::take_key_moment(58, true), 0);
    EXPECT_EQ(input_moments::take_key_moment(24, false), 0);
}

TEST_F(InputMoments, the_event_read_soonest_sets_the_clocks_offset_for_later_ones)
{
    // read 5 ms after it happened: the offset is 40 s less 5 ms
    input_moments::note_key_event(58, true, 10'000, 50'005 * ms);
    EXPECT_EQ(input_moments::take_key_moment(58, true), 50'005 * ms);
    // a press at 11 s and a release at 12 s read only at 60 s, after a slow frame: placed where they happened
    input_moments::note_key_event(58, true, 11'000, 60'000 * ms);
    input_moments::note_key_event(58, false, 12'000, 60'000 * ms);
    EXPECT_EQ(input_moments::take_key_moment(58, true), 51'005 * ms);
    EXPECT_EQ(input_moments::take_key_moment(58, false), 52'005 * ms);
}

// An event noted at a poll but never dispatched (the release of a key's auto-repeat, which the window library drops)
// is forgotten at the next poll: the key's real release in a later frame keeps its own moment, and nothing of the old
// poll is left for a key of a later frame that has no noted event.
TEST_F(InputMoments, an_event_not_taken_at_its_poll_lends_its_moment_to_no_later_key)
{
    input_moments::note_waiting_key_events();
    input_moments::note_key_event(58, false, 10'000, 50'000 * ms); // the repeat's release, dropped
    input_moments::note_key_event(58, true, 10'000, 50'000 * ms);  // the repeat's press
    input_moments::note_key_event(24, true, 10'000, 50'000 * ms);  // a press whose callback never came
    EXPECT_EQ(input_moments::take_key_moment(58, true), 50'000 * ms);

    // the next frames: the key goes up three seconds later
    input_moments::note_waiting_key_events();
    input_moments::note_waiting_key_events();
    input_moments::note_key_event(58, false, 13'000, 53'000 * ms);
    EXPECT_EQ(input_moments::take_key_moment(58, false), 53'000 * ms);
    EXPECT_EQ(input_moments::take_key_moment(24, true), 0);
}

TEST_F(InputMoments, the_window_systems_milliseconds_go_on_across_their_wrap)
{
    input_moments::note_key_event(58, true, 0xFFFF'FF00u, 7'000 * ms);
    input_moments::note_key_event(58, false, 0x0000'0100u, 7'000 * ms);
    auto const down = input_moments::take_key_moment(58, true);
    auto const up = input_moments::take_key_moment(58, false);
    EXPECT_EQ(up - down, 512 * ms);
    // an event older than the latest one seen is a small step back, not a wrap
    input_moments::note_key_event(24, true, 0x0000'0080u, 7'001 * ms);
    EXPECT_EQ(input_moments::take_key_moment(24, true), up - 128 * ms);
}

} // namespace
