// The stopping distance of a whole train: the air brake of every vehicle, the
// movement step and the couplers and buffers between the vehicles, stepped
// together on straight level track. The distances are printed as measured;
// they are checked only to lie within what a train of that kind may need.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "tests/physics/random_state.h"
#include "tests/support/air_train.h"
#include "tests/support/train_line.h"

namespace
{

class braking_run
{
public:
    explicit braking_run(air_train& Train) : m_train(Train), m_line(Train.vehicles) {}

    // Every vehicle at the speed, km/h.
    void start(double Kmh)
    {
        for (auto& vehicle : m_train.vehicles)
        {
            vehicle->Velocity = Kmh / 3.6;
            vehicle->Speed = Kmh;
        }
    }

    // One step of the whole train, as the vehicle table runs one sub-step.
    void step()
    {
        m_train.share_mean_pipe_pressure();
        for (auto& vehicle : m_train.vehicles)
        {
            vehicle->UpdateResistanceCoefficients();
            vehicle->ComputeForces(air_train::dt);
        }
        for (std::size_t i = 0; i < m_train.vehicles.size(); ++i)
        {
            auto& vehicle = *m_train.vehicles[i];
            m_line.advance(i, vehicle.StepMovement(air_train::dt, air_train::dt, TTrackShape{0.0, 25.0, 0.0, 0.0},
                                                   TTrackData{1.435, 0.15, 1, 20, 0, 200.0}, vehicle.Location,
                                                   vehicle.Rotation));
        }
        m_line.place();
    }

    // The way the locomotive runs until the whole train stands, m; the train
    // runs at most the seconds.
    double stop(double Seconds)
    {
        double const from = m_line.position(0);
        for (double t = 0.0; t < Seconds; t += air_train::dt)
        {
            step();
            bool standing = true;
            for (auto const& vehicle : m_train.vehicles)
            {
                standing = standing && std::abs(vehicle->Velocity) < 0.01;
            }
            if (standing)
            {
                break;
            }
        }
        return m_line.position(0) - from;
    }

private:
    air_train& m_train;
    train_line m_line;
};

double stopping_distance(int Notch)
{
    random_state random(true, 3);
    auto train = make_air_train(10);
    for (auto& vehicle : train.vehicles)
    {
        // buffers and screw couplers of ordinary stock, in thousands
        vehicle->ReadCouplerSection("BuffCoupl. CType=Screw kB=5000 DmaxB=0.1 FmaxB=1500 kC=5000 DmaxC=0.1 "
                                    "FmaxC=1500 beta=0.5 AllowedFlag=39",
                                    0);
    }
    train.select_delay_mode(2); // passenger
    braking_run run(train);
    run.start(120.0);
    train.set_handle(Notch);
    return run.stop(300.0);
}

TEST(TrainBraking, ALocomotiveWithTenCoachesStopsFrom120KmhWithinTheDistanceOfItsBrakes)
{
    double const emergency = stopping_distance(handle_notch::emergency);
    double const service = stopping_distance(handle_notch::full_service);
    // λ = 80 % gives about 1000 m from 120 km/h
    std::printf("stopping distance from 120 km/h: emergency %.0f m, full service %.0f m\n", emergency, service);
    EXPECT_GE(emergency, 500.0);
    EXPECT_LE(emergency, 2000.0);
    EXPECT_GE(service, 500.0);
    EXPECT_LE(service, 2000.0);
    EXPECT_LE(emergency, service);
}

} // namespace
