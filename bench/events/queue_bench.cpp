// The launch queue under load: N events (100,000 for the figure, and a range of sizes for the growth) are queued at
// one moment, each with a random delay of up to 1000 s, and then launched by one update once all are due. Each
// iteration times the queuing and the launching of all N; the log lines are dropped by the log filter, so that the
// figure is the scheduler's own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/timer.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"

namespace
{

// An event that counts its launches.
class counted_event final : public basic_event
{
public:
    counted_event(std::string Name, std::size_t& Launches) : m_launches(Launches)
    {
        name(std::move(Name));
        random_delay(1000.0);
    }
    void init() override {}
    std::string_view type_name() const override { return "counted"; }

protected:
    std::string deserialize_type(cParser&, scene::scratch_data&) override { return {}; }
    void run_type() override { ++m_launches; }
    void export_type(std::ostream&) const override {}

private:
    std::size_t& m_launches;
};

void advance(double Seconds)
{
    timer_set_delta_override(Seconds);
    timer_update(false);
    timer_set_delta_override(-1.0);
}

void queue_and_launch(benchmark::State& State)
{
    Global.logs_filter = ~0u;
    auto const count = static_cast<std::size_t>(State.range(0));
    std::size_t launches = 0;
    event_scheduler scheduler;
    std::vector<basic_event*> events;
    for (std::size_t i = 0; i < count; ++i)
    {
        events.push_back(scheduler.insert(std::make_unique<counted_event>("e" + std::to_string(i), launches)));
    }
    for (auto _ : State)
    {
        for (auto* event : events)
        {
            scheduler.add_to_queue(*event, nullptr);
        }
        advance(1001.0);
        scheduler.update();
    }
    if (launches != count * static_cast<std::size_t>(State.iterations()))
    {
        State.SkipWithError("not every event was launched");
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(launches));
    State.SetComplexityN(State.range(0));
    Global.logs_filter = 0u;
}

BENCHMARK(queue_and_launch)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(queue_and_launch)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

} // namespace
