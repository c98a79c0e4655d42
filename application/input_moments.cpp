#include "application/input_moments.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/timer.h"

namespace input_moments
{
namespace
{

struct key_event
{
    unsigned key_code;
    bool press;
    std::int64_t window_time; // the window system's time, unwrapped, in nanoseconds
};

struct state
{
    std::int64_t current = 0;
    std::vector<key_event> waiting;
    // the least (timer clock - window system's clock) seen, in nanoseconds
    std::int64_t offset = std::numeric_limits<std::int64_t>::max();
    // the latest window-system time seen, as read and unwrapped
    std::uint32_t last_milliseconds = 0;
    std::int64_t last_unwrapped = 0;
    bool started = false;
};

state g_state;

// the window system's milliseconds, wrapping every 49.7 days, as a count that goes on: a step of less than half the
// range either way from the latest time seen (an older event is a small step back)
std::int64_t unwrapped(std::uint32_t milliseconds)
{
    if (!g_state.started)
    {
        g_state.started = true;
        g_state.last_milliseconds = milliseconds;
        g_state.last_unwrapped = milliseconds;
    }
    auto const step = static_cast<std::int32_t>(milliseconds - g_state.last_milliseconds);
    std::int64_t const value = g_state.last_unwrapped + step;
    if (step > 0)
    {
        g_state.last_milliseconds = milliseconds;
        g_state.last_unwrapped = value;
    }
    return value * 1'000'000;
}

Bool note_if_key(Display*, XEvent* event, XPointer seen)
{
    if (event->type == KeyPress || event->type == KeyRelease)
    {
        note_key_event(event->xkey.keycode, event->type == KeyPress, static_cast<std::uint32_t>(event->xkey.time),
                       *reinterpret_cast<std::int64_t const*>(seen));
    }
    // nothing is taken out of the queue
    return False;
}

} // namespace

std::int64_t current()
{
    return g_state.current;
}

scope::scope(std::int64_t moment) : m_previous(g_state.current)
{
    g_state.current = moment;
}

scope::~scope()
{
    g_state.current = m_previous;
}

void note_waiting_key_events()
{
    g_state.waiting.clear();
    Display* const display = glfwGetX11Display();
    if (display == nullptr)
    {
        return;
    }
    std::int64_t seen = timer_clock_now();
    XEvent event;
    XCheckIfEvent(display, &event, &note_if_key, reinterpret_cast<XPointer>(&seen));
}

void note_key_event(unsigned key_code, bool press, std::uint32_t milliseconds, std::int64_t seen)
{
    auto const window_time = unwrapped(milliseconds);
    g_state.offset = std::min(g_state.offset, seen - window_time);
    g_state.waiting.push_back({key_code, press, window_time});
}

std::int64_t take_key_moment(unsigned key_code, bool press)
{
    auto const found = std::find_if(g_state.waiting.begin(), g_state.waiting.end(), [&](key_event const& event) {
        return event.key_code == key_code && event.press == press;
    });
    if (found == g_state.waiting.end())
    {
        return 0;
    }
    auto const moment = found->window_time + g_state.offset;
    g_state.waiting.erase(found);
    return moment;
}

void reset()
{
    g_state = state{};
}

} // namespace input_moments
