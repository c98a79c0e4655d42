// Cost of the air-flow laws and of one handle step: every valve, relay part and
// handle of every vehicle calls them several times per simulation step.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "brakes/air_flow.h"
#include "brakes/handles.h"
#include "brakes/reservoir.h"

namespace
{

// pressure pairs across the critical, subcritical and smoothed ranges
std::array<double, 16> const pressures{0.0, 5.0, 3.0, 5.0, 4.9, 5.0, 4.999, 5.0,
                                       8.0, 5.0, 2.0, 7.5, 5.0, 5.0, 3.4,   3.45};

void flow_law(benchmark::State& state, double (*law)(double, double, double, double, double))
{
    std::size_t i = 0;
    for (auto _ : state)
    {
        double const a = pressures[i % pressures.size()];
        double const b = pressures[(i + 1) % pressures.size()];
        benchmark::DoNotOptimize(law(a, b, 0.04, 4.0, 0.4));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

double pressure_flow(double a, double b, double s, double, double dp)
{
    return PressureFlow(a, b, s, dp);
}

double fill(double a, double b, double s, double limit, double dp)
{
    return FillFlowToLimit(a, b, s, limit, dp);
}

double vent(double a, double b, double s, double limit, double dp)
{
    return VentFlowToLimit(a, b, s, limit, dp);
}

void BM_PressureFlow(benchmark::State& state)
{
    flow_law(state, pressure_flow);
}
BENCHMARK(BM_PressureFlow);

void BM_FillFlowToLimit(benchmark::State& state)
{
    flow_law(state, fill);
}
BENCHMARK(BM_FillFlowToLimit);

void BM_VentFlowToLimit(benchmark::State& state)
{
    flow_law(state, vent);
}
BENCHMARK(BM_VentFlowToLimit);

// one step of a train handle against a 50 litre pipe, moving through its notches
template <typename Kind>
void BM_HandleStep(benchmark::State& state)
{
    auto const handle = std::make_shared<Kind>();
    TDriverHandle& h = *handle;
    h.Init(5.0);
    TReservoir pipe;
    pipe.SetCapacity(50.0);
    pipe.SetPressure(5.0);
    std::array<double, 4> const notches{h.PositionOf(handle_notch::running), h.PositionOf(handle_notch::first_service),
                                        h.PositionOf(handle_notch::full_service), h.PositionOf(handle_notch::filling)};
    std::size_t i = 0;
    for (auto _ : state)
    {
        double const p = pipe.Pressure();
        pipe.AddFlow(-h.HandleFlow(notches[(i / 1000) % notches.size()], p, 8.0, 0.01, p));
        pipe.ApplyFlow();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleStep<TFV4aM>);
BENCHMARK(BM_HandleStep<TMHZ_EN57>);
BENCHMARK(BM_HandleStep<TM394>);

} // namespace
