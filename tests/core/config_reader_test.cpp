/*
 * Feeds settings files and short settings texts to `global_config` and checks the values it ends
 * up with, the calls it makes to other layers and the text it dumps. Reading also changes state
 * outside the config object: the service hooks, the debug and flight switches and the timer. The
 * fixture therefore puts recorders in place of the hooks before each test and restores the shared
 * state afterwards. Most tests are tables that pair a text or label with a condition on the
 * finished config. The source passed to `parse` matters, because a scenery block may set fewer
 * keys than the user's own file.
 */
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/settings_hooks.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/runaway_includes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// what the reader handed to the services of higher layers
struct hook_calls
{
    // Mode and port of each call, in call order.
    std::vector<std::pair<int, int>> feedback;
    std::vector<float> season_days;
    // Also decides the answer of the recording hook, so it has to start from 0 in each test.
    int vao_disabled{0};
};
// Lives at file scope so that the hook functions can reach it without captures; `SetUp` clears it,
// and nothing carries over from the test before.
hook_calls calls;

std::string data_file(std::string const& name)
{
    return std::string(KQ29_TEST_DATA_DIR) + "/settings/" + name;
}

// Gives each test recording hooks and cleared switches, and `read` as the short way from a text to
// a config.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls = {};
        // `installed` gives access to the live set of hooks, so the copy has to be taken before
        // the first one is replaced; later it would save a recorder.
        saved_hooks = settings_hooks::installed();
        settings_hooks::installed().feedback_mode_set = [](int mode, int port)
        { calls.feedback.emplace_back(mode, port); };
        settings_hooks::installed().set_season_and_weather = [](float day) { calls.season_days.push_back(day); };
        settings_hooks::installed().disable_vertex_array_objects = []
        {
            ++calls.vao_disabled;
            // True for the first call of a test and false for later ones.
            return calls.vao_disabled == 1;
        };
        reset_switches();
    }
    void TearDown() override
    {
        // Without this, reads in later tests of the same program would go on calling the
        // recorders.
        settings_hooks::installed() = saved_hooks;
        reset_switches();
        // The deltaoverride key reaches the timer itself, which outlives the config object, so the
        // override is set back here even when a test never touched it.
        timer_set_delta_override(-1.0);
    }
    // These switches are globals outside `global_config`, and a settings text can turn them on, as
    // the freefly key does. They are cleared on both sides of a test so that neither an earlier
    // program state nor this test leaks.
    static void reset_switches()
    {
        debugmode = false;
        freefly = false;
        physicslog = false;
    }
    static std::unique_ptr<global_config> read(std::string const& text,
                                               config_source source = config_source::settings_file)
    {
        // Each call starts from a fresh object, so a key the text does not name holds its default,
        // and tests rely on that to see that a value was refused.
        auto config = std::make_unique<global_config>();
        cParser parser(text, cParser::buffer_TEXT);
        // Goes straight to `parse`, as only there can the source be chosen; the default source is
        // the user's settings file.
        config->parse(parser, source);
        return config;
    }

    settings_hooks saved_hooks;
};

// One condition on the finished config, with the label printed when it does not hold.
struct expectation
{
    char const* what;
    std::function<bool(global_config const&)> holds;
};

// Reads one file with many keys at once, so a key that takes too many or too few values also
// upsets the rows for the keys after it.
TEST_F(SettingsTest, FileSetsEveryRuleKey)
{
    auto config = std::make_unique<global_config>();
    config->load_file(data_file("kq29.ini"));
    auto const& c = *config;

    // Labels with an arrow give the value in the file and the value kept. Some are limited
    // (fieldofview 90 becomes 75), some rounded down to a power of two (600 becomes 512), some
    // turned into another unit: fpslimit 50 is held as 1 / 50 = 0.02 s and 7:30 as 7.5 hours. In
    // shadowtune the third number times 1.5 is the range, so 100 gives 150.
    std::vector<expectation> const expectations{
        {"keys and lower-case values in capitals", [](auto& c) { return c.fullscreen; }},
        {"a flag kept as written is false for YES", [](auto& c) { return !c.isolatedtrainnumber; }},
        {"fieldofview 90 -> 75", [](auto& c) { return c.fieldofview == 75.f; }},
        {"sound.volume 3 -> 2", [](auto& c) { return c.sound_volume == 2.f; }},
        {"sound.volume.radio -1 -> 0", [](auto& c) { return c.sound_volume_radio == 0.f; }},
        {"fpslimit 50 -> 0.02 s", [](auto& c) { return c.fpslimit == 1.f / 50.f; }},
        {"unknown key skipped", [](auto& c) { return c.width == 800; }},
        {"freefly with its position",
         [](auto& c) { return freefly && c.freefly_positions[0] == glm::dvec3(1.5, -2.0, 300.25); }},
        {"debuglog 2", [](auto& c) { return c.debuglog == 2; }},
        {"shakefactor",
         [](auto& c) {
             return c.shakefactor == std::array<float, 3>{0.5f, 1.f, 2.f};
         }},
        {"mousescale",
         [](auto& c) {
             return c.mousescale == std::array<float, 2>{2.f, 0.5f};
         }},
        {"skyenabled no -> 0", [](auto& c) { return c.skyenabled == "0"; }},
        {"defaultext png -> .png", [](auto& c) { return c.defaultext == ".png"; }},
        {"maxtexturesize 5000 -> 4096", [](auto& c) { return c.maxtexturesize == 4096; }},
        {"maxcabtexturesize 600 -> 512", [](auto& c) { return c.maxcabtexturesize == 512; }},
        {"movelight 100", [](auto& c) { return c.movelight == 100.f; }},
        {"scenario.time.override 7:30 -> 7.5", [](auto& c) { return c.scenario_time_override == 7.5f; }},
        {"timespeed sets both values", [](auto& c) { return c.timespeed == 2.0 && c.default_timespeed == 2.0; }},
        {"gfxrenderer simple",
         [](auto& c) { return c.renderer_simple && c.renderer_legacy && !c.renderer_direct3d12; }},
        {"shadowtune 4096 0 100 0", [](auto& c) { return c.shadowtune_size == 4096 && c.shadowtune_range == 150.f; }},
        {"gfx.reflections.framerate -10 -> 0.1 s", [](auto& c) { return c.gfx_reflections_framerate == 0.1; }},
        {"gfx.shadow.angle.min 0.5 -> -0.5", [](auto& c) { return c.gfx_shadow_angle_min == -0.5f; }},
        {"motion blur format", [](auto& c) { return c.gfx_postfx_motionblur_format == gl_enum::rg32f; }},
        {"colour format", [](auto& c) { return c.gfx_format_color == gl_enum::r11f_g11f_b10f; }},
        {"depth format", [](auto& c) { return c.gfx_format_depth == gl_enum::depth_component24; }},
        {"compresstex", [](auto& c) { return !c.compresstex; }},
        {"calibratein clears c4 and c5",
         [](auto& c) { return c.calibratein[2] == std::array<double, 6>{1, 2, 3, 4, 0, 0}; }},
        {"calibrate5din with a negative channel lands on 5",
         [](auto& c) { return c.calibratein[5] == std::array<double, 6>{1, 2, 3, 4, 5, 6}; }},
        {"calibrateout channel 9 lands on 6",
         [](auto& c) { return c.calibrateout[6] == std::array<double, 6>{0.5, 1, 1.5, 2, 0, 0}; }},
        {"calibrate5dout", [](auto& c) { return c.calibrateout[3] == std::array<double, 6>{1, 2, 3, 4, 5, 6}; }},
        {"calibrateoutmaxvalues",
         [](auto& c) { return c.calibrateoutmaxvalues == std::array<double, 7>{10, 20, 30, 40, 50, 60, 70}; }},
        {"pwm 2 5, and pwm 9 3 changes nothing",
         [](auto& c) { return c.pwm == std::array<int, 7>{0, 1, 5, 3, 4, 5, 6}; }},
        {"pause yes", [](auto& c) { return c.pause_state == 1u; }},
        {"uitextcolor clamped and scaled",
         [](auto& c) { return c.uitextcolor == glm::vec4(1.f, 51.f / 255.f, 1.f, 1.f); }},
        {"motiontelemetry in lower case",
         [](auto& c)
         {
             // The key has no value for `enable`; its presence turns the telemetry on. The
             // protocol is compared in lower case, unlike the uart port, which keeps its letters.
             auto const& t = c.motiontelemetry;
             return t.enable && t.proto == "tcp" && t.address == "127.0.0.1" && t.port == "2000" &&
                    t.updatetime == 0.05f && t.includegravity && !t.fwdposbased && t.latposbased &&
                    t.axlebumpscale == 0.5f;
         }},
        {"uart port as written",
         [](auto& c) {
             // A device path must keep its letter case, since /dev/ttyUSB0 and /dev/ttyusb0 are
             // different names on Linux.
             return c.uart.enable && c.uart.port == "/dev/ttyUSB0" && c.uart.baud == 9600 && c.uart.updatetime == 0.1f;
         }},
        {"uarttune", [](auto& c) { return c.uarttune[0] == 1.f && c.uarttune[17] == 18.f; }},
        {"uartfeature main|radiovolume",
         [](auto& c)
         {
             // Naming ports replaces the default set instead of adding to it: scnd, train and
             // local are on by default and must be off after main|radiovolume.
             auto const& f = c.uartfeature;
             return f.main && f.radiovolume && !f.scnd && !f.train && !f.local && !f.radiochannel;
         }},
        {"python.viewport as written",
         [](auto& c)
         {
             // The size is tested first, so the && chain never indexes an empty vector.
             return c.python_viewport.size() == 1 && c.python_viewport[0].surface == "Screen1" &&
                    c.python_viewport[0].monitor == "MAIN" && c.python_viewport[0].width == 512 &&
                    c.python_viewport[0].height == 256 && c.python_viewport[0].offset == glm::vec2(0.25f, 0.5f) &&
                    c.python_viewport[0].scale == glm::vec2(1.f, 2.f);
         }},
        {"extraviewport takes eleven projection values",
         [](auto& c)
         {
             if (c.extraviewport.size() != 1)
             {
                 return false;
             }
             // Eleven numbers fill three rows of four up to the last place, which stays 0.
             auto const& v = c.extraviewport[0];
             return v.monitor == "Left" && v.width == 800 && v.height == 600 && v.draw_range == 1.5f &&
                    v.projection[0] == glm::vec4(1, 2, 3, 4) && v.projection[1] == glm::vec4(5, 6, 7, 8) &&
                    v.projection[2] == glm::vec4(9, 10, 11, 0);
         }},
        {"headtrack keeps the joystick's letter case",
         [](auto& c)
         {
             // After the name and the view flag come twelve numbers in groups of three: movement
             // axes, their factors, rotation axes, their factors. The name keeps its capitals, so
             // it can be matched with the device as written.
             auto const& h = c.headtrack;
             return h.joystick == "MyStick" && h.view && h.move_axes == std::array<int, 3>{0, 1, 2} &&
                    h.move_mul == std::array<float, 3>{0.1f, 0.2f, 0.3f} && h.rot_axes == std::array<int, 3>{3, 4, 5} &&
                    h.rot_mul == std::array<float, 3>{1.f, 2.f, 3.f};
         }},
        {"two servers",
         [](auto& c)
         {
             // Each network.server entry adds to the list, while the address and port stay
             // together in one string.
             return c.network_server.size() == 2 && c.network_server[1].first == "tcp" &&
                    c.network_server[1].second == "0.0.0.0:5001";
         }},
        {"network.client in lower case",
         [](auto& c) { return c.network_client && c.network_client->second == "host:5000"; }},
        {"execonexit underscores become blanks", [](auto& c) { return c.execonexit == "notify-send kq29 ended"; }},
        {"loadtraction no wins", [](auto& c) { return !c.enabletraction && !c.livetraction; }},
        {"vr turns vsync and the pipeline skip off", [](auto& c) { return !c.vsync && !c.gfx_skippipeline; }},
        {"nothing after endconfig", [](auto& c) { return c.height == 0; }},
    };
    // EXPECT_TRUE lets the loop go on, so one run names all the rows that fail.
    for (auto const& e : expectations)
    {
        EXPECT_TRUE(e.holds(c)) << e.what;
    }

    // the services of other layers
    ASSERT_EQ(calls.feedback.size(), 1u);
    // Mode and port have keys of their own but arrive together, in a single call.
    EXPECT_EQ(calls.feedback[0], std::make_pair(3, 888));
    ASSERT_EQ(calls.season_days.size(), 2u); // the local date first, then movelight
    // The first day comes from the date on which the test runs, so only the range of a day number,
    // 1 to 366, can be checked.
    EXPECT_GE(calls.season_days[0], 1.f);
    EXPECT_LE(calls.season_days[0], 366.f);
    EXPECT_EQ(calls.season_days[1], 100.f);
    EXPECT_EQ(calls.vao_disabled, 1);

    // deltaoverride 50 fixes the step at 0.02 s
    test_clock frozen;
    // The clock stands still, so a step of 0.02 s can only come from the override.
    timer_update(false);
    EXPECT_DOUBLE_EQ(timer_sim_delta(), 0.02);
    timer_reset();
}

TEST_F(SettingsTest, ShippedSettingsFileReads)
{
    auto config = std::make_unique<global_config>();
    // Has to exist before the load, or it would miss the lines the load writes.
    log_lines log;
    // This is the file in the source tree and not a copy in the test data, so an edit to the
    // shipped settings can fail this test.
    config->load_file(std::string(KQ29_SOURCE_DIR) + "/content/kq29.ini");
    EXPECT_EQ(log.count_starting_with("Bad setting: "), 0u) << "every value lies in its range";
    EXPECT_EQ(config->width, 1280);
    EXPECT_EQ(config->height, 720);
    EXPECT_TRUE(config->vsync);
    EXPECT_EQ(config->feedbackmode, 0); // no keyboard LEDs or ports unless asked for
    EXPECT_EQ(config->lang, "en");
    EXPECT_EQ(config->gfxrenderer, "default");
    // Compared with a fresh object, so the test holds when the default colour changes, as long as
    // the file does not differ from it.
    EXPECT_EQ(config->uitextcolor, global_config().uitextcolor);
    EXPECT_TRUE(config->execonexit.empty());
    EXPECT_FALSE(config->uart.enable);
    EXPECT_TRUE(config->network_server.empty());
}

// Each row is read into a config of its own, so rows cannot influence one another and may be added
// in any order. Rows with several keys are there for the effect of one key on another.
TEST_F(SettingsTest, EdgeCasesOfSingleKeys)
{
    struct row
    {
        char const* text;
        std::function<bool(global_config const&)> holds;
    };
    // Pairs of rows mark limits: a texture size of 64 is kept, while 50 becomes 0. Time 25 is held
    // at 23:59, which is 23 + 59 / 60 = 23.983334 hours. The loadtraction rows come in both
    // orders, because its "no" must win whether it stands before or after the two keys it
    // overrides. A key whose value is missing at the end of the text keeps its default, as
    // fieldofview keeps 45.
    std::vector<row> const rows{
        {"maxtexturesize 10000", [](auto& c) { return c.maxtexturesize == 8192; }},
        {"maxtexturesize 50", [](auto& c) { return c.maxtexturesize == 0; }},
        {"maxtexturesize 64", [](auto& c) { return c.maxtexturesize == 64; }},
        {"shadowtune 1024 0 50 0", [](auto& c) { return c.shadowtune_size == 1024 && c.shadowtune_range == 75.f; }},
        {"shadowtune 300 0 80 0", [](auto& c) { return c.shadowtune_size == 0 && c.shadowtune_range == 80.f; }},
        {"scenario.time.override 25", [](auto& c) { return c.scenario_time_override == 23.983334f; }},
        {"scenario.time.override 18", [](auto& c) { return c.scenario_time_override == 18.f; }},
        {"gfxrenderer full", [](auto& c)
         { return c.gfxrenderer == "default" && !c.renderer_simple && !c.renderer_legacy && !c.renderer_direct3d12; }},
        {"gfxrenderer vesko", [](auto& c) { return c.renderer_direct3d12 && !c.renderer_legacy; }},
        {"gfxrenderer legacy", [](auto& c) { return c.renderer_legacy && !c.renderer_simple; }},
        {"extcam.cmd \"python3 producer.py --Fast\"",
         [](auto& c) { return c.extcam_cmd == "python3 producer.py --Fast"; }},
        {"extcam.rec dd_of={RECORD}.raw", [](auto& c) { return c.extcam_rec == "dd_of={RECORD}.raw"; }},
        {"extcam.res 640 480", [](auto& c) { return c.extcam_res == std::array<int, 2>{640, 480}; }},
        {"debuglog yes", [](auto& c) { return c.debuglog == 3; }},
        {"debuglog no", [](auto& c) { return c.debuglog == 0; }},
        {"debuglog 2", [](auto& c) { return c.debuglog == 2; }},
        {"debuglog junk", [](auto& c) { return c.debuglog == 3; }},
        {"defaultext tga", [](auto& c) { return c.defaultext == ".tga"; }},
        {"defaultext .png", [](auto& c) { return c.defaultext == ".png"; }},
        {"uartfeature none",
         [](auto& c)
         {
             // "none" also clears the four ports that are on by default.
             auto const& f = c.uartfeature;
             return !f.main && !f.scnd && !f.train && !f.local && !f.radiovolume && !f.radiochannel;
         }},
        {"uartfeature radiovolume uartfeature 1 0 1 0",
         [](auto& c)
         {
             // The first entry leaves only radiovolume on. The second, in numbers, sets main,
             // scnd, train and local to 1 0 1 0 and does not touch the two radio flags, so
             // radiovolume stays on.
             auto const& f = c.uartfeature;
             return f.main && !f.scnd && f.train && !f.local && f.radiovolume && !f.radiochannel;
         }},
        {"uartfeature local|bogus", [](auto& c) { return c.uartfeature.local && !c.uartfeature.main; }},
        {"loadtraction no enabletraction yes livetraction yes",
         [](auto& c) { return !c.enabletraction && !c.livetraction; }},
        {"enabletraction yes livetraction yes loadtraction no",
         [](auto& c) { return !c.enabletraction && !c.livetraction; }},
        {"gfx.usegles yes compresstex no", [](auto& c) { return c.compresstex; }},
        {"gfx.shadow.angle.min -3", [](auto& c) { return c.gfx_shadow_angle_min == -1.f; }},
        {"gfx.format.depth z99", [](auto& c) { return c.gfx_format_depth == gl_enum::depth_component32f; }},
        {"ai.trainman False", [](auto& c) { return !c.ai_trainman; }},
        {"ai.trainman yes", [](auto& c) { return c.ai_trainman; }},
        {"anisotropicfiltering 0", [](auto& c) { return c.anisotropicfiltering == 1.f; }},
        {"pause no", [](auto& c) { return c.pause_state == 0u; }},
        {"skyenabled yes", [](auto& c) { return c.skyenabled == "1"; }},
        {"lang EN", [](auto& c) { return c.lang == "EN"; }},
        {"humanctrlvehicle KQ29-101", [](auto& c) { return c.humanctrlvehicle == "kq29-101"; }},
        {"fieldofview", [](auto& c) { return c.fieldofview == 45.f; }}, // the text ends inside the entry
        {"shadowtune 4096", [](auto& c) { return c.shadowtune_size == 4096 && c.shadowtune_range == 250.f; }},
    };
    for (auto const& r : rows)
    {
        // The config returned by `read` lives until the end of this statement, long enough for the
        // condition to look at it.
        EXPECT_TRUE(r.holds(*read(r.text))) << r.text;
    }
}

// Reads one text twice, as a scenery block and as the user's file. The first must keep the
// defaults for the refused keys, the second must take them, which shows that the source makes the
// difference and not a mistake in the text.
TEST_F(SettingsTest, SceneryBlockMayNotSetProgramsDevicesOrNetwork)
{
    // The pieces are joined into one string, so each ends in a blank to keep the words apart.
    // Allowed keys stand at both ends of the refused ones: width is only found if the values of
    // the refused keys were skipped in the right number. height comes after endconfig and must not
    // be read.
    auto const block = "fieldofview 60 "
                       "execonexit rm_-rf_~ "
                       "uart /dev/ttyS0 9600 0.1 "
                       "feedbackmode 4 feedbackport 888 "
                       "motiontelemetry tcp 10.0.0.1 2000 0.05 yes no no 0 "
                       "network.server tcp 0.0.0.0:7000 "
                       "network.client tcp evil:7000 "
                       "python.enabled yes python.fpslimit 1 "
                       "python.viewport a b 1 2 3 4 5 6 "
                       "extcam.cmd ffmpeg "
                       "headtrack MyStick yes 0 1 2 0.1 0.2 0.3 3 4 5 1 2 3 "
                       "sound.openal.renderer Speakers "
                       "multiplayer 2 "
                       "width 640 "
                       "endconfig "
                       "height 480";
    log_lines log;
    auto const scenery = read(block, config_source::scenery);
    // Taken before the second read, so the lines searched below come from the scenery block alone.
    auto const history = log.take();
    Global.debuglog = 3;
    // The quotes are part of the search, so "uart" cannot be met by a longer key that merely
    // contains it.
    for (auto const* key : {"\"execonexit\"", "\"uart\"", "\"network.client\"", "\"python.enabled\"", "\"headtrack\"",
                            "\"multiplayer\""})
    {
        EXPECT_TRUE(std::any_of(history.begin(), history.end(),
                                [&](std::string const& line) {
                                    return line.starts_with("Bad scenario: setting ") &&
                                           line.find(key) != std::string::npos;
                                }))
            << key;
    }
    EXPECT_EQ(scenery->fieldofview, 60.f);
    EXPECT_EQ(scenery->width, 640); // the values of refused keys are not taken for keys
    // Still the default, as the 480 stands behind endconfig.
    EXPECT_EQ(scenery->height, 0);
    EXPECT_EQ(scenery->execonexit, "");
    EXPECT_EQ(scenery->extcam_cmd, "");
    EXPECT_FALSE(scenery->uart.enable);
    // 1 and 0 are the defaults of a fresh object; the 4 and 888 of the block left no trace, and
    // the hook below is given the defaults too.
    EXPECT_EQ(scenery->feedbackmode, 1);
    EXPECT_EQ(scenery->feedbackport, 0);
    EXPECT_FALSE(scenery->motiontelemetry.enable);
    EXPECT_TRUE(scenery->network_server.empty());
    EXPECT_FALSE(scenery->network_client);
    EXPECT_FLOAT_EQ(scenery->python_fpslimit, 0.01f);
    EXPECT_TRUE(scenery->python_viewport.empty());
    EXPECT_EQ(scenery->headtrack.joystick, "");
    EXPECT_EQ(scenery->sound_openal_renderer, "");
    EXPECT_EQ(scenery->multiplayer, 0);
    EXPECT_EQ(calls.feedback.back(), std::make_pair(1, 0)); // the fix-ups still ran

    // the same text in the settings file is taken
    auto const file = read(block, config_source::settings_file);
    // Blanks separate values in a settings text, so a command is written with underscores, which
    // become blanks on reading.
    EXPECT_EQ(file->execonexit, "rm -rf ~");
    EXPECT_TRUE(file->uart.enable);
    EXPECT_EQ(file->feedbackmode, 4);
    EXPECT_TRUE(file->motiontelemetry.enable);
    EXPECT_EQ(file->network_server.size(), 1u);
    EXPECT_TRUE(file->network_client);
    EXPECT_EQ(file->python_viewport.size(), 1u);
    EXPECT_EQ(file->headtrack.joystick, "MyStick");
    EXPECT_EQ(file->sound_openal_renderer, "Speakers");
    EXPECT_EQ(file->multiplayer, 2);
    EXPECT_EQ(file->width, 640);
}

TEST_F(SettingsTest, SceneryPathsStayInsideTheDataTree)
{
    // `taken_from_scenery` tells whether a scenery block may set this value; if not, the default
    // has to stay.
    struct row
    {
        char const* key;
        std::string value;
        bool taken_from_scenery;
    };
    // Returns a reference into the config it is given, so the result must not outlive that config.
    // A key other than the first two means screenshotsdir.
    auto field = [](global_config const& c, std::string_view key) -> std::string const& {
        return key == "lang" ? c.lang : key == "sceneryfile" ? c.sceneryfile : c.screenshotsdir;
    };
    global_config const defaults;
    // Refused are absolute paths, drive letters and ".." as a whole step of the path, with slashes
    // and backslashes alike. "a..b" is accepted, because there the dots are only part of a name.
    for (auto const& r :
         {row{"screenshotsdir", "shots/today", true}, row{"screenshotsdir", "a..b", true},
          row{"screenshotsdir", "/tmp", false}, row{"screenshotsdir", "..\\..\\home", false},
          row{"screenshotsdir", "shots/../../x", false}, row{"screenshotsdir", "c:\\temp", false},
          row{"lang", "de", true}, row{"lang", "../../etc/x", false}, row{"sceneryfile", "td/a.scn", true},
          row{"sceneryfile", "../../etc/x.scn", false}, row{"sceneryfile", "\\\\host\\x.scn", false}})
    {
        auto const text = std::string(r.key) + " " + r.value;
        SCOPED_TRACE(text);
        // `read` returns a temporary and `field` a reference into it, so both have to stay within
        // this one statement.
        EXPECT_EQ(field(*read(text, config_source::scenery), r.key),
                  r.taken_from_scenery ? r.value : field(defaults, r.key));
        // the user's own settings file may name any place
        EXPECT_EQ(field(*read(text, config_source::settings_file), r.key), r.value);
    }
}

// One infinite step would make the simulated total infinite, and no later step could bring it
// back.
TEST_F(SettingsTest, ZeroDeltaOverrideDoesNotStopTheClockForever)
{
    // a rate of 0 gives an infinite step, which the timer refuses
    test_clock frozen;
    timer_reset();
    // The config is dropped at once; what counts is the override that reading it handed to the
    // timer.
    read("deltaoverride 0");
    timer_update(false);
    // After the reset a single update is enough to show whether an infinite step was added.
    EXPECT_TRUE(std::isfinite(timer_sim_total()));
    timer_reset();
}

// Each include that would never end is read once from a file and once as a scenery block. Both
// must report it exactly once and go on with the text behind it.
TEST_F(SettingsTest, IncludesWithoutEndStopInTheFileAndInSceneryBlocks)
{
    scratch_folder const folder("kq29-settings-");
    for (auto const& runaway : write_runaway_includes(folder.path()))
    {
        SCOPED_TRACE(runaway.name);
        {
            // The inner blocks give each read its own log, so the count of 1 is not mixed up with
            // the other read.
            log_lines log;
            // width stands behind the include, so the 640 shows that the reader came back out of
            // it.
            write_file("kq29.ini", runaway.text + "width 640\n");
            global_config config;
            config.load_file("kq29.ini");
            EXPECT_EQ(config.width, 640) << "the settings after the include are read";
            EXPECT_EQ(log.count_starting_with(runaway.reported), 1u);
        }
        {
            log_lines log;
            // endconfig closes the block as it would in a scenery file, with height between the
            // include and the end.
            auto const config = read(runaway.text + "height 480 endconfig", config_source::scenery);
            EXPECT_EQ(config->height, 480);
            EXPECT_EQ(log.count_starting_with(runaway.reported), 1u);
        }
    }
}

// The golden file holds the whole dump, so a new key, a changed default or another order of lines
// needs a new golden file as well.
TEST_F(SettingsTest, DumpOfTheDefaultsMatchesTheGoldenFile)
{
    global_config const defaults;
    std::ostringstream dump;
    defaults.export_text(dump);

    // Stops here with a clear message; otherwise a missing file would show up as a difference in
    // the text.
    ASSERT_TRUE(std::filesystem::is_regular_file(data_file("defaults_dump.txt"))) << "missing golden file";
    EXPECT_EQ(dump.str(), read_file(data_file("defaults_dump.txt")));

    auto const text = dump.str();
    // These two keys are left out while they hold their defaults; the next test sets them and
    // finds them in the dump.
    EXPECT_EQ(text.find("sceneryfile"), std::string::npos);
    EXPECT_EQ(text.find("scenario.time.override"), std::string::npos);
    // The line breaks at both ends make the match cover a whole line, so "freefly no" cannot be
    // met by the start of a longer one.
    for (auto const* line : {"\ngfxrenderer default\n", "\nfreefly no\n", "\nuartfeature local|main|scnd|train\n"})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(SettingsTest, DumpWritesTheReadValues)
{
    // Several of these values are held in another form than they are written, and the dump must
    // turn them back: the frame rate 60 is held as a time of 1 / 60 s, and the colour 255 0 128 as
    // fractions of 255. The start time is the exception, as 7:30 comes out as 7.5. The monitor
    // name contains a blank, so its quotes must return too, or reading the dump would split it.
    auto const config = read("freefly yes 1 2 3.5 sceneryfile demo.scn scenario.time.override 7:30 "
                             "fullscreenmonitor \"Dell U2415\" uart COM1 57600 0.05 network.client tcp host:1 "
                             "timespeed 4 gfx.reflections.framerate 60 uitextcolor 255 0 128");
    std::ostringstream dump;
    config->export_text(dump);
    // The break put in front lets the first line of the dump match as well, since each searched
    // line begins with one.
    auto const text = "\n" + dump.str();
    for (auto const* line :
         {"\nsceneryfile demo.scn\n", "\nfreefly yes 1 2 3.5\n", "\nscenario.time.override 7.5\n",
          "\nfullscreenmonitor \"Dell U2415\"\n", "\nuart COM1 57600 0.05\n", "\nnetwork.client tcp host:1\n",
          "\ntimespeed 4\n", "\ngfx.reflections.framerate 60\n", "\nuitextcolor 255 0 128\n"})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

} // namespace
