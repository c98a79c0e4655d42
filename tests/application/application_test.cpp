// Start-up steps that need no window, shutdown order, and the model conversion.
#include "app_fakes.h"

#include "application/entry.h"
#include "application/model_conversion.h"
#include "application/subsystem_hooks.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/startup_hooks.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/runaway_includes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/saved_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{

// --- command line ---

struct command_line_case
{
    // The first entry is the program name, as in argv. Expected values hold after a refused line
    // too, since options before the bad one have already been stored.
    std::vector<char const*> arguments;
    int result;
    std::string sceneryfile;
    std::string vehicle;
    bool usage;
};

TEST(CommandLine, ScenarioAndVehicleArgumentsAndTheUsageLine)
{
    // parse_command_line reads kq29.ini from the working folder first; an empty folder keeps a
    // settings file lying elsewhere out of the results.
    scratch_folder const folder("kq29-app-");
    std::string const default_vehicle = Global.humanctrlvehicle;
    // Options are read from left to right: the last -s wins, paths and names are lowered to small
    // letters, and a trailing option without its value is ignored. An unknown option ends with -1,
    // so in the line with -s and then -S the scenery stays a.scn and b.scn is not taken. Option
    // names are case-sensitive, and -e3d is refused with one argument too many or too few.
    std::vector<command_line_case> const cases{
        {{"kq29"}, 0, "", default_vehicle, false},
        {{"kq29", "-s", "Scenery/Test.SCN"}, 0, "scenery/test.scn", default_vehicle, false},
        {{"kq29", "-s", "first.scn", "-v", "KQ29-101", "-s", "second.scn"}, 0, "second.scn", "kq29-101", false},
        {{"kq29", "-s"}, 0, "", default_vehicle, false},
        {{"kq29", "-v", "A", "-v"}, 0, "", "a", false},
        {{"kq29", "-x"}, -1, "", default_vehicle, true},
        {{"kq29", "-s", "a.scn", "-S", "b.scn"}, -1, "a.scn", default_vehicle, true},
        {{"kq29", "-e3d", "in.t3d", "out.e3d", "0", "0", "1"}, -1, "", default_vehicle, true},
        {{"kq29", "-E3D", "in.t3d", "out.e3d", "0", "0"}, -1, "", default_vehicle, true},
        {{"kq29", "-e3d", "in.t3d", "out.e3d", "0"}, -1, "", default_vehicle, true},
    };
    for (auto const& c : cases)
    {
        // Parsing writes to Global, so both values are put back before each case or one case would
        // leak into the next.
        Global.sceneryfile.clear();
        Global.humanctrlvehicle = default_vehicle;
        application app;
        ::testing::internal::CaptureStdout();
        int const result = app.parse_command_line(static_cast<int>(c.arguments.size()), c.arguments.data());
        std::string const printed = ::testing::internal::GetCapturedStdout();
        std::string const label = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(Global.sceneryfile, c.sceneryfile) << label;
        EXPECT_EQ(Global.humanctrlvehicle, c.vehicle) << label;
        if (c.usage)
            EXPECT_EQ(printed, "usage: kq29 [-s sceneryfilepath] [-v vehiclename]\n") << label;
        else
            EXPECT_EQ(printed, "") << label;
        EXPECT_FALSE(Global.version_text.empty());
    }
    Global.sceneryfile.clear();
    Global.humanctrlvehicle = default_vehicle;
}

TEST(CommandLine, SettingsFileIsReadFirstAndTheCommandLineWins)
{
    scratch_folder const folder("kq29-app-");
    write_file("kq29.ini", "sceneryfile from_ini.scn\nhumanctrlvehicle fromini\n");
    application app;
    std::vector<char const*> const arguments{"kq29", "-s", "Given.scn"};
    // The file sets both values. The command line replaces the scenery, here lowered to given.scn,
    // and the vehicle it does not name keeps the file's.
    ASSERT_EQ(app.parse_command_line(3, arguments.data()), 0);
    EXPECT_EQ(Global.sceneryfile, "given.scn");
    EXPECT_EQ(Global.humanctrlvehicle, "fromini");
    Global.sceneryfile.clear();
}

// --- renderer ---

TEST(RendererChoice, EachSettingDrawsWithTheRendererItsWindowIsMadeFor)
{
    scratch_folder const folder("kq29-app-");
    struct
    {
        char const* setting;
        char const* renderer;
    } const cases[]{
        {"default", "modern"},  {"full", "modern"},    {"legacy", "legacy"},        {"simple", "legacy"},
        {"anything", "legacy"}, {"vesko", "advanced"}, {"vesko_d3d12", "advanced"},
        {"advanced", "advanced"}, {"advanced_d3d12", "advanced"},
    };
    // load_file turns the word into the two flags and chosen_renderer_name turns the flags into a
    // name. A word it does not know, such as anything, ends up at legacy.
    for (auto const& c : cases)
    {
        write_file("kq29.ini", std::string("gfxrenderer ") + c.setting + "\n");
        Global.load_file("kq29.ini");
        EXPECT_EQ(chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy), c.renderer) << c.setting;
    }
    Global.gfxrenderer = "default";
    Global.renderer_legacy = Global.renderer_direct3d12 = Global.renderer_simple = false;
}

// "default" is settled once before the window: the advanced renderer only where a hardware Vulkan device exists,
// with one log line either way; a renderer asked for by name is never second-guessed.
TEST(RendererChoice, DefaultTakesTheAdvancedRendererOnlyOnAHardwareVulkanDevice)
{
    // The hook table and the settings are shared by the process; these objects put the old values
    // back however the test ends.
    saved_value const probe{app_hooks::installed().hardware_vulkan_device};
    saved_value const setting{Global.gfxrenderer};
    saved_value const direct3d12{Global.renderer_direct3d12};
    saved_value const legacy{Global.renderer_legacy};
    struct
    {
        char const* setting;
        bool hardware;
        char const* renderer;
        char const* line; // the log line, or "" for none
    } const cases[]{
        {"default", false, "modern", "renderer: no Vulkan graphics device of real hardware"},
        {"default", true, "advanced", "renderer: a Vulkan graphics device was found"},
        {"advanced", false, "advanced", ""},
        {"legacy", true, "legacy", ""},
    };
    for (auto const& c : cases)
    {
        bool const hardware = c.hardware;
        app_hooks::installed().hardware_vulkan_device = [hardware] { return hardware; };
        Global.gfxrenderer = c.setting;
        Global.renderer_direct3d12 = Global.gfxrenderer == "advanced";
        Global.renderer_legacy = Global.gfxrenderer == "legacy";
        log_lines const log;
        settle_default_renderer();
        EXPECT_EQ(chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy), c.renderer) << c.setting;
        auto const lines = log.take();
        // Counts the lines that contain a text. Below, one check wants exactly one renderer line
        // in total and the next that it is the expected one, so a second, contradicting line would
        // fail.
        auto const said = [&](std::string const& Text)
        { return std::count_if(lines.begin(), lines.end(), [&](auto const& l) { return l.find(Text) != l.npos; }); };
        EXPECT_EQ(said("renderer: "), *c.line != '\0' ? 1 : 0) << c.setting;
        if (*c.line != '\0')
        {
            EXPECT_EQ(said(c.line), 1) << c.setting;
        }
    }
    // with no probe installed, "default" keeps to OpenGL 3.3 and says so
    app_hooks::installed().hardware_vulkan_device = nullptr;
    // An empty hook counts as no device instead of being called.
    EXPECT_FALSE(app_hooks::has_hardware_vulkan_device());
    Global.gfxrenderer = "default";
    Global.renderer_direct3d12 = Global.renderer_legacy = false;
    log_lines const log;
    settle_default_renderer();
    EXPECT_EQ(chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy), "modern");
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "renderer: the advanced renderer is not chosen by default in this program, drawing with the "
                         "OpenGL 3.3 renderer"),
              1);
}

// Answers for renderers that do not exist yet: init_gfx makes the renderer through the factory,
// which copies these values at that moment, so a test has to set them before it calls init_gfx.
// Being static they outlast a test and are reset in SetUp.
struct renderer_setup
{
    static inline bool init_throws = false;
    static inline bool init_result = true;
    static inline int viewports_accepted = 1000;
};

// The test renderer, registered as "modern" by each test's set-up.
bool register_modern()
{
    return gfx_renderer_factory::get_instance().register_renderer(
        "modern",
        []
        {
            auto renderer = std::make_unique<recording_renderer>();
            renderer->init_result = renderer_setup::init_result;
            renderer->init_throws = renderer_setup::init_throws;
            renderer->viewports_accepted = renderer_setup::viewports_accepted;
            return renderer;
        });
}

class InitGfx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(register_modern());
        calls().clear();
        renderer_setup::init_result = true;
        renderer_setup::init_throws = false;
        renderer_setup::viewports_accepted = 1000;
        Global.extraviewport.clear();
        Global.logs_filter = 0;
    }
    void TearDown() override
    {
        current_renderer.reset();
        Global.extraviewport.clear();
        Global.renderer_legacy = Global.renderer_direct3d12 = false;
        Global.logs_filter = 0;
    }
    application app;
};

TEST_F(InitGfx, InitialisesTheRendererAndHandsItTheExtraViewportsInOrder)
{
    Global.extraviewport.resize(2);
    Global.extraviewport[0].monitor = "left";
    Global.extraviewport[1].monitor = "right";
    EXPECT_EQ(app.init_gfx(), 0);
    EXPECT_NE(dynamic_cast<recording_renderer*>(current_renderer.get()), nullptr);
    EXPECT_EQ(calls().entries,
              (std::vector<std::string>{"renderer.init", "renderer.viewport left", "renderer.viewport right"}));
    EXPECT_EQ(Global.logs_filter.load(), 0u);
}

TEST_F(InitGfx, AFailedInitOrViewportEndsStartUp)
{
    renderer_setup::init_result = false;
    Global.extraviewport.resize(1);
    // A renderer that refuses init is asked for no viewport, though one is configured.
    EXPECT_EQ(app.init_gfx(), -1);
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"renderer.init"}));

    calls().clear();
    renderer_setup::init_result = true;
    renderer_setup::viewports_accepted = 1;
    Global.extraviewport.resize(3);
    EXPECT_EQ(app.init_gfx(), -1);
    EXPECT_EQ(calls().entries.size(), 3u); // init, the accepted viewport, the refused one; the third is not asked
}

// A renderer whose start reads files that report faults by throwing (its configuration) ends start-up with the
// fault in the error log, and no half-made renderer stays current.
TEST_F(InitGfx, ARendererThatThrowsInItsInitEndsStartUpWithTheFault)
{
    renderer_setup::init_throws = true;
    log_lines const log;
    // init_gfx catches the exception itself and returns the same -1 as for a refused init; the
    // exception's text ends the logged line.
    EXPECT_EQ(app.init_gfx(), -1);
    EXPECT_EQ(current_renderer, nullptr);
    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Bad init: the renderer did not start: bad file: config.vesko"),
              1);
}

TEST_F(InitGfx, NoRendererOfTheChosenName)
{
    // nothing is registered as "legacy" or "advanced" in this program
    Global.renderer_legacy = true;
    // The registered modern renderer is no substitute for a missing one: the empty journal at the
    // end shows that it was not started.
    EXPECT_EQ(app.init_gfx(), -1);
    EXPECT_EQ(current_renderer, nullptr);
    EXPECT_EQ(Global.logs_filter.load(), to_bits(log_type::material)); // material lines are dropped for "legacy"

    Global.renderer_legacy = false;
    Global.renderer_direct3d12 = true;
    EXPECT_EQ(app.init_gfx(), -1);
    EXPECT_TRUE(calls().entries.empty());
}

// --- data files ---

// The load weights belong to the physics, which installs their reading: start-up reads them in its turn.
class load_weights_reader
{
public:
    // Copies the whole hook table before changing it, so the destructor can put back all of it,
    // not just the hook replaced here.
    load_weights_reader() : m_saved(startup_hooks::installed())
    {
        reads() = 0;
        // The hook counts calls in place of reading weights. The counter is a function's static,
        // so the lambda needs no capture and cannot hold a reference to an object that is gone.
        startup_hooks::installed().read_load_weights = [] { ++reads(); };
    }
    ~load_weights_reader() { startup_hooks::installed() = m_saved; }
    load_weights_reader(load_weights_reader const&) = delete;
    load_weights_reader& operator=(load_weights_reader const&) = delete;

    static int& reads()
    {
        static int count = 0;
        return count;
    }

private:
    startup_hooks m_saved;
};

TEST(DataFiles, SoundOverridesFillTheirTableAndTheLoadWeightsAreRead)
{
    load_weights_reader const weights;
    application app;
    {
        // init_data finds its files relative to the working folder, so the test data folder is the
        // working one just for this call.
        working_folder const data(KQ29_TEST_DATA_DIR "/startup");
        EXPECT_EQ(app.init_data(), 0);
    }

    EXPECT_EQ(load_weights_reader::reads(), 1);
    // Keys keep their colon and the case of their letters, and a path may hold a space:
    // Horn.Sound: leads to sounds/Horn A.wav.
    std::unordered_map<std::string, std::string> const overrides{{"weather.rainsound:", "rain-heavy-loop"},
                                                                 {"Horn.Sound:", "sounds/Horn A.wav"}};
    EXPECT_EQ(app.sound_overrides(), overrides);
}

TEST(DataFiles, LinesEndingInCarriageReturnAndLineFeed)
{
    scratch_folder const folder("kq29-app-");
    fs::create_directory("data");
    // Were the carriage return kept, the first value would be rain-heavy-loop with one more
    // character and the comparison would fail.
    write_file("data/sound_overrides.txt", "weather.rainsound: rain-heavy-loop\r\nhorn: sounds/horn a.wav\r\n");
    application app;
    app.init_data();
    EXPECT_EQ(app.sound_overrides(), (std::unordered_map<std::string, std::string>{
                                         {"weather.rainsound:", "rain-heavy-loop"}, {"horn:", "sounds/horn a.wav"}}));
}

TEST(DataFiles, IncludesWithoutEndStopAndTheEntriesAfterThemAreRead)
{
    scratch_folder const folder("kq29-app-");
    fs::create_directory("data");
    // Each text includes without end and is followed by an ordinary entry. Reading must give up on
    // the include, report it once and go on to horn.
    for (auto const& runaway : write_runaway_includes(folder.path()))
    {
        SCOPED_TRACE(runaway.name);
        log_lines log;
        write_file("data/sound_overrides.txt", runaway.text + "horn: sounds/horn.wav\n");
        application app;
        EXPECT_EQ(app.init_data(), 0);
        EXPECT_EQ(app.sound_overrides().at("horn:"), "sounds/horn.wav");
        EXPECT_EQ(log.count_starting_with(runaway.reported), 1u);
    }
}

TEST(DataFiles, MissingFilesLeaveTheTablesEmpty)
{
    scratch_folder const folder("kq29-app-");
    application app;
    // Missing files are no error: the result is the same 0 as with files.
    EXPECT_EQ(app.init_data(), 0);
    EXPECT_TRUE(app.sound_overrides().empty());
}

// --- network set-up and seeds ---

class InitNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls().clear();
        network::set_manager_factory([] { return std::make_unique<recording_network>(); });
        Global.network_server.clear();
        Global.network_client.reset();
        // A seed of 0 means that none was given, which makes init_network draw one; a value left
        // from an earlier test would be kept.
        Global.randomseed = 0;
        Global.start_time_ready = false;
        Global.start_time = 0;
    }
    void TearDown() override
    {
        network::set_manager_factory({});
        Global.network_server.clear();
        Global.network_client.reset();
        Global.randomseed = 0;
        Global.start_time_ready = false;
    }
};

TEST_F(InitNetwork, StandAloneDrawsAndStoresASeedAndTheLocalStartTime)
{
    {
        application app;
        EXPECT_TRUE(app.init_network());
        // Without servers or a client no manager is made, though a factory is installed.
        EXPECT_EQ(app.network_manager(), nullptr);
        EXPECT_NE(Global.randomseed, 0u); // one draw in 2^32 could be 0; that is accepted
        // A generator seeded with the stored value must give the same first number as the
        // simulation's. That shows both that this seed was used and that no number has been drawn
        // since.
        std::mt19937 expected(Global.randomseed);
        EXPECT_EQ(Global.simulation_random(), expected());
        EXPECT_TRUE(Global.start_time_ready);
        std::time_t const now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The start time is the clock's seconds with the local offset added: one hour east of UTC
        // it is now plus 3600. Five seconds of tolerance cover the time between the two readings.
        EXPECT_NEAR(static_cast<double>(Global.start_time), static_cast<double>(now + local.tm_gmtoff), 5.0);
    }
    {
        Global.randomseed = 1234;
        application app;
        EXPECT_TRUE(app.init_network());
        EXPECT_EQ(Global.randomseed, 1234u);
        std::mt19937 expected(1234u);
        EXPECT_EQ(Global.simulation_random(), expected());
    }
    EXPECT_TRUE(calls().entries.empty());
}

TEST_F(InitNetwork, ServersAreMadeInOrderAndAClientTakesItsSeedFromTheServer)
{
    Global.network_server = {{"tcp", "0.0.0.0:7424"}, {"tcp", "0.0.0.0:7425"}};
    {
        // The block ends the application, so network.destroy comes into the journal before it is
        // compared. It is there once, as one manager holds both servers.
        application app;
        EXPECT_TRUE(app.init_network());
        ASSERT_NE(app.network_manager(), nullptr);
        EXPECT_FALSE(app.has_network_session());
        EXPECT_NE(Global.randomseed, 0u);
        EXPECT_TRUE(Global.start_time_ready);
    }
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"network.server tcp 0.0.0.0:7424",
                                                         "network.server tcp 0.0.0.0:7425", "network.destroy"}));

    calls().clear();
    Global.network_server.clear();
    Global.network_client = std::make_pair(std::string("tcp"), std::string("server:7424"));
    Global.randomseed = 0;
    Global.start_time_ready = false;
    application app;
    EXPECT_TRUE(app.init_network());
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"network.client tcp server:7424"}));
    // A client neither draws a seed nor sets the start time on its own; both stay unset here, and
    // the journal has no destroy entry as the application still lives.
    EXPECT_EQ(Global.randomseed, 0u);
    EXPECT_FALSE(Global.start_time_ready);
}

TEST_F(InitNetwork, AServerThatCannotBeMadeEndsStartUpWithItsLine)
{
    // Writes the entry through the base class before it throws, so the journal shows which server
    // was tried.
    struct refusing_network : recording_network
    {
        void create_server(std::string const& backend, std::string const& address) override
        {
            recording_network::create_server(backend, address);
            throw std::runtime_error("net: the address " + address + " cannot be used");
        }
    };
    network::set_manager_factory([] { return std::make_unique<refusing_network>(); });
    Global.network_server = {{"tcp", "0.0.0.0:7424"}, {"tcp", "0.0.0.0:7425"}};
    log_lines const log;
    {
        application app;
        // The exception stays inside init_network, which turns it into false and one log line with
        // the exception's text.
        EXPECT_FALSE(app.init_network());
    }
    EXPECT_EQ(log.count_starting_with("net: the address 0.0.0.0:7424 cannot be used"), 1u);
    // the second server is not tried and no seed is set
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"network.server tcp 0.0.0.0:7424", "network.destroy"}));
    // The start time is set after the servers, so a failed one leaves it unset.
    EXPECT_FALSE(Global.start_time_ready);
}

TEST(NetworkStandin, KnowsNoBackend)
{
    network::standin_manager manager;
    // A backend it does not know raises no error: the client stays null and the command list is
    // empty.
    manager.create_client("tcp", "server:7424");
    EXPECT_EQ(manager.client(), nullptr);
    EXPECT_TRUE(manager.pop_commands().empty());
}

// --- shutdown ---

TEST(Shutdown, ReleasesEverythingInOrderAndRunsTheExitCommandLast)
{
    scratch_folder const folder("kq29-app-");
    calls().clear();
    for (int id = 0; id < mode_id::count; ++id)
        register_mode_factory(id, [id] { return std::make_shared<recording_mode>("mode" + std::to_string(id)); });
    auto previous_ui = ui_layer::install_backend(std::make_unique<recording_ui_backend>());
    network::set_manager_factory([] { return std::make_unique<recording_network>(); });
    set_script_screen_factory([] { return std::make_unique<recording_script_screens>(); });
    app_hooks::installed().region_release = [] { calls().add("region.release"); };
    Global.network_server = {{"tcp", "here"}};

    {
        application app;
        // Three modes are pushed, and the exit order below names three: 0, 2 and 3 go in rising
        // order of id, and mode1, which was not pushed, has no entry.
        ASSERT_TRUE(app.push_mode(mode_id::driver));
        ASSERT_TRUE(app.push_mode(mode_id::launcher));
        ASSERT_TRUE(app.push_mode(mode_id::editor));
        ASSERT_TRUE(app.init_network());
        current_renderer = std::make_unique<recording_renderer>();
        app.script_screens(); // made by the first request
        // a program with its words, no shell: the ">" and ";" reach "touch" as names
        Global.execonexit = "touch exit_command.txt > redirected;touched";
        // Making and initialising the parts above has filled the journal; from here it holds what
        // exit does.
        calls().clear();

        app.exit();
        EXPECT_TRUE(fs::exists(folder.path() / "exit_command.txt"));
        // touch makes a file for each word it is given: exit_command.txt, > and
        // redirected;touched. A shell would have made redirected instead, whose absence is checked
        // too.
        EXPECT_TRUE(fs::exists(folder.path() / ">"));
        EXPECT_TRUE(fs::exists(folder.path() / "redirected;touched"));
        EXPECT_FALSE(fs::exists(folder.path() / "redirected"));
        EXPECT_EQ(calls().entries,
                  // the screen scripts stop before the textures they draw into can go
                  (std::vector<std::string>{"python.exit", "mode0.destroy", "mode2.destroy", "mode3.destroy",
                                            "renderer.shutdown", "network.destroy", "region.release",
                                            "ui_layer.shutdown"}));
        EXPECT_NE(current_renderer, nullptr); // shut down, not destroyed
    }

    // exit leaves the renderer object, so it is dropped here, and the hooks and factories set
    // above are emptied for the tests that follow.
    current_renderer.reset();
    Global.execonexit.clear();
    Global.network_server.clear();
    app_hooks::installed().region_release = nullptr;
    set_script_screen_factory({});
    network::set_manager_factory({});
    ui_layer::install_backend(nullptr);
    for (int id = 0; id < mode_id::count; ++id)
        register_mode_factory(id, {});
}

// --- model conversion ---

class recording_converter : public model_converter
{
public:
    // Static because the factory makes the converter inside the conversion, out of the test's
    // reach. The name none matches no step.
    static inline std::string failing_step;

    void read_text_model(std::string const& path, bool vehicle_model) override
    {
        step("read " + path + (vehicle_model ? " vehicle" : " scenery"));
    }
    void init() override { step("init"); }
    void write_binary_model(std::string const& path) override { step("write " + path); }
    ~recording_converter() override { calls().add("destroy"); }

private:
    void step(std::string const& name)
    {
        bool const null_current = dynamic_cast<null_renderer*>(current_renderer.get()) != nullptr;
        // Recorded before the throw below, so a failing step is in the journal. The options are
        // read from Global, which is how they reach the converter.
        calls().add(name + (null_current ? "" : " (without the null renderer)") + " options " +
                    std::to_string(Global.convertmodels));
        // A step with arguments matches by its first word, as read does in read in.t3d vehicle;
        // init has none and matches as a whole.
        if (name.starts_with(failing_step + " ") || name == failing_step)
            throw std::runtime_error("broken model");
    }
};

class Conversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls().clear();
        recording_converter::failing_step = "none";
        set_model_converter_factory([] { return std::make_unique<recording_converter>(); });
        current_renderer = std::make_unique<recording_renderer>();
    }
    void TearDown() override
    {
        set_model_converter_factory({});
        current_renderer.reset();
        Global.convertmodels = 0;
    }
};

TEST_F(Conversion, ReadsSetsUpAndWritesOneModelWithTheNullRenderer)
{
    // The 6 reaches the converter as Global.convertmodels, set before the first step, and true
    // becomes the word vehicle. The destroy entry comes from the converter being released when the
    // conversion ends.
    EXPECT_TRUE(convert_model_to_e3d("in.t3d", "out.e3d", 6, true));
    EXPECT_EQ(calls().entries, (std::vector<std::string>{"read in.t3d vehicle options 6", "init options 6",
                                                         "write out.e3d options 6", "destroy"}));
    EXPECT_NE(dynamic_cast<null_renderer*>(current_renderer.get()), nullptr);
}

TEST_F(Conversion, AFailedStepStopsTheConversionAndReportsFailure)
{
    recording_converter::failing_step = "init";
    // The exception from init becomes a false result: no write entry follows, yet the converter is
    // still destroyed.
    EXPECT_FALSE(convert_model_to_e3d("in.t3d", "out.e3d", 0, false));
    EXPECT_EQ(calls().entries,
              (std::vector<std::string>{"read in.t3d scenery options 0", "init options 0", "destroy"}));

    // with no converter installed the conversion fails
    set_model_converter_factory({});
    EXPECT_FALSE(convert_model_to_e3d("in.t3d", "out.e3d", 0, false));
}

} // namespace

namespace
{

// Reading is the conversion's first step, so the exception leaves the other two unreached and they
// can stay empty.
class exhausted_converter : public model_converter
{
public:
    void read_text_model(std::string const&, bool) override { throw std::bad_alloc(); }
    void init() override {}
    void write_binary_model(std::string const&) override {}
};

// The converter's maker and the renderer the conversion makes current go again, its setting comes back.
class conversion_scope
{
public:
    // m_options is initialised before this body runs, so it holds the setting from before the
    // conversion. It is put back after the destructor's body, when maker and renderer are gone.
    explicit conversion_scope(model_converter_factory Factory) { set_model_converter_factory(std::move(Factory)); }
    ~conversion_scope()
    {
        set_model_converter_factory({});
        current_renderer.reset();
    }
    conversion_scope(conversion_scope const&) = delete;
    conversion_scope& operator=(conversion_scope const&) = delete;

private:
    saved_value<decltype(Global.convertmodels)> m_options{Global.convertmodels};
};

TEST(ProgramEntry, RunningOutOfMemoryIsReportedAndFailsTheProcess)
{
    // errors.txt is written into the working folder, so a scratch folder keeps the text read below
    // to this run.
    scratch_folder const folder("kq29-app-");
    // the error log file is written
    saved_value<std::atomic<int>> const debuglog{Global.debuglog, 3};
    conversion_scope const conversion([] { return std::make_unique<exhausted_converter>(); });
    char const* arguments[] = {"kq29", "-e3d", "in.t3d", "out.e3d", "0", "0"};
    // Six arguments are the complete -e3d form, so the command line is accepted and the conversion
    // starts; the failure then comes from the converter.
    EXPECT_NE(program_entry(6, arguments), 0);

    std::string const text = read_file("errors.txt");
    EXPECT_NE(text.find("Critical error, memory allocation failure: std::bad_alloc"), std::string::npos) << text;
}

} // namespace
