// The one settings object of the process and the few switches kept beside it.
//
// `Global` is built on first use with every value at its default; the settings
// reader fills it from "kq29.ini" and the scenario "config" blocks. The main
// thread is its only writer; other threads only read it. The three values the
// log thread reads for every message (debuglog, multiplelogs, logs_filter) are
// atomic words.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

class cParser;

// Process-wide switches, false at start; set by the settings keys of the same
// name and changed at run time by the modes.
extern bool debugmode;  // debug mode: no random faults while set
extern bool freefly;    // the user's camera is the free camera
extern bool physicslog; // AI drivers write physics logs

namespace simulation
{
// A loaded scenario is driven or edited: cleared by the scenario loader and the launcher as they are entered, set by
// every update of the driving and editor modes; the AI drivers, the vehicles' sounds, the event launchers and the
// system memory cells follow the simulation only while it is set.
extern bool is_ready;
} // namespace simulation

// OpenGL enumerants the graphics settings choose between. Kept as plain numbers
// so that the core does not depend on the OpenGL headers.
namespace gl_enum
{
inline constexpr std::uint32_t rgb8 = 0x8051;
inline constexpr std::uint32_t rgb16f = 0x881B;
inline constexpr std::uint32_t rgb32f = 0x8815;
inline constexpr std::uint32_t r11f_g11f_b10f = 0x8C3A;
inline constexpr std::uint32_t rg16f = 0x822F;
inline constexpr std::uint32_t rg32f = 0x8230;
inline constexpr std::uint32_t depth_component16 = 0x81A5;
inline constexpr std::uint32_t depth_component24 = 0x81A6;
inline constexpr std::uint32_t depth_component32 = 0x81A7;
inline constexpr std::uint32_t depth_component32f = 0x8CAC;
} // namespace gl_enum

// Where the user's view is. The view camera itself (its movement, damping and
// command handling) belongs to the driving mode; the settings object only keeps
// the part that lower layers read: the position (the default location of posted
// commands, the audio listener) and the orientation.
struct camera_record
{
    glm::dvec3 position{0.0};
    glm::dvec3 angle{0.0};                // pitch, yaw, roll in radians
    glm::dmat3 rotation{glm::dmat3(0.0)}; // world to view, zeroed until the camera first moves
};

// An extra window the renderer opens at start-up.
struct extraviewport_config
{
    std::string monitor; // monitor name, or "MAIN" for the main window
    int width = 0;
    int height = 0;
    float draw_range = 0.f;
    std::array<glm::vec4, 3> projection{}; // twelve values in three groups of four
};

// A window that shows a cab screen drawn by a script.
struct python_viewport_config
{
    std::string surface;
    std::string monitor;
    int width = 0;
    int height = 0;
    glm::vec2 offset{0.f};
    glm::vec2 scale{0.f};
};

// The head-tracking joystick and its axes.
struct headtrack_config
{
    std::string joystick;
    bool view = false;
    std::array<int, 3> move_axes{};
    std::array<float, 3> move_mul{};
    std::array<int, 3> rot_axes{};
    std::array<float, 3> rot_mul{};
};

// The serial cab-panel link.
struct uart_config
{
    bool enable = false;
    std::string port;
    int baud = 0;
    float updatetime = 0.f; // seconds between exchanges
};

// The motion-platform telemetry client.
struct motiontelemetry_config
{
    bool enable = false;
    std::string proto;
    std::string address;
    std::string port;
    float updatetime = 0.f;
    bool includegravity = false;
    bool fwdposbased = false;
    bool latposbased = false;
    float axlebumpscale = 0.f;
};

// Which analog inputs of the cab panel become commands.
struct uartfeature_flags
{
    bool main = true;
    bool scnd = true;
    bool train = true;
    bool local = true;
    bool radiovolume = false;
    bool radiochannel = false;
};

// Where settings are read from: the settings file, or a "config" block of a scenery, which may not set what runs
// programs, opens devices or ports, or reaches the network.
enum class config_source
{
    settings_file,
    scenery,
};

// The light of the sun or the moon as the world environment keeps it, in the layout of the renderers' light records.
struct daylight_record
{
    glm::vec4 ambient{0.f, 0.f, 0.f, 1.f};
    glm::vec4 diffuse{1.f};
    glm::vec4 specular{1.f};
    glm::vec3 position{0.f};
    glm::vec3 direction{0.f, 0.f, -1.f};
    bool directional{true};
    int number{0};
    float intensity{1.f};
};

// The ranges the settings reader keeps "ui.scale" and "ui.fontsize" in; the user interface keeps to them too, whoever
// set the value (the library stops the program on a scale that makes a window smaller than a pixel, or on a font of
// no size).
struct setting_range
{
    float low;
    float high;
    float clamp(float Value) const { return Value >= low ? (Value <= high ? Value : high) : low; }
};
inline constexpr setting_range ui_scale_range{0.25f, 4.f};
inline constexpr setting_range ui_fontsize_range{6.f, 96.f};

struct global_config
{
    global_config();
    ~global_config();
    global_config(global_config const&) = delete;
    global_config& operator=(global_config const&) = delete;

    // Reading, loading and writing out the settings (see config_reader.cpp).
    void parse(cParser& parser, config_source source = config_source::scenery);
    bool parse_gfx(cParser& parser, std::string_view key);
    void load_file(std::string const& filename);
    void export_text(std::ostream& output) const;

    // --- run-time values (no settings key) ---
    std::map<std::string, std::thread> threads; // named service threads
    bool shift_state = false;
    bool ctrl_state = false;
    bool alt_state = false;
    // every random choice that must come out the same on all machines of a networked run
    std::mt19937 simulation_random{5489u};
    // random values that may differ between machines
    std::mt19937 local_random{5489u};
    bool start_time_ready = false;
    std::int64_t start_time = 0; // seconds
    camera_record camera;
    camera_record debug_camera;
    std::array<glm::dvec3, 10> freefly_positions{};
    std::array<glm::dvec3, 10> freefly_angles{};
    // the preset slot the scenery's last "camera" record filled; one without an index of its own takes the next
    int freefly_last = -1;
    // the scene's ambient light, set by the world environment
    glm::vec3 ambient_light{1.f};
    // the main light of the scene; the OpenGL renderers set its diffuse colour when they start
    daylight_record daylight;
    double day_angle = 0.0;
    std::array<float, 6> clock_digit_angles{};
    float zoom_factor = 1.f;
    int slowmotion_level = 0;      // while not 0 the simulation runs in slow motion
    std::uint32_t pause_state = 0; // 1 user, 2 and 4 simulation commands, 8 device lost / reloading
    float overcast = 0.1f;
    // how far one sees, metres (10 .. 25000): the scenery's "atmo" record and the weather commands set it
    float fog_end = 2000.f;
    std::string season;
    // kept by the world environment: how bright the day is (0 night .. 1 full day, full day until it runs) and the
    // wind (m/s, world axes)
    double daylight_level = 1.0;
    glm::vec3 wind{0.f};
    // the rest of what the world environment keeps (with the light's direction and colours in `daylight`): the
    // day-or-night keyword ("day:", "night:"), the sky's turbidity (3..9 once the weather is set), the light
    // source's elevation (degrees) and vector (the negated direction), and the fog colour
    std::string daylight_keyword;
    float sky_turbidity = 128.f;
    float light_elevation = 0.f;
    glm::vec3 light_vector{0.f, 0.f, 1.f};
    glm::vec3 fog_colour{0.6f, 0.7f, 0.8f};
    // the sun stands at 10:30 whatever the clock says
    bool daylight_override = false;
    // the sky dome's colour corrections: saturation scale and the weight of the blue towards the zenith
    float sky_saturation = 1.65f;
    float zenith_tint = 0.5f;
    // the debug switch "Update Item Materials": scenery models follow the season
    bool update_item_materials = true;
    // the last OpenGL error the renderer drained: its code, " (", its name, ")"
    std::string last_gl_error;
    std::string weather = "cloudy:";
    bool side_view = false; // the user looks out of the cab's side window
    bool editor_active = false; // the scenery editor is on top: the renderers read the world under the cursor
    std::string scenery_path = "scenery/";
    std::string texture_path = "textures/";
    std::string current_asset_path;
    int texture_size_limit = 4096;
    std::string tga_extension = ".tga";
    std::string dds_extension = ".dds";
    bool region_cache_loaded = true;
    bool renderer_legacy = false;
    bool renderer_direct3d12 = false;
    bool renderer_simple = false;
    std::array<int, 2> cursor_position{0, 0};
    bool cab_control_mouse_mode = true;
    std::array<int, 2> framebuffer_size{0, 0};
    std::string version_text;
    // the main window's title while no scenario is loaded; not a setting
    std::string app_title = "KQ29";
    glm::vec3 head_offset{0.f};
    glm::mat3 head_rotation{1.f};
    float desync = 0.f;

    // --- window and display ---
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    std::string fullscreenmonitor;
    bool fullscreenwindowed = false;
    bool vsync = false;
    float fpslimit = 0.f; // seconds per frame; 0 = no limit
    float fieldofview = 45.f;
    float basedrawrange = 2500.f;
    float heightbase = 1.f;
    float targetfps = 0.f;
    float fpsaverage = 0.f;
    float fpsdeviation = 5.f;
    float gfx_drawrange_factor_max = 3.f;
    bool wireframe = false;
    bool rendercab = true;
    std::vector<extraviewport_config> extraviewport;

    // --- renderer and graphics ---
    std::string gfxrenderer = "default";
    bool shadows = true;
    std::uint32_t shadowtune_size = 2048; // shadow map edge in pixels
    float shadowtune_range = 250.f;       // metres
    int gfx_shadows_cab_range = 0;
    bool gfx_shadowmap_enabled = true;
    float gfx_shadow_angle_min = -0.2f;
    int gfx_shadow_rank_cutoff = 3;
    bool gfx_envmap_enabled = true;
    double gfx_reflections_framerate = 300.0; // seconds between reflection updates (the key gives a rate)
    int gfx_reflections_fidelity = 0;
    float gfx_reflections_range_instances = 750.f;
    float gfx_reflections_range_vehicles = 250.f;
    bool gfx_smoke = true;
    float gfx_smoke_fidelity = 1.f;
    bool gfx_resource_sweep = true;
    bool gfx_resource_move = false;
    bool gfx_postfx_motionblur_enabled = true;
    float gfx_postfx_motionblur_shutter = 0.01f;
    std::uint32_t gfx_postfx_motionblur_format = gl_enum::rg16f;
    bool gfx_postfx_chromaticaberration_enabled = true;
    std::uint32_t gfx_format_color = gl_enum::rgb16f;
    std::uint32_t gfx_format_depth = gl_enum::depth_component32f;
    int gfx_framebuffer_width = -1;
    int gfx_framebuffer_height = -1;
    bool gfx_skiprendering = false;
    bool gfx_skippipeline = false;
    bool gfx_extraeffects = true;
    bool gfx_shadergamma = false;
    bool gfx_usegles = false;
    std::string gfx_angleplatform;
    bool gfx_gldebug = false;
    float anisotropicfiltering = 8.f;
    int multisampling = 2;
    int maxtexturesize = 4096;
    int maxcabtexturesize = 4096;
    // the driver's two view angles that the cab definition gives, radians
    std::array<double, 2> cab_view_angles{};
    bool compresstex = true;
    bool ddsupperorigin = false;
    std::string defaultext = ".dds";
    int dynamiclights = 7;
    bool scalespeculars = true;
    bool usevbo = true;
    float splinefidelity = 1.f;
    std::string skyenabled = "1";
    float movelight = 0.f; // day of the year
    bool vr_enabled = false;
    std::string vr_backend;

    // --- sound ---
    bool soundenabled = true;
    std::string sound_openal_renderer;
    float sound_volume = 1.f;
    float sound_volume_radio = 0.75f;
    float sound_volume_vehicle = 1.f;
    float sound_volume_positional = 1.f;
    float sound_volume_ambient = 1.f;
    int sound_maxsources = 30;

    // --- scenario and simulation ---
    std::string sceneryfile; // writers after start-up hold log_lock
    // trainsets the launcher edited: the line of a "trainset" keyword in the scenario's own file to the complete
    // "trainset" ... "endtrainset" text read in its place
    std::unordered_map<std::int32_t, std::string> trainset_overrides;
    std::string humanctrlvehicle = "KQ29-424";
    double timespeed = 1.0;         // current time-speed factor, changed at run time
    double default_timespeed = 1.0; // the configured one
    double latitude = 52.0;
    float scenario_time_override = std::numeric_limits<float>::quiet_NaN(); // start hour; NaN = unset
    float scenario_time_offset = 0.f;
    bool scenario_time_current = false;
    float scenario_weather_temperature = 15.f;
    std::uint32_t randomseed = 0;
    bool fullphysics = true;
    bool newaircouplers = true;
    float friction = 1.f;
    bool loadtraction = true;
    bool enabletraction = true;
    bool livetraction = true;
    bool smoothtraction = true;
    bool createswitchtrackbeds = true;
    double brakestep = 1.0;
    double brakespeed = 3.0;
    bool ai_trainman = true;
    bool joinduplicatedevents = false;
    int hiddenevents = 1;
    bool crashdamage = true;
    bool inactivepause = true;
    bool rollfix = true;
    bool isolatedtrainnumber = false;
    int multiplayer = 0;
    int convertmodels = 0;
    int convertindexrange = 1000;
    bool file_binary_terrain = true;
    std::string prepend_scn;
    std::string execonexit;
    int slowmotion = -1;
    bool hideconsole = false;

    // --- input and user interface ---
    std::array<float, 2> mousescale{1.5f, 0.2f}; // horizontal, vertical
    bool mousecontrol = true;
    bool input_gamepad = true;
    std::array<float, 3> shakefactor{1.f, 1.f, 1.f};
    headtrack_config headtrack;
    std::string lang = "pl";
    glm::vec4 uitextcolor{225.f / 255.f, 225.f / 255.f, 225.f / 255.f, 1.f};
    float ui_bg_opacity = 0.65f;
    float ui_fontsize = 13.f;
    float ui_scale = 1.f;
    bool gui_defaultwindows = true;
    bool gui_showtranscripts = true;
    bool gui_trainingdefault = false;
    bool loadinglog = true;
    bool captureonstart = true;
    float map_highlightdistance = 3000.f;
    bool map_manualswitchcontrol = false;
    std::string screenshotsdir;

    // --- logging (read by the log thread for every message) ---
    std::atomic<int> debuglog{3};               // 1 writes the log files, 2 echoes the main log on the console
    std::atomic<bool> multiplelogs{false};      // per-run files under "logs/"
    std::atomic<std::uint32_t> logs_filter{0u}; // log types that are dropped

    // --- script screens ---
    bool python_enabled = true;
    bool python_mipmaps = true;
    bool python_displaywindows = false;
    bool python_threadedupload = true;
    bool python_vsync = true;
    bool python_sharectx = true;
    bool python_uploadmain = true;
    float python_fpslimit = 0.01f; // seconds per frame
    int python_updatetime = 200;
    std::vector<python_viewport_config> python_viewport;

    // --- outside hardware, network and programs ---
    int feedbackmode = 1;
    int feedbackport = 0;
    std::array<std::array<double, 6>, 6> calibratein{};  // c0..c5 per input channel
    std::array<std::array<double, 6>, 7> calibrateout{}; // c0..c5 per output channel; c1 = 1 at start
    std::array<double, 7> calibrateoutmaxvalues{};
    int calibrateoutdebuginfo = -1;
    std::array<int, 7> pwm{0, 1, 2, 3, 4, 5, 6};
    uart_config uart;
    std::array<float, 18> uarttune{0,     65535, 0,     65535,  10,    65535, 10,    65535, 10,
                                   65535, 10,    65535, 100000, 65535, 10000, 65535, 150,   65535};
    float uarttachoscale = 1.f;
    uartfeature_flags uartfeature;
    // the flags of uartfeature by name: "main", "scnd", "train", "local", "radiovolume", "radiochannel"
    std::map<std::string, bool*> uart_features;
    bool uartdebug = false;
    bool uartmainpercentage = false;
    motiontelemetry_config motiontelemetry;
    std::vector<std::pair<std::string, std::string>> network_server;   // (backend, address) of each server to open
    std::optional<std::pair<std::string, std::string>> network_client; // (backend, address) of the server to join
    std::string extcam_cmd;
    std::string extcam_rec;
    std::array<int, 2> extcam_res{800, 600};
};

// The settings object, built on the first call (safely against concurrent
// first calls) and the same object ever after.
global_config& global_config_instance();

#define Global (global_config_instance())
