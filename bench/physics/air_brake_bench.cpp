// The air brake of a train: a locomotive with an FV4a handle and EStED wagons
// coupled with brake and main hoses, charged for 120 s and stepped at 0.01 s
// the way the simulation steps their air. Besides the cost of the steps the
// benchmarks report, in simulated seconds:
//
// BM_ApplyAndRelease (10 wagons, every valve in the delay mode):
//   fill_first_s, fill_last_s        an emergency application: from the start
//                                    of the cylinder's rise (0.02 bar) of the
//                                    first and of the last wagon until it
//                                    reaches 95 % of its pressure 120 s later;
//   release_first_s, release_last_s  after 90 s of full service braking, the
//                                    handle to running: from the start of the
//                                    cylinder's fall (0.02 bar) until it is
//                                    below 0.4 bar.
// BM_EmergencyPropagation (40 wagons):
//   delay_s     from the handle's move to emergency until the last wagon's
//               brake pipe has dropped 0.3 bar;
//   length_m    of the train;
//   speed_m_s   length_m / delay_s.
// BM_TrainAirStep: one step of the air of a locomotive and 40 wagons.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/globals.h"
#include "tests/support/air_train.h"

namespace
{

constexpr double charge_seconds = 120.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

air_train charged_train(int Wagons, int Mode)
{
    Global.debuglog = 0;
    auto train = make_air_train(Wagons);
    train.select_delay_mode(Mode);
    train.run(charge_seconds);
    return train;
}

// The cylinder pressures of the first and the last wagon over the seconds.
struct cylinder_record
{
    std::vector<double> first;
    std::vector<double> last;
};

cylinder_record record(air_train& Train, double Seconds)
{
    cylinder_record r;
    for (long i = std::lround(Seconds / air_train::dt); i > 0; --i)
    {
        Train.step();
        r.first.push_back(Train.vehicles[1]->BrakePress);
        r.last.push_back(Train.back().BrakePress);
    }
    return r;
}

double fill_time(std::vector<double> const& Pressure)
{
    double const final_pressure = Pressure.back();
    double start = nan;
    for (std::size_t i = 0; i < Pressure.size(); ++i)
    {
        if (std::isnan(start) && Pressure[i] > Pressure.front() + 0.02)
        {
            start = i * air_train::dt;
        }
        if (Pressure[i] >= 0.95 * final_pressure)
        {
            return i * air_train::dt - start;
        }
    }
    return nan;
}

double release_time(std::vector<double> const& Pressure)
{
    double start = nan;
    for (std::size_t i = 0; i < Pressure.size(); ++i)
    {
        if (std::isnan(start) && Pressure[i] < Pressure.front() - 0.02)
        {
            start = i * air_train::dt;
        }
        if (!std::isnan(start) && Pressure[i] < 0.4)
        {
            return i * air_train::dt - start;
        }
    }
    return nan;
}

template <int Mode>
void BM_ApplyAndRelease(benchmark::State& state)
{
    double fill_first = nan;
    double fill_last = nan;
    double release_first = nan;
    double release_last = nan;
    for (auto _ : state)
    {
        auto applied = charged_train(10, Mode);
        applied.set_handle(handle_notch::emergency);
        auto const fill = record(applied, 120.0);
        fill_first = fill_time(fill.first);
        fill_last = fill_time(fill.last);

        auto released = charged_train(10, Mode);
        released.set_handle(handle_notch::full_service);
        released.run(90.0);
        released.set_handle(handle_notch::running);
        auto const release = record(released, 300.0);
        release_first = release_time(release.first);
        release_last = release_time(release.last);
    }
    state.counters["fill_first_s"] = fill_first;
    state.counters["fill_last_s"] = fill_last;
    state.counters["release_first_s"] = release_first;
    state.counters["release_last_s"] = release_last;
}

void BM_EmergencyPropagation(benchmark::State& state)
{
    double delay = nan;
    double length = nan;
    for (auto _ : state)
    {
        auto train = charged_train(40, brake_delay::passenger);
        double const charged = train.back().PipePress;
        train.set_handle(handle_notch::emergency);
        delay = train.run_until([&] { return train.back().PipePress < charged - 0.3; }, 60.0);
        length = train.length();
    }
    state.counters["delay_s"] = delay;
    state.counters["length_m"] = length;
    state.counters["speed_m_s"] = length / delay;
}

void BM_TrainAirStep(benchmark::State& state)
{
    auto train = charged_train(40, brake_delay::passenger);
    train.set_handle(handle_notch::full_service);
    for (auto _ : state)
    {
        train.step();
        // a copy: the pressure is read again by the next step
        double const pressure = train.back().PipePress;
        benchmark::DoNotOptimize(pressure);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(train.vehicles.size()));
}

BENCHMARK(BM_ApplyAndRelease<brake_delay::passenger>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ApplyAndRelease<brake_delay::goods>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EmergencyPropagation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrainAirStep)->Unit(benchmark::kMicrosecond);

} // namespace
