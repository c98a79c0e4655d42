// Cost of one server frame over loopback TCP: one server and eight clients in one process, from
// `manager::push_delta` until every client has queued the frame, with 0 and 10 commands per frame.
#include "bench/network/sample_commands.h"
#include "core/globals.h"
#include "network/manager.h"
#include "network/tcp.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int client_count = 8;

void server_frame_to_eight_clients(benchmark::State& state)
{
    Global.randomseed = 5;
    Global.start_time_ready = true;
    Global.sceneryfile = "bench.scn";
    temp_folder folder;
    test_clock clock;
    network::manager::options options;
    options.backbuffer_path = folder.path() / "backbuffer.bin";
    network::manager server(options);
    server.create_server("tcp", "127.0.0.1");
    auto const port = static_cast<network::tcp::server&>(*server.servers().front()).port();
    std::vector<std::unique_ptr<network::manager>> clients;
    for (int i = 0; i < client_count; ++i)
    {
        clients.push_back(std::make_unique<network::manager>());
        clients.back()->create_client("tcp", "127.0.0.1:" + std::to_string(port));
    }
    // Compares each client's running total of received frames, not its queue length, so emptying
    // the queues below does not disturb the count.
    auto all_received = [&](std::size_t count)
    {
        for (auto const& client : clients)
        {
            if (client->client()->frames_received() < count)
            {
                return false;
            }
        }
        return true;
    };
    // Server and clients share this thread, so none of them advances unless it is polled here in
    // turn.
    auto poll_all = [&]
    {
        server.poll();
        for (auto const& client : clients)
        {
            client->poll();
        }
    };
    // The round limit keeps a failed connection from hanging the benchmark.
    for (int round = 0; round < 100000 && server.servers().front()->connections().size() < client_count; ++round)
    {
        poll_all();
    }
    for (int round = 0; round < 1000; ++round)
    {
        poll_all();
    }

    // Built once before timing, so the cost of making the commands stays out of the result.
    auto const commands = sample_commands(static_cast<int>(state.range(0)));
    std::size_t frames = 0;
    std::size_t spins = 0;
    for (auto _ : state)
    {
        // The first frame carries 0 as its third argument; the count then becomes 1, the total
        // every client must reach.
        server.push_delta(0.02, 0.01, static_cast<double>(frames), commands);
        ++frames;
        // Giving up after a million spins does not stop the run; the shortfall shows in the check
        // after the loop.
        for (std::size_t spin = 0; spin < 1'000'000 && !all_received(frames); ++spin)
        {
            poll_all();
            ++spins;
        }
        // At frames 4096, 8192 and so on the queues are emptied with the timer paused, which
        // bounds their growth over a long run.
        if (frames % 4096 == 0)
        {
            // the clients' queues taken out, as their step loops would
            state.PauseTiming();
            test_clock::advance(5.0);
            for (auto const& client : clients)
            {
                while (client->client()->frames_waiting() > 0)
                {
                    client->client()->get_next_delta(2);
                }
            }
            state.ResumeTiming();
        }
    }
    if (!all_received(frames))
    {
        state.SkipWithError("a client did not receive every frame");
    }
    // One poll here is a pass over the server and all eight clients: 3000 passes for 1000 frames
    // give 3.
    state.counters["polls_per_frame"] = static_cast<double>(spins) / static_cast<double>(frames);
}

BENCHMARK(server_frame_to_eight_clients)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace
