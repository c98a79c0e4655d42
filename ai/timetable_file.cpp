// The timetable file reader. The file is a table ruled with underscores and bars; it is read as a stream of
// whitespace-separated tokens anchored on a few label words ("Rodzaj", "Kategoria", "Nazwa", "Relacja", "Wymagany",
// "Seria") and ruling tokens, never by columns. Every skip ends at the end of the input, so a cut file ends the
// header or the rows early. Numbers are the leading numeric part of a token; what is no finite number reads as 0.
//
// Order of a load: the file (header, then the rows), the first row's arrival, the station announcements, the time
// shift.

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "ai/timetable.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

bool has(std::string_view Token, std::string_view Part)
{
    return Token.find(Part) != std::string_view::npos;
}

// The leading number of the text; 0 when it has none or it is not finite.
double number_of(std::string_view Text)
{
    if (!Text.empty() && Text.front() == '+')
    {
        Text.remove_prefix(1);
    }
    double value = 0.0;
    auto const [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    (void)end;
    return error == std::errc{} && std::isfinite(value) ? value : 0.0;
}

// The same within the range of a float.
float float_of(std::string_view Text)
{
    double const value = number_of(Text);
    return std::abs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.f;
}

// The leading integer of the text; 0 when it has none or it leaves the range of an int.
int integer_of(std::string_view Text)
{
    if (!Text.empty() && Text.front() == '+')
    {
        Text.remove_prefix(1);
    }
    int value = 0;
    auto const [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

// A time token "hour.minute"; without a "." the hour is inherited.
void read_time(std::string const& Token, int InheritedHour, int& Hour, float& Minute)
{
    auto const dot = Token.find('.');
    if (dot == std::string::npos)
    {
        Hour = InheritedHour;
        Minute = float_of(Token);
        return;
    }
    Hour = integer_of(std::string_view(Token).substr(0, dot));
    Minute = float_of(std::string_view(Token).substr(dot + 1));
}

// The tokens of the file, each read ending at the end of the input with an empty token.
class token_stream
{
public:
    explicit token_stream(std::istream& Input) : m_input(Input) {}

    std::string read()
    {
        std::string token;
        m_input >> token;
        return token;
    }
    // Reads until the token equals the text.
    std::string skip_to(std::string_view Text)
    {
        std::string token;
        while (m_input >> token && token != Text)
        {
        }
        return ended() ? std::string() : token;
    }
    // Reads until the token holds the text.
    std::string skip_to_containing(std::string_view Text)
    {
        std::string token;
        while (m_input >> token && !has(token, Text))
        {
        }
        return ended() ? std::string() : token;
    }
    // Reads until the token is "1" or "2"; the tokens before it go to Skipped.
    std::string skip_to_tracks(std::string* Skipped = nullptr)
    {
        std::string token;
        while (m_input >> token && token != "1" && token != "2")
        {
            if (Skipped != nullptr)
            {
                *Skipped += token;
            }
        }
        return ended() ? std::string() : token;
    }
    // Reads while the tokens are "|"; the first other one.
    std::string skip_bars()
    {
        std::string token;
        while (m_input >> token && token == "|")
        {
        }
        return ended() ? std::string() : token;
    }
    std::string line()
    {
        std::string text;
        std::getline(m_input, text);
        return text;
    }
    bool ended() const { return m_input.fail(); }

private:
    std::istream& m_input;
};

// Reads "Label | value".
std::string labelled(token_stream& Tokens, std::string_view Label)
{
    Tokens.skip_to(Label);
    Tokens.skip_to("|");
    return Tokens.read();
}

// The channel of the info cell: an item "R<n>" with n up to 10, not the channel of the row before.
void read_radio_channel(TTimetableEntry& Entry, int PreviousChannel)
{
    for (auto const& item : split_string(Entry.station_info, ','))
    {
        if (item.empty() || item.front() != 'R')
        {
            continue;
        }
        std::pair<std::string, int> split;
        try
        {
            split = split_name_number(item);
        }
        catch (std::exception const&)
        {
            continue; // a number that is no int names no channel
        }
        if (split.first == "R" && split.second <= 10 && (Entry.radio_channel == -1 || split.second != PreviousChannel))
        {
            Entry.radio_channel = split.second;
        }
    }
}

} // namespace

int TTimetable::LoadFile(std::string const& SceneryFolder, int ShiftMinutes)
{
    int code = 0;
    if (!train_number.empty())
    {
        std::string const path = SceneryFolder + train_number + ".txt";
        // nor a file of the tree that a link leads out of it
        if (inside_data_tree(path) && !leads_out_of_tree(path))
        {
            code = ReadFile(path);
        }
        else
        {
            write_error_log("Bad file: timetable file name leads out of the data folder \"" + path + "\"",
                            log_type::file);
            code = 1; // as missing
        }
        if (code == 1)
        {
            int const speed = integer_of(train_number);
            if (speed > 10 && speed < 200)
            {
                max_velocity = speed;
                FillSpeedBackwards(station_count, static_cast<float>(speed));
                code = 0;
            }
            else
            {
                code = -8;
            }
        }
    }
    if (code == 0 && entries[1].station_name == relation_from && entries[1].arrival_hour < 0)
    {
        entries[1].arrival_hour = entries[1].departure_hour;
        entries[1].arrival_minute = entries[1].departure_minute;
    }
    LoadStationSounds();
    // the scenario's offset, in whole minutes; an offset that is no number or leaves the minutes' range moves nothing
    double const offset = std::trunc(-60.0 * static_cast<double>(Global.scenario_time_offset));
    int const offset_minutes = std::isfinite(offset) && std::abs(offset) < 1e9 ? static_cast<int>(offset) : 0;
    ShiftTimes(ShiftMinutes - offset_minutes);
    return code;
}

// 1 when the file does not open, else the code of the load.
int TTimetable::ReadFile(std::string const& Path)
{
    std::ifstream file(resolve_path(Path));
    if (!file.is_open())
    {
        return 1;
    }
    token_stream tokens(file);

    // --- header ---
    auto const first = tokens.line();
    if (has(first, "___________________"))
    {
        if (auto token = tokens.read(); token == "[" && tokens.read() == "Rodzaj")
        {
            tokens.skip_to("|");
        }
    }
    else if (first.empty())
    {
        return 0;
    }
    train_number = tokens.read();
    while (!tokens.ended())
    {
        auto const token = tokens.read();
        if (has(token, "_______|"))
        {
            break;
        }
        if (token == "Kategoria")
        {
            tokens.skip_to("|");
            train_category = tokens.read();
        }
        else if (token == "Nazwa")
        {
            tokens.skip_to("|");
            train_name = tokens.read();
        }
    }
    tokens.skip_to("[");
    relation_from = tokens.skip_bars();
    if (tokens.ended())
    {
        return -5;
    }
    strip_polish_diacritics(relation_from);
    relation_to = labelled(tokens, "Relacja");
    strip_polish_diacritics(relation_to);
    auto const ratio = labelled(tokens, "Wymagany");
    braking_mass_ratio = number_of(std::string_view(ratio).substr(0, ratio.find('%')));
    engine_type = labelled(tokens, "Seria");
    engine_load = number_of(tokens.read());
    tokens.skip_to_containing("[______________");

    // --- rows ---
    float speed = -1.f;
    int previous_channel = -1;
    // the hours a row without one inherits
    int previous_arrival = -1;
    int previous_departure = -1;
    // rows past the last entry are read into this one and dropped
    TTimetableEntry dropped;
    int dropped_rows = 0;
    while (!tokens.ended())
    {
        TTimetableEntry* row = &dropped;
        if (station_count < max_stations)
        {
            ++station_count;
            row = &entries[station_count];
        }
        else
        {
            if (dropped_rows++ == 0)
            {
                write_error_log("Bad timetable: more than " + std::to_string(max_stations) +
                                    " stations, the further ones are dropped, in file \"" + Path + "\"",
                                log_type::file);
            }
            dropped = TTimetableEntry{};
        }
        auto& entry = *row;
        int const fill_index = station_count;
        auto const fill = [&]
        {
            if (row == &dropped && entry.vmax == -1.f)
            {
                entry.vmax = speed;
            }
            FillSpeedBackwards(fill_index, speed);
        };
        // the speed cell: "|_____|" fills, a number after a bar sets the running speed
        auto const speed_cell = [&](std::string const& Token)
        {
            if (has(Token, "|_____|"))
            {
                fill();
                return;
            }
            if (auto const next = tokens.read(); !has(next, "|"))
            {
                speed = float_of(next);
            }
        };

        // the station line
        if (tokens.skip_to("[") != "[")
        {
            return -4;
        }
        auto token = tokens.read();
        if (token != "|")
        {
            entry.km = float_of(token);
            token = tokens.read();
        }
        speed_cell(token);
        tokens.skip_to_containing("|");
        entry.station_name = tokens.read();
        strip_polish_diacritics(entry.station_name);
        tokens.skip_to_tracks();
        if (auto const arrival = tokens.read(); arrival != "|")
        {
            read_time(arrival, previous_arrival, entry.arrival_hour, entry.arrival_minute);
        }
        if (auto const closing = tokens.skip_bars(); !tokens.ended() && closing != "]")
        {
            entry.closing_value = float_of(closing);
        }

        // the info line
        tokens.skip_to("[");
        token = tokens.read();
        if (!has(token, "|"))
        {
            token = tokens.read();
        }
        if (token.size() > 6 && has(token, "|_____|"))
        {
            fill();
        }
        else if (auto const next = tokens.read(); !has(next, "|"))
        {
            speed = float_of(next);
        }
        tokens.skip_to_containing("|");
        auto const tracks = tokens.skip_to_tracks(&entry.station_info);
        entry.pt = has(tracks, "pt");
        read_radio_channel(entry, previous_channel);
        entry.tracks = integer_of(tracks);
        if (auto const departure = tokens.read(); departure == "|")
        {
            entry.departure_hour = entry.arrival_hour;
            entry.departure_minute = entry.arrival_minute;
        }
        else
        {
            read_time(departure, previous_departure, entry.departure_hour, entry.departure_minute);
        }
        if (auto const closing = tokens.skip_bars(); !tokens.ended() && closing != "]")
        {
            entry.closing_value = float_of(closing);
        }

        // the ruling under the row
        token = tokens.skip_to_containing("[");
        if (!has(token, "_|_"))
        {
            token = tokens.read();
        }
        if (!has(token, "|"))
        {
            token = tokens.read();
        }
        speed_cell(token);
        tokens.skip_to_containing("|");
        if (has(tokens.skip_to_containing("]"), "_|_"))
        {
            break;
        }
        if (tokens.ended())
        {
            break;
        }
        if (entry.radio_channel != -1)
        {
            previous_channel = entry.radio_channel;
        }
        previous_arrival = entry.arrival_hour;
        previous_departure = entry.departure_hour;
    }
    return 0;
}

void TTimetable::ShiftTimes(int ShiftMinutes)
{
    if (ShiftMinutes == 0 || station_count == 0)
    {
        return;
    }
    auto const shift = [ShiftMinutes](int& Hour, float& Minute)
    {
        if (Hour < 0)
        {
            return;
        }
        float t = static_cast<float>(Hour) * 60.f + Minute + static_cast<float>(ShiftMinutes);
        t = std::fmod(t, 1440.f);
        if (t < 0.f)
        {
            t += 1440.f;
        }
        if (!(t >= 0.f && t < 1440.f))
        {
            t = 0.f; // the time was no number
        }
        Minute = static_cast<float>(static_cast<int>(t * 60.f) % 3600) / 60.f;
        Hour = static_cast<int>(t / 60.f) % 24;
    };
    for (int i = 1; i <= station_count; ++i)
    {
        shift(entries[i].arrival_hour, entries[i].arrival_minute);
        shift(entries[i].departure_hour, entries[i].departure_minute);
    }
}
