// Start-up, shutdown, the mode stack and the services of the application object.
#include "application/application.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "application/input_moments.h"
#include "application/external_messaging.h"
#include "application/pokeys.h"
#include "application/subsystem_hooks.h"
#include "application/ui_layer.h"
#include "application/version.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/startup_hooks.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "gfx/renderer.h"

#include <epoxy/gl.h>
// GLFW after epoxy: it must not pull in a GL header of its own
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// The environment of this process, declared here for posix_spawnp, so a program run at exit
// inherits the same variables, PATH among them.
extern char** environ;

application Application;

namespace
{

// Turns the window GLFW reports into the object that handles its events. The pointer is
// dereferenced unchecked, so install_callbacks must have set it on a window before any of these
// callbacks can fire for it.
application& owner(GLFWwindow* window)
{
    return *static_cast<application*>(glfwGetWindowUserPointer(window));
}

void window_size_callback(GLFWwindow* window, int width, int height)
{
    owner(window).on_window_size(width, height);
}
void framebuffer_size_callback(GLFWwindow* window, int width, int height)
{
    owner(window).on_framebuffer_size(width, height);
}
void cursor_pos_callback(GLFWwindow* window, double x, double y)
{
    owner(window).on_cursor_pos(x, y);
}
void mouse_button_callback(GLFWwindow* window, int button, int action, int mods)
{
    owner(window).on_mouse_button(button, action, mods);
}
void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    owner(window).on_key(key, scancode, action, mods);
}
void scroll_callback(GLFWwindow* window, double xoffset, double yoffset)
{
    owner(window).on_scroll(xoffset, yoffset);
}
void char_callback(GLFWwindow* window, unsigned int codepoint)
{
    owner(window).on_char(codepoint);
}
void focus_callback(GLFWwindow* window, int focused)
{
    owner(window).on_focus(focused == GLFW_TRUE);
}

// The process already has its terminal, which shows the log's console echo: there is no window to open.
void open_console() {}

// The native window stays in the window manager's normal stacking order; nothing asks for more here.
void make_not_topmost(GLFWwindow*) {}

// libepoxy resolves the entry points itself on first use; what can fail is the context they are resolved against.
bool gl_entry_points_available(bool gles)
{
    // Version 0 means no usable context. Otherwise the kind of context must also match the
    // settings: a desktop context fails the test when GLES was asked for, and the reverse.
    if (epoxy_gl_version() == 0)
        return false;
    return gles ? !epoxy_is_desktop_gl() : epoxy_is_desktop_gl();
}

// Asks for the colour depth and refresh rate the monitor already runs at, so a full-screen window
// need not force a change of video mode. The hints stay set in GLFW until they are overwritten;
// with no monitor at all they are left as they were.
void hint_video_mode(GLFWmonitor* monitor)
{
    if (monitor == nullptr)
        monitor = glfwGetPrimaryMonitor();
    GLFWvidmode const* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr)
        return;
    glfwWindowHint(GLFW_RED_BITS, mode->redBits);
    glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
    glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
}

// The largest window side the window systems and drivers take for a full-screen window (X11 keeps window sizes in
// 16 bits, and a driver's buffers are no larger than its largest texture); a window that is not full screen is no
// larger than its monitor, beyond which the server's and the driver's copies of its picture overrun.
constexpr int largest_window_side = 16384;

// A window size from the settings made one the window system takes: a side of 0 or less takes the size of the
// monitor's current video mode (the primary monitor's when none is given), a larger side than the window system
// takes is cut down. Each change is logged, with the size taken.
void settle_window_size(int& width, int& height, GLFWmonitor* monitor, bool full_screen, std::string const& what)
{
    if (monitor == nullptr)
        monitor = glfwGetPrimaryMonitor();
    GLFWvidmode const* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    // without a monitor to ask, the size the shipped settings give
    int const monitor_side[2] = {mode != nullptr ? mode->width : 1280, mode != nullptr ? mode->height : 720};
    char const* const names[2] = {"width", "height"};
    // Pointers to the caller's own variables, so one loop can correct width and height
    // independently. In windowed mode on a 1920x1080 monitor, 2560x0 becomes 1920x1080: the width
    // is cut by the second case, the height filled in by the first.
    int* const sides[2] = {&width, &height};
    for (int i = 0; i < 2; ++i)
    {
        int& side = *sides[i];
        if (side <= 0)
        {
            write_log(what + " " + names[i] + " " + std::to_string(side) +
                      " is no size: " + std::to_string(monitor_side[i]) + " taken from the monitor");
            side = monitor_side[i];
        }
        else if (!full_screen && side > monitor_side[i])
        {
            write_log(what + " " + names[i] + " " + std::to_string(side) +
                      " is larger than the monitor: " + std::to_string(monitor_side[i]) + " taken");
            side = monitor_side[i];
        }
        else if (side > largest_window_side)
        {
            write_log(what + " " + names[i] + " " + std::to_string(side) +
                      " is more than the window system takes: " + std::to_string(largest_window_side) + " taken");
            side = largest_window_side;
        }
    }
}

#if defined(GLFW_ANGLE_PLATFORM_TYPE)
// Matches the names exactly, in lower case; any other text gives the "none" value, which leaves
// the choice of backend to ANGLE.
int angle_platform(std::string const& name)
{
    if (name == "opengl")
        return GLFW_ANGLE_PLATFORM_TYPE_OPENGL;
    if (name == "opengles")
        return GLFW_ANGLE_PLATFORM_TYPE_OPENGLES;
    if (name == "d3d9")
        return GLFW_ANGLE_PLATFORM_TYPE_D3D9;
    if (name == "d3d11")
        return GLFW_ANGLE_PLATFORM_TYPE_D3D11;
    if (name == "vulkan")
        return GLFW_ANGLE_PLATFORM_TYPE_VULKAN;
    if (name == "metal")
        return GLFW_ANGLE_PLATFORM_TYPE_METAL;
    return GLFW_ANGLE_PLATFORM_TYPE_NONE;
}
#endif

// A "network.server" pair or a "network.client" pair is configured.
bool network_role_configured()
{
    return !Global.network_server.empty() || Global.network_client.has_value();
}

// Seconds since 1970 that, read as UTC, give the local date and time now.
std::int64_t local_time_stamp()
{
    // tm_gmtoff is the local offset east of UTC in seconds, daylight saving included. At 12:00 UTC
    // in a zone two hours ahead it is 7200, so the sum reads as 14:00 when it is formatted as UTC.
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

} // namespace

// Maps the two renderer flags to the name the renderer factory is asked for. The first flag wins
// when both are set.
std::string chosen_renderer_name(bool direct3d12, bool legacy)
{
    if (direct3d12)
        return "advanced";
    if (legacy)
        return "legacy";
    return "modern";
}

// Settles the "default" setting by probing for a device. The result is carried by the
// renderer_direct3d12 flag while gfxrenderer keeps its text, so later code has to read the flags.
// It must run before init_glfw, which picks the window's context hints from them.
void settle_default_renderer()
{
    // An explicit choice, by name or by either flag, is left alone and no device is probed.
    if (Global.gfxrenderer != "default" || Global.renderer_direct3d12 || Global.renderer_legacy)
    {
        return;
    }
    // The probe is an optional hook. Without it the flags stay false, which means the OpenGL 3.3
    // renderer.
    if (!app_hooks::installed().hardware_vulkan_device)
    {
        write_log("renderer: the advanced renderer is not chosen by default in this program, drawing with the OpenGL "
                  "3.3 renderer");
    }
    else if (app_hooks::has_hardware_vulkan_device())
    {
        Global.renderer_direct3d12 = true;
        write_log("renderer: a Vulkan graphics device was found, drawing with the advanced renderer");
    }
    else
    {
        write_log("renderer: no Vulkan graphics device of real hardware (none, or only a software one), drawing with "
                  "the OpenGL 3.3 renderer");
    }
}

application::application() = default;
application::~application() = default;

// --- start-up ---

int application::init(int argc, char const* const* argv)
{
    {
        // Logs of an earlier run are removed before the log service starts. Errors are dropped on
        // purpose: a missing log file or an existing folder is the normal case.
        std::error_code ignored;
        std::filesystem::remove("log.txt", ignored);
        std::filesystem::remove("errors.txt", ignored);
        std::filesystem::create_directory("logs", ignored);
    }

    // Settings and command line come before the log service, so a usage error ends the start
    // before the service is running.
    if (int const result = parse_command_line(argc, argv); result != 0)
        return result;

    log_service_start();

    write_log("Starting Velmora rail vehicle simulator (release: " + Global.version_text + ")");
    write_log("Documentation and additional files: README.md and the folders of the content tree");
    write_log("Made by the KQ29 team and the authors of the data it drives");
    write_log("// settings");
    {
        // Written after the command line was read, so the dump shows the values in force,
        // including those given by -s and -v.
        std::ostringstream dump;
        Global.export_text(dump);
        write_log(dump.str());
    }
    write_log("// startup");

    settle_default_renderer();
    if (int const result = init_glfw(); result != 0)
        return result;

    // The advanced renderer's window is created without an OpenGL context, so there is nothing to
    // check for it.
    if (!Global.renderer_direct3d12 && !gl_entry_points_available(Global.gfx_usegles))
    {
        write_error_log("Bad init: failed to initialize glad");
        return -1;
    }

    translation_table_instance().load();

    if (int const result = init_gfx(); result != 0)
        return result;

    if (!ui_layer::init(m_windows.front()))
    {
        write_error_log("Bad init: the user interface did not start");
        return -1;
    }

    // GLFW keeps one callback of each kind per window, so these replace any set earlier. The user
    // interface still gets its input because the on_... handlers pass events on to ui_layer
    // themselves.
    install_callbacks(m_windows.front());

    // A failed audio start is not fatal: the setting is switched off and the start goes on without
    // sound.
    if (Global.soundenabled)
        Global.soundenabled = app_hooks::start_audio();

    init_data();

    if (Global.python_enabled)
        script_screens().init();

    // This generator gets a fresh seed on each start, unlike simulation_random, which init_network
    // seeds from the settings so that a run can be repeated.
    Global.local_random.seed(std::random_device{}());

    // With no scenery file the first mode would be the launcher, and that is refused for both
    // servers and clients.
    if (network_role_configured() && Global.sceneryfile.empty())
    {
        write_error_log("launcher mode is currently not supported in network mode");
        return -1;
    }

    int const first = Global.sceneryfile.empty() ? mode_id::launcher : mode_id::scenarioloader;
    if (!push_mode(first))
    {
        write_error_log(std::string("Bad init: the ") + (first == mode_id::launcher ? "launcher" : "scenario loader") +
                        " did not start");
        return -1;
    }
    // Runs after the first mode was initialised and entered, so code in that mode's init() or
    // enter() cannot yet count on the network manager, the simulation seed or the start time set
    // here.
    if (!init_network())
        return -1;

    Global.threads.emplace("DiscordRPC", std::thread([] {}));
    return 0;
}

// Loads the settings file first, so that the arguments override it. Returns 0 to go on and -1
// after printing the usage text for an unknown argument.
int application::parse_command_line(int argc, char const* const* argv)
{
    Global.version_text = kq29_version_text;
    Global.load_file("kq29.ini");

    if ((Global.debuglog.load() & 2) != 0)
        open_console();

    for (int i = 1; i < argc; ++i)
    {
        std::string_view const argument = argv[i];
        if (argument == "-s" || argument == "-v")
        {
            // An option that comes last without a value ends the parsing without an error; the
            // setting from the file stays.
            if (i + 1 >= argc)
                break;
            // The increment steps over the value so the loop does not read it as an option. Values
            // are lower-cased: "-s Yard.scn" stores "yard.scn".
            std::string value = to_lower_copy(argv[++i]);
            (argument == "-s" ? Global.sceneryfile : Global.humanctrlvehicle) = std::move(value);
            continue;
        }
        std::cout << "usage: " << argv[0] << " [-s sceneryfilepath]"
                  << " [-v vehiclename]" << std::endl;
        return -1;
    }
    return 0;
}

// Starts GLFW, creates the main window with the context the chosen renderer needs, and reads back
// the sizes really obtained. Hints come before creation because GLFW applies them only to windows
// created afterwards. A failure returns -1 and leaves what was already set up to exit().
int application::init_glfw()
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    m_glfwversion = major * 10000 + minor * 101;

#if defined(GLFW_ANGLE_PLATFORM_TYPE)
    // Init hints take effect only when they are set before glfwInit.
    if (m_glfwversion >= 30400)
        glfwInitHint(GLFW_ANGLE_PLATFORM_TYPE, angle_platform(Global.gfx_angleplatform));
#endif

    if (glfwInit() != GLFW_TRUE)
    {
        write_error_log("Bad init: failed to initialize glfw");
        return -1;
    }
    // Tells exit() that there is a library to terminate, even if a later step of the start fails.
    m_glfwready = true;

    write_log("available monitors:");
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    // Logs each monitor in the exact form find_monitor compares with, so a line can be copied into
    // the fullscreenmonitor setting.
    for (int i = 0; i < count; ++i)
        write_log(monitor_descriptor(monitors[i]));

    // An unknown descriptor falls back to the primary monitor. The result can still be null when
    // no monitor is connected, which is why it is tested further down.
    GLFWmonitor* chosen = find_monitor(Global.fullscreenmonitor);
    if (chosen == nullptr)
        chosen = glfwGetPrimaryMonitor();

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
    // The setting is an exponent, not a sample count: 2 asks for 1 << 2 = 4 samples, 3 for 8. At 0
    // or below no multisampling is asked for.
    if ((Global.gfx_skippipeline || Global.renderer_legacy) && Global.multisampling > 0)
        glfwWindowHint(GLFW_SAMPLES, 1 << (Global.multisampling % 32));

    if (Global.renderer_direct3d12)
    {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    }
    else
    {
        if (Global.renderer_legacy)
        {
            if (Global.gfx_usegles)
            {
                write_error_log("legacy renderer not supported in gles mode");
                return -1;
            }
            // Turned off for the legacy renderer, which also makes the hint below ask for an
            // sRGB-capable framebuffer.
            Global.gfx_shadergamma = false;
            // Profiles exist only from OpenGL 3.2 on, so a 2.1 context has to be requested with
            // any profile.
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        }
        else
        {
            Global.usevbo = true;
            if (Global.gfx_usegles)
            {
                // The context creation hint is known to GLFW from 3.2 on; the check is on the
                // library found at run time, not on its header.
                if (m_glfwversion >= 30200)
                    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
                glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
                glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
                glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
            }
            else
            {
                glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
                glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
                glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
                glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
            }
        }
        if (Global.gfx_gldebug)
            glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    }
    // Gamma is converted in one place: by the shaders, or by an sRGB framebuffer when the shaders
    // do not do it. Asking for both would brighten the picture twice.
    glfwWindowHint(GLFW_SRGB_CAPABLE, Global.gfx_shadergamma ? GLFW_FALSE : GLFW_TRUE);

    if (Global.fullscreenwindowed && chosen != nullptr)
    {
        // Takes the size of the monitor's current mode, so that going full screen does not change
        // its resolution. A width and height from the settings are overwritten.
        if (GLFWvidmode const* mode = glfwGetVideoMode(chosen); mode != nullptr)
        {
            Global.width = mode->width;
            Global.height = mode->height;
        }
        Global.fullscreen = true;
    }

    // A null target makes GLFW create an ordinary window. That also happens when full screen is
    // set but no monitor was found.
    GLFWmonitor* target = Global.fullscreen ? chosen : nullptr;
    hint_video_mode(target);
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    // The chosen monitor is passed even for an ordinary window, because its size is then the upper
    // limit.
    settle_window_size(Global.width, Global.height, chosen, target != nullptr, "window");

    GLFWwindow* main_window = glfwCreateWindow(Global.width, Global.height, "kq29window", target, nullptr);
    if (main_window == nullptr)
    {
        write_error_log("Bad init: failed to create glfw window");
        return -1;
    }
    // Stored at once, so that exit() destroys the window if a later step fails. The first entry is
    // the main window for the rest of the class.
    m_windows.push_back(main_window);
    glfwFocusWindow(m_windows.front());

    glfwMakeContextCurrent(main_window);
    glfwSwapInterval(Global.vsync ? 1 : 0);
    // The window manager may grant another size than requested, and on a scaled display the
    // framebuffer has more pixels than the window has units. The size callbacks are not installed
    // yet, so both are read here.
    glfwGetFramebufferSize(main_window, &Global.framebuffer_size[0], &Global.framebuffer_size[1]);
    glfwGetWindowSize(main_window, &Global.width, &Global.height);

    // the companion program's requests arrive on the link's own socket while the window's events are polled
    external_messaging::open_link();
    make_not_topmost(main_window);
    return 0;
}

// Creates the renderer by name, starts it on the main window and adds the extra viewports; one
// viewport that fails stops the whole start.
int application::init_gfx()
{
    std::string const name = chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy);
    if (name == "legacy")
        Global.logs_filter.fetch_or(to_bits(log_type::material));

    current_renderer = gfx_renderer_factory::get_instance().create(name);
    if (!current_renderer)
    {
        write_error_log("no renderer found!");
        return -1;
    }
    try
    {
        if (!current_renderer->init(m_windows.empty() ? nullptr : m_windows.front()))
            return -1;
    }
    catch (std::exception const& failure)
    {
        // a renderer's files read during its start (its configuration, its shader list) report faults by throwing
        write_error_log(std::string("Bad init: the renderer did not start: ") + failure.what());
        // After an exception the renderer is dropped, so exit() does not call shutdown() on one
        // whose init() was cut short. When init() merely returns false, the object stays and
        // exit() shuts it down.
        current_renderer.reset();
        return -1;
    }
    for (auto const& viewport : Global.extraviewport)
    {
        if (!current_renderer->add_viewport(viewport))
            return -1;
    }
    if (!Global.headtrack.joystick.empty())
    {
        m_headtrackactive = false;
        m_headtrack.reset(); // no joystick matched yet
        m_headtrackactive = true;
    }
    return 0;
}

int application::init_data()
{
    // The hook is optional; without one this step is skipped.
    if (auto const read_load_weights = startup_hooks::installed().read_load_weights)
        read_load_weights();
    if (file_exists("data/sound_overrides.txt"))
    {
        cParser file("data/sound_overrides.txt", cParser::buffer_FILE);
        while (true)
        {
            // The key ends at a blank, tab, semicolon or line end and the value takes the rest of
            // the line, so a value may contain blanks. An empty key ends the reading.
            std::string key = file.readString(false, "\n\r\t ;");
            if (key.empty())
                break;
            std::string value = file.readString(false, "\n");
            // the data is made on Windows: a line may end in CR LF, and the CR is no part of the value
            if (!value.empty() && value.back() == '\r')
                value.pop_back();
            m_soundoverrides.emplace(std::move(key), std::move(value));
        }
    }
    return 0;
}

// Creates the configured servers and client, then seeds the simulation and fixes its start time
// unless this program is a client. Returns false when an endpoint cannot be made.
bool application::init_network()
{
    if (network_role_configured())
    {
        // The old manager is destroyed before the new one is made; plain assignment would have
        // both alive for a moment.
        m_network.reset();
        m_network = network::make_manager();
        try
        {
            for (auto const& [backend, address] : Global.network_server)
                m_network->create_server(backend, address);
            if (Global.network_client)
                m_network->create_client(Global.network_client->first, Global.network_client->second);
        }
        catch (std::exception const& failure)
        {
            // a server or client asked for that cannot be made: its backbuffer or its address
            write_error_log(failure.what(), log_type::net);
            return false;
        }
        // A client leaves here without a local seed or start time, so start_time_ready is not set
        // by this method. This holds even if a server is configured as well.
        if (Global.network_client)
            return true;
    }
    // A seed of 0 stands for "pick one". The picked value is written back, so other code sees the
    // seed in use; any other value gives the same sequence on each run.
    if (Global.randomseed == 0)
        Global.randomseed = std::random_device{}();
    Global.simulation_random.seed(Global.randomseed);

    Global.start_time = local_time_stamp();
    Global.start_time_ready = true;
    return true;
}

void application::install_callbacks(GLFWwindow* window)
{
    // Set before the callbacks, since each of them finds its object through this pointer. Windows
    // created later by window() get neither the pointer nor the callbacks there.
    glfwSetWindowUserPointer(window, this);
    glfwSetWindowSizeCallback(window, window_size_callback);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetCursorPosCallback(window, cursor_pos_callback);
    glfwSetMouseButtonCallback(window, mouse_button_callback);
    glfwSetKeyCallback(window, key_callback);
    glfwSetScrollCallback(window, scroll_callback);
    glfwSetCharCallback(window, char_callback);
    glfwSetWindowFocusCallback(window, focus_callback);
}

// --- shutdown ---

namespace
{

// Runs the program of a command line split at blanks (the first word found on PATH) and waits for it; no shell
// reads the line, so its quotes, semicolons and redirections are plain words. The program's exit status, or -1 when
// it did not start or did not end normally.
int run_program(std::string const& CommandLine)
{
    // A quoted argument is split like any other text: sh -c "a b" becomes the four words sh, -c,
    // "a and b", with the quotes kept.
    std::vector<std::string> words;
    std::istringstream line(CommandLine);
    for (std::string word; line >> word;)
        words.push_back(word);
    if (words.empty())
        return -1;
    // The array holds pointers into the strings of words, so words must not be changed until the
    // program has been started. The closing null marks the end of the list for posix_spawnp.
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp returns its error code directly rather than through errno; any value but 0
    // means that there is no child to wait for.
    if (posix_spawnp(&child, arguments.front(), nullptr, nullptr, arguments.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR repeats it; other
    // errors give up.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    // A program that exits with 3 gives 3; one killed by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Takes the parts down in order of dependence: users of the renderer, the renderer, the user
// interface, the windows, then GLFW. The tests for null and for readiness let it follow a start
// that stopped halfway.
void application::exit()
{
    // the screen scripts' worker goes first: the textures it draws into belong to the renderer and the windows
    if (m_pyscreens)
        m_pyscreens->exit();
    // Modes are destroyed while the renderer and the windows still exist, so their destructors can
    // release what they hold there.
    for (auto& mode : m_modes)
        mode.reset();
    if (current_renderer)
        current_renderer->shutdown();
    m_network.reset();
    app_hooks::release_region();
    ui_layer::shutdown();
    external_messaging::close_link();
    for (GLFWwindow* window : m_windows)
        glfwDestroyWindow(window);
    // With the list empty, the methods that work on the main window do nothing instead of touching
    // a destroyed one.
    m_windows.clear();
    if (m_glfwready)
    {
        glfwTerminate();
        m_glfwready = false;
    }
    // Left to the end, when the windows are gone. The call blocks until the program has finished.
    if (!Global.execonexit.empty())
    {
        write_log("execonexit: running \"" + Global.execonexit + "\"");
        int const status = run_program(Global.execonexit);
        write_log("execonexit: finished with status " + std::to_string(status));
    }
}

// --- mode stack ---

bool application::push_mode(int mode)
{
    if (mode < 0 || mode >= mode_id::count)
        return false;
    auto& slot = m_modes[static_cast<std::size_t>(mode)];
    if (!slot)
    {
        // A mode is created and initialised on its first push and kept afterwards; later pushes of
        // the same mode only call enter().
        slot = make_mode(mode);
        if (!slot || !slot->init())
            return false;
    }
    // enter() runs before the push, so current_mode() still gives the previous mode during it. The
    // mode underneath gets no exit() call.
    slot->enter();
    m_modestack.push(mode);
    return true;
}

bool application::pop_mode()
{
    if (m_modestack.empty())
        return false;
    // The mode is still current while its exit() runs. The one below it becomes current again
    // without a call to enter().
    m_modes[static_cast<std::size_t>(m_modestack.top())]->exit();
    m_modestack.pop();
    return true;
}

// Unless forced, a mode that processes commands gets the quit as a command and can handle it in
// its own way. Otherwise the main window is marked for closing.
void application::request_quit(bool force)
{
    if (!force)
    {
        if (application_mode const* mode = current_mode(); mode != nullptr && mode->processes_commands())
        {
            post_command(command_named("quitsimulation"), 0.0, 0.0, command_press, 0, glm::vec3(0.f));
            return;
        }
    }
    // This only sets a flag on the window; whoever runs the main loop has to look at it.
    if (!m_windows.empty())
        glfwSetWindowShouldClose(m_windows.front(), GLFW_TRUE);
}

application_mode* application::current_mode() const
{
    if (m_modestack.empty())
        return nullptr;
    return m_modes[static_cast<std::size_t>(m_modestack.top())].get();
}

int application::current_mode_id() const
{
    return m_modestack.empty() ? -1 : m_modestack.top();
}

// --- services ---

GLFWwindow* application::window(int index, bool visible, int width, int height, GLFWmonitor* monitor, bool keep,
                                bool share)
{
    // An index of 0 or more looks up a kept window, with null when out of range. A negative index
    // creates a new one from the remaining arguments.
    if (index >= 0)
        return static_cast<std::size_t>(index) < m_windows.size() ? m_windows[static_cast<std::size_t>(index)]
                                                                  : nullptr;

    // Only the video mode and visibility hints are renewed. The context hints from init_glfw are
    // still in force, so the new window gets the same kind of context as the main one.
    hint_video_mode(monitor);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    settle_window_size(width, height, monitor, monitor != nullptr, "extra window");
    // Sharing gives the new context access to the main window's textures and buffers.
    GLFWwindow* shared = share && !m_windows.empty() ? m_windows.front() : nullptr;
    GLFWwindow* created = glfwCreateWindow(width, height, "kq29window", monitor, shared);
    if (created == nullptr)
        return nullptr;
    // A window that is not kept is the caller's to destroy; exit() does not find it in the list.
    if (keep)
        m_windows.push_back(created);
    // Creating a window may take the input focus, so it is handed back to the main window.
    if (!m_windows.empty())
        glfwFocusWindow(m_windows.front());
    return created;
}

void application::set_title(std::string const& title)
{
    if (!m_windows.empty())
        glfwSetWindowTitle(m_windows.front(), title.c_str());
}

void application::set_cursor_mode(int mode)
{
    ui_layer::set_cursor_mode(mode);
}

void application::set_cursor_pos(double x, double y)
{
    if (!m_windows.empty())
        glfwSetCursorPos(m_windows.front(), x, y);
}

void application::set_progress(float progress, float subprogress)
{
    // Does nothing when no mode is active or the active one has no user interface, so callers need
    // not check.
    if (application_mode const* mode = current_mode(); mode != nullptr && mode->ui())
        mode->ui()->set_progress(progress, subprogress);
}

void application::render_ui()
{
    if (application_mode const* mode = current_mode(); mode != nullptr && mode->ui())
        mode->ui()->render();
}

bool application::queue_python_render(python_render_request const& request)
{
    return script_screens().insert(request);
}

void application::request_screenshot()
{
    m_screenshotrequested = true;
}

// True only when the manager has a client; a manager that merely exists is not enough.
bool application::has_network_session() const
{
    return m_network && m_network->client() != nullptr;
}

// Creates the object on first use. exit() tests the pointer directly instead, so shutting down
// does not create it.
script_screen_tasks& application::script_screens()
{
    if (!m_pyscreens)
        m_pyscreens = make_script_screen_tasks();
    return *m_pyscreens;
}

// Builds "name:x,y" with blanks turned into underscores: a monitor "Left Screen" at 1920,0 gives
// "Left_Screen:1920,0". The position tells two monitors of the same name apart, but moving one in
// the desktop layout changes its descriptor.
std::string application::monitor_descriptor(GLFWmonitor* monitor)
{
    char const* name = glfwGetMonitorName(monitor);
    int x = 0, y = 0;
    glfwGetMonitorPos(monitor, &x, &y);
    return replace_char(name != nullptr ? name : "", ' ', '_') + ":" + std::to_string(x) + "," + std::to_string(y);
}

GLFWmonitor* application::find_monitor(std::string const& descriptor)
{
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i)
    {
        if (monitor_descriptor(monitors[i]) == descriptor)
            return monitors[i];
    }
    return nullptr;
}

// --- window callbacks ---

void application::on_window_size(int width, int height)
{
    // These are window units, in which cursor positions are given too; the size in pixels is kept
    // separately by on_framebuffer_size.
    Global.width = width;
    Global.height = height;
}

void application::on_framebuffer_size(int width, int height)
{
    Global.framebuffer_size = {width, height};
}

void application::on_cursor_pos(double x, double y)
{
    // The shared position drops the fraction (10.9 becomes 10) while the mode gets the full
    // values. Movement goes to the mode without asking the user interface first, unlike buttons,
    // keys and scrolling.
    Global.cursor_position = {static_cast<int>(x), static_cast<int>(y)};
    if (application_mode* mode = current_mode())
        mode->on_cursor_pos(x, y);
}

void application::on_mouse_button(int button, int action, int mods)
{
    // True means the user interface has used the click, and the mode must not react to it as well.
    if (ui_layer::mouse_button_callback(button, action, mods))
        return;
    if (application_mode* mode = current_mode())
        mode->on_mouse_button(button, action, mods);
}

void application::on_key(int key, int scancode, int action, int mods)
{
    // the commands the key makes carry the moment the window system gave the event
    input_moments::scope const moment(
        input_moments::take_key_moment(static_cast<unsigned>(scancode), action != GLFW_RELEASE));
    // The moment is taken before this test, so it is also consumed for keys the user interface
    // keeps. The scope lasts until the method returns and so covers both receivers.
    if (ui_layer::key_callback(key, scancode, action, mods))
        return;
    if (application_mode* mode = current_mode())
        mode->on_key(key, scancode, action, mods);
}

void application::on_scroll(double xoffset, double yoffset)
{
    if (ui_layer::scroll_callback(xoffset, yoffset))
        return;
    if (application_mode* mode = current_mode())
        mode->on_scroll(xoffset, yoffset);
}

void application::on_char(unsigned int codepoint)
{
    // Typed text goes to the user interface alone; modes see keys through on_key.
    ui_layer::char_callback(codepoint);
}

void application::on_focus(bool focused)
{
    post_focus_change(focused, has_network_session());
}
