// Every train-brake handle against a 50 litre brake pipe fed from a main pipe
// held at 8 bar, stepped at 0.01 s as the vehicle steps it.
#include "brakes/handles.h"
#include "brakes/reservoir.h"

#include "tests/brakes/handle_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{

constexpr double dt = 0.01;
constexpr double main_pressure = 8.0;
constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct pipe_rig
{
    std::shared_ptr<TDriverHandle> handle;
    TReservoir pipe;
    double time = 0.0;

    explicit pipe_rig(std::shared_ptr<TDriverHandle> h, double pressure = 5.0) : handle(std::move(h))
    {
        pipe.SetCapacity(50.0);
        pipe.SetPressure(pressure);
        handle->Init(pressure);
    }

    double pressure() const { return pipe.Pressure(); }

    void step(double position)
    {
        double const p = pipe.Pressure();
        pipe.AddFlow(-handle->HandleFlow(position, p, main_pressure, dt, p));
        pipe.ApplyFlow();
        time += dt;
    }

    void hold(double position, double seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i)
        {
            step(position);
        }
    }
};

struct train_handle
{
    handle_kind kind;
    // positions of running, full service, emergency and filling
    double running;
    double service;
    double emergency;
    double filling;
    // where full service settles (none: it keeps venting slowly) and how near
    double settles;
    double tolerance;
    // seconds an overcharge needs to decay in running; none: no overcharge memory
    double overcharge_decay;
};

// a vehicle definition's handle keys: automatic overcharge on, the defaults otherwise
template <typename Kind>
handle_kind overcharging(std::string name, double decay)
{
    return {std::move(name), [decay]
            {
                auto handle = std::make_shared<Kind>();
                handle->Configure(true, false, 0.0, 0.0, 1.0, decay);
                return handle;
            }};
}

std::vector<train_handle> const& train_handles()
{
    static std::vector<train_handle> const handles{
        {kind_of<TFV4aM>("TFV4aM"), 0, 4, 6, -1, 3.4, 0.01, 150},
        {overcharging<TMHZ_EN57>("TMHZ_EN57", 0.045), 0, 9, 10, -1, 3.3, 0.01, 150},
        {overcharging<TMHZ_K5P>("TMHZ_K5P", 0.002), 0, 2, 3, -1, 3.4, 0.01, 200},
        {overcharging<TMHZ_6P>("TMHZ_6P", 0.002), 0, 3, 4, -1, 3.4, 0.01, 200},
        // the service rows of these vent the pipe until the driver laps
        {kind_of<TM394>("TM394"), 0, 4, 5, -1, 0.0, 0.05, 900},
        {kind_of<TH14K1>("TH14K1"), 0, 3, 4, -1, 0.0, 0.05, none},
        {kind_of<TSt113>("TSt113"), 0, 4, 5, -1, none, 0.0, none},
        // its notch table is empty: the FV4a/M rows
        {kind_of<Ttest>("Ttest"), 0, 4, 6, -1, 3.4, 0.01, none},
        {kind_of<TFVel6>("TFVel6"), 0, 4.7, 5, -1, 0.0, 0.05, none},
        {kind_of<TFVE408>("TFVE408"), 0, 8, 9, 0, 0.0, 0.05, none},
    };
    return handles;
}

void PrintTo(train_handle const& handle, std::ostream* out)
{
    *out << handle.kind.name;
}

class TrainHandle : public testing::TestWithParam<train_handle>
{
};

std::string handle_name(testing::TestParamInfo<train_handle> const& info)
{
    return info.param.kind.name;
}

} // namespace

TEST(TrainHandles, PositionsAreTheNotchTable)
{
    for (auto const& h : train_handles())
    {
        auto const handle = h.kind.make();
        if (h.kind.name == "Ttest")
        {
            continue;
        }
        EXPECT_EQ(handle->PositionOf(handle_notch::running), h.running) << h.kind.name;
        EXPECT_EQ(handle->PositionOf(handle_notch::full_service), h.service) << h.kind.name;
        EXPECT_EQ(handle->PositionOf(handle_notch::emergency), h.emergency) << h.kind.name;
        EXPECT_EQ(handle->PositionOf(handle_notch::filling), h.filling) << h.kind.name;
    }
}

TEST_P(TrainHandle, RunningHoldsTheWorkingPressure)
{
    pipe_rig rig(GetParam().kind.make());
    for (int i = 0; i < 6000; ++i)
    {
        rig.step(GetParam().running);
        ASSERT_NEAR(rig.pressure(), 5.0, 0.05) << "at " << rig.time << " s";
    }
}

TEST_P(TrainHandle, RunningRechargesAnEmptiedPipe)
{
    pipe_rig rig(GetParam().kind.make(), 5.0);
    rig.pipe.SetPressure(3.0);
    rig.hold(GetParam().running, 120.0);
    EXPECT_NEAR(rig.pressure(), 5.0, 0.05);
}

TEST_P(TrainHandle, FullServiceSettlesAtItsRow)
{
    auto const& h = GetParam();
    pipe_rig rig(h.kind.make());
    rig.hold(h.running, 1.0);
    double previous = rig.pressure();
    for (int second = 0; second < 120; ++second)
    {
        rig.hold(h.service, 1.0);
        ASSERT_LE(rig.pressure(), previous + 1e-9) << "at " << rig.time << " s";
        previous = rig.pressure();
    }
    if (std::isnan(h.settles))
    {
        // the pipe copy it follows lags by one step only, so it vents slowly
        EXPECT_LT(rig.pressure(), 3.0);
    }
    else
    {
        EXPECT_NEAR(rig.pressure(), h.settles, h.tolerance);
    }
}

TEST_P(TrainHandle, EmergencyVentsThePipe)
{
    auto const& h = GetParam();
    pipe_rig rig(h.kind.make());
    rig.hold(h.running, 1.0);
    double const start = rig.time;
    while (rig.pressure() >= 0.5 && rig.time - start < 60.0)
    {
        rig.step(h.emergency);
    }
    double const venting = rig.time - start;
    RecordProperty("seconds_to_half_a_bar", std::to_string(venting));
    EXPECT_LT(rig.pressure(), 0.5);
    EXPECT_LT(venting, 10.0);
    rig.hold(h.emergency, 30.0);
    EXPECT_LT(rig.pressure(), 0.05);
}

TEST_P(TrainHandle, AnOvercharge)
{
    auto const& h = GetParam();
    pipe_rig rig(h.kind.make());
    rig.hold(h.filling, 10.0);
    double const charged = rig.pressure();
    if (std::isnan(h.overcharge_decay))
    {
        // nothing remembers it: back at 5 bar within a minute, or (filling only
        // up to 5 bar in running) kept until the pipe leaks it away
        rig.hold(h.running, 60.0);
        EXPECT_TRUE(std::abs(rig.pressure() - 5.0) < 0.05 || std::abs(rig.pressure() - charged) < 0.01)
            << rig.pressure() << " after " << charged;
        return;
    }
    rig.hold(h.running, 5.0);
    ASSERT_GT(rig.pressure(), 5.1);
    // decays slowly: never more than 0.01 bar in a second while it lasts
    double previous = rig.pressure();
    while (rig.time < 15.0 + h.overcharge_decay && rig.pressure() > 5.05)
    {
        rig.hold(h.running, 1.0);
        ASSERT_LE(rig.pressure(), previous + 1e-9) << "at " << rig.time << " s";
        ASSERT_LT(previous - rig.pressure(), 0.01) << "at " << rig.time << " s";
        previous = rig.pressure();
    }
    EXPECT_GT(rig.time, 40.0);
    EXPECT_NEAR(rig.pressure(), 5.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Pipe, TrainHandle, testing::ValuesIn(train_handles()), handle_name);
