// The simulator's side of the outside links with a small world of three vehicles, for the companion and telemetry
// receivers of outside_links_test.py, which run it in a scratch folder (log.txt is written there).
//   outside_links_peer messages
//       sends one report before any companion listens, opens the link, prints "ready" and answers requests until
//       its standard input closes
//   outside_links_peer telemetry <tcp|udp> <port> <frames> <level|front|rear|paused>
//       sends the telemetry of that many 20 ms frames to 127.0.0.1:<port>; level stands still and level, front and
//       rear move pitched, rolled and turning from the front or the rear cab, paused has the simulation paused
#include "application/external_messaging.h"
#include "application/install.h"
#include "application/motion_telemetry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "gfx/install.h"
#include "tests/application/fake_cab.h"
#include "tests/application/fake_simulation.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <glm/geometric.hpp>

#include <poll.h>
#include <unistd.h>

namespace
{

int answer_requests()
{
    external_messaging::send_text("before_companion", 8);
    if (!external_messaging::open_link())
    {
        return 2;
    }
    std::cout << "ready" << std::endl;
    // stops when the standard input closes, or after a minute
    for (int polls = 0; polls < 6000; ++polls)
    {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 10) == 1)
        {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
            {
                break;
            }
        }
        external_messaging::poll_link();
    }
    external_messaging::close_link();
    return 0;
}

int send_telemetry(fake_vehicle& vehicle, std::string const& proto, std::string const& port, int frames,
                   std::string const& pose)
{
    Global.motiontelemetry = {true, proto, "127.0.0.1", port, 0.f, true, false, false, 1.f};
    if (pose == "paused")
    {
        Global.pause_state = 1;
    }
    if (pose == "front" || pose == "rear")
    {
        vehicle.physics.active_cab = pose == "rear" ? -1 : 1;
        vehicle.physics.speed = 12.0;
        vehicle.physics.longitudinal_acceleration = 0.5;
        vehicle.physics.lateral_acceleration = 0.3;
        vehicle.axes.forward = glm::normalize(glm::dvec3{0.3, 0.1, 1.0});
        vehicle.axes.up = glm::normalize(glm::dvec3{0.1, 1.0, -0.1});
        vehicle.axes.side = glm::normalize(glm::cross(vehicle.axes.forward, vehicle.axes.up));
    }
    timer_set_delta_override(0.02);
    motion_telemetry client;
    if (!client.connected())
    {
        return 2;
    }
    for (int i = 0; i < frames; ++i)
    {
        if (pose != "level")
        {
            vehicle.place += glm::dvec3(0.05, 0.01, 0.2 + 0.001 * i);
            vehicle.axes.forward = glm::normalize(vehicle.axes.forward + glm::dvec3(0.005, 0.0, 0.0));
        }
        timer_update(Global.pause_state != 0);
        client.update();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    application::install();
    gfx::install();
    std::string const mode = argc > 1 ? argv[1] : "";
    if (mode != "messages" && !(mode == "telemetry" && argc == 6))
    {
        std::cerr << "usage: outside_links_peer messages | telemetry <tcp|udp> <port> <frames> <pose>\n";
        return 1;
    }
    Global.debuglog = 1; // log.txt, no console echo
    log_service_start();

    fake_simulation world;
    auto& driven = world.add_vehicle("ep07-123", true);
    driven.ai->train_name = "12345";
    driven.ai->state_value = 3;
    driven.place = {100.0, 2.0, -300.0};
    driven.physics.speed = 16.5;
    driven.pantographs = {1.25};
    world.add_vehicle("sm42-1", true).place = {-50.0, 1.0, 20.0};
    world.add_vehicle("wagon");
    set_simulation_view(&world);
    fake_cab cab(1);
    cab.driven = &driven;
    set_player_train_source([&]() -> player_cab* { return &cab; });

    Global.multiplayer = 1;
    Global.version_text = "peer version";
    Global.sceneryfile = "scenery/peer.scn";

    int const result =
        mode == "messages" ? answer_requests() : send_telemetry(driven, argv[2], argv[3], std::atoi(argv[4]), argv[5]);

    set_player_train_source({});
    set_simulation_view(nullptr);
    log_service_drain();
    return result;
}
