// One end of a network session over the demo scenario, for driving_session_test.py, which runs it in a scratch copy
// of content/ of its own: the real main loop, the real driving mode and the demo's trains, the renderer that draws
// nothing, and the keys of kq29_input-keyboard.ini pressed at fixed steps as a user would press them.
//   driving_peer server <vehicle> <steps>
//       listens on 127.0.0.1 at a port the system picks and writes it to "port"; loads the scenario and drives the
//       vehicle for that many steps of 0.02 s, writing the count to "progress" every 100; then writes
//       "checksums.txt" (the checksum of every step) and "positions.txt" (every vehicle's position after the last
//       step) and goes on serving until a file "stop" appears
//   driving_peer client <port> <vehicle> <steps>
//       takes the scenario from the server, drives the vehicle ("ghostview": none, it only watches) over that many
//       of the server's steps, then writes "checksums.txt" (the checksum of every step received) and
//       "positions.txt" and ends
// The drivers' keys, by step (key_script): the README's start of a locomotive, the master controller up, later back
// to zero and a full service brake. Every line of the log goes to the standard output. Either role gives up after
// four minutes with exit code 1.
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "gfx/null_renderer.h"
#include "network/install.h"
#include "network/manager.h"
#include "network/tcp.h"
#include "simulation/state_serializer.h"
#include "simulation/world_environment.h"
#include "tests/network/program/recording_link.h"
#include "tests/simulation/frame_host.h"
#include "ui/driver_mode.h"
#include "ui/install.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr double step_seconds = 0.02;
constexpr auto give_up_after = std::chrono::minutes(4);
constexpr std::size_t controller_notches = 4;

struct key_event
{
    std::size_t step;
    int key;
    int action;
    int mods = 0;
    // pressed only once the driver sees every pantograph of the train down (and at its step or later)
    bool once_pantographs_down = false;
};

// Battery, front pantograph, the main switch held for three seconds once the pantograph is up, reverser forward,
// train brake to running; once the brakes are off the master controller up notch by notch, later back to zero and a
// full service brake. A driver who takes a train over from the computer finds its battery on already, and maybe a
// pantograph the computer raised in the steps before its command to stand back reached the server: that driver
// lowers all pantographs in place of the battery key, and raises the front one once they are down (the raise key
// toggles: pressed while one still stands up, it would lower it; a server that took both keys in one step would see
// it up yet).
std::vector<key_event> key_script(bool from_computer)
{
    std::vector<key_event> keys;
    auto tap = [&keys](std::size_t step, int key, int mods = 0)
    {
        keys.push_back({step, key, GLFW_PRESS, mods});
        keys.push_back({step + 1, key, GLFW_RELEASE, mods});
    };
    if (from_computer)
    {
        // the keyboard reads Ctrl from the key's own events, as a driver holds it down before the letter
        keys.push_back({50, GLFW_KEY_LEFT_CONTROL, GLFW_PRESS, GLFW_MOD_CONTROL});
        tap(50, GLFW_KEY_P, GLFW_MOD_CONTROL);
        keys.push_back({52, GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE});
    }
    else
    {
        tap(50, GLFW_KEY_J);
    }
    tap(100, GLFW_KEY_P);
    keys[keys.size() - 2].once_pantographs_down = from_computer;
    keys.push_back({1100, GLFW_KEY_M, GLFW_PRESS});
    keys.push_back({1250, GLFW_KEY_M, GLFW_RELEASE});
    tap(1500, GLFW_KEY_D);
    tap(1550, GLFW_KEY_KP_6);
    for (std::size_t notch = 0; notch < controller_notches; ++notch)
    {
        tap(5000 + 100 * notch, GLFW_KEY_KP_ADD);
        tap(7500 + 20 * notch, GLFW_KEY_KP_SUBTRACT);
    }
    tap(7600, GLFW_KEY_KP_2);
    // keys of one step in the order they were pressed
    std::stable_sort(keys.begin(), keys.end(), [](key_event const& a, key_event const& b) { return a.step < b.step; });
    return keys;
}

void write_file(std::string const& name, std::string const& text)
{
    {
        std::ofstream out(name + ".part");
        out << text;
    }
    std::filesystem::rename(name + ".part", name);
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Every vehicle's position, a line each: its name and x, y, z.
void write_positions(std::string const& name)
{
    std::string places;
    for (auto const& vehicle : simulation::Vehicles)
    {
        if (vehicle)
        {
            places += vehicle->Name + ' ' + number(vehicle->Position.x) + ' ' + number(vehicle->Position.y) + ' ' +
                      number(vehicle->Position.z) + '\n';
        }
    }
    write_file(name, places);
}

void write_results(std::vector<double> const& checksums)
{
    std::string text;
    for (auto const checksum : checksums)
    {
        text += number(checksum) + '\n';
    }
    write_file("checksums.txt", text);
    write_positions("positions.txt");
}

// The driving mode, which stops stepping once the session's steps are made (the server then only serves).
class session_driver : public ui::driver_mode
{
public:
    bool update() override { return stepping ? driver_mode::update() : true; }
    bool processes_commands() const override { return stepping; }

    bool stepping = true;
};

using session_host = frame_host_of<session_driver>;

// Reads the scenario slice after slice as the loader mode does, serving the network between the slices, and sets
// the clock and the environment up as the loader mode does when it is left.
bool load_scenario(recording_manager& link)
{
    try
    {
        auto load = simulation::Serializer.deserialize_begin(Global.sceneryfile);
        while (simulation::Serializer.deserialize_continue(load))
        {
            link.poll();
        }
    }
    catch (simulation::invalid_scenery_exception const& failure)
    {
        std::cerr << failure.what() << '\n';
        return false;
    }
    scenario_clock_instance().init(Global.start_time);
    simulation::Environment.init();
    return true;
}

// Whether every pantograph of the driven train stands down, as this peer's own simulation has it.
bool pantographs_down()
{
    for (auto const& vehicle : simulation::Vehicles)
    {
        if (!vehicle || vehicle->Name.rfind(Global.humanctrlvehicle, 0) != 0)
        {
            continue;
        }
        for (auto const& pantograph : vehicle->Physics->Pantographs)
        {
            if (pantograph.Raise || pantograph.IsOpen)
            {
                return false;
            }
        }
    }
    return true;
}

// Drives the session's steps: the keys of the script as their steps come, a frame of the main loop after each
// look at them. True when every step was made within the time.
bool drive(session_host& host, recording_manager& link, std::size_t steps, std::vector<key_event> const& keys,
           std::chrono::steady_clock::time_point deadline, bool server)
{
    auto& mode = host.mode;
    if (!mode.init())
    {
        std::cerr << "the driving mode did not start\n";
        return false;
    }
    mode.enter();
    write_file("entered", "");
    main_loop loop(host);
    std::size_t next_key = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        auto const made = link.steps().size();
        if (made >= steps)
        {
            return true;
        }
        while (next_key < keys.size() && keys[next_key].step <= made &&
               (!keys[next_key].once_pantographs_down || pantographs_down()))
        {
            mode.on_key(keys[next_key].key, 0, keys[next_key].action, keys[next_key].mods);
            ++next_key;
        }
        if (server && made % 100 == 0)
        {
            write_file("progress", std::to_string(made));
        }
        if (server && made == 1 && !std::filesystem::exists("start.txt"))
        {
            write_positions("start.txt");
        }
        loop.frame();
    }
    return false;
}

int run_server(std::size_t steps, session_host& host, recording_manager& link)
{
    auto const deadline = std::chrono::steady_clock::now() + give_up_after;
    if (Global.randomseed == 0)
    {
        Global.randomseed = std::random_device{}();
    }
    Global.simulation_random.seed(Global.randomseed);
    Global.start_time = 1'700'000'000;
    Global.start_time_ready = true;
    // the roles as the settings give them to the program, which the simulation asks too
    Global.network_server = {{"tcp", "127.0.0.1"}};
    link.create_server(Global.network_server.front().first, Global.network_server.front().second);
    auto& real = static_cast<network::manager&>(link.real());
    write_file("port", std::to_string(static_cast<network::tcp::server&>(*real.servers().front()).port()));
    if (!load_scenario(link))
    {
        return 1;
    }
    // the first step waits for the word of the test, serving the clients that join meanwhile
    while (!std::filesystem::exists("go"))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return 1;
        }
        link.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // every step simulates the same time however long it takes this machine to make it
    timer_set_delta_override(step_seconds);
    if (!drive(host, link, steps, key_script(Global.humanctrlvehicle == "kq29-202"), deadline, true))
    {
        return 1;
    }
    host.mode.stepping = false;
    write_results(link.checksums);
    main_loop loop(host);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (std::filesystem::exists("stop"))
        {
            return 0;
        }
        loop.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}

int run_client(std::string const& port, std::size_t steps, session_host& host, recording_manager& link)
{
    auto const deadline = std::chrono::steady_clock::now() + give_up_after;
    Global.network_client = {"tcp", "127.0.0.1:" + port};
    link.create_client(Global.network_client->first, Global.network_client->second);
    // the server's hello gives the seed, the starting time and the scenario
    while (!Global.start_time_ready && std::chrono::steady_clock::now() < deadline)
    {
        link.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!Global.start_time_ready || !load_scenario(link))
    {
        return 1;
    }
    std::vector<key_event> keys;
    if (Global.humanctrlvehicle != "ghostview")
    {
        keys = key_script(Global.humanctrlvehicle == "kq29-202");
    }
    bool const made = drive(host, link, steps, keys, deadline, false);
    write_results(link.steps());
    return made ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    bool const server = args.size() == 3 && args[0] == "server";
    bool const client = args.size() == 4 && args[0] == "client";
    if (!server && !client)
    {
        std::cerr << "usage: driving_peer server <vehicle> <steps> | client <port> <vehicle> <steps>\n";
        return 2;
    }
    Global.debuglog = 2; // the log on the standard output only
    Global.sceneryfile = "kq29demo.scn";
    Global.humanctrlvehicle = server ? args[1] : args[2];
    // the server makes at most 500 steps a second, so that the clients replaying them keep close behind it
    Global.fpslimit = server ? 0.002f : 0.001f;
    Global.inactivepause = false;
    Global.input_gamepad = false;
    log_service_start();
    ui::install();
    network::install();
    current_renderer = std::make_unique<null_renderer>();
    session_host host;
    recording_manager link(network::make_manager());
    host.link = &link;
    int result = 1;
    try
    {
        result =
            server ? run_server(std::stoul(args[2]), host, link) : run_client(args[1], std::stoul(args[3]), host, link);
    }
    catch (std::exception const& failure)
    {
        write_error_log(failure.what(), log_type::net);
        result = 1;
    }
    simulation::Trains.clear();
    current_renderer.reset();
    log_service_drain();
    return result;
}
