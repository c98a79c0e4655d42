// The settings reader, shared by "kq29.ini" and the "config" blocks of sceneries, and the settings dump.

#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/settings_hooks.h"
#include "core/timer.h"
#include "core/utilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace
{

// Handed to the tokenizer with each read made through entry_reader, so a semicolon parts two
// tokens just as a blank or a line end does.
constexpr char const* delimiters = "\n\r\t ;";
// As both ends of the default range it lets through any value but NaN, which within() treats
// apart.
constexpr double unbounded = std::numeric_limits<double>::infinity();

// --- keys that take one value into the field of the same name ---

using field_pointer = std::variant<bool global_config::*, int global_config::*, std::uint32_t global_config::*,
                                   float global_config::*, double global_config::*, std::string global_config::*>;

// A double holds each 32-bit integer exactly, so a value clamped to one of these two bounds casts
// back to its integer type without overflow.
constexpr double largest_int = std::numeric_limits<int>::max();
constexpr double largest_uint = std::numeric_limits<std::uint32_t>::max();
// the sides of a window, or of a picture drawn off the screen, that the window systems and the drivers take
constexpr double least_side = 64;
constexpr double largest_side = 16384;
// a place in the world, metres: far beyond the 500 km of the region
constexpr double largest_coordinate = 1e7;

// The bits the program reads of each bit-mask setting.
// "debuglog": 1 writes the log files, 2 echoes the main log on the console, 4 logs the track kinds, 8 the AI
// drivers' speed tables.
constexpr int debuglog_bits = 1 | 2 | 4 | 8;
// "hiddenevents": 1 binds the events named after a track and its event lists.
constexpr int hiddenevents_bits = 1;
// "convertmodels": 1 saves a converted binary model, 2 folds static transforms, 4 gives dynamic text models one
// animated root, 8 writes plain vertices with tangents, 16 clears the pass bits of textured parts.
constexpr int convertmodels_bits = 1 | 2 | 4 | 8 | 16;

// Every number a key takes has a range. A value outside it, or one that reads as no number, is logged with the value
// taken: the nearest value the range holds, or the field's value as it was for no number. `special` is one more
// value that passes, with a meaning of its own (0: no frame limit; -1: the window's size); with `or_less` every value
// up to it passes as well (a window side of 0 or less: the monitor's, which the start-up takes and logs).
struct number_range
{
    double low;
    double high;
    std::optional<double> special{};
    // Has an effect only together with `special`, because within() tests the two in one condition.
    bool or_less{false};
    bool bits{false}; // a bit mask from low to high: a value with other bits keeps the ones it shares with high
};

// One row of a key table: the name in the text, the member that receives the value and the rules
// for it. The type of the member pointer decides how the token is converted, so a row can only
// name a member of one of the types the variant lists.
struct simple_key
{
    std::string_view key;
    field_pointer field;
    bool lower{true}; // the value is lower-cased (matters for flags and strings)
    number_range range{-unbounded, unbounded};
    // Looked at only for float members. The range then limits the rate in the text, not the period
    // that is stored.
    bool reciprocal{false}; // the field receives 1 / value
};

// A row with the defaults of simple_key: the token is lower-cased and the range, which only
// numbers consult, has no limits. Being a template, it takes a member of whichever type the
// variant can hold.
template <typename Field>
simple_key value(std::string_view key, Field global_config::*field)
{
    return {key, field};
}

// Keeps the token's case, which matters for names that are compared or passed on exactly. For a
// flag it means that takeBool sees the word as it was typed.
template <typename Field>
simple_key as_written(std::string_view key, Field global_config::*field)
{
    return {key, field, false};
}

// Both ends belong to the range, and a special value adds one point outside it:
// "gfx.framebuffer.width" takes 64 to 16384 and also -1.
template <typename Field>
simple_key number(std::string_view key, Field global_config::*field, double low, double high,
                  std::optional<double> special = std::nullopt)
{
    return {key, field, true, {low, high, special}};
}

// a window side: 0 or less is the monitor's
template <typename Field>
simple_key window_side(std::string_view key, Field global_config::*field)
{
    return {key, field, true, {least_side, largest_side, 0.0, true}};
}

// A bit mask takes any combination of its bits: its range ends at all of them set, and a value with bits beyond
// them keeps those of its bits the program reads.
template <typename Field>
simple_key bit_mask(std::string_view key, Field global_config::*field, int all_bits)
{
    // The upper end is also the mask that within() applies, but only to values above it. So
    // all_bits has to be an unbroken run of bits from bit 0: with a mask of 1 | 4 = 5, the value 2
    // would lie inside the range and pass with a bit that is not in the mask.
    return {key, field, true, {0, static_cast<double>(all_bits), std::nullopt, false, true}};
}

// a rate in a second, kept as its reciprocal; 0 is no rate at all (an infinite period)
simple_key reciprocal(std::string_view key, float global_config::*field, double high)
{
    // The rate 50 is stored as 0.02. Rates between 0 and 1 are not kept as they are: the special
    // value 0 or the low end 1 is taken, whichever is nearer.
    return {key, field, true, {1, high, 0.0}, true};
}


// A stream prints six significant digits at most and no trailing zeros, so 64 shows as "64", where
// std::to_string would give "64.000000". Large limits come out rounded, 2147483647 as
// "2.14748e+09"; this affects the log line only, not the value taken.
std::string number_text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The value within the range, with the line that says so when it was not; Current is kept for no number.
double within(std::string_view key, double value, number_range const& range, double current)
{
    // Tested before the range, since a special value lies outside it and would otherwise be logged
    // and replaced. A NaN fails both comparisons and goes on to its own test.
    if (range.special && (value == *range.special || (range.or_less && value < *range.special)))
    {
        return value;
    }
    // This has to come before the clamping: NaN compares false with both ends, so the code below
    // would take it for a value that is too large and return the high end.
    if (std::isnan(value))
    {
        write_error_log("Bad setting: \"" + std::string(key) + "\" is no number, " + number_text(current) + " kept");
        return current;
    }
    if (value >= range.low && value <= range.high)
    {
        return value;
    }
    double taken = value < range.low ? range.low : range.high;
    // Below 2^53 a double holds each whole number exactly, and the cast to 64 bits cannot
    // overflow. For "convertmodels", whose range ends at 31, the value 35 gives 35 & 31 = 3. A
    // larger value keeps the high end, that is all bits set, and a negative one gets the low end.
    if (range.bits && value > range.high && value < 0x1p53)
    {
        // the bits the program reads keep their meaning; setting the others too would switch on what was not asked
        taken = static_cast<double>(static_cast<std::uint64_t>(value) & static_cast<std::uint64_t>(range.high));
    }
    // A value that is too low goes to the nearer of the special value and the low end. For a
    // window side with special 0 and low end 64, 30 becomes 0 (30 away against 34) and 40 becomes
    // 64 (24 away against 40). A tie goes to the low end.
    if (range.special && value < range.low && std::abs(value - *range.special) < std::abs(value - range.low))
    {
        taken = *range.special;
    }
    write_error_log("Bad setting: \"" + std::string(key) + "\" " + number_text(value) + " lies outside " +
                    number_text(range.low) + " to " + number_text(range.high) +
                    (range.special ? " (or " + number_text(*range.special) + (range.or_less ? " or less" : "") + ")"
                                   : std::string()) +
                    ", " +
                    number_text(taken) + " taken");
    return taken;
}

using gc = global_config;

// The table is built on the first call and kept until the program ends, so the row pointers that
// find_key returns stay valid. The grouping is for the reader's eye only. If a name stood here
// twice, only its first row would be reached.
std::vector<simple_key> const& general_keys()
{
    static std::vector<simple_key> const keys{
        // flags, lower case
        value("fullscreen", &gc::fullscreen),
        value("fullscreenwindowed", &gc::fullscreenwindowed),
        value("vsync", &gc::vsync),
        value("wireframe", &gc::wireframe),
        value("soundenabled", &gc::soundenabled),
        value("fullphysics", &gc::fullphysics),
        value("mousecontrol", &gc::mousecontrol),
        value("enabletraction", &gc::enabletraction),
        value("loadtraction", &gc::loadtraction),
        value("livetraction", &gc::livetraction),
        value("newaircouplers", &gc::newaircouplers),
        value("usevbo", &gc::usevbo),
        value("scalespeculars", &gc::scalespeculars),
        value("shadows", &gc::shadows),
        value("smoothtraction", &gc::smoothtraction),
        value("rendercab", &gc::rendercab),
        value("createswitchtrackbeds", &gc::createswitchtrackbeds),
        value("inactivepause", &gc::inactivepause),
        value("hideconsole", &gc::hideconsole),
        value("rollfix", &gc::rollfix),
        value("joinduplicatedevents", &gc::joinduplicatedevents),
        value("input.gamepad", &gc::input_gamepad),
        value("uartdebug", &gc::uartdebug),
        value("uartmainpercentage", &gc::uartmainpercentage),
        value("loadinglog", &gc::loadinglog),
        value("ddsupperorigin", &gc::ddsupperorigin),
        value("captureonstart", &gc::captureonstart),
        value("gui.defaultwindows", &gc::gui_defaultwindows),
        value("gui.showtranscripts", &gc::gui_showtranscripts),
        value("gui.trainingdefault", &gc::gui_trainingdefault),
        value("gfx.gldebug", &gc::gfx_gldebug),
        value("python.enabled", &gc::python_enabled),
        value("python.displaywindows", &gc::python_displaywindows),
        value("python.threadedupload", &gc::python_threadedupload),
        value("python.sharectx", &gc::python_sharectx),
        value("python.uploadmain", &gc::python_uploadmain),
        value("python.vsync", &gc::python_vsync),
        value("python.mipmaps", &gc::python_mipmaps),
        value("vr.enabled", &gc::vr_enabled),
        value("map.manualswitchcontrol", &gc::map_manualswitchcontrol),
        value("crashdamage", &gc::crashdamage),
        // flags, as written
        as_written("isolatedtrainnumber", &gc::isolatedtrainnumber),
        as_written("scenario.time.current", &gc::scenario_time_current),
        as_written("file.binary.terrain", &gc::file_binary_terrain),
        as_written("ai.trainman", &gc::ai_trainman),
        // strings, lower case
        value("humanctrlvehicle", &gc::humanctrlvehicle),
        value("gfx.angleplatform", &gc::gfx_angleplatform),
        value("vr.backend", &gc::vr_backend),
        value("prepend_scn", &gc::prepend_scn),
        // strings, as written
        as_written("fullscreenmonitor", &gc::fullscreenmonitor),
        as_written("sound.openal.renderer", &gc::sound_openal_renderer),
        // whole numbers
        window_side("width", &gc::width),
        window_side("height", &gc::height),
        number("sound.maxsources", &gc::sound_maxsources, 1, 256),
        number("feedbackmode", &gc::feedbackmode, 0, 5),
        number("feedbackport", &gc::feedbackport, 0, 65535),
        number("multiplayer", &gc::multiplayer, 0, largest_int),
        number("slowmotion", &gc::slowmotion, -1, largest_int),
        bit_mask("hiddenevents", &gc::hiddenevents, hiddenevents_bits),
        number("calibrateoutdebuginfo", &gc::calibrateoutdebuginfo, -1, 6),
        number("python.updatetime", &gc::python_updatetime, 1, 60000),
        bit_mask("convertmodels", &gc::convertmodels, convertmodels_bits),
        number("convertindexrange", &gc::convertindexrange, 1, 1e6),
        number("multisampling", &gc::multisampling, 0, 4),
        number("dynamiclights", &gc::dynamiclights, 0, 7),
        number("randomseed", &gc::randomseed, 0, largest_uint),
        // real numbers
        number("heightbase", &gc::heightbase, 0.1, 10),
        number("targetfps", &gc::targetfps, 0, 1000),
        number("basedrawrange", &gc::basedrawrange, 10, 100000),
        number("friction", &gc::friction, 0, 10),
        number("scenario.time.offset", &gc::scenario_time_offset, -24, 24),
        number("fpsaverage", &gc::fpsaverage, 0, 1000),
        number("fpsdeviation", &gc::fpsdeviation, 0, 1000),
        number("uarttachoscale", &gc::uarttachoscale, 0, 1000),
        number("ui.fontsize", &gc::ui_fontsize, ui_fontsize_range.low, ui_fontsize_range.high),
        number("ui.scale", &gc::ui_scale, ui_scale_range.low, ui_scale_range.high),
        number("map.highlightdistance", &gc::map_highlightdistance, 0, 100000),
        number("fieldofview", &gc::fieldofview, 10, 75),
        number("sound.volume", &gc::sound_volume, 0, 2),
        number("sound.volume.radio", &gc::sound_volume_radio, 0, 1),
        number("sound.volume.vehicle", &gc::sound_volume_vehicle, 0, 1),
        number("sound.volume.positional", &gc::sound_volume_positional, 0, 1),
        number("sound.volume.ambient", &gc::sound_volume_ambient, 0, 1),
        number("ui.bg.opacity", &gc::ui_bg_opacity, 0, 1),
        number("splinefidelity", &gc::splinefidelity, 1, 4),
        number("scenario.weather.temperature", &gc::scenario_weather_temperature, -15, 45),
        number("anisotropicfiltering", &gc::anisotropicfiltering, 1, 16),
        reciprocal("fpslimit", &gc::fpslimit, 1000),
        reciprocal("python.fpslimit", &gc::python_fpslimit, 1000),
        number("latitude", &gc::latitude, -90, 90),
        number("brakestep", &gc::brakestep, 0.01, 100),
        number("brakespeed", &gc::brakespeed, 0.01, 100),
    };
    return keys;
}

// Only parse_gfx searches this table, and it does so before parse() turns to the general one. A
// "gfx." key in the general table is therefore reached only when parse_gfx declines it.
std::vector<simple_key> const& gfx_keys()
{
    static std::vector<simple_key> const keys{
        value("gfx.smoke", &gc::gfx_smoke),
        value("gfx.resource.sweep", &gc::gfx_resource_sweep),
        value("gfx.resource.move", &gc::gfx_resource_move),
        value("gfx.shadowmap.enabled", &gc::gfx_shadowmap_enabled),
        value("gfx.envmap.enabled", &gc::gfx_envmap_enabled),
        value("gfx.postfx.motionblur.enabled", &gc::gfx_postfx_motionblur_enabled),
        value("gfx.postfx.chromaticaberration.enabled", &gc::gfx_postfx_chromaticaberration_enabled),
        value("gfx.skiprendering", &gc::gfx_skiprendering),
        value("gfx.skippipeline", &gc::gfx_skippipeline),
        value("gfx.extraeffects", &gc::gfx_extraeffects),
        value("gfx.usegles", &gc::gfx_usegles),
        value("gfx.shadergamma", &gc::gfx_shadergamma),
        number("gfx.shadows.cab.range", &gc::gfx_shadows_cab_range, 0, 10000),
        number("gfx.framebuffer.width", &gc::gfx_framebuffer_width, least_side, largest_side, -1.0),
        number("gfx.framebuffer.height", &gc::gfx_framebuffer_height, least_side, largest_side, -1.0),
        number("gfx.reflections.fidelity", &gc::gfx_reflections_fidelity, 0, 2),
        number("gfx.shadow.rank.cutoff", &gc::gfx_shadow_rank_cutoff, 1, 3),
        number("gfx.reflections.range_instances", &gc::gfx_reflections_range_instances, 0, 100000),
        number("gfx.reflections.range_vehicles", &gc::gfx_reflections_range_vehicles, 0, 100000),
        number("gfx.postfx.motionblur.shutter", &gc::gfx_postfx_motionblur_shutter, 0, 1),
        number("gfx.drawrange.factor.max", &gc::gfx_drawrange_factor_max, 0.1, 10),
        number("gfx.smoke.fidelity", &gc::gfx_smoke_fidelity, 1, 4),
    };
    return keys;
}

// Compares whole names, with case. parse() lower-cases the key first, so a name written with a
// capital in a table would not be found. Null means that the key has no row, and the callers go on
// to their other rules.
simple_key const* find_key(std::vector<simple_key> const& keys, std::string_view key)
{
    auto const found = std::find_if(keys.begin(), keys.end(), [&](simple_key const& k) { return k.key == key; });
    return found != keys.end() ? &*found : nullptr;
}

// Joins several lambdas into one object whose call operators overload each other, so that
// std::visit runs the one that fits the member pointer held. If a type were added to field_pointer
// without a lambda for it in read(), the program would not compile.
template <typename... Visitors>
struct overloaded : Visitors...
{
    using Visitors::operator()...;
};
// C++20 deduces this from the aggregate itself; clang 14 still needs the guide
template <typename... Visitors>
overloaded(Visitors...) -> overloaded<Visitors...>;

// Reads the values of one entry from the tokenizer. A value the text lacks leaves its target unchanged.
class entry_reader
{
public:
    // Keeps a reference, so the parser has to outlive the reader, and each read moves the caller's
    // own place in the text.
    explicit entry_reader(cParser& parser) : parser(parser) {}

    // Queues the next `count` tokens; false when the text ends before all of them.
    bool fetch(unsigned count, bool lower = true) { return parser.fetchTokens(count, lower, delimiters); }
    // One token, lower-cased or as written; empty at the end of the text.
    std::string token(bool lower = true) { return parser.readString(lower, delimiters); }

    // Handles an entry that has a table row: one token is queued, in the case the row asks for,
    // and then converted by the type of the member. If the text has ended, the return comes before
    // any range test, so nothing is logged.
    void read(global_config& config, simple_key const& key)
    {
        if (!fetch(1, key.lower))
        {
            return;
        }
        std::visit(
            overloaded{
                [&](bool global_config::*field) { parser.takeBool(config.*field); },
                [&](std::string global_config::*field) { parser.takeString(config.*field); },
                [&](int global_config::*field) { take_number(config.*field, key); },
                [&](std::uint32_t global_config::*field) { take_number(config.*field, key); },
                [&](float global_config::*field)
                {
                    if (!key.reciprocal)
                    {
                        take_number(config.*field, key);
                        return;
                    }
                    auto& period = config.*field;
                    // The text gives a rate and the field holds a period, so the number is read
                    // into a local and inverted only after the range test.
                    double rate = 0.0;
                    parser.takeDouble(rate);
                    // The period in force is turned back into a rate, so that within() has
                    // something to keep when the text holds no number. A period of 0 is passed as
                    // rate 0 to avoid the division.
                    rate = within(key.key, rate, key.range, period == 0.f ? 0.0 : 1.0 / period);
                    // Rate 0 gives infinity here by the rules of IEEE division, which is the "no
                    // limit" period.
                    period = static_cast<float>(1.0 / rate);
                },
                [&](double global_config::*field) { take_number(config.*field, key); },
            },
            key.field);
    }

    // One number into the field, within the key's range.
    template <typename Field>
    void take_number(Field& field, simple_key const& key)
    {
        // Starting from the field's own value means that a missing token brings the same value
        // back. A double carries each int and 32-bit unsigned value without loss.
        auto value = static_cast<double>(field);
        parser.takeDouble(value);
        // The range test has to come before the cast, because converting a double that does not
        // fit the target type is undefined behaviour. A key's range must therefore fit its field.
        // For whole numbers the cast cuts off the fraction: 2.9 is stored as 2.
        field = static_cast<Field>(within(key.key, value, key.range, static_cast<double>(field)));
    }
    // One number, within the range; the field as it was for no number.
    template <typename Field>
    void take_number(Field& field, std::string_view key, number_range const& range)
    {
        // This form queues nothing: the caller fetches all values of the entry first, and calls
        // made one after another then take them in the order of the text.
        auto value = static_cast<double>(field);
        parser.takeDouble(value);
        field = static_cast<Field>(within(key, value, range, static_cast<double>(field)));
    }

    // parse() and parse_gfx use the same parser directly as well, taking flags and strings between
    // the numbers read here.
    cParser& parser;
};

// --- rules of single keys ---

// The largest base × 2^k that is neither above the value nor above 8192; 0 below the base.
int power_of_two_size(long long value, int base)
{
    if (value < base)
    {
        return 0;
    }
    auto size = base;
    // Both limits are tested on the doubled size before it is stored. With base 64 the value 3000
    // climbs 64, 128, 256, 512, 1024, 2048 and stops, since 4096 is above 3000. The limit of 8192
    // also keeps the doubling far from overflow.
    while (size * 2 <= value && size * 2 <= 8192)
    {
        size *= 2;
    }
    return size;
}

int local_day_of_year()
{
    auto const now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the struct passed to it, while plain localtime returns a shared buffer
    // that another thread may overwrite.
    localtime_r(&now, &local);
    // tm_yday counts from 0, so 1 January gives 1 and 31 December gives 365 or 366. The result
    // cannot be 0, the value by which "movelight" asks for the current day.
    return local.tm_yday + 1;
}

// "7:30" gives 7.5 hours; anything else is read as a number of hours
float start_hour(std::string const& text)
{
    // Reading stops at the first character that cannot belong to a number, so "7h" gives 7. A part
    // without any number gives 0, so ":30" is half an hour.
    auto number = [](std::string const& part)
    {
        std::istringstream stream(part);
        float result = 0.f;
        stream >> result;
        return stream.fail() ? 0.f : result;
    };
    // Minutes are not held below 60: "7:90" gives 7 + 90 / 60 = 8.5.
    auto const colon = text.find(':');
    auto const hours = colon == std::string::npos
                           ? number(text)
                           : number(text.substr(0, colon)) + number(text.substr(colon + 1)) / 60.f;
    // The upper end is 23 + 59/60, the last whole minute of the day, so "24:00" becomes 23:59 and
    // a negative time becomes midnight.
    return std::clamp(hours, 0.f, 23.983334f);
}

// Pairs a word from the settings with the number stored for it. The name is a view of the text,
// not a copy, which suits the string literals that parse_gfx passes.
struct format_name
{
    std::string_view name;
    std::uint32_t format;
};

// A known format name sets the field; any other leaves it.
void choose_format(std::string const& name, std::initializer_list<format_name> formats, std::uint32_t& field)
{
    // The comparison is exact. An unknown name, or the empty token at the end of the text, matches
    // nothing, so the field keeps its format and no line is logged.
    for (auto const& candidate : formats)
    {
        if (candidate.name == name)
        {
            field = candidate.format;
        }
    }
}

// "yes" stands for 3 = 1 | 2, log files and console echo. A number is returned as it is, and the
// caller limits it to the known bits. Text that is no number, or one too large for an int, counts
// as "yes".
int debuglog_value(std::string const& text)
{
    if (text == "yes")
    {
        return 3;
    }
    if (text == "no")
    {
        return 0;
    }
    std::istringstream stream(text);
    int result = 0;
    stream >> result;
    return stream.fail() ? 3 : result;
}

// --- keys a scenery may not set ---

// Keys that run programs, open devices or ports, or reach the network, with the number of values each takes.
struct restricted_key
{
    std::string_view key;
    // When a scenery's entry is refused, parse() drops this many tokens after the key. With a
    // wrong count, leftover values would be read as keys, or the keys that follow would be lost.
    unsigned values;
};

// "multiplayer" switches on the requests of the outside program's link.
constexpr restricted_key restricted_keys[] = {
    {"execonexit", 1},     {"feedbackmode", 1},          {"feedbackport", 1}, {"uart", 3},       {"network.server", 2},
    {"network.client", 2}, {"motiontelemetry", 8},       {"extcam.cmd", 1},   {"extcam.rec", 1}, {"python.viewport", 8},
    {"headtrack", 14},     {"sound.openal.renderer", 1}, {"multiplayer", 1},
};

// The number of values of a key that only the settings file may set, or -1 for any other key.
int restricted_values(std::string_view key)
{
    // The table goes first because it holds "python.viewport" with its 8 values. The prefix rule
    // below would give 0 for that key and leave the values to be read as keys.
    for (auto const& restricted : restricted_keys)
    {
        if (restricted.key == key)
        {
            return static_cast<int>(restricted.values);
        }
    }
    if (key.starts_with("python."))
    {
        // the script screens run programs of the data
        return find_key(general_keys(), key) ? 1 : 0;
    }
    return -1;
}

// --- keys whose values become file paths ---

struct path_key
{
    std::string_view key;
    // Says where the value goes, and also tells the keys apart: parse() compares it with
    // sceneryfile to decide whether the log lock is needed.
    std::string global_config::*field;
    // False for "lang", whose value keeps the case it was typed in.
    bool lower;
};

constexpr path_key path_keys[] = {
    {"sceneryfile", &gc::sceneryfile, true},
    {"screenshotsdir", &gc::screenshotsdir, true},
    {"lang", &gc::lang, false},
};

// The pointer leads into a constant table that lasts as long as the program. Null means that the
// key is not a path.
path_key const* find_path_key(std::string_view key)
{
    for (auto const& path : path_keys)
    {
        if (path.key == key)
        {
            return &path;
        }
    }
    return nullptr;
}

} // namespace

// --- reading ---

bool global_config::parse_gfx(cParser& parser, std::string_view key)
{
    // The two named keys have their rows in the general table. Returning false before any value is
    // read lets parse() find them there.
    if (!key.starts_with("gfx.") || key == "gfx.angleplatform" || key == "gfx.gldebug")
    {
        return false;
    }
    entry_reader reader(parser);
    if (auto const* simple = find_key(gfx_keys(), key))
    {
        reader.read(*this, *simple);
    }
    else if (key == "gfx.reflections.framerate")
    {
        if (reader.fetch(1))
        {
            auto rate = 0.0;
            parser.takeDouble(rate);
            // The text gives updates in a second, the field holds the time between them. The sign
            // is dropped, so -30 counts as 30 and stores 1/30. 0 passes as the special value and
            // stores infinity, which the dump turns back into 0.
            rate = within(key, std::abs(rate), {0.1, 1000, 0.0}, 1.0 / gfx_reflections_framerate);
            gfx_reflections_framerate = 1.0 / rate;
        }
    }
    else if (key == "gfx.shadow.angle.min")
    {
        if (reader.fetch(1))
        {
            double angle = gfx_shadow_angle_min;
            parser.takeDouble(angle);
            // The sign in the text does not matter: 0.5 and -0.5 both store -0.5. The result is
            // then held between -1 and -0.2, so 0 becomes -0.2 and is logged.
            gfx_shadow_angle_min = static_cast<float>(within(key, angle > 0.0 ? -angle : angle, {-1, -0.2},
                                                             gfx_shadow_angle_min));
        }
    }
    else if (key == "gfx.postfx.motionblur.format")
    {
        // The token is read before the names are compared, so an unknown format name is used up
        // together with its key and is not read as the next key.
        choose_format(reader.token(), {{"rg16f", gl_enum::rg16f}, {"rg32f", gl_enum::rg32f}},
                      gfx_postfx_motionblur_format);
    }
    else if (key == "gfx.format.color")
    {
        choose_format(reader.token(),
                      {{"rgb8", gl_enum::rgb8},
                       {"rgb16f", gl_enum::rgb16f},
                       {"rgb32f", gl_enum::rgb32f},
                       {"r11f_g11f_b10f", gl_enum::r11f_g11f_b10f}},
                      gfx_format_color);
    }
    else if (key == "gfx.format.depth")
    {
        choose_format(reader.token(),
                      {{"z16", gl_enum::depth_component16},
                       {"z24", gl_enum::depth_component24},
                       {"z32", gl_enum::depth_component32},
                       {"z32f", gl_enum::depth_component32f}},
                      gfx_format_depth);
    }
    else
    {
        // No value has been read at this point. parse() goes on to its other rules with the same
        // key and skips it if none of them fits.
        return false;
    }
    return true;
}

// Reads entries until "endconfig" or the end of the text. A key is tried against the scenery
// restrictions, the gfx rules, the general table and the path keys, and then against the chain of
// single rules; the first match takes the entry. Each branch has to use up its entry's values,
// since the loop takes the next token for a key. The fix-ups and the feedback call after the loop
// run for a scenery's block just as for the settings file.
void global_config::parse(cParser& parser, config_source source)
{
    entry_reader reader(parser);
    while (true)
    {
        auto const key = reader.token();
        if (key.empty() || key == "endconfig")
        {
            break;
        }
        // Only writes the log line. The caller still has to get past the values of the entry.
        auto const refuse = [&](std::string const& why)
        {
            auto const file = parser.currentFileName();
            write_error_log("Bad scenario: setting \"" + key + "\" " + why + ", ignored" +
                            (file.empty() ? std::string{} : " in \"" + file + "\"") + " line " +
                            std::to_string(parser.currentLine()));
        };
        if (source == config_source::scenery)
        {
            // The test is >= 0 and not > 0, because an unknown "python." key has no values to drop
            // and must be refused all the same.
            if (auto const values = restricted_values(key); values >= 0)
            {
                refuse("is taken only from kq29.ini");
                if (values > 0)
                {
                    // The values are fetched and left unused. Without this, the three values of a
                    // refused "uart" entry would be looked up as three keys.
                    reader.fetch(static_cast<unsigned>(values));
                }
                continue;
            }
        }
        if (parse_gfx(parser, key))
        {
            continue;
        }
        if (auto const* simple = find_key(general_keys(), key))
        {
            reader.read(*this, *simple);
        }
        else if (auto const* path = find_path_key(key))
        {
            // Read into a local, so that the field changes only once the value is known to be
            // there and, for a scenery, to lie inside the data folder. The settings file is not
            // held to that folder.
            auto value = reader.token(path->lower);
            if (value.empty())
            {
                // the text ended inside the entry
            }
            else if (source == config_source::scenery && !inside_data_tree(value))
            {
                refuse("names a place outside the data folder");
            }
            else if (path->field == &global_config::sceneryfile)
            {
                // the log service may read the name at the same time to name a per-run log file
                std::lock_guard lock(log_lock);
                sceneryfile = std::move(value);
            }
            else
            {
                this->*path->field = std::move(value);
            }
        }
        else if (key == "debugmode")
        {
            reader.fetch(1);
            parser.takeBool(debugmode);
        }
        else if (key == "physicslog")
        {
            reader.fetch(1);
            parser.takeBool(physicslog);
        }
        else if (key == "multiplelogs")
        {
            // takeBool needs a plain bool to write to, so the atomic's value passes through a
            // local, and the same value goes back if the text has none. Relaxed order makes the
            // flag itself atomic but orders no other memory with it.
            auto multiple = multiplelogs.load(std::memory_order_relaxed);
            reader.fetch(1);
            parser.takeBool(multiple);
            multiplelogs.store(multiple, std::memory_order_relaxed);
        }
        else if (key == "logs.filter")
        {
            auto filter = logs_filter.load(std::memory_order_relaxed);
            reader.fetch(1);
            reader.take_number(filter, key, {0, largest_uint});
            logs_filter.store(filter, std::memory_order_relaxed);
        }
        else if (key == "freefly")
        {
            reader.fetch(4);
            parser.takeBool(freefly);
            for (int axis = 0; axis < 3; ++axis)
            {
                reader.take_number(freefly_positions[0][axis], key, {-largest_coordinate, largest_coordinate});
            }
        }
        else if (key == "debuglog")
        {
            // The test for an empty token matters here: debuglog_value would read empty text as 3
            // and switch logging on.
            if (auto const value = reader.token(); !value.empty())
            {
                auto const bits = debuglog_value(value);
                auto const current = debuglog.load(std::memory_order_relaxed);
                // Bits outside the mask are dropped and the rest kept: 20 = 16 + 4 gives 20 & 15 =
                // 4.
                debuglog.store(static_cast<int>(within(key, bits, {0, debuglog_bits, std::nullopt, false, true}, current)),
                               std::memory_order_relaxed);
            }
        }
        else if (key == "shakefactor")
        {
            reader.fetch(3);
            for (auto& factor : shakefactor)
            {
                reader.take_number(factor, key, {0, 10});
            }
        }
        else if (key == "mousescale")
        {
            reader.fetch(2);
            for (auto& scale : mousescale)
            {
                reader.take_number(scale, key, {-10, 10});
            }
        }
        else if (key == "skyenabled")
        {
            if (auto const value = reader.token(); !value.empty())
            {
                skyenabled = value == "yes" ? "1" : "0";
            }
        }
        else if (key == "defaultext")
        {
            if (auto const value = reader.token(); !value.empty())
            {
                // The extension is kept with its leading dot: "dds" becomes ".dds" and ".dds"
                // stays as it is. Only the bare word "tga" is exchanged for tga_extension. front()
                // needs the test for an empty value made above.
                defaultext = value == "tga" ? tga_extension : value.front() == '.' ? value : "." + value;
            }
        }
        else if (key == "maxtexturesize" || key == "maxcabtexturesize")
        {
            auto& field = key == "maxtexturesize" ? maxtexturesize : maxcabtexturesize;
            reader.fetch(1);
            // Clamping to 8192 is logged, while the rounding on the next line is silent. 3000
            // becomes 2048 for either key, but 300 becomes 256 for "maxtexturesize" and 0 for
            // "maxcabtexturesize", because it lies below that key's base of 512.
            reader.take_number(field, key, {0, 8192});
            field = power_of_two_size(field, key == "maxtexturesize" ? 64 : 512);
        }
        else if (key == "movelight")
        {
            if (reader.fetch(1))
            {
                reader.take_number(movelight, key, {0, 366});
                // 0 asks for the current day and is replaced at once, before the hook is called.
                // The hook and the dump thus get a real day number.
                if (movelight == 0.f)
                {
                    movelight = static_cast<float>(local_day_of_year());
                }
                settings_hooks::installed().set_season_and_weather(movelight);
            }
        }
        else if (key == "scenario.time.override")
        {
            if (auto const value = reader.token(); !value.empty())
            {
                scenario_time_override = start_hour(value);
            }
        }
        else if (key == "timespeed")
        {
            if (reader.fetch(1))
            {
                reader.take_number(default_timespeed, key, {0.1, 100});
                // The value goes to both fields: the default and the speed in force. A 0 in the
                // text does not stop the clock, as the range begins at 0.1.
                timespeed = default_timespeed;
            }
        }
        else if (key == "deltaoverride")
        {
            if (reader.fetch(1))
            {
                auto rate = 0.0;
                parser.takeDouble(rate);
                // The text gives steps in a second and the timer receives the length of one step:
                // 50 hands over 0.02. No number is treated as 0, and 0 hands over infinity.
                rate = within(key, rate, {1, 1000, 0.0}, 0.0);
                timer_set_delta_override(1.0 / rate);
            }
        }
        else if (key == "gfxrenderer")
        {
            if (reader.fetch(1))
            {
                parser.takeString(gfxrenderer);
                // The alias has to be replaced before the flags are derived, or "full" would count
                // as a legacy renderer.
                if (gfxrenderer == "full")
                {
                    gfxrenderer = "default";
                }
                // The three flags follow from the name and are set together. Legacy means any name
                // that is neither "default" nor one of the Direct3D 12 names, so "simple" sets
                // both renderer_simple and renderer_legacy, and so does an unknown name for the
                // latter.
                renderer_simple = gfxrenderer == "simple";
                renderer_direct3d12 = gfxrenderer.starts_with("vesko") || gfxrenderer == "advanced" ||
                                      gfxrenderer == "advanced_d3d12";
                renderer_legacy = !renderer_direct3d12 && gfxrenderer != "default";
            }
        }
        else if (key == "shadowtune")
        {
            // The second and fourth of the four values are read and dropped, so that the first and
            // third are found in their places. The dump writes 0 for them.
            auto ignored = 0.f;
            reader.fetch(4);
            reader.take_number(shadowtune_size, key, {0, 8192});
            parser.takeFloat(ignored);
            reader.take_number(shadowtune_range, key, {0, 100000});
            parser.takeFloat(ignored);
            // The size has to be final before the least range is worked out from it. A size of
            // 5000 is rounded to 4096, which asks for a range of at least 4096 * 75 / 2048 = 150.
            // Up to a size of 2048, the 0 that sizes below 512 give included, the least range is
            // 75.
            shadowtune_size = static_cast<std::uint32_t>(power_of_two_size(shadowtune_size, 512));
            auto const least_range =
                shadowtune_size > 2048 ? static_cast<float>(shadowtune_size) * 75.f / 2048.f : 75.f;
            shadowtune_range = std::max(shadowtune_range, least_range);
        }
        else if (key == "compresstex")
        {
            // compressed formats are a desktop OpenGL matter
            auto compress = compresstex;
            reader.fetch(1);
            parser.takeBool(compress);
            // The value is used up in either case, but stored only without GLES. What counts is
            // gfx_usegles at this moment, so a "gfx.usegles" entry later in the text does not
            // change what was decided here.
            if (!gfx_usegles)
            {
                compresstex = compress;
            }
        }
        else if (key == "calibratein" || key == "calibrate5din" || key == "calibrateout" || key == "calibrate5dout")
        {
            // The "5d" keys give six coefficients to a channel, the others four. The channel
            // number stands before them, hence the 1 + terms tokens below.
            auto const terms = key.find("5d") != std::string::npos ? 6u : 4u;
            // Takes the table as `auto&`, so one lambda serves both the input and the output
            // table, whatever their array types.
            auto read_row = [&](auto& table)
            {
                // All or nothing: if the text ends inside the entry, the row is not touched.
                if (!reader.fetch(1 + terms))
                {
                    return;
                }
                auto channel = 0;
                parser.takeInt(channel);
                // compared unsigned, so a negative channel lands on the last one too
                auto& row = table[std::min(static_cast<std::size_t>(static_cast<unsigned>(channel)), table.size() - 1)];
                for (auto i = 0u; i < terms; ++i)
                {
                    reader.take_number(row[i], key, {-1e9, 1e9});
                }
                // Clears the coefficients that the four-value form does not give. Otherwise those
                // of an earlier "5d" entry for the same channel would stay and mix with the new
                // ones.
                for (auto i = terms; i < row.size(); ++i)
                {
                    row[i] = 0.0;
                }
            };
            // Both input keys end in "in" and both output keys in "out", so the ending is enough
            // to choose the table.
            if (key.ends_with("in"))
            {
                read_row(calibratein);
            }
            else
            {
                read_row(calibrateout);
            }
        }
        else if (key == "calibrateoutmaxvalues")
        {
            reader.fetch(7);
            for (auto& maximum : calibrateoutmaxvalues)
            {
                reader.take_number(maximum, key, {-1e9, 1e9});
            }
        }
        else if (key == "pwm")
        {
            // Starts at -1, so a missing number fails the test below. That test is made on the
            // double, before the cast to an index, because a negative value or NaN cannot be
            // converted; NaN fails both comparisons. The cast cuts off a fraction, so 2.7 selects
            // output 2.
            auto output = -1.0;
            reader.fetch(2);
            parser.takeDouble(output);
            // an output that is none of the seven changes nothing
            if (output >= 0.0 && output < static_cast<double>(pwm.size()))
            {
                reader.take_number(pwm[static_cast<std::size_t>(output)], key, {0, 6});
            }
        }
        else if (key == "pause")
        {
            // Sets one bit and leaves the others. Any answer but "yes" changes nothing, so a pause
            // that is already set stays.
            if (reader.token() == "yes")
            {
                pause_state |= 1u;
            }
        }
        else if (key == "uitextcolor")
        {
            // The text uses 0 to 255 and the field 0 to 1. The current colour is scaled up first,
            // so a channel without a number keeps its value when all three are scaled down again;
            // 128 is stored as about 0.502. The alpha is set to 1 each time.
            glm::vec3 color{uitextcolor * 255.f};
            reader.fetch(3);
            for (int channel = 0; channel < 3; ++channel)
            {
                reader.take_number(color[channel], key, {0, 255});
            }
            uitextcolor = glm::vec4{color / 255.f, 1.f};
        }
        else if (key == "motiontelemetry")
        {
            // The entry counts only with all 8 values present, and `enable` is set last, after
            // they have been stored. The order of the calls below is the order of the values in
            // the text.
            if (reader.fetch(8))
            {
                auto& telemetry = motiontelemetry;
                parser.takeString(telemetry.proto).takeString(telemetry.address).takeString(telemetry.port);
                reader.take_number(telemetry.updatetime, key, {0.001, 60});
                parser.takeBool(telemetry.includegravity).takeBool(telemetry.fwdposbased).takeBool(telemetry.latposbased);
                reader.take_number(telemetry.axlebumpscale, key, {0, 100});
                telemetry.enable = true;
            }
        }
        else if (key == "extcam.cmd" || key == "extcam.rec")
        {
            // one token, quoted when the command line holds blanks
            auto value = reader.token(false);
            (key == "extcam.cmd" ? extcam_cmd : extcam_rec) = std::move(value);
        }
        else if (key == "extcam.res")
        {
            if (reader.fetch(2, false))
            {
                for (auto& side : extcam_res)
                {
                    reader.take_number(side, key, {16, 8192});
                }
            }
        }
        else if (key == "uart")
        {
            // The tokens keep their case because device names can depend on it: "/dev/ttyUSB0" in
            // lower case would name another device. As with the telemetry, an incomplete entry
            // leaves the port and `enable` as they were.
            if (reader.fetch(3, false))
            {
                parser.takeString(uart.port);
                reader.take_number(uart.baud, key, {50, 4'000'000});
                reader.take_number(uart.updatetime, key, {0.001, 10});
                uart.enable = true;
            }
        }
        else if (key == "uarttune")
        {
            // The count comes from the array, so the number of tokens queued matches the number
            // taken by the loop.
            reader.fetch(static_cast<unsigned>(uarttune.size()));
            for (auto& tune : uarttune)
            {
                reader.take_number(tune, key, {-1e7, 1e7});
            }
        }
        else if (key == "uartfeature")
        {
            // The entry has two forms, and the first token tells them apart. A token with a '|',
            // the word "none" or a single known feature name is a list of names. Anything else is
            // the first of four flags in a row.
            auto const first = reader.token();
            auto const is_feature = uart_features.contains(first);
            if (first.find('|') != std::string::npos || first == "none" || is_feature)
            {
                // The map leads from names to pointers to the flags. Clearing them all first makes
                // the list the whole set of features that are on, and "none" leaves them off.
                // Names that the map does not hold are passed over without a log line.
                for (auto& [name, flag] : uart_features)
                {
                    *flag = false;
                }
                for (auto const& part : split_string(first, '|'))
                {
                    if (auto const feature = uart_features.find(part); feature != uart_features.end())
                    {
                        *feature->second = true;
                    }
                }
            }
            else if (!first.empty())
            {
                // The first flag has already been read as text, so it is converted by hand and
                // only three more tokens are fetched.
                uartfeature.main = first == "true" || first == "yes" || first == "1";
                reader.fetch(3);
                parser.takeBool(uartfeature.scnd).takeBool(uartfeature.train).takeBool(uartfeature.local);
            }
        }
        else if (key == "python.viewport")
        {
            if (reader.fetch(8, false))
            {
                // Filled as a local and appended once complete, so an entry cut off by the end of
                // the text adds nothing. Repeated entries add up in the order of the text.
                python_viewport_config viewport;
                parser.takeString(viewport.surface).takeString(viewport.monitor);
                reader.take_number(viewport.width, key, {1, largest_side});
                reader.take_number(viewport.height, key, {1, largest_side});
                // The pointers let one loop take the last four values in their order in the text:
                // the offset first, then the scale.
                for (float* part : {&viewport.offset.x, &viewport.offset.y, &viewport.scale.x, &viewport.scale.y})
                {
                    reader.take_number(*part, key, {-100, 100});
                }
                python_viewport.push_back(viewport);
            }
        }
        else if (key == "extraviewport")
        {
            if (reader.fetch(15, false))
            {
                // The 15 tokens are the monitor, two sides, the draw range and eleven projection
                // values: 1 + 2 + 1 + 11.
                extraviewport_config viewport;
                parser.takeString(viewport.monitor);
                reader.take_number(viewport.width, key, {least_side, largest_side});
                reader.take_number(viewport.height, key, {least_side, largest_side});
                reader.take_number(viewport.draw_range, key, {0, 100000});
                // eleven of the twelve projection values are given; the last one stays 0
                for (auto i = 0; i < 11; ++i)
                {
                    // The values run through the rows in turn: i = 6 lands in [1][2] and i = 10 in
                    // [2][2], so [2][3] is the one left out.
                    reader.take_number(viewport.projection[i / 4][i % 4], key, {-1e6, 1e6});
                }
                // OpenGL does not share vertex array objects between contexts, which matters once
                // there is a second window. The hook is asked only for a monitor other than
                // "MAIN", and its answer decides whether the line is logged. The name keeps its
                // case in the fetch above, so this comparison is with capitals.
                if (viewport.monitor != "MAIN" && settings_hooks::installed().disable_vertex_array_objects())
                {
                    write_log_cstr("using multiple windows, disabling vao!", log_type::generic);
                }
                extraviewport.push_back(viewport);
            }
        }
        else if (key == "headtrack")
        {
            // The joystick name alone is enough to change the setting. The other 13 values are
            // fetched apart, and those that are missing leave their targets as they were. Together
            // that makes the 14 values that restricted_keys counts for this key.
            if (reader.fetch(1, false))
            {
                parser.takeString(headtrack.joystick);
                reader.fetch(13);
                parser.takeBool(headtrack.view);
                for (auto& axis : headtrack.move_axes)
                {
                    reader.take_number(axis, key, {-1, 31});
                }
                for (auto& scale : headtrack.move_mul)
                {
                    reader.take_number(scale, key, {-1000, 1000});
                }
                for (auto& axis : headtrack.rot_axes)
                {
                    reader.take_number(axis, key, {-1, 31});
                }
                for (auto& scale : headtrack.rot_mul)
                {
                    reader.take_number(scale, key, {-1000, 1000});
                }
            }
        }
        else if (key == "network.server")
        {
            if (reader.fetch(2))
            {
                std::pair<std::string, std::string> server;
                parser.takeString(server.first).takeString(server.second);
                // Each entry adds one more server, whereas "network.client" below keeps only the
                // last one given.
                network_server.push_back(server);
            }
        }
        else if (key == "network.client")
        {
            if (reader.fetch(2))
            {
                std::pair<std::string, std::string> client;
                parser.takeString(client.first).takeString(client.second);
                network_client = client;
            }
        }
        else if (key == "execonexit")
        {
            if (reader.fetch(1))
            {
                parser.takeString(execonexit);
                // An underscore in the text stands for a blank, so that a command with arguments
                // can be written as a single token: "run_me_now" becomes "run me now". Underscores
                // that belong to a name are replaced as well.
                std::replace(execonexit.begin(), execonexit.end(), '_', ' ');
            }
        }
        // any other key is skipped by itself; the values that follow it are taken for keys in turn
    }

    // fix-ups, after every reading
    if (!loadtraction)
    {
        // Done after the loop, so the order of the keys in the text does not matter: without the
        // loaded traction neither of these can stay on, even if its own key said "yes".
        enabletraction = false;
        livetraction = false;
    }
    // VR overrides both settings, whatever the text gave for them.
    if (vr_enabled)
    {
        gfx_skippipeline = false;
        vsync = false;
    }
    // Called after each reading, even one without a feedback key, with the mode and port then in
    // force.
    settings_hooks::installed().feedback_mode_set(feedbackmode, feedbackport);
}

// Sets the current day before reading, so that a settings file without "movelight" still gets a
// day and a season. An entry in the file replaces it and calls the hook a second time.
void global_config::load_file(std::string const& filename)
{
    movelight = static_cast<float>(local_day_of_year());
    settings_hooks::installed().set_season_and_weather(movelight);
    cParser parser(filename, cParser::buffer_FILE, "", true, {}, false);
    // This source lifts the limits that a scenery's block is under: the restricted keys are
    // accepted and paths may lead outside the data folder.
    parse(parser, config_source::settings_file);
}

// --- the dump ---

namespace
{

// Gathers the dump in the "key value" form that parse() reads. It writes to a stream of its own,
// so number formats set on the caller's stream do not alter the text.
class dump_writer
{
public:
    template <typename Number>
    void number(std::string_view key, Number value)
    {
        // With the stream's default of six significant digits, 0.123456789 is written as 0.123457,
        // so a value read back may differ slightly from the one in memory.
        out << key << ' ' << value << '\n';
    }
    void flag(std::string_view key, bool value) { out << key << (value ? " yes" : " no") << '\n'; }
    void text(std::string_view key, std::string const& value)
    {
        // A key without a value would make the reader take the next line's key as the value, so an
        // empty text gets no line at all.
        if (value.empty())
        {
            return;
        }
        out << key << ' ';
        // The quotes keep a value with blanks together as one token when it is read again.
        if (value.find(' ') != std::string::npos)
        {
            out << '"' << value << '"';
        }
        else
        {
            out << value;
        }
        out << '\n';
    }
    // a key and several values on one line
    template <typename... Values>
    void line(std::string_view key, Values const&... values)
    {
        // The fold expression writes a blank before each value, in argument order, so none is left
        // over at the end of the line.
        out << key;
        ((out << ' ' << values), ...);
        out << '\n';
    }

    std::ostringstream out; // the default number format of a text stream
};

} // namespace

// Writes the settings in force, one entry to a line and in a fixed order. Fields that hold a
// period or a fraction are turned back into the units of their keys first. Some entries that
// parse() takes, such as "headtrack", "motiontelemetry" and the viewports, have no line here.
void global_config::export_text(std::ostream& output) const
{
    dump_writer d;
    d.text("sceneryfile", sceneryfile);
    d.text("humanctrlvehicle", humanctrlvehicle);
    d.number("fieldofview", fieldofview);
    d.number("width", width);
    d.number("height", height);
    d.number("targetfps", targetfps);
    d.number("basedrawrange", basedrawrange);
    d.flag("fullscreen", fullscreen);
    d.text("fullscreenmonitor", fullscreenmonitor);
    d.flag("fullscreenwindowed", fullscreenwindowed);
    d.flag("vsync", vsync);
    if (freefly)
    {
        d.line("freefly", "yes", freefly_positions[0].x, freefly_positions[0].y, freefly_positions[0].z);
    }
    else
    {
        d.flag("freefly", false);
    }
    d.flag("wireframe", wireframe);
    d.flag("debugmode", debugmode);
    d.flag("soundenabled", soundenabled);
    d.text("sound.openal.renderer", sound_openal_renderer);
    d.number("sound.volume", sound_volume);
    d.number("sound.volume.radio", sound_volume_radio);
    d.number("sound.volume.vehicle", sound_volume_vehicle);
    d.number("sound.volume.positional", sound_volume_positional);
    d.number("sound.volume.ambient", sound_volume_ambient);
    d.flag("physicslog", physicslog);
    d.flag("fullphysics", fullphysics);
    d.number("debuglog", debuglog.load(std::memory_order_relaxed));
    d.flag("multiplelogs", multiplelogs.load(std::memory_order_relaxed));
    d.number("logs.filter", logs_filter.load(std::memory_order_relaxed));
    d.line("mousescale", mousescale[0], mousescale[1]);
    d.flag("mousecontrol", mousecontrol);
    d.flag("enabletraction", enabletraction);
    d.flag("loadtraction", loadtraction);
    d.number("friction", friction);
    d.flag("livetraction", livetraction);
    d.text("skyenabled", skyenabled);
    d.text("defaultext", defaultext);
    d.flag("newaircouplers", newaircouplers);
    d.number("anisotropicfiltering", anisotropicfiltering);
    d.flag("usevbo", usevbo);
    d.number("feedbackmode", feedbackmode);
    d.number("feedbackport", feedbackport);
    d.number("multiplayer", multiplayer);
    d.flag("isolatedtrainnumber", isolatedtrainnumber);
    d.number("maxtexturesize", maxtexturesize);
    d.number("maxcabtexturesize", maxcabtexturesize);
    d.number("movelight", movelight);
    d.number("dynamiclights", dynamiclights);
    // isnormal is false for 0, infinity and NaN, so an override of 0 gets no line.
    if (std::isnormal(scenario_time_override))
    {
        d.number("scenario.time.override", scenario_time_override);
    }
    d.number("scenario.time.offset", scenario_time_offset);
    d.flag("scenario.time.current", scenario_time_current);
    d.number("scenario.weather.temperature", scenario_weather_temperature);
    d.flag("ai.trainman", ai_trainman);
    d.flag("scalespeculars", scalespeculars);
    d.text("gfxrenderer", gfxrenderer);
    d.flag("shadows", shadows);
    // The two zeros fill the places whose values parse() reads and drops. Without them the range
    // would move into the second place.
    d.line("shadowtune", shadowtune_size, 0, shadowtune_range, 0);
    d.number("gfx.shadows.cab.range", gfx_shadows_cab_range);
    d.flag("gfx.smoke", gfx_smoke);
    d.number("gfx.smoke.fidelity", gfx_smoke_fidelity);
    d.flag("smoothtraction", smoothtraction);
    d.number("splinefidelity", splinefidelity);
    d.flag("rendercab", rendercab);
    d.flag("createswitchtrackbeds", createswitchtrackbeds);
    d.flag("gfx.resource.sweep", gfx_resource_sweep);
    d.flag("gfx.resource.move", gfx_resource_move);
    // The field holds the time between updates and the key a rate, so 1/30 is written as 30. An
    // infinite period comes out as 0, which the reader accepts as its special value.
    d.number("gfx.reflections.framerate", 1.0 / gfx_reflections_framerate);
    d.number("gfx.reflections.fidelity", gfx_reflections_fidelity);
    // This is the speed in force, not default_timespeed; reading the line back sets both fields to
    // it.
    d.number("timespeed", timespeed);
    d.number("multisampling", multisampling);
    d.number("latitude", latitude);
    d.number("convertmodels", convertmodels);
    d.flag("file.binary.terrain", file_binary_terrain);
    d.flag("inactivepause", inactivepause);
    d.number("slowmotion", slowmotion);
    d.flag("hideconsole", hideconsole);
    d.flag("rollfix", rollfix);
    d.number("fpsaverage", fpsaverage);
    d.number("fpsdeviation", fpsdeviation);
    for (auto channel = 0u; channel < calibratein.size(); ++channel)
    {
        auto const& c = calibratein[channel];
        // The six-value form fits all rows: one that was read from a four-value entry has zeros in
        // its last two places.
        d.line("calibrate5din", channel, c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    for (auto channel = 0u; channel < calibrateout.size(); ++channel)
    {
        auto const& c = calibrateout[channel];
        d.line("calibrate5dout", channel, c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    auto const& m = calibrateoutmaxvalues;
    d.line("calibrateoutmaxvalues", m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
    d.number("calibrateoutdebuginfo", calibrateoutdebuginfo);
    for (auto output = 0u; output < pwm.size(); ++output)
    {
        d.line("pwm", output, pwm[output]);
    }
    d.number("brakestep", brakestep);
    d.flag("joinduplicatedevents", joinduplicatedevents);
    d.number("hiddenevents", hiddenevents);
    // Only the bit that the "pause" key sets is written; the other bits of pause_state are left
    // out.
    d.flag("pause", (pause_state & 1u) != 0);
    d.text("lang", lang);
    d.number("python.updatetime", python_updatetime);
    // Scales the 0 to 1 fractions back to the 0 to 255 of the key. The alpha has no place in the
    // entry, and the reader sets it to 1.
    d.line("uitextcolor", uitextcolor.r * 255.f, uitextcolor.g * 255.f, uitextcolor.b * 255.f);
    d.number("ui.bg.opacity", ui_bg_opacity);
    d.flag("input.gamepad", input_gamepad);
    // Reading a complete "uart" entry switches the link on, so the line may be written only when
    // it is on already.
    if (uart.enable)
    {
        d.line("uart", uart.port, uart.baud, uart.updatetime);
    }
    // The values come from an array, so they are written by a loop in place of line(), which takes
    // them as separate arguments.
    d.out << "uarttune";
    for (auto const tune : uarttune)
    {
        d.out << ' ' << tune;
    }
    d.out << '\n';
    d.number("uarttachoscale", uarttachoscale);
    std::string features; // the map keeps the names in alphabetical order
    for (auto const& [name, flag] : uart_features)
    {
        if (*flag)
        {
            // The separator goes before each name but the first, so three features give the form
            // "a|b|c" that the reader splits at '|'.
            features += (features.empty() ? "" : "|") + name;
        }
    }
    // text() would drop an empty list, and a later reading would then leave the flags as they are.
    // The word "none" makes the reader clear them all.
    d.text("uartfeature", features.empty() ? "none" : features);
    d.flag("uartdebug", uartdebug);
    d.text("extcam.cmd", extcam_cmd);
    d.text("extcam.rec", extcam_rec);
    d.line("extcam.res", extcam_res[0], extcam_res[1]);
    d.flag("compresstex", compresstex);
    d.number("gfx.framebuffer.width", gfx_framebuffer_width);
    d.number("gfx.framebuffer.height", gfx_framebuffer_height);
    d.flag("gfx.shadowmap.enabled", gfx_shadowmap_enabled);
    d.number("randomseed", randomseed);
    d.flag("gfx.envmap.enabled", gfx_envmap_enabled);
    d.flag("gfx.postfx.motionblur.enabled", gfx_postfx_motionblur_enabled);
    d.number("gfx.postfx.motionblur.shutter", gfx_postfx_motionblur_shutter);
    d.flag("gfx.postfx.chromaticaberration.enabled", gfx_postfx_chromaticaberration_enabled);
    d.flag("gfx.skiprendering", gfx_skiprendering);
    d.flag("gfx.skippipeline", gfx_skippipeline);
    d.flag("gfx.extraeffects", gfx_extraeffects);
    d.flag("gfx.shadergamma", gfx_shadergamma);
    d.number("gfx.shadow.angle.min", gfx_shadow_angle_min);
    d.number("gfx.shadow.rank.cutoff", gfx_shadow_rank_cutoff);
    d.flag("python.enabled", python_enabled);
    d.flag("python.threadedupload", python_threadedupload);
    d.flag("python.uploadmain", python_uploadmain);
    d.flag("python.mipmaps", python_mipmaps);
    for (auto const& [first, second] : network_server)
    {
        d.line("network.server", first, second);
    }
    if (network_client)
    {
        d.line("network.client", network_client->first, network_client->second);
    }
    // The blanks put in place of underscores when the entry was read make text() quote the
    // command, so it stays one token.
    d.text("execonexit", execonexit);
    // The caller's stream is touched only here, with the finished text in one piece.
    output << d.out.str();
}

// --- stand-ins for the services of higher layers ---

settings_hooks& settings_hooks::installed()
{
    // Built on the first call, so the hooks also exist for code that runs during static
    // initialization. Callers share this one object through the reference returned.
    static settings_hooks hooks;
    // Names the layers expected to fill the hooks. The list is built once, but its check() runs on
    // each call.
    static installs::fillers const filled_by{"application", "gfx", "simulation"};
    filled_by.check();
    return hooks;
}

// Does nothing, so that parse() can finish with its feedback call even while no layer has put its
// own function in place.
void settings_hooks::stand_in_feedback_mode_set(int, int) {}

void settings_hooks::stand_in_set_season_and_weather(float) {}

bool settings_hooks::stand_in_disable_vertex_array_objects()
{
    static bool use_vertex_array_objects = true;
    return std::exchange(use_vertex_array_objects, false);
}
