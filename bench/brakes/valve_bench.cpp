// One emergency application and release of each distributor valve on the
// valve rig, stepped at 0.01 s. Besides the cost of the steps it reports the
// valve's timing, in simulated seconds:
//   fill_s     from the pipe's drop from 5.0 to 0 until the cylinder reaches
//              95 % of the pressure it has 120 s after the drop (final_bar);
//   release_s  from the pipe's return to 5.0 until the cylinder is below 0.4 bar.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "brakes/valve_cv1.h"
#include "brakes/valve_cv1l_tr.h"
#include "brakes/valve_est.h"
#include "brakes/valve_est4r.h"
#include "brakes/valve_ested.h"
#include "brakes/valve_estep1.h"
#include "brakes/valve_estep2.h"
#include "brakes/valve_ke.h"
#include "brakes/valve_lst.h"
#include "brakes/valve_nest3.h"
#include "brakes/valve_west.h"

#include "tests/support/valve_rig.h"

namespace
{

// Puts each registered pairing of valve and brake mode through the same emergency_cycle, which
// gets its valve from a factory passed as a function pointer. The factory runs once per iteration,
// so each cycle starts on a new valve and rig and inherits nothing from the one before. Wall time
// covers the whole cycle, building the rig and searching the trace included. The simulated timings
// leave through counters, and the step total becomes the item rate.
constexpr double settle_seconds = 120.0;
constexpr double release_limit_seconds = 600.0;

// fill, release and final_pressure are overwritten in each iteration, so the counters show the
// last cycle, not an average, while steps adds up over all of them.
template <typename Kind>
void emergency_cycle(benchmark::State& state, std::shared_ptr<Kind> (*make)(), int Mode)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double fill = nan;
    double release = nan;
    double final_pressure = nan;
    long steps = 0;
    std::vector<double> cylinder;
    for (auto _ : state)
    {
        valve_rig<Kind> rig(make());
        rig.init(5.0, 5.0, 3.5, 0.0, Mode);
        rig.brake().SetLoadCurve(20.0, 40.0, 1.5);
        rig.brake().UpdateLoadRatio(40.0);
        // This second runs before the drop and outside the recorded trace, so it does not count
        // towards fill_s.
        rig.run(1.0);

        rig.set_pipe(0.0);
        cylinder.clear();
        // Rounding keeps a quotient that lands just under a whole number from losing a step; at
        // 0.01 s this makes 12000 samples.
        for (long i = std::lround(settle_seconds / rig.dt); i > 0; --i)
        {
            rig.step();
            cylinder.push_back(rig.cylinder());
        }
        final_pressure = cylinder.back();
        fill = nan;
        // The threshold depends on the final pressure, so the trace is searched only after it is
        // complete. With a final 3.8 bar the mark is 3.61 bar.
        for (std::size_t i = 0; i < cylinder.size(); ++i)
        {
            if (cylinder[i] >= 0.95 * final_pressure)
            {
                // Sample 0 is taken after the first step, hence the + 1: a first hit at index 499
                // means 500 steps, or 5.00 s.
                fill = (i + 1) * rig.dt;
                break;
            }
        }

        rig.set_pipe(5.0);
        release = rig.run_until([&] { return rig.cylinder() < 0.4; }, release_limit_seconds);
        steps += std::lround(rig.time / rig.dt);
        benchmark::DoNotOptimize(rig.cylinder());
    }
    state.counters["fill_s"] = fill;
    state.counters["release_s"] = release;
    state.counters["final_bar"] = final_pressure;
    state.SetItemsProcessed(steps);
}

template <typename Kind>
std::shared_ptr<Kind> make_plain()
{
    return make_test_valve<Kind>();
}

template <typename Kind, int Mode>
void BM_EmergencyCycle(benchmark::State& state)
{
    emergency_cycle<Kind>(state, &make_plain<Kind>, Mode);
}

// the NESt3 family of the type text, size 14
template <char const* Type>
std::shared_ptr<TNESt3> make_nest3()
{
    // The factory type takes no arguments, so the type text has to arrive as a template argument.
    auto valve = make_test_valve<TNESt3>();
    valve->ConfigureParts(14, Type);
    return valve;
}

template <char const* Type, int Mode>
void BM_NESt3Cycle(benchmark::State& state)
{
    emergency_cycle<TNESt3>(state, &make_nest3<Type>, Mode);
}

// Named arrays are needed here because a string literal cannot be a template argument for a char
// pointer.
constexpr char est3[] = "ESt3";
constexpr char est3al2[] = "ESt3AL2";
constexpr char est4[] = "ESt4";

constexpr int P = brake_delay::passenger;
constexpr int G = brake_delay::goods;

// The comma between the template arguments splits them into two macro arguments, so this form
// relies on BENCHMARK being variadic.
BENCHMARK(BM_EmergencyCycle<TWest, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TESt, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TESt4R, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TLSt, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TLSt, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TEStED, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TEStED, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TEStEP2, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TEStEP1, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TCV1, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TCV1, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TCV1L_TR, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TCV1L_TR, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TKE, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyCycle<TKE, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est3, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est3, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est3al2, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est3al2, G>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est4, P>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NESt3Cycle<est4, G>)->Unit(benchmark::kMillisecond);

} // namespace
