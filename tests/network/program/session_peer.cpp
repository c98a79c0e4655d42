// One end of a network session on loopback sockets, for session_test.py, which runs it in a scratch folder of its
// own: the real main loop with the renderer that draws nothing and a small driving mode whose vehicles move by
// the commands they receive and by draws from the simulation's engine, so the step checksums and the desync check
// are the main loop's own. A vehicle's cab, addressed by the vehicle's number, is made when a user enters it.
//   session_peer server <frames> <write bound in bytes>
//       listens on 127.0.0.1 at a port the system picks and writes it to "port"; runs that many steps, each with a
//       command of the server's user, writing the count to "progress" every 100; then writes "checksums.txt" (the
//       checksum of every step) and goes on serving until a file "stop" appears
//   session_peer client <port> <frames> <vehicle number>
//       enters the vehicle and replays that many of the server's steps, sending a command for it every 700, then
//       writes "checksums.txt" (the checksum of every step received) and ends
// Every line of the log goes to the standard output. Either role gives up after three minutes with exit code 1.
#include "application/command.h"
#include "application/main_loop.h"
#include "application/simulation_view.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/timer.h"
#include "gfx/null_renderer.h"
#include "network/install.h"
#include "network/tcp.h"
#include "tests/application/fake_simulation.h"
#include "tests/network/program/recording_link.h"
#include "tests/simulation/frame_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int vehicle_count = 4;
constexpr auto give_up_after = std::chrono::minutes(3);

void write_file(std::string const& name, std::string const& text)
{
    {
        std::ofstream out(name + ".part");
        out << text;
    }
    std::filesystem::rename(name + ".part", name);
}

void write_checksums(std::vector<double> const& checksums)
{
    std::string text;
    char line[64];
    for (auto const checksum : checksums)
    {
        std::snprintf(line, sizeof line, "%.17g\n", checksum);
        text += line;
    }
    write_file("checksums.txt", text);
}

// The driving mode: every step makes a cab for each vehicle entered, takes the commands for its vehicles, each
// changing that vehicle's speed by its first value, and moves every vehicle by its speed over the step plus a draw of
// the simulation's engine.
class session_driver : public standin::idle_mode
{
public:
    bool update() override
    {
        timer_update(false);
        if (!stepping)
        {
            return true;
        }
        auto const step = timer_sim_delta();
        queued_command entered;
        while (command_mailbox_instance().pop(make_recipient(command_recipient_kind::simulation), entered))
        {
            for (std::uint16_t index = 1; index <= vehicle_count; ++index)
            {
                auto& vehicle = world->vehicles[index - 1];
                if (entered.command == command_named("entervehicle") && entered.text == vehicle.vehicle_name &&
                    std::none_of(world->cabs.begin(), world->cabs.end(),
                                 [&](user_cab const& cab) { return cab.network_id == index; }))
                {
                    world->cabs.push_back({index, &vehicle});
                }
            }
        }
        for (std::uint16_t index = 1; index <= vehicle_count; ++index)
        {
            queued_command record;
            while (command_mailbox_instance().pop(make_recipient(command_recipient_kind::vehicle, index), record))
            {
                speeds_[index - 1] += record.param1;
            }
        }
        if (step == 0.0)
        {
            return true;
        }
        for (int i = 0; i < vehicle_count; ++i)
        {
            world->vehicles[i].place.x += speeds_[i] * step + random_between(0.0, 0.01);
        }
        return true;
    }
    bool processes_commands() const override { return stepping; }

    bool stepping = true;
    fake_simulation* world = nullptr;

private:
    double speeds_[vehicle_count] = {};
};

using session_host = frame_host_of<session_driver>;

queued_command vehicle_command(double change, std::string text)
{
    queued_command record;
    record.command = command_named("mastercontrollerincrease");
    record.param1 = change;
    record.text = std::move(text);
    return record;
}

int run_server(int frames, std::size_t write_bound, session_host& host, recording_manager& link)
{
    if (Global.randomseed == 0)
    {
        Global.randomseed = std::random_device{}();
    }
    Global.simulation_random.seed(Global.randomseed);
    Global.start_time = 1'700'000'000;
    Global.start_time_ready = true;
    network::tcp::backend().set_limits({.max_waiting_bytes = write_bound});
    link.create_server("tcp", "127.0.0.1");
    auto& real = static_cast<network::manager&>(link.real());
    write_file("port", std::to_string(static_cast<network::tcp::server&>(*real.servers().front()).port()));

    auto& mode = host.mode;
    main_loop loop(host);
    auto const deadline = std::chrono::steady_clock::now() + give_up_after;
    // the server's user sends a command at every step, long enough that a peer that does not read falls behind
    std::string const padding(600, 'p');
    while (std::chrono::steady_clock::now() < deadline)
    {
        auto const made = static_cast<int>(link.checksums.size());
        if (mode.stepping && made == frames)
        {
            mode.stepping = false;
            write_checksums(link.checksums);
        }
        if (mode.stepping)
        {
            command_mailbox_instance().push(vehicle_command(made % 7 == 0 ? 0.25 : -0.03, padding),
                                            make_recipient(command_recipient_kind::vehicle, 1 + made % vehicle_count));
            if (made % 100 == 0)
            {
                write_file("progress", std::to_string(made));
            }
        }
        else if (std::filesystem::exists("stop"))
        {
            return 0;
        }
        loop.frame();
    }
    return 1;
}

int run_client(std::string const& port, int frames, std::uint16_t vehicle, session_host& host, recording_manager& link)
{
    link.create_client("tcp", "127.0.0.1:" + port);
    auto& real = *static_cast<network::manager&>(link.real()).client();
    bool entered = false;
    main_loop loop(host);
    auto const deadline = std::chrono::steady_clock::now() + give_up_after;
    auto& steps = link.recorder()->checksums;
    std::size_t next_command = 700;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (steps.size() >= static_cast<std::size_t>(frames))
        {
            write_checksums(steps);
            return 0;
        }
        // the vehicle is entered once the server has answered: commands sent before are lost
        if (!entered && real.current() != nullptr && real.current()->state == network::connection_state::live)
        {
            entered = true;
            queued_command enter;
            enter.command = command_named("entervehicle");
            enter.text = "vehicle_" + std::to_string(vehicle);
            enter.freefly = true;
            command_mailbox_instance().push(enter, make_recipient(command_recipient_kind::simulation));
        }
        if (steps.size() >= next_command)
        {
            next_command += 700;
            command_mailbox_instance().push(vehicle_command(0.5, "client"),
                                            make_recipient(command_recipient_kind::vehicle, vehicle));
        }
        loop.frame();
    }
    write_checksums(steps);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    if ((args.size() != 3 || args[0] != "server") && (args.size() != 4 || args[0] != "client"))
    {
        std::cerr << "usage: session_peer server <frames> <write bound> | client <port> <frames> <vehicle number>\n";
        return 2;
    }
    Global.debuglog = 2; // the log on the standard output only
    Global.sceneryfile = "session.scn";
    Global.fpslimit = args[0] == "server" ? 0.002f : 0.001f;
    log_service_start();
    network::install();
    current_renderer = std::make_unique<null_renderer>();
    fake_simulation world;
    for (int i = 0; i < vehicle_count; ++i)
    {
        world.add_vehicle("vehicle_" + std::to_string(i + 1)).place = {100.0 * i, 1.0, -20.0 * i};
    }
    set_simulation_view(&world);
    session_host host;
    host.mode.world = &world;
    recording_manager link(network::make_manager());
    host.link = &link;
    int result = 1;
    try
    {
        result = args[0] == "server" ? run_server(std::stoi(args[1]), std::stoul(args[2]), host, link)
                                     : run_client(args[1], std::stoi(args[2]),
                                                  static_cast<std::uint16_t>(std::stoi(args[3])), host, link);
    }
    catch (std::exception const& failure)
    {
        write_error_log(failure.what(), log_type::net);
        result = 1;
    }
    set_simulation_view(nullptr);
    current_renderer.reset();
    log_service_drain();
    return result;
}
