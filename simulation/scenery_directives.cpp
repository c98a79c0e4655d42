// The directives of a scenery text: the keyword table of a load and the handlers of the records that set the
// placement context, configure the world, define events and isolated sections, attach task texts to a trainset and
// run scripts. Each handler starts after its keyword and reads its whole record.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>
#include <optional>
#include <string>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/random.h"
#include "core/scenario_clock.h"
#include "core/utilities.h"
#include "events/scenery_records.h"
#include "scene/grouping_registry.h"
#include "scene/node_record.h"
#include "simulation/state_serializer.h"
#include "simulation/world_environment.h"
#include "track/isolated.h"
#include "track/track.h"
#include "vehicle/scenery_nodes.h"

namespace simulation
{

namespace
{

constexpr char const* delimiters = scene::scenery_delimiters;

// The token as a number, 0 when it is none (as a stream reads it).
double number_or_zero(std::string const& Token)
{
    return scene::finite_number(Token).value_or(0.0);
}

} // namespace

// Fills the keyword table of one load. The handlers capture the serializer and the state's parser
// and scratchpad by reference, and the table lives in that same state, so the state must stay at
// its address and the serializer must outlive the use of the table.
void state_serializer::register_handlers(deserializer_state& State)
{
    auto& input = State.input;
    auto& scratchpad = State.scratchpad;
    auto& handlers = State.functionmap;
    // The assignment replaces the whole table. "endgroup", "endorigin" and "endtrainset" have
    // entries of their own because other records stand between them and their opening words; a
    // record such as "sky" or "time" reads its closing word itself.
    handlers = {
        {"area", [this, &input]() { deserialize_area(input); }},
        {"isolated", [this, &input]() { deserialize_isolated(input); }},
        {"assignment", [this, &input, &scratchpad]() { deserialize_assignment(input, scratchpad); }},
        {"atmo", [this, &input]() { deserialize_atmo(input); }},
        {"camera", [this, &input]() { deserialize_camera(input); }},
        {"config", [this, &input]() { deserialize_config(input); }},
        {"description", [&input]() { skip_until(input, "enddescription"); }},
        {"event", [&input, &scratchpad]() { read_event_record(input, scratchpad); }},
        {"lua", [&input]() { read_lua_record(input); }},
        {"firstinit", [this, &input, &scratchpad]() { firstinit(input, scratchpad); }},
        {"group", []() { scene::Groups.create(); }},
        {"endgroup", []() { scene::Groups.close(); }},
        {"light", [&input]() { skip_until(input, "endlight"); }},
        {"origin", [&input, &scratchpad]() { scratchpad.open_origin(input); }},
        {"endorigin", [&input, &scratchpad]() { scratchpad.close_origin(input); }},
        {"rotate", [&input, &scratchpad]() { scratchpad.read_rotation(input); }},
        {"sky", [this, &input]() { deserialize_sky(input); }},
        {"test", [&input]() { skip_until(input, "endtest"); }},
        {"time", [this, &input, &scratchpad]() { deserialize_time(input, scratchpad); }},
        {"node", [this, &input, &scratchpad]() { deserialize_node(input, scratchpad); }},
        {"trainset", [&input, &scratchpad]() { ::read_trainset(input, scratchpad); }},
        {"endtrainset", [&input, &scratchpad]() { ::end_trainset(input, scratchpad); }},
    };
}

// "area" <parent> <section> ... "endarea"
void state_serializer::deserialize_area(cParser& Input)
{
    // Sections are created on first mention, so an area may name sections that no "isolated"
    // record has defined yet.
    auto* parent = TIsolated::FindOrCreate(Input.readString(true, delimiters));
    // An empty token ends the list as well, so a text that stops before its closing word cannot
    // keep the loop running.
    for (auto token = Input.readString(true, delimiters); !token.empty() && token != "endarea";
         token = Input.readString(true, delimiters))
    {
        TIsolated::FindOrCreate(token)->parent = parent;
    }
}

// "isolated" <name> <track> ... "endisolated"
void state_serializer::deserialize_isolated(cParser& Input)
{
    auto* section = TIsolated::FindOrCreate(Input.readString(true, delimiters));
    for (auto token = Input.readString(true, delimiters); !token.empty() && token != "endisolated";
         token = Input.readString(true, delimiters))
    {
        // Tracks are only looked up, not created, so they must be read before this record. An
        // unknown name is logged and the rest of the list still counts. A track can belong to
        // several sections.
        if (auto* track = path_table.find(token))
        {
            track->isolated_sections.push_back(section);
        }
        else
        {
            write_error_log("Bad scenario: track \"" + token + "\" not found");
        }
    }
}

// "assignment" <language> <text> ... "endassignment": the first text of a language stays.
void state_serializer::deserialize_assignment(cParser& Input, scene::scratch_data& Scratchpad)
{
    for (auto key = Input.readString(true, delimiters); !key.empty() && key != "endassignment";
         key = Input.readString(true, delimiters))
    {
        // The value is taken whatever it says, so the closing word counts only where a language is
        // expected.
        auto value = Input.readString(true, delimiters);
        strip_polish_diacritics(value);
        Scratchpad.trainset.assignments.emplace(key, value);
    }
}

// "atmo" <3 ignored> <fog from> <fog to> [<3 ignored>] <overcast> "endatmo"
void state_serializer::deserialize_atmo(cParser& Input)
{
    for (int ignored = 0; ignored < 3; ++ignored)
    {
        Input.readString(true, delimiters);
    }
    auto const from = scene::finite_number(Input.readString(true, delimiters));
    auto const to = scene::finite_number(Input.readString(true, delimiters));
    // The fog end held before this record decides whether three more values are read past. The
    // test must stay ahead of the assignment below, which makes the fog end at least 10 and so
    // would always turn it true.
    if (Global.fog_end != 0.f)
    {
        for (int ignored = 0; ignored < 3; ++ignored)
        {
            Input.readString(true, delimiters);
        }
    }
    if (from && to)
    {
        // The two limits may come in either order: "2000 500" and "500 2000" both give a random
        // distance from 500 to 2000. The clamp then applies, so "5 5" gives 10. If either is not a
        // number, the old fog end stays.
        auto const [low, high] = std::minmax(*from, *to);
        Global.fog_end = static_cast<float>(std::clamp(random_between(low, high), 10.0, 25000.0));
    }
    auto const token = Input.readString(true, delimiters);
    // The overcast may be absent. Skipping on from here would run past this record to the closing
    // word of another one.
    if (token == "endatmo")
    {
        return;
    }
    // The value must also be finite as a float: 1e300 is a valid double but too large, so it is
    // ignored and the old overcast stays.
    if (auto const overcast = scene::finite_number(token); overcast && std::isfinite(static_cast<float>(*overcast)))
    {
        double value = *overcast;
        if (value < 0.0)
        {
            // A negative overcast asks for a random one up to its size, at most 2: -1.5 draws from
            // 0 to 1.5, -5 from 0 to 2. Positive values are taken as they are.
            value = random_between(0.0, std::min(2.0, std::abs(value)));
        }
        Global.overcast = static_cast<float>(value);
        Environment.update_weather_keyword();
    }
    skip_until(Input, "endatmo");
}

// "camera" <x> <y> <z> <angle x> <angle y> <angle z> [<preset>] "endcamera", angles in degrees
void state_serializer::deserialize_camera(cParser& Input)
{
    glm::dvec3 position{0.0};
    glm::dvec3 angles{0.0};
    int preset = -1;
    int count = 0;
    for (std::string token;;)
    {
        token = Input.readString(true, delimiters);
        ++count;
        if (count <= 3)
        {
            // Tokens 1 to 3 fill components 0 to 2 of the position, and tokens 4 to 6 those of the
            // angles.
            position[count - 1] = number_or_zero(token);
        }
        else if (count <= 6)
        {
            angles[count - 4] = number_or_zero(token);
        }
        else if (count == 7)
        {
            // Clamped while still a double, because converting a number outside the range of int
            // is undefined.
            preset = static_cast<int>(std::clamp(number_or_zero(token), -1.0, 10.0));
        }
        if (token.empty() || token == "endcamera")
        {
            break;
        }
    }
    if (preset < 0)
    {
        // A negative preset takes the slot after the last one used: with 2 as the last, the camera
        // goes to slot 3.
        preset = ++Global.freefly_last;
    }
    // A camera without a slot in the table is dropped after its record has been read.
    if (preset < 0 || preset >= static_cast<int>(Global.freefly_positions.size()))
    {
        return;
    }
    Global.freefly_positions[preset] = position;
    // Stored in radians: 90 degrees become about 1.571.
    Global.freefly_angles[preset] = angles * (std::numbers::pi / 180.0);
    Global.freefly_last = preset;
}

// "config" ... "endconfig": the settings a scenery may set
void state_serializer::deserialize_config(cParser& Input)
{
    Global.parse(Input, config_source::scenery);
}

// "sky" <model> "endsky"
void state_serializer::deserialize_sky(cParser& Input)
{
    Global.skyenabled = Input.readString(true, delimiters);
    skip_until(Input, "endsky");
}

// "time" <hh:mm> ... "endtime"
void state_serializer::deserialize_time(cParser& Input, scene::scratch_data& Scratchpad)
{
    // The time is one token of the scenery text, so a second parser splits it at the colon:
    // "12:30" gives hour 12 and minute 30.
    cParser parts(Input.readString(true, delimiters), cParser::buffer_TEXT);
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    parts.fetchTokens(2, true, ":");
    parts.takeUnsigned(hour).takeUnsigned(minute);
    auto& clock = scenario_clock_instance();
    clock.hour = static_cast<std::uint16_t>(hour);
    clock.minute = static_cast<std::uint16_t>(minute);
    skip_until(Input, "endtime");
    Scratchpad.time_initialized = true;
    // Needs the clock's new hour and minute, so it comes after they are set.
    compute_time_offset();
}

// Sets the offset, in hours, from the scenery's clock to the wanted time: the start timestamp when
// the current time is asked for, otherwise the override. The current time wins when both are set.
void compute_time_offset()
{
    auto const& clock = scenario_clock_instance();
    double minutes = 0.0;
    if (Global.scenario_time_current)
    {
        std::time_t const stamp = static_cast<std::time_t>(Global.start_time);
        std::tm utc{};
        gmtime_r(&stamp, &utc);
        // gmtime_r applies no time zone. A timestamp at 14:30 with the clock at 12:45 gives 2 * 60
        // + 30 - 45 = 75 minutes, an offset of 1.25.
        minutes = (utc.tm_hour - clock.hour) * 60.0 + utc.tm_min - clock.minute;
    }
    else if (!std::isnan(Global.scenario_time_override))
    {
        // The override is in hours and NaN stands for none: 6.5 against a clock at 8:00 gives 390
        // - 480 = -90 minutes, an offset of -1.5.
        minutes = Global.scenario_time_override * 60.0 - (clock.hour * 60.0 + clock.minute);
    }
    else
    {
        // With neither setting the offset keeps the value it had.
        return;
    }
    Global.scenario_time_offset = static_cast<float>(minutes / 60.0);
}

} // namespace simulation
