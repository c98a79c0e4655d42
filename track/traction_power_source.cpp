// The power source of the overhead line: its scenery text, the current it gives a load, and its fuses.

#include <cstdio>
#include <ostream>
#include <string>

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "track/text_numbers.h"
#include "track/traction.h"

namespace
{

constexpr char const* delimiters = "\n\r\t ;";
// below this the internal resistance is a value left out
constexpr double least_internal_resistance = 0.1;
constexpr double default_internal_resistance = 0.2;
// a load resistance below this keeps an open fuse from closing
constexpr double shorting_resistance = 100.0;
// the voltage rises by this much while the loads feed back
constexpr double feedback_rise = 1.083;

double read_number(cParser& Input)
{
    // the tokens keep their case
    return track_text::read_number<double>(Input, false);
}

// Looks at the first character only, which is enough to tell the optional fuse values from a
// keyword or "end".
bool is_number(std::string const& Token)
{
    if (Token.empty())
    {
        return false;
    }
    char const first = Token.front();
    return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
}

std::string seconds_text(double Seconds)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", Seconds);
    return text;
}

} // namespace

TTractionPowerSource::TTractionPowerSource(scene::node_data const& Nodedata) : basic_node(Nodedata) {}

// Reads eight fixed numbers, then an optional pair of fuse values, then an optional keyword. The
// order must match export_text, whose output is read back here.
void TTractionPowerSource::ReadDefinition(cParser& Input)
{
    area.center.x = read_number(Input);
    area.center.y = read_number(Input);
    area.center.z = read_number(Input);
    nominal_voltage = read_number(Input);
    reserved_value = read_number(Input);
    internal_resistance = read_number(Input);
    max_output_current = read_number(Input);
    fast_fuse_timeout = read_number(Input);
    // This token decides the rest: a number opens the fuse pair, and the token after that pair is
    // then the one tested for a keyword.
    auto token = Input.readString(false, delimiters);
    if (is_number(token))
    {
        fast_fuse_repetitions = string_to_int_or(token, fast_fuse_repetitions);
        slow_fuse_timeout = read_number(Input);
        token = Input.readString(false, delimiters);
    }
    if (token == "recuperation")
    {
        recuperation = true;
    }
    else if (token == "section")
    {
        is_section = true;
    }
    // Skips whatever else stands before "end". The test for an empty token keeps the loop from
    // running on when the input has no more to give.
    while (!token.empty() && token != "end")
    {
        token = Input.readString(false, delimiters);
    }
    // The negated comparison also catches a value that is not a number. A read 0.05 becomes 0.2,
    // while 0.1 is kept.
    if (!(internal_resistance >= least_internal_resistance))
    {
        internal_resistance = default_internal_resistance;
    }
}

void TTractionPowerSource::export_text(std::ostream& Output) const
{
    Output << "tractionpowersource ";
    for (double const value : {area.center.x, area.center.y, area.center.z, nominal_voltage, reserved_value,
                               internal_resistance, max_output_current, fast_fuse_timeout})
    {
        Output << to_string_shortest(value) << ' ';
    }
    // The fuse pair is written even when it was left out of the source text, so the defaults
    // become explicit.
    Output << fast_fuse_repetitions << ' ' << to_string_shortest(slow_fuse_timeout) << ' ';
    if (recuperation)
    {
        Output << "recuperation ";
    }
    if (is_section)
    {
        Output << "section ";
    }
    Output << "end\n";
}

// Treats all loads of the previous step as one conductance in series with the internal resistance,
// then splits the current by conductance. At 3000 V and 0.2 ohm inside, two loads of 10 ohm make a
// total of 0.2: the source gives 3000 / 5.2 = 577 A, and each load gets 577 / (0.2 * 10) = 288 A.
double TTractionPowerSource::LoadCurrent(double Resistance)
{
    if (FuseBlown())
    {
        // A heavy load that stays connected restarts the wait at each call, so the time-out counts
        // from when it is gone.
        if (Resistance < shorting_resistance)
        {
            fuse_timer = 0.0;
        }
        return 0.0;
    }
    if (Resistance != 0.0)
    {
        // Only the next step sees this sum. Within a step all loads are computed with the same
        // total, whatever the order of the calls.
        conductance_sum += 1.0 / Resistance;
    }
    double const total = conductance;
    double voltage = nominal_voltage;
    // The total is negative when loads of negative resistance, which feed back, outweigh the
    // others; 3000 V then becomes 3249 V.
    if (total < 0.0)
    {
        voltage *= feedback_rise;
    }
    voltage = static_cast<float>(voltage);
    double const drawn = total != 0.0 ? voltage / (1.0 / total + internal_resistance) : 0.0;
    current = drawn;
    output_voltage = voltage - drawn * internal_resistance;
    double const share = total * Resistance;
    // no load resistance (a vehicle that gives no voltage) takes no share
    return share != 0.0 ? drawn / share : 0.0;
}

// Leaves the internal resistance and the fuse settings at what they were.
void TTractionPowerSource::SetRating(double Voltage, double Current)
{
    nominal_voltage = Voltage;
    max_output_current = Current;
    reserved_value = 0.0;
}

void TTractionPowerSource::Update(double Seconds)
{
    if (FuseBlown())
    {
        // Keeps the current that caused a trip from counting as a new overload while the fuse is
        // open.
        current = 0.0;
    }
    if (current > max_output_current)
    {
        fast_fuse_blown = true;
        ++trip_count;
        double timeout = fast_fuse_timeout;
        // With 3 repetitions the first three trips open the fast fuse alone; the fourth opens the
        // slow one too.
        if (trip_count > fast_fuse_repetitions)
        {
            slow_fuse_blown = true;
            timeout = slow_fuse_timeout;
        }
        write_error_log("Power overload: \"" + name() + "\" disabled for " + seconds_text(timeout) + "s");
        fuse_timer = 0.0;
    }
    if (FuseBlown())
    {
        conductance_sum = 0.0;
        fuse_timer += Seconds;
        // One fuse closes per step at most. With time-outs of 1 s and 60 s, the fast fuse closes
        // soon after 1 s, but the source stays off until the slow one closes as well. Only then
        // does the count of trips start again.
        if (slow_fuse_blown && fuse_timer > slow_fuse_timeout)
        {
            slow_fuse_blown = false;
            trip_count = 0;
        }
        else if (fuse_timer > fast_fuse_timeout)
        {
            fast_fuse_blown = false;
        }
    }
    // The tiny value in place of zero keeps the reciprocal in LoadCurrent finite when there is no
    // load.
    conductance = conductance_sum != 0.0 ? conductance_sum : 1e-10;
    conductance_sum = 1e-10;
}
