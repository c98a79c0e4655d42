// Cost of one server frame on the wire: a frame record with 0, 10 and 100 commands framed into a buffer, then its
// header checked and its payload decoded, as a client does with every frame it reads.
#include "bench/network/sample_commands.h"
#include "network/message.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace
{

network::frame_info sample_frame(int commands)
{
    network::frame_info frame;
    frame.frame_time = 0.016;
    frame.time_step = 0.01;
    frame.checksum = 123456.789;
    frame.commands = sample_commands(commands);
    return frame;
}

void frame_and_decode(benchmark::State& state)
{
    auto const commands = static_cast<int>(state.range(0));
    auto const frame = sample_frame(commands);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        std::ostringstream out;
        network::frame_message(frame, out);
        auto const wire = out.str();
        bytes += wire.size();
        auto const length = network::read_frame_header(wire);
        auto decoded = network::decode_message(std::string_view(wire).substr(network::frame_header_size,
                                                                             static_cast<std::size_t>(length)));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    if (commands > 0)
    {
        state.counters["time_per_command"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * commands,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK(frame_and_decode)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
