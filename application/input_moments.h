#pragma once

// When the input being handled happened, on the timer clock (core/timer.h). A key's press and release reach the
// program when the main loop next polls the window, which may be long after they happened when frames are slow; the
// window system stamps each key event with its own time, read here before the events are dispatched, so that the
// commands the key makes carry the moments of the press and the release and the main loop can step the simulation
// between them (a key held for two seconds between two frames counts as held for two seconds).
//
// The window system's clock is put on the timer clock by the least difference seen between the two: an event is
// read after it happened, never before, so the difference of the event read soonest after it comes nearest to the
// clocks' true offset. The differences between the moments of one poll's events are the window system's own.

#include <cstdint>

namespace input_moments
{

// The moment of the input handled now; 0 outside an input callback (what is posted then takes the frame's start).
std::int64_t current();

// The moment of the input a callback handles, for as long as the scope lives.
class scope
{
public:
    explicit scope(std::int64_t moment);
    ~scope();
    scope(scope const&) = delete;
    scope& operator=(scope const&) = delete;

private:
    std::int64_t m_previous;
};

// Before the window's events are dispatched: forgets the key events of the last poll and notes every key event the
// window library's X display has waiting (none without one). The events stay queued for the window library.
void note_waiting_key_events();
// One key event of the window system: its key code, press or release, and the window system's time in milliseconds
// (wrapping at 2^32), seen at `seen` on the timer clock.
void note_key_event(unsigned key_code, bool press, std::uint32_t milliseconds, std::int64_t seen);
// The moment of the first noted event of the key code and kind not yet taken, which it takes; 0 when none is noted.
std::int64_t take_key_moment(unsigned key_code, bool press);
// Forgets what the clocks were found to differ by (a new display connection, a test).
void reset();

} // namespace input_moments
