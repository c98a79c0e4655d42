// Every number the settings reader takes, given values no setting should have: 0, a negative one, 1e308, not a
// number, 2^31. The tokenizer's number reader takes "nan" for 0, as any token that is no number. The program must start on whatever it read: every number the reader sets stays finite (the periods
// of rates of 0 excepted, which mean no limit), the window sizes stay within what window systems take, and a value
// outside its key's range is logged. The window and the user interface are started on these values in
// tests/application/application_gl_test.cpp and tests/ui/ui_settings_gl_test.cpp.

#include "core/globals.h"
#include "core/parser.h"
#include "core/settings_hooks.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#include "tests/support/log_lines.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Every number a key of the reader sets, named.
std::vector<std::pair<std::string, double>> numbers_of(global_config const& c)
{
    std::vector<std::pair<std::string, double>> n{
        {"width", c.width},
        {"height", c.height},
        {"sound.maxsources", c.sound_maxsources},
        {"feedbackmode", c.feedbackmode},
        {"feedbackport", c.feedbackport},
        {"multiplayer", c.multiplayer},
        {"slowmotion", c.slowmotion},
        {"hiddenevents", c.hiddenevents},
        {"calibrateoutdebuginfo", c.calibrateoutdebuginfo},
        {"python.updatetime", c.python_updatetime},
        {"convertmodels", c.convertmodels},
        {"convertindexrange", c.convertindexrange},
        {"multisampling", c.multisampling},
        {"dynamiclights", c.dynamiclights},
        {"randomseed", c.randomseed},
        {"heightbase", c.heightbase},
        {"targetfps", c.targetfps},
        {"basedrawrange", c.basedrawrange},
        {"friction", c.friction},
        {"scenario.time.offset", c.scenario_time_offset},
        {"fpsaverage", c.fpsaverage},
        {"fpsdeviation", c.fpsdeviation},
        {"uarttachoscale", c.uarttachoscale},
        {"ui.fontsize", c.ui_fontsize},
        {"ui.scale", c.ui_scale},
        {"map.highlightdistance", c.map_highlightdistance},
        {"fieldofview", c.fieldofview},
        {"sound.volume", c.sound_volume},
        {"sound.volume.radio", c.sound_volume_radio},
        {"sound.volume.vehicle", c.sound_volume_vehicle},
        {"sound.volume.positional", c.sound_volume_positional},
        {"sound.volume.ambient", c.sound_volume_ambient},
        {"ui.bg.opacity", c.ui_bg_opacity},
        {"splinefidelity", c.splinefidelity},
        {"scenario.weather.temperature", c.scenario_weather_temperature},
        {"anisotropicfiltering", c.anisotropicfiltering},
        {"latitude", c.latitude},
        {"brakestep", c.brakestep},
        {"brakespeed", c.brakespeed},
        {"gfx.shadows.cab.range", c.gfx_shadows_cab_range},
        {"gfx.framebuffer.width", c.gfx_framebuffer_width},
        {"gfx.framebuffer.height", c.gfx_framebuffer_height},
        {"gfx.reflections.fidelity", c.gfx_reflections_fidelity},
        {"gfx.shadow.rank.cutoff", c.gfx_shadow_rank_cutoff},
        {"gfx.reflections.range_instances", c.gfx_reflections_range_instances},
        {"gfx.reflections.range_vehicles", c.gfx_reflections_range_vehicles},
        {"gfx.postfx.motionblur.shutter", c.gfx_postfx_motionblur_shutter},
        {"gfx.drawrange.factor.max", c.gfx_drawrange_factor_max},
        {"gfx.smoke.fidelity", c.gfx_smoke_fidelity},
        {"gfx.shadow.angle.min", c.gfx_shadow_angle_min},
        {"logs.filter", c.logs_filter.load()},
        {"debuglog", c.debuglog.load()},
        {"maxtexturesize", c.maxtexturesize},
        {"maxcabtexturesize", c.maxcabtexturesize},
        {"movelight", c.movelight},
        {"timespeed", c.default_timespeed},
        {"shadowtune size", c.shadowtune_size},
        {"shadowtune range", c.shadowtune_range},
        {"extcam.res width", c.extcam_res[0]},
        {"extcam.res height", c.extcam_res[1]},
        {"uart baud", c.uart.baud},
        {"uart interval", c.uart.updatetime},
        {"motiontelemetry interval", c.motiontelemetry.updatetime},
        {"motiontelemetry scale", c.motiontelemetry.axlebumpscale},
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        n.emplace_back("freefly", c.freefly_positions[0][axis]);
        n.emplace_back("shakefactor", c.shakefactor[axis]);
        n.emplace_back("uitextcolor", c.uitextcolor[axis]);
        n.emplace_back("headtrack", c.headtrack.move_axes[axis]);
        n.emplace_back("headtrack", c.headtrack.move_mul[axis]);
        n.emplace_back("headtrack", c.headtrack.rot_axes[axis]);
        n.emplace_back("headtrack", c.headtrack.rot_mul[axis]);
    }
    for (float const scale : c.mousescale)
        n.emplace_back("mousescale", scale);
    for (auto const& row : c.calibratein)
        for (double const term : row)
            n.emplace_back("calibratein", term);
    for (auto const& row : c.calibrateout)
        for (double const term : row)
            n.emplace_back("calibrateout", term);
    for (double const maximum : c.calibrateoutmaxvalues)
        n.emplace_back("calibrateoutmaxvalues", maximum);
    for (int const channel : c.pwm)
        n.emplace_back("pwm", channel);
    for (float const tune : c.uarttune)
        n.emplace_back("uarttune", tune);
    for (auto const& viewport : c.python_viewport)
        for (double const part : {double(viewport.width), double(viewport.height), double(viewport.offset.x),
                                  double(viewport.offset.y), double(viewport.scale.x), double(viewport.scale.y)})
            n.emplace_back("python.viewport", part);
    for (auto const& viewport : c.extraviewport)
    {
        for (double const part : {double(viewport.width), double(viewport.height), double(viewport.draw_range)})
            n.emplace_back("extraviewport", part);
        for (auto const& group : viewport.projection)
            for (int i = 0; i < 4; ++i)
                n.emplace_back("extraviewport", group[i]);
    }
    return n;
}

// A key and its values, each "#" standing for the number tried; the values a number stands in the range of, which
// log nothing; and whether a number there turns a 0 into an infinite period.
struct numeric_key
{
    char const* text;
    std::set<std::string> quiet{};
};

std::vector<numeric_key> const keys{
    // 0 or less is the monitor's size, which the start-up takes and logs
    {"width #", {"-5"}}, {"height #", {"-5"}}, {"sound.maxsources #"}, {"feedbackmode #"}, {"feedbackport #"}, {"multiplayer #"},
    {"slowmotion #"}, {"hiddenevents #"}, {"calibrateoutdebuginfo #"}, {"python.updatetime #"}, {"convertmodels #"},
    {"convertindexrange #"}, {"multisampling #"}, {"dynamiclights #"}, {"randomseed #", {"2147483648"}},
    {"heightbase #"}, {"targetfps #"}, {"basedrawrange #"}, {"friction #"}, {"scenario.time.offset #", {"-5"}},
    {"fpsaverage #"}, {"fpsdeviation #"}, {"uarttachoscale #"}, {"ui.fontsize #"}, {"ui.scale #"},
    {"map.highlightdistance #"}, {"fieldofview #"}, {"sound.volume #"}, {"sound.volume.radio #"},
    {"sound.volume.vehicle #"}, {"sound.volume.positional #"}, {"sound.volume.ambient #"}, {"ui.bg.opacity #"},
    {"splinefidelity #"}, {"scenario.weather.temperature #", {"-5"}}, {"anisotropicfiltering #"}, {"fpslimit #"},
    {"python.fpslimit #"}, {"latitude #", {"-5"}}, {"brakestep #"}, {"brakespeed #"}, {"gfx.shadows.cab.range #"},
    {"gfx.framebuffer.width #"}, {"gfx.framebuffer.height #"}, {"gfx.reflections.fidelity #"},
    {"gfx.shadow.rank.cutoff #"}, {"gfx.reflections.range_instances #"}, {"gfx.reflections.range_vehicles #"},
    {"gfx.postfx.motionblur.shutter #"}, {"gfx.drawrange.factor.max #"}, {"gfx.smoke.fidelity #"},
    {"gfx.reflections.framerate #", {"-5"}}, {"gfx.shadow.angle.min #"}, {"logs.filter #", {"2147483648"}},
    {"freefly yes # # #", {"-5"}},
    // a token that is no whole number is 3, as the key's rule has it
    {"debuglog #", {"1e308", "nan", "2147483648"}}, {"shakefactor # # #"}, {"mousescale # #", {"-5"}},
    {"maxtexturesize #"}, {"maxcabtexturesize #"}, {"movelight #"},
    // hours, by the key's own rule
    {"scenario.time.override #", {"-5", "1e308", "nan", "2147483648"}}, {"timespeed #"}, {"deltaoverride #"},
    {"shadowtune # # # #"}, {"calibratein # # # # #", {"-5"}}, {"calibrate5din # # # # # # #", {"-5"}},
    {"calibrateout # # # # #", {"-5"}}, {"calibrate5dout # # # # # # #", {"-5"}},
    {"calibrateoutmaxvalues # # # # # # #", {"-5"}},
    // an output that is none of the seven changes nothing
    {"pwm # #", {"-5", "1e308", "nan", "2147483648"}}, {"uitextcolor # # #"},
    {"motiontelemetry udp localhost 1234 # yes no no #"}, {"extcam.res # #"}, {"uart /dev/ttyS0 # #"},
    {"uarttune # # # # # # # # # # # # # # # # # #", {"-5"}}, {"python.viewport screen window # # # # # #"},
    {"extraviewport MAIN # # # # # # # # # # # # # # #"}, {"headtrack stick yes # # # # # # # # # # # #"},
};

std::vector<std::string> const extremes{"0", "-5", "1e308", "nan", "2147483648"};

// The settings reader's services of higher layers that the table reaches stand still while it runs.
class SettingRanges : public ::testing::Test
{
protected:
    SettingRanges() : m_hooks(settings_hooks::installed())
    {
        settings_hooks::installed().feedback_mode_set = [](int, int) {};
        settings_hooks::installed().set_season_and_weather = [](float) {};
        settings_hooks::installed().disable_vertex_array_objects = [] { return false; };
    }
    ~SettingRanges() override
    {
        settings_hooks::installed() = m_hooks;
        timer_set_delta_override(-1.0);
        debugmode = false;
        freefly = false;
        physicslog = false;
    }

private:
    settings_hooks m_hooks;
};

std::string with_value(std::string text, std::string const& value)
{
    for (auto at = text.find('#'); at != std::string::npos; at = text.find('#', at + value.size()))
        text.replace(at, 1, value);
    return text;
}

TEST_F(SettingRanges, EveryNumberOfEveryKeyTakesAValueTheProgramStartsWith)
{
    for (auto const& key : keys)
    {
        std::string const name = std::string(key.text).substr(0, std::string(key.text).find(' '));
        for (auto const& value : extremes)
        {
            std::string const text = with_value(key.text, value);
            SCOPED_TRACE(text);
            bool const read_as_zero = value == "0" || value == "nan";
            log_lines log;
            global_config config;
            cParser parser(text, cParser::buffer_TEXT);
            config.parse(parser, config_source::settings_file);
            for (auto const& [field, number] : numbers_of(config))
                EXPECT_TRUE(std::isfinite(number)) << field << " " << number;
            // a rate of 0 is no limit: an infinite period, which its users take for none
            for (double const period : {double(config.fpslimit), double(config.python_fpslimit),
                                        config.gfx_reflections_framerate})
                EXPECT_TRUE(std::isfinite(period) || period == std::numeric_limits<double>::infinity()) << period;
            for (int const side : {config.width, config.height})
                EXPECT_TRUE(side <= 0 || (side >= 64 && side <= 16384)) << side;
            for (auto const& viewport : config.extraviewport)
                EXPECT_TRUE(viewport.width >= 64 && viewport.width <= 16384 && viewport.height >= 64 &&
                            viewport.height <= 16384);
            EXPECT_GT(config.ui_scale, 0.f);
            EXPECT_GT(config.ui_fontsize, 0.f);
            bool const logged = log.count_starting_with("Bad setting: \"" + name + "\"") > 0;
            // whether 0 lies in the range is the key's own matter
            if (!read_as_zero)
            {
                EXPECT_EQ(logged, key.quiet.count(value) == 0);
            }
        }
    }
}

TEST_F(SettingRanges, AValueOutsideItsRangeIsLoggedWithTheValueTaken)
{
    struct row
    {
        char const* text;
        char const* line;
    };
    for (auto const& r : {
             row{"ui.scale 0", "Bad setting: \"ui.scale\" 0 lies outside 0.25 to 4, 0.25 taken"},
             row{"ui.fontsize -1", "Bad setting: \"ui.fontsize\" -1 lies outside 6 to 96, 6 taken"},
             row{"width 2000000000",
                 "Bad setting: \"width\" 2e+09 lies outside 64 to 16384 (or 0 or less), 16384 taken"},
             row{"fpslimit 0.7", "Bad setting: \"fpslimit\" 0.7 lies outside 1 to 1000 (or 0), 1 taken"},
             row{"fpslimit -5", "Bad setting: \"fpslimit\" -5 lies outside 1 to 1000 (or 0), 0 taken"},
             row{"gfx.framebuffer.width 60", "Bad setting: \"gfx.framebuffer.width\" 60 lies outside 64 to 16384 (or -1), 64 taken"},
         })
    {
        log_lines log;
        global_config config;
        cParser parser(r.text, cParser::buffer_TEXT);
        config.parse(parser, config_source::settings_file);
        EXPECT_EQ(log.take(), std::vector<std::string>{r.line}) << r.text;
    }
}

// A bit mask takes any combination of the bits the program reads of it, and the dump gives it back as read; only a
// value with bits beyond them is logged and keeps the bits the program reads (a mask set to all of them would switch
// on what was not asked for).
TEST_F(SettingRanges, ABitMaskKeepsEveryCombinationOfItsBits)
{
    using mask_of = double (*)(global_config const&);
    struct row
    {
        char const* key;
        mask_of mask;
        std::vector<double> whole; // combinations of the bits the program reads
        double beyond;             // a value with bits beyond them
        double taken;              // what of it the setting keeps
        char const* line;
    };
    for (auto const& r : {
             // log files, console, track kinds, speed tables
             row{"debuglog", [](global_config const& c) { return double(c.debuglog.load()); }, {15, 12, 9, 6}, 21, 5,
                 "Bad setting: \"debuglog\" 21 lies outside 0 to 15, 5 taken"},
             // the events named after a track: the one bit the track network reads stays set
             row{"hiddenevents", [](global_config const& c) { return double(c.hiddenevents); }, {1, 0}, 3, 1,
                 "Bad setting: \"hiddenevents\" 3 lies outside 0 to 1, 1 taken"},
             // save binary, fold transforms, animated root, plain vertices, material passes
             row{"convertmodels", [](global_config const& c) { return double(c.convertmodels); }, {31, 26, 21, 3}, 36, 4,
                 "Bad setting: \"convertmodels\" 36 lies outside 0 to 31, 4 taken"},
             // log types, every bit of the word
             row{"logs.filter", [](global_config const& c) { return double(c.logs_filter.load()); },
                 {4294967295.0, 2147484160.0, 640}, 4294967296.0, 4294967295.0,
                 "Bad setting: \"logs.filter\" 4.29497e+09 lies outside 0 to 4.29497e+09, 4.29497e+09 taken"},
         })
    {
        for (double const mask : r.whole)
        {
            std::ostringstream text;
            text << std::fixed << std::setprecision(0) << r.key << ' ' << mask;
            SCOPED_TRACE(text.str());
            log_lines log;
            global_config config;
            cParser parser(text.str(), cParser::buffer_TEXT);
            config.parse(parser, config_source::settings_file);
            EXPECT_EQ(r.mask(config), mask);
            // the dump of the settings reads back to the same mask
            std::ostringstream dump;
            config.export_text(dump);
            global_config again;
            cParser dumped(dump.str(), cParser::buffer_TEXT);
            again.parse(dumped, config_source::settings_file);
            EXPECT_EQ(r.mask(again), mask);
            EXPECT_EQ(log.count_starting_with("Bad setting: \"" + std::string(r.key) + "\""), 0u);
        }
        std::ostringstream text;
        text << std::fixed << std::setprecision(0) << r.key << ' ' << r.beyond;
        SCOPED_TRACE(text.str());
        log_lines log;
        global_config config;
        cParser parser(text.str(), cParser::buffer_TEXT);
        config.parse(parser, config_source::settings_file);
        EXPECT_EQ(r.mask(config), r.taken);
        EXPECT_EQ(log.take(), std::vector<std::string>{r.line});
    }
}

} // namespace
