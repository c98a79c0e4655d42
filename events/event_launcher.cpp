/*
 * Parses an event launcher from scenery text, answers whether its trigger has fired, and writes it
 * back as text. ReadDefinition turns the tokens into a squared radius, a key code, either an
 * interval or a clock time, and a condition mask, and the tests then work on these fields.
 * TimeTriggered changes m_elapsed as it answers, so a caller has to ask ConditionsMet first or a
 * firing is used up; the other tests change nothing. export_text undoes the reader's conversions,
 * so the two have to be changed together.
 */
#include "events/event_launcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "application/keyboard_input.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "events/memcell.h"

namespace
{

constexpr char const* delimiters = "\n\r\t ;";

// The scenario's time offset in whole minutes, whole days left out.
int offset_minutes()
{
    return minutes_within_day(Global.scenario_time_offset * 60.f);
}

// Minutes of the day, wrapped into 0 .. 1439.
int day_minutes(int Minutes)
{
    // The remainder takes the sign of Minutes, so a time before midnight needs a day added: -30
    // gives 1410, which is 23:30.
    int const wrapped = Minutes % 1440;
    return wrapped < 0 ? wrapped + 1440 : wrapped;
}

// The key of a token that is neither "none", one character nor a radio call: its number, 0 when it is none.
int key_number(std::string const& Token)
{
    char* end = nullptr;
    long long const value = std::strtoll(Token.c_str(), &end, 10);
    if (end == Token.c_str())
    {
        return 0;
    }
    // past the range of an int: the nearest int, reported as unknown above 'z' all the same
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int launcher_key_code(int Code)
{
    if (Code >= 'A' && Code <= 'Z')
    {
        return Code + TEventLauncher::key_shift;
    }
    if (Code >= 'a' && Code <= 'z')
    {
        return Code - 32;
    }
    if (Code > 'z')
    {
        write_error_log("unknown key: " + std::to_string(Code));
        return 0;
    }
    return static_cast<std::int8_t>(Code & 0xff);
}

TEventLauncher::TEventLauncher(scene::node_data const& Nodedata) : basic_node(Nodedata) {}

bool TEventLauncher::ReadDefinition(cParser& Input)
{
    double radius = 0.0;
    Input.fetchTokens(1, true, delimiters);
    Input.takeDouble(radius);
    // A radius of 200 is kept as 40000 for comparing with squared distances. Zero and negative
    // values are kept unsquared, since a negative sign means in range from anywhere and -1 squared
    // would become a radius of 1.
    m_squared_radius = radius > 0.0 ? radius * radius : radius;

    auto const key = Input.readString(true, delimiters);
    if (key == "none" || key.empty())
    {
        m_key = 0;
    }
    else if (key.size() == 1)
    {
        // One character is taken as the character itself, so "5" is the digit key with code 53;
        // the number 5 has to be written "05" to reach key_number.
        m_key = launcher_key_code(static_cast<std::int8_t>(key[0]));
    }
    else if (key == "radio_call1")
    {
        m_key = radio_call1;
    }
    else if (key == "radio_call3")
    {
        m_key = radio_call3;
    }
    else
    {
        m_key = launcher_key_code(key_number(key));
    }

    double time = 0.0;
    Input.fetchTokens(1, true, delimiters);
    Input.takeDouble(time);
    m_event_1_name = Input.readString(true, delimiters);
    std::string word = Input.readString(true, delimiters);
    // The second event is optional. A keyword here means it was left out, and the word stays in
    // hand for the tests below, which must look at it before another token is fetched.
    if (word == "end" || word == "condition" || word == "traintriggered")
    {
        m_event_2_name = "none";
    }
    else
    {
        m_event_2_name = std::move(word);
        word = Input.readString(true, delimiters);
    }
    if (word == "condition")
    {
        m_cell_name = Input.readString(true, delimiters);
        m_condition_text = Input.readString(true, delimiters);
        if (m_condition_text != "*")
        {
            m_condition_mask |= mask_text;
        }
        auto const value_1 = Input.readString(true, delimiters);
        if (value_1 != "*")
        {
            m_condition_mask |= mask_value_1;
            m_condition_value_1 = std::atof(value_1.c_str());
        }
        auto const value_2 = Input.readString(true, delimiters);
        if (value_2 != "*")
        {
            m_condition_mask |= mask_value_2;
            m_condition_value_2 = std::atof(value_2.c_str());
        }
        word = Input.readString(true, delimiters);
    }
    if (word == "traintriggered")
    {
        m_train_triggered = true;
        // the closing "end"
        Input.readString(true, delimiters);
    }

    if (time < 0.0)
    {
        // A negative time is a repeat interval: -30 means every 30 seconds or so of simulation
        // time, and -10000 equals once, a single firing.
        m_interval = -time;
    }
    else if (time > 0.0)
    {
        // HHMM; a time past any int is no clock time either
        double const whole = std::trunc(std::min(time, 2e9));
        // 1435 splits into minute 35 and hour 14. With an offset of 90 minutes that is 875 + 90 =
        // 965, so 16:05.
        m_minute = static_cast<int>(whole) % 100;
        m_hour = static_cast<int>(whole - m_minute) / 100;
        m_interval = 0.0;
        if (int const offset = offset_minutes(); offset != 0)
        {
            // whole days fall away (and a huge hour cannot overflow)
            int const shifted = day_minutes(m_hour % 24 * 60 + m_minute + offset);
            m_hour = (shifted / 60) % 24;
            m_minute = shifted % 60;
        }
        std::string line = "EventLauncher at " + std::to_string(m_hour) + ":" + (m_minute < 10 ? "0" : "") +
                           std::to_string(m_minute) + " (" + m_event_1_name;
        if (m_event_2_name != "none")
        {
            line += " / " + m_event_2_name;
        }
        write_log(line + ")");
    }
    else
    {
        // Hour and minute stay at -1, which matches no clock time, so only a key or a radio call
        // can fire this launcher.
        m_interval = 0.0;
    }
    return true;
}

bool TEventLauncher::TimeTriggered()
{
    // This test has to precede the interval test, as 10000 is also a positive interval. Here
    // m_elapsed is a flag: 0 until the first call, 1 afterwards.
    if (m_interval == once)
    {
        bool const first = m_elapsed == 0.0;
        m_elapsed = 1.0;
        return first;
    }
    if (m_interval > 0.0)
    {
        // The step is added after the comparison, and not in the call that fires. With an interval
        // of 30 and steps of 0.5 the sum reaches 30.5 in call 61, and call 62 fires. Time in which
        // the launcher is not tested is not counted.
        if (m_elapsed > m_interval)
        {
            m_elapsed = 0.0;
            return true;
        }
        m_elapsed += timer_sim_delta();
        return false;
    }
    auto const& clock = scenario_clock_instance();
    if (clock.hour != m_hour)
    {
        // armed again for the next time its minute comes
        m_elapsed = 1.0;
        return false;
    }
    if (clock.minute != m_minute)
    {
        return false;
    }
    // For a clock time m_elapsed marks the state: 0 or 1 is armed, 20 has fired. Only a change of
    // the hour arms it again, so the rest of the minute stays quiet. A launcher that is not tested
    // during its minute misses that firing.
    if (m_elapsed < 10.0)
    {
        m_elapsed = 20.0;
        return true;
    }
    return false;
}

bool TEventLauncher::KeyTriggered() const
{
    if (m_key <= 0)
    {
        return false;
    }
    int const code = static_cast<std::int8_t>(m_key & 0xff);
    bool pressed = keyboard_input::key_state(code) != 0;
    if ((m_key & key_shift) != 0)
    {
        // Shift is demanded when the bit is set but not forbidden when it is clear, so a plain
        // letter also fires with Shift held. Holding the key gives true in each call.
        pressed = pressed && Global.shift_state;
    }
    if ((m_key & key_ctrl) != 0)
    {
        pressed = pressed && Global.ctrl_state;
    }
    return pressed;
}

bool TEventLauncher::ConditionsMet() const
{
    if (m_condition_mask == 0 || m_cell == nullptr)
    {
        return true;
    }
    return m_cell->Compare(m_condition_text, m_condition_value_1, m_condition_value_2, m_condition_mask);
}

bool TEventLauncher::IsGlobal() const
{
    return m_interval == 0.0 && m_hour >= 0 && m_minute >= 0 && m_squared_radius < 0.0;
}

float TEventLauncher::compute_radius()
{
    return static_cast<float>(std::sqrt(m_squared_radius));
}

void TEventLauncher::export_text(std::ostream& Output) const
{
    Output << "eventlauncher " << to_string_shortest(area.center.x) << ' ' << to_string_shortest(area.center.y) << ' '
           << to_string_shortest(area.center.z) << ' ';
    Output << to_string_shortest(m_squared_radius > 0.0 ? std::sqrt(m_squared_radius) : m_squared_radius) << ' ';
    if (m_key == 0)
    {
        Output << "none";
    }
    else
    {
        char const key = static_cast<char>(m_key & 0xff);
        if (key >= 'A' && key <= 'Z')
        {
            // the reader lower-cases its tokens, so a letter with Shift is written as its code, which reads back
            // with Shift
            if ((m_key & key_shift) != 0)
            {
                Output << static_cast<int>(key);
            }
            else
            {
                Output << static_cast<char>(key + 32);
            }
        }
        else if (key > 0 && (key <= ' ' || key == ';'))
        {
            // a delimiter would not read back as the key: its number, in two digits so that it is not taken for
            // a digit's character
            Output << (key < 10 ? "0" : "") << static_cast<int>(key);
        }
        else
        {
            Output << key;
        }
    }
    Output << ' ';
    if (m_interval != 0.0)
    {
        Output << to_string_shortest(-m_interval);
    }
    else if (m_hour < 0 && m_minute < 0)
    {
        Output << 0;
    }
    else
    {
        int hour = m_hour;
        int minute = m_minute;
        // the reader's shift taken off again; without one the time is written as it was read
        if (int const offset = offset_minutes(); offset != 0)
        {
            int const shifted = day_minutes(hour * 60 + minute - offset);
            hour = shifted / 60;
            minute = shifted % 60;
        }
        // The minute is padded so that 9:05 becomes 905; written as 95 it would read back as hour
        // 0, minute 95.
        Output << hour << (minute < 10 ? "0" : "") << minute;
    }
    Output << ' ' << (m_event_1_name.empty() ? std::string("none") : m_event_1_name) << ' '
           << (m_event_2_name.empty() ? std::string("none") : m_event_2_name) << ' ';
    if (!m_cell_name.empty())
    {
        Output << "condition " << m_cell_name << ' ' << m_condition_text << ' ';
        if ((m_condition_mask & mask_value_1) != 0)
        {
            Output << to_string_shortest(m_condition_value_1);
        }
        else
        {
            Output << '*';
        }
        Output << ' ';
        if ((m_condition_mask & mask_value_2) != 0)
        {
            Output << to_string_shortest(m_condition_value_2);
        }
        else
        {
            Output << '*';
        }
        Output << ' ';
    }
    // so that the launcher read back measures its range from the train again
    if (m_train_triggered)
    {
        Output << "traintriggered ";
    }
    Output << "end\n";
}
