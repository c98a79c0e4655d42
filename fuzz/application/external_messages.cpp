// A record received from the companion program, handed to the link as one packet would be. The world it acts on has
// a driven train of two coupled vehicles with AI drivers, a vehicle without one, a named track, an isolated section
// and an event; the link is switched on, so that every request acts. Whatever the record holds, nothing is read past
// its end, and the reports go to a transport that drops them.
#include "application/command_queue.h"
#include "application/external_messaging.h"
#include "fuzz/support/fuzz_support.h"
#include "tests/application/fake_cab.h"
#include "tests/application/fake_simulation.h"

#include <span>

namespace
{

class dropping_transport : public external_messaging::transport
{
public:
    bool deliver(std::span<std::uint8_t const> record) override
    {
        KQ29_FUZZ_CHECK(record.size() >= 8);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    static dropping_transport transport;
    external_messaging::set_transport(&transport);

    fake_simulation world;
    auto& front = world.add_vehicle("ep07-123", true);
    auto& rear = world.add_vehicle("ep07-124", true);
    world.add_vehicle("wagon");
    front.behind = &rear;
    rear.ahead = &front;
    world.tracks["t1"] = false;
    world.sections["iso"] = true;
    world.events["ev"] = {true, false};
    set_simulation_view(&world);
    fake_cab cab(1);
    cab.driven = &front;
    set_player_train_source([&]() -> player_cab* { return &cab; });
    Global.multiplayer = 1;
    Global.pause_state = 0;

    external_messaging::receive(std::span<std::uint8_t const>(Data, Size));

    // what a request queued or changed goes with the input
    command_mailbox_instance().take_pending();
    set_player_train_source({});
    set_simulation_view(nullptr);
    return 0;
}
